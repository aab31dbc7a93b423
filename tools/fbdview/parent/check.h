#pragma once

#include "options.h"

// check: applies --set values to a new block and prints its messages and its check, as
// "text" or "json"; with --batch, checks JSON Lines (see batch.h).
int checkCommand(const CheckOptions &options);
