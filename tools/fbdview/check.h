#pragma once

#include <QString>
#include <QStringList>

struct BlockPlugin;

// Applies NAME=VALUE assignments to a new block and prints the block's messages and its
// check, as "text" or "json".
int checkBlock(const BlockPlugin &plugin, const QStringList &assignments, const QString &format);
// Checks each JSON Lines object of file ("-" for standard input) on a new block, and prints
// one JSON line for each, as the lines come. A line longer than maxLineBytes is refused
// without being read into memory.
int checkBatch(const BlockPlugin &plugin, const QString &file, qint64 maxLineBytes);
// Applies the assignments, runs the block's editor for parameter and, once it closes, prints
// the parameters and the check as JSON.
int editBlock(const BlockPlugin &plugin, const QString &parameter, const QStringList &assignments);
