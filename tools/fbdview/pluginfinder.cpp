/*
 * Locates block plug-ins, checks and loads them, and selects the one a command works on. Files
 * from candidates() go either through loadAll(), into this process, or through probeAll(), which
 * has a child run probeChild() and send the texts back as JSON unless the probe cache already has
 * them. Both ways of loading end in loadWith(), so they apply the same checks. A probed
 * BlockPlugin has a null root, so loadRoot() must come before newBlock() or makeBlock(), which
 * dereference it.
 */
#include "pluginfinder.h"

#include "catalogues.h"
#include "isolation.h"
#include "output.h"
#include "probecache.h"

#include <cblock.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

namespace {
// Qt keeps the identifier from Q_PLUGIN_METADATA under "IID". A file without metadata gives an
// empty string.
QString identifierOf(const QPluginLoader &loader)
{
    return loader.metaData().value(QLatin1String("IID")).toString();
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Each key once, in the order of the first plug-in that declares it: A, B, A gives A, B.
QStringList typeKeys(const QVector<BlockPlugin> &plugins)
{
    QStringList keys;
    for (const BlockPlugin &plugin : plugins) {
        if (!keys.contains(plugin.typeKey))
            keys.append(plugin.typeKey);
    }
    return keys;
}

// More than one file in the result means that the key is ambiguous; choose() and
// duplicateWarnings() both go by that.
QStringList filesOf(const QVector<BlockPlugin> &plugins, const QString &type)
{
    QStringList files;
    for (const BlockPlugin &plugin : plugins) {
        if (plugin.typeKey == type)
            files.append(plugin.file);
    }
    return files;
}

QString searched()
{
    return nativePath(PluginFinder::folders().join(QLatin1Char(':')));
}
} // namespace

// A variable that is set replaces the folder beside the program instead of adding to it. "/a::/b"
// gives /a and /b; a value of nothing but colons gives an empty list, which foldersProblem()
// explains.
QStringList PluginFinder::folders()
{
    if (qEnvironmentVariableIsSet("FBD_PLUGIN_PATH"))
        return qEnvironmentVariable("FBD_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Relative to the program's own folder, not to the working directory, so a QCoreApplication
    // must exist by now.
    return {QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                            + QStringLiteral(FBD_RELATIVE_PLUGINDIR))};
}

// Without the variable folders() gives one entry, so an empty list can only come from the variable
// and the message can name it.
QString PluginFinder::foldersProblem()
{
    if (!folders().isEmpty())
        return QString();
    return QStringLiteral("FBD_PLUGIN_PATH is set but names no folder; give one, or unset it "
                          "to use the plug-in folder beside fbdview");
}

QStringList PluginFinder::candidates(QStringList *skipped)
{
    QStringList files;
    const auto folderList = folders();
    for (const QString &folder : folderList) {
        const QFileInfo folderInfo(folder);
        if (!folderInfo.isDir()) {
            if (skipped)
                skipped->append(QStringLiteral("%1: not a folder").arg(nativePath(folder)));
            continue;
        }
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo &entry : entries) {
            const QString path = nativePath(entry.absoluteFilePath());
            QString reason;
            // This looks at the name alone, which spares opening files that are no libraries.
            if (!QLibrary::isLibrary(entry.fileName())) {
                reason = QStringLiteral("not a shared library by its name");
            } else {
                // Reading the metadata runs nothing of the file; other kinds of plug-ins may
                // share the folder, and only block plug-ins count.
                const QPluginLoader loader(entry.absoluteFilePath());
                // Empty metadata means either that the file is no plug-in or that Qt does not
                // accept its record; otherQt() tells the two apart by reading the file itself.
                if (loader.metaData().isEmpty()) {
                    reason = otherQt(entry.absoluteFilePath());
                    // A block for another Qt is worth telling even when nobody asked.
                    if (!reason.isEmpty()) {
                        // It counts as a candidate although it cannot load, so that loading or
                        // probing it later puts the reason among the errors.
                        files.append(entry.absoluteFilePath());
                        continue;
                    }
                    reason = QStringLiteral("not a Qt plug-in");
                } else if (identifierOf(loader) != QLatin1String(CBlock_iid))
                    reason = QStringLiteral("the plug-in identifier is %1, not %2")
                                     .arg(quoted(identifierOf(loader)),
                                          quoted(QStringLiteral(CBlock_iid)));
            }
            if (reason.isEmpty())
                files.append(entry.absoluteFilePath());
            else if (skipped)
                skipped->append(path + QStringLiteral(": ") + reason);
        }
    }
    return files;
}

