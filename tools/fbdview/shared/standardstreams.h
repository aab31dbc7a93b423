#pragma once

// Run first thing: a standard stream that is closed gets /dev/null, so that no file opened
// later takes its number; reading a closed input or writing a closed output then fails.
void guardStandardStreams();
// Whether standard input, or standard output, was closed when the program started.
bool standardInputClosed();
bool standardOutputClosed();
