#pragma once

#include <QJsonObject>
#include <QSize>
#include <QString>
#include <QVector>

class CBlock;
class QIcon;
struct BlockPlugin;

// What a block declares, as one JSON object: "type", "name", "class", "plugin", "icon",
// "inputs", "outputs", "parameters", "dynamicProperties" and "check".
QJsonObject blockDescription(const BlockPlugin &plugin, CBlock *block);

// The size an icon has of itself: its largest image, or null for a null icon.
QSize naturalSize(const QIcon &icon);

// Prints the description of a new block in the format "text", "json" or "markdown".
int describeBlock(const BlockPlugin &plugin, const QString &format);

// Writes a Markdown reference page for each plug-in (those of the type key when given) and
// an index.md linking them into folder.
int describeBlocks(const QVector<BlockPlugin> &plugins, const QString &type, const QString &folder);
