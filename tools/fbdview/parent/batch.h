#pragma once

#include "options.h"

// check --batch FILE: checks each JSON Lines object of FILE ("-" for standard input) on a new
// block and prints one JSON line for each. This process owns the input: it reads it once,
// from the descriptor's current position, numbers the lines and hands them to its workers
// through pipes of its own (their standard input is /dev/null). It prints their answers in
// input order, one for each line handed out, with the same bytes and exit code for any
// --jobs.
int batchCommand(const CheckOptions &options);
