#pragma once

#include <QStringList>

class QCommandLineParser;

// conform [FILE...]: checks each plug-in file against the contract between a host and a
// block plug-in, and prints one line per check: ok, FAIL or warn, with the reason. Every call
// into a plug-in runs in a child process (see conformchecks.h), so that a crash, an exit or a
// hang past timeoutSeconds is a FAIL of the check it happened in, and the other checks and
// files still run.
int conformCommand(const QCommandLineParser &parser);
int conformFiles(const QStringList &files, int timeoutSeconds);
