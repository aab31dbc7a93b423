#pragma once

#include "options.h"

// describe: what a new block declares, printed as text, JSON or Markdown; with --out, a
// Markdown page for each block found, and an index, written by this process.
int describeCommand(const DescribeOptions &options);
