#pragma once

#include <QStringList>

// Checks each plug-in file against the contract between a host and a block plug-in, and
// prints one line per check: ok, FAIL or warn, with the reason. Every call into a plug-in
// runs in a child process, so that a crash, an exit or a hang past timeoutSeconds is a FAIL
// of the check it happened in, and the other checks and files still run.
int conformFiles(const QStringList &files, int timeoutSeconds);

// The child's side: runs the checks of one file from the step at index from, telling the
// parent over standard output.
int conformChild(const QString &file, int from);
