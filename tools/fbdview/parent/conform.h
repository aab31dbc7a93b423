#pragma once

#include <QStringList>

class QCommandLineParser;

struct ConformOptions
{
    // How long one step may take before it counts as a hang.
    int timeoutSeconds = 10;
    // Whether a warn fails the file as a FAIL does.
    bool strict = false;
    // Whether the files are what a search of the plug-in folders found.
    bool fromSearch = false;
};

// conform [FILE...]: checks each plug-in file against the contract between a host and a
// block plug-in, and prints one line per check: ok, FAIL or warn, with the reason. Every call
// into a plug-in runs in a child process (see conformchecks.h), so that a crash, an exit or a
// hang past the timeout is a FAIL of the check it happened in, and the other checks and
// files still run. A type key that another plug-in declares too fails both (see typekeys.h).
int conformCommand(const QCommandLineParser &parser);
int conformFiles(const QStringList &files, const ConformOptions &options);
