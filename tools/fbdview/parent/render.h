#pragma once

#include "options.h"

// render --out DIR: pictures of the block's icon and of each of its editors. A child draws
// them; this process writes them into DIR and prints the names of the files written.
int renderCommand(const RenderOptions &options);