// The result is also empty for a file that cannot be opened, is too large or has no such record,
// so empty does not mean that the file will load.
QString PluginFinder::otherQt(const QString &file)
{
    // The metadata record begins with its format version, the Qt major and minor version the
    // plug-in was built with, and its architecture needs: after "QTMETADATA !" on Qt 5, in an
    // ELF note of the owner "qt-project!" on Qt 6.
    constexpr qint64 kLargestScanned = 256 * 1024 * 1024;
    // The whole file is read into memory below, hence the limit of 256 MiB.
    QFile library(file);
    if (!library.open(QIODevice::ReadOnly) || library.size() > kLargestScanned)
        return QString();
    const QByteArray bytes = library.readAll();
    // The length 12 takes in the zero byte that ends the owner's name in the note; without it the
    // offsets below would be off by one. Both markers are thus 12 bytes long, with the record
    // right behind them.
    for (const QByteArray &marker : {QByteArray("QTMETADATA !"), QByteArray("qt-project!", 12)}) {
        const int at = bytes.indexOf(marker);
        // Three bytes must follow the marker. With the marker at 100 they are bytes 112 to 114, so
        // a file of fewer than 115 bytes is passed over.
        if (at < 0 || at + marker.size() + 3 > bytes.size())
            continue;
        // The cast to quint8 keeps a byte above 127 from becoming a negative number where char is
        // signed.
        const int major = quint8(bytes.at(at + marker.size() + 1));
        const int minor = quint8(bytes.at(at + marker.size() + 2));
        // The marker may also occur as plain text in a file. A major version outside 5 to 9 is
        // taken as such a chance match, and the next marker is tried.
        if (major < 5 || major > 9)
            continue;
        // In an fbdview built with Qt 6.4, a plug-in of 6.2 ends here without a complaint, while
        // 6.5 and 5.15 go on to the message.
        if (major == QT_VERSION_MAJOR && minor <= QT_VERSION_MINOR)
            return QString();
        return QStringLiteral("built with Qt %1.%2, but this fbdview runs Qt %3; %4")
                .arg(major)
                .arg(minor)
                .arg(QString::fromLatin1(qVersion()),
                     major == QT_VERSION_MAJOR
                             ? QStringLiteral("Qt loads no plug-in built with a newer Qt")
                             : QStringLiteral("a plug-in loads only into the Qt major it was "
                                              "built with"));
    }
    return QString();
}

// The name ends at the first dot, so libgain.so.1 gives gain. The prefix goes only if something is
// left after it: lib.so gives lib.
QString PluginFinder::blockName(const QString &file)
{
    QString name = QFileInfo(file).fileName();
    name = name.left(name.indexOf(QLatin1Char('.')));
    if (name.startsWith(QLatin1String("lib")) && name.size() > 3)
        name.remove(0, 3);
    return name;
}

// The loader ends with this function, but the destructor of QPluginLoader does not unload the
// library, so plugin->root stays usable.
bool PluginFinder::load(const QString &file, BlockPlugin *plugin, QString *error)
{
    QPluginLoader loader;
    return loadWith(&loader, file, plugin, error);
}

// The checks that run no plug-in code come first. The plugin is filled in only after the last
// check, so on failure it stays as the caller passed it. The loader belongs to the caller, which
// lets probeChild() unload through it.
bool PluginFinder::loadWith(QPluginLoader *loader,
                            const QString &file,
                            BlockPlugin *plugin,
                            QString *error)
{
    const QFileInfo info(file);
    const QString path = nativePath(info.absoluteFilePath());
    if (!info.exists()) {
        *error = QStringLiteral("%1: no such file").arg(path);
        return false;
    }
    if (!info.isFile() || !info.isReadable()) {
        *error = QStringLiteral("%1: not a readable file").arg(path);
        return false;
    }

    loader->setFileName(info.absoluteFilePath());
    // Only a file that Qt refuses is read again, to tell a plug-in of another Qt as one.
    auto refused = [&](const QString &reason) {
        const QString other = otherQt(info.absoluteFilePath());
        *error = QStringLiteral("%1: %2").arg(path, other.isEmpty() ? reason : other);
        return false;
    };
    if (loader->metaData().isEmpty())
        return refused(QStringLiteral("not a Qt plug-in"));
    const QString identifier = identifierOf(*loader);
    // This must come before load(), which already runs the static constructors of the library: a
    // plug-in of another kind is turned away before its code runs.
    if (identifier != QLatin1String(CBlock_iid)) {
        *error = QStringLiteral("%1: the plug-in identifier is %2, not %3")
                         .arg(path, quoted(identifier), quoted(QStringLiteral(CBlock_iid)));
        return false;
    }
    if (!loader->load())
        return refused(QStringLiteral("cannot load: ") + loader->errorString());
    // The root object is created by this call and belongs to Qt, so it must not be deleted by the
    // caller.
    QObject *instance = loader->instance();
    if (!instance) {
        *error = QStringLiteral("%1: the plug-in gives no root instance (qt_plugin_instance "
                                "returned null)")
                         .arg(path);
        return false;
    }
    // The identifier is only a text that the plug-in declares; the cast establishes that the
    // object is a CBlock.
    auto *root = qobject_cast<CBlock *>(instance);
    if (!root) {
        *error = QStringLiteral("%1: the root instance of class %2 is not a CBlock")
                         .arg(path, QString::fromUtf8(instance->metaObject()->className()));
        return false;
    }

    // The texts below come from the plug-in's own code, and the display name depends on the
    // catalogues installed at this moment.
    plugin->file = path;
    plugin->className = QString::fromUtf8(root->metaObject()->className());
    plugin->typeKey = root->blockType();
    plugin->displayName = root->blockShowName();
    plugin->root = root;
    return true;
}

