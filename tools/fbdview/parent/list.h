#pragma once

#include "options.h"

// list: one line for each block plug-in found, file, class, type key and display name, told
// by a probe in a child; with --verbose, also why each other file was skipped.
int listCommand(const ListOptions &options);
