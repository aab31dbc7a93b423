#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class CBlock;
class QPluginLoader;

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
    // The folders of FBD_PLUGIN_PATH (colon-separated, empty parts skipped) when it is set,
    // else the plug-in folder beside the program, in the build tree as once installed.
    static QStringList folders();
    // Why folders() has nothing to search, or empty.
    static QString foldersProblem();

    // The files of the folders whose metadata has the block identifier, in search order,
    // found without loading any. Each other file goes to skipped with the reason.
    static QStringList candidates(QStringList *skipped = nullptr);
    // Why file cannot load into this fbdview because it was built with another Qt, such as
    // "built with Qt 5.15, but this fbdview runs Qt 6.4.2"; empty when that is not the case.
    static QString otherQt(const QString &file);
    // The block's name from its file, as catalogues are named: libname.so gives name.
    static QString blockName(const QString &file);

    // Loads one file as a block plug-in; false with a message naming the file.
    static bool load(const QString &file, BlockPlugin *plugin, QString *error);
    // Loads each file; those that do not load are described in errors.
    static QVector<BlockPlugin> loadAll(const QStringList &files, QStringList *errors);
    // Loads each file in a child process, in the language given, and tells what its root
    // instance says; no plug-in code runs in fbdview itself. A file that does not load, or
    // whose probe crashes, exits, or takes longer than timeoutSeconds in a step, is
    // described in errors. The plug-ins come back without a root; see loadRoot().
    static QVector<BlockPlugin> probeAll(const QStringList &files,
                                         const QString &language,
                                         int timeoutSeconds,
                                         QStringList *errors);
    // The child's side of probeAll() for one file.
    static int probeChild(const QString &file, const QString &language);
    // Loads a probed plug-in into fbdview, for the command to work on.
    static bool loadRoot(BlockPlugin *plugin, QString *error);

    // One warning for each type key that more than one of the plug-ins declares.
    static QStringList duplicateWarnings(const QVector<BlockPlugin> &plugins);
    // The plug-in to work on among those loaded: the only one, or the one of the type key.
    // A type key that several files declare is ambiguous and refused.
    static bool choose(const QVector<BlockPlugin> &plugins,
                       const QString &type,
                       BlockPlugin *plugin,
                       QString *error);

    // A new block from the class's invokable constructor; null when it has none.
    static std::unique_ptr<CBlock> newBlock(const BlockPlugin &plugin);
    // The same, telling the user on standard error when there is none.
    static std::unique_ptr<CBlock> makeBlock(const BlockPlugin &plugin);

private:
    static bool
    loadWith(QPluginLoader *loader, const QString &file, BlockPlugin *plugin, QString *error);
};