// A file that fails adds one error and the others are still loaded, so the result may be shorter
// than the list of files.
QVector<BlockPlugin> PluginFinder::loadAll(const QStringList &files, QStringList *errors)
{
    QVector<BlockPlugin> plugins;
    for (const QString &file : files) {
        BlockPlugin plugin;
        QString error;
        if (load(file, &plugin, &error))
            plugins.append(plugin);
        else
            errors->append(error);
    }
    return plugins;
}

// The files are probed one after another, each in a child of its own, so a crash costs only the
// file that caused it.
QVector<BlockPlugin> PluginFinder::probeAll(const QStringList &files,
                                            const QString &language,
                                            int timeoutSeconds,
                                            QStringList *errors)
{
    QVector<BlockPlugin> plugins;
    // New entries reach the disk when this object is destroyed, once for the whole list.
    ProbeCache cache;
    for (const QString &file : files) {
        const QString path = nativePath(QFileInfo(file).absoluteFilePath());
        BlockPlugin plugin;
        if (cache.find(file, language, &plugin)) {
            plugins.append(plugin);
            continue;
        }
        QString error;
        const ChildOutcome outcome = runChild(
                {QStringLiteral("__probe"), QFileInfo(file).absoluteFilePath(), language},
                timeoutSeconds,
                [&](const QByteArray &kind, const QString &text) {
                    if (kind == "error") {
                        error = text;
                        return;
                    }
                    // The file is set here and not by the child. If it is still empty after the
                    // run, no plug-in message has come.
                    const QJsonObject found = QJsonDocument::fromJson(text.toUtf8()).object();
                    plugin.file = path;
                    plugin.className = found.value(QLatin1String("class")).toString();
                    plugin.typeKey = found.value(QLatin1String("type")).toString();
                    plugin.displayName = found.value(QLatin1String("name")).toString();
                });
        // The outcome is judged before the messages: a child that sent its texts and then crashed
        // while unloading still counts as failed.
        if (!outcome.ok())
            errors->append(
                    QStringLiteral("%1: %2 (%3)")
                            .arg(path,
                                 outcome.reason(timeoutSeconds),
                                 outcome.step.isEmpty()
                                         ? QStringLiteral("before loading")
                                         : QStringLiteral("in the probe's step ") + outcome.step));
        else if (!error.isEmpty())
            errors->append(error);
        else if (plugin.file.isEmpty())
            errors->append(QStringLiteral("%1: the probe told nothing").arg(path));
        else {
            // Failures are not stored, so a file that failed is probed again at the next run.
            cache.insert(file, language, plugin);
            plugins.append(plugin);
        }
    }
    return plugins;
}

// Each begin() names the step at hand, which probeAll() quotes if the child ends badly.
int PluginFinder::probeChild(const QString &file, const QString &language)
{
    ChildChannel channel;
    {
        // The objects of this scope are destroyed before finish(), so their clean-up belongs to
        // what is probed. The catalogues come first because the display name is asked for during
        // the load.
        Catalogues catalogues;
        QString ignored;
        catalogues.install(language, {file}, &ignored);

        channel.begin(QStringLiteral("load"));
        // Unloading for real runs the plug-in's destructors, which a host meets too.
        QPluginLoader loader;
        // With no hints set, PreventUnloadHint is off too; it would keep the library in memory
        // after unload().
        loader.setLoadHints({});
        // Texts of the plug-in may point into its library, so they go before it does.
        BlockPlugin plugin;
        QString error;
        if (!loadWith(&loader, file, &plugin, &error)) {
            channel.send("error", error);
        } else {
            // The names class, type and name must match those that probeAll() reads.
            channel.send(
                    "plugin",
                    QString::fromUtf8(
                            QJsonDocument(QJsonObject{{QStringLiteral("class"), plugin.className},
                                                      {QStringLiteral("type"), plugin.typeKey},
                                                      {QStringLiteral("name"), plugin.displayName}})
                                    .toJson(QJsonDocument::Compact)));
        }
        // A QString made from a literal can share static data of the library, so the last copies
        // are dropped while that memory is still mapped.
        plugin = BlockPlugin();
        error.clear();
        channel.begin(QStringLiteral("unload"));
        loader.unload();
    }
    channel.finish();
    // A file that did not load ends with ExitOk too: its message has gone over the channel, and
    // probeAll() takes the error from there.
    return ExitOk;
}

