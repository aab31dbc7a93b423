#pragma once

#include "options.h"

#include <QString>

#include <variant>

class QCommandLineParser;

// fbdview's commands, in one table: the options and arguments each takes, and the parent's
// side of each, which runs no plug-in code. The child's side is in the child program's table.

// A command and its options, read from the command line.
using CommandOptions = std::variant<ListOptions,
                                    DescribeOptions,
                                    CheckOptions,
                                    EditOptions,
                                    RenderOptions,
                                    ConformOptions>;

// Reads the command of a parsed command line (describe by default) with its options; false,
// with the reason, when fbdview cannot run it.
bool readCommandLine(const QCommandLineParser &parser, CommandOptions *command, QString *error);
// Runs the command; returns the exit code.
int runCommand(const CommandOptions &command);
