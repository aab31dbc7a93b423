#pragma once

#include "options.h"

// render --out DIR: pictures of the block's icon and of each of its editors, made in a child
// and written into DIR by this process, which prints the files written.
int renderCommand(const RenderOptions &options);