// A plug-in that has a root already is left alone, so this may be called more than once.
bool PluginFinder::loadRoot(BlockPlugin *plugin, QString *error)
{
    if (plugin->root)
        return true;
    // The path passed to load() is a reference into plugin, so the result goes to a separate
    // object and replaces the probed texts only on success.
    BlockPlugin loaded;
    if (!load(plugin->file, &loaded, error))
        return false;
    *plugin = loaded;
    return true;
}

QStringList PluginFinder::duplicateWarnings(const QVector<BlockPlugin> &plugins)
{
    QStringList warnings;
    const auto keyList = typeKeys(plugins);
    for (const QString &key : keyList) {
        const QStringList files = filesOf(plugins, key);
        if (files.size() > 1)
            warnings.append(QStringLiteral("the type key %1 is declared by %2")
                                    .arg(quoted(key), files.join(QStringLiteral(", "))));
    }
    return warnings;
}

// An empty type asks for the only key there is. Keys are counted, not files: two files that both
// declare Gain pass that test and are refused further down as ambiguous.
bool PluginFinder::choose(const QVector<BlockPlugin> &plugins,
                          const QString &type,
                          BlockPlugin *plugin,
                          QString *error)
{
    if (plugins.isEmpty()) {
        *error = QStringLiteral("no block plug-in in %1; give one with --plugin FILE")
                         .arg(searched());
        return false;
    }
    QString key = type;
    if (key.isEmpty()) {
        const QStringList keys = typeKeys(plugins);
        if (keys.size() > 1) {
            *error = QStringLiteral("several block types in %1 (%2); choose one with --type KEY")
                             .arg(searched(), keys.join(QStringLiteral(", ")));
            return false;
        }
        key = keys.first();
    }
    const QStringList files = filesOf(plugins, key);
    if (files.isEmpty()) {
        // Only a type that was given can end here, since a key taken from typeKeys() has at least
        // one file.
        if (plugins.size() == 1) {
            *error = QStringLiteral("%1: the type key is %2, not %3")
                             .arg(plugins.first().file,
                                  quoted(plugins.first().typeKey),
                                  quoted(type));
        } else {
            *error = QStringLiteral("no block of the type %1 in %2 (found: %3)")
                             .arg(quoted(type),
                                  searched(),
                                  typeKeys(plugins).join(QStringLiteral(", ")));
        }
        return false;
    }
    if (files.size() > 1) {
        *error = QStringLiteral("the type key %1 is ambiguous: %2 all declare it; "
                                "give the file with --plugin FILE")
                         .arg(quoted(key), files.join(QStringLiteral(", ")));
        return false;
    }
    // One entry has the key at this point, so the loop assigns once.
    for (const BlockPlugin &candidate : plugins) {
        if (candidate.typeKey == key)
            *plugin = candidate;
    }
    return true;
}

// newInstance() finds only constructors marked Q_INVOKABLE and returns null if none fits. The root
// serves just to reach the class; the new block belongs to the caller.
std::unique_ptr<CBlock> PluginFinder::newBlock(const BlockPlugin &plugin)
{
    QObject *object = plugin.root->metaObject()->newInstance();
    auto *block = qobject_cast<CBlock *>(object);
    // An object that is not a CBlock would leak without this; deleting null does nothing.
    if (!block)
        delete object;
    return std::unique_ptr<CBlock>(block);
}

// The result is still null after the message, so the caller has to check it.
std::unique_ptr<CBlock> PluginFinder::makeBlock(const BlockPlugin &plugin)
{
    std::unique_ptr<CBlock> block = newBlock(plugin);
    if (!block) {
        printError(QStringLiteral("%1: the class %2 has no invokable constructor without arguments")
                           .arg(plugin.file, plugin.className));
    }
    return block;
}
