#pragma once

#include "options.h"

#include <QStringList>

// conform [FILE...]: checks each plug-in file against the contract between a host and a
// block plug-in, and prints one line per check: ok, FAIL or warn, with the reason. Every call
// into a plug-in runs in a child process (see conformchecks.h): a crash, an exit or a hang
// past the timeout fails the check it happened in, and the other checks and files still run.
// A type key that another plug-in also declares fails both files (see typekeys.h).
int conformCommand(const ConformOptions &options);
int conformFiles(const QStringList &files, const ConformOptions &options);
