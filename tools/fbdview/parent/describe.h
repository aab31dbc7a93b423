#pragma once

#include "options.h"

// describe: prints what a new block declares, as text, JSON or Markdown. With --out, writes
// a Markdown page for each block found, and an index.
int describeCommand(const DescribeOptions &options);
