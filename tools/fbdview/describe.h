#pragma once

#include <QJsonObject>
#include <QSize>
#include <QString>
#include <QVector>

class CBlock;
class ChildChannel;
class QCommandLineParser;
class QIcon;
struct BlockPlugin;
struct LoadedPlugin;

// What a block declares, as one JSON object: "type", "name", "class", "plugin", "icon",
// "inputs", "outputs", "parameters", "dynamicProperties" and "check".
QJsonObject blockDescription(const BlockPlugin &plugin, CBlock *block);

// The size an icon has of itself: its largest image, or null for a null icon.
QSize naturalSize(const QIcon &icon);

// describe: what a new block declares, printed as text, JSON or Markdown; with --out, a
// Markdown page for each block found, and an index, written by this process.
int describeCommand(const QCommandLineParser &parser);
// The child's side: prints the description of a new block of plugin.
int describeInChild(const QCommandLineParser &parser,
                    const LoadedPlugin &plugin,
                    ChildChannel *channel);
