#pragma once

#include "blockplugin.h"

#include <memory>

class CBlock;
class QPluginLoader;

// Loads block plug-ins as a host does. Only fbdview-child uses this: fbdview itself never
// runs plug-in code.

// A block plug-in loaded into this process, with its root instance.
struct LoadedPlugin : BlockPlugin
{
    // Owned by the plug-in; never deleted here.
    CBlock *root = nullptr;
};

// Loads one file as a block plug-in with loader; false with a message naming the file.
bool loadPlugin(QPluginLoader *loader, const QString &file, LoadedPlugin *plugin, QString *error);

// A new block from the class's invokable constructor; null when it makes none.
std::unique_ptr<CBlock> newBlock(const CBlock *root);
std::unique_ptr<CBlock> newBlock(const LoadedPlugin &plugin);
// The same, and reports on standard error when there is none.
std::unique_ptr<CBlock> makeBlock(const LoadedPlugin &plugin);
// The message makeBlock() reports.
QString noBlockMessage(const LoadedPlugin &plugin);
