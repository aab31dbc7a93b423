#pragma once

#include "options.h"

// list: one line for each block plug-in found, with its file, class, type key and display
// name, as a probe in a child reports them. With --verbose, also prints why each other file
// was skipped.
int listCommand(const ListOptions &options);
