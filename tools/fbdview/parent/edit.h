#pragma once

#include "options.h"

// edit [PARAM]: applies the --set values, runs the block's editor for PARAM in a window and,
// once it closes, prints the parameters and the check as JSON.
int editCommand(const EditOptions &options);
