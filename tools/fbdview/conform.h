#pragma once

#include <QStringList>

// Checks each plug-in file against the contract between a host and a block plug-in, and
// prints one line per check: ok, FAIL or warn, with the reason.
int conformFiles(const QStringList &files);
