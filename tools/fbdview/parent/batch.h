#pragma once

class QCommandLineParser;

// check --batch FILE: checks each JSON Lines object of FILE ("-" for standard input) on a new
// block and prints one JSON line for each. This process reads nothing of the lines itself
// but hands the input to children: with one job, one child reads it as it comes; with
// several, the input is split at line breaks across children, and the answers are printed in
// input order, the same bytes and exit code as one job gives. Each child says how many lines
// it read and answered, and a count that is not what it should be is a failure.
int batchCommand(const QCommandLineParser &parser);
