#pragma once

#include <QString>

struct BlockPlugin;

// Writes the block's icon and a picture of each of its editors into folder, and prints the
// files written.
int renderBlock(const BlockPlugin &plugin, const QString &folder);
