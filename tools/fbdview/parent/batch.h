#pragma once

#include "options.h"

// check --batch FILE: checks each JSON Lines object of FILE ("-" for standard input) on a new
// block and prints one JSON line for each. This process owns the input: it reads it once,
// from where the descriptor stands, numbers the lines and hands them to its workers through
// pipes of its own (their standard input is /dev/null), and prints their answers in input
// order, one for each line handed out, the same bytes and exit code for every --jobs.
int batchCommand(const CheckOptions &options);
