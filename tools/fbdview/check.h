#pragma once

#include <QString>
#include <QStringList>

struct BlockPlugin;

// Applies NAME=VALUE assignments to a new block and prints the block's messages and its
// check, as "text" or "json".
int checkBlock(const BlockPlugin &plugin, const QStringList &assignments, const QString &format);
// Applies the assignments, runs the block's editor for parameter and, once it closes, prints
// the parameters and the check as JSON.
int editBlock(const BlockPlugin &plugin, const QString &parameter, const QStringList &assignments);
