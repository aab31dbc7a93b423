#pragma once

#include <QJsonObject>
#include <QSize>

class CBlock;
class QIcon;
struct BlockPlugin;

// What a block declares, as one JSON object: "type", "name", "class", "plugin", "icon",
// "inputs", "outputs", "parameters", "dynamicProperties" and "check".
QJsonObject blockDescription(const BlockPlugin &plugin, CBlock *block);

// The size an icon has of itself: its largest image, or null for a null icon.
QSize naturalSize(const QIcon &icon);
