#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class CBlock;

// A loaded block plug-in and what its root instance says about itself.
struct BlockPlugin
{
    QString file;
    QString className;
    QString typeKey;
    QString displayName;
    // Owned by the plug-in; never deleted here.
    CBlock *root = nullptr;
};

// Finds and loads block plug-ins as a host does.
class PluginFinder
{
public:
    // FBD_PLUGIN_PATH (colon-separated) when set, else the build tree's plugins/ when the
    // program runs from the build tree, else the installed plug-in folder beside the program.
    static QStringList folders();

    // Loads one file as a block plug-in; false with a message naming the file.
    static bool load(const QString &file, BlockPlugin *plugin, QString *error);
    // Every block plug-in of the folders, in search order; files that have the block
    // identifier but do not load are described in errors.
    static QVector<BlockPlugin> findAll(QStringList *errors);
    // The plug-in to work on: file when given, else the one found in the folders, picked by
    // its type key when type is given. Problems with other files go to warnings.
    static bool choose(const QString &file,
                       const QString &type,
                       BlockPlugin *plugin,
                       QString *error,
                       QStringList *warnings);

    // A new block from the class's invokable constructor; null when it has none.
    static std::unique_ptr<CBlock> newBlock(const BlockPlugin &plugin);
    // The same, telling the user on standard error when there is none.
    static std::unique_ptr<CBlock> makeBlock(const BlockPlugin &plugin);
};
