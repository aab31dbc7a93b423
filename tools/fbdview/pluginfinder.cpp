#include "pluginfinder.h"

#include "output.h"

#include <cblock.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

namespace {
QString identifierOf(const QPluginLoader &loader)
{
    return loader.metaData().value(QLatin1String("IID")).toString();
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QStringList typeKeys(const QVector<BlockPlugin> &plugins)
{
    QStringList keys;
    for (const BlockPlugin &plugin : plugins) {
        if (!keys.contains(plugin.typeKey))
            keys.append(plugin.typeKey);
    }
    return keys;
}
} // namespace

QStringList PluginFinder::folders()
{
    const QString path = qEnvironmentVariable("FBD_PLUGIN_PATH");
    if (!path.isEmpty())
        return path.split(QLatin1Char(':'), Qt::SkipEmptyParts);

    const QString programDir = QCoreApplication::applicationDirPath();
    if (QDir(programDir).canonicalPath() == QDir(QStringLiteral(FBD_BUILD_BINDIR)).canonicalPath())
        return {QStringLiteral(FBD_BUILD_PLUGINDIR)};
    return {QDir::cleanPath(programDir + QLatin1Char('/')
                            + QStringLiteral(FBD_RELATIVE_PLUGINDIR))};
}

bool PluginFinder::load(const QString &file, BlockPlugin *plugin, QString *error)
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

    QPluginLoader loader(info.absoluteFilePath());
    if (loader.metaData().isEmpty()) {
        *error = QStringLiteral("%1: not a Qt plug-in").arg(path);
        return false;
    }
    const QString identifier = identifierOf(loader);
    if (identifier != QLatin1String(CBlock_iid)) {
        *error = QStringLiteral("%1: the plug-in identifier is %2, not %3")
                         .arg(path, quoted(identifier), quoted(QStringLiteral(CBlock_iid)));
        return false;
    }
    QObject *instance = loader.instance();
    if (!instance) {
        *error = QStringLiteral("%1: cannot load: %2").arg(path, loader.errorString());
        return false;
    }
    auto *root = qobject_cast<CBlock *>(instance);
    if (!root) {
        *error = QStringLiteral("%1: the root instance of class %2 is not a CBlock")
                         .arg(path, QString::fromUtf8(instance->metaObject()->className()));
        return false;
    }

    plugin->file = path;
    plugin->className = QString::fromUtf8(root->metaObject()->className());
    plugin->typeKey = root->blockType();
    plugin->displayName = root->blockShowName();
    plugin->root = root;
    return true;
}

QVector<BlockPlugin> PluginFinder::findAll(QStringList *errors)
{
    QVector<BlockPlugin> plugins;
    for (const QString &folder : folders()) {
        const QDir dir(folder);
        const QFileInfoList entries = dir.entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo &entry : entries) {
            if (!QLibrary::isLibrary(entry.fileName()))
                continue;
            // Other kinds of plug-ins may share the folder; only block plug-ins count.
            if (identifierOf(QPluginLoader(entry.absoluteFilePath())) != QLatin1String(CBlock_iid))
                continue;
            BlockPlugin plugin;
            QString error;
            if (load(entry.absoluteFilePath(), &plugin, &error))
                plugins.append(plugin);
            else
                errors->append(error);
        }
    }
    return plugins;
}

bool PluginFinder::choose(const QString &file,
                          const QString &type,
                          BlockPlugin *plugin,
                          QString *error,
                          QStringList *warnings)
{
    if (!file.isEmpty()) {
        if (!load(file, plugin, error))
            return false;
        if (!type.isEmpty() && plugin->typeKey != type) {
            *error = QStringLiteral("%1: the type key is %2, not %3")
                             .arg(plugin->file, quoted(plugin->typeKey), quoted(type));
            return false;
        }
        return true;
    }

    const QVector<BlockPlugin> plugins = findAll(warnings);
    const QString searched = nativePath(folders().join(QLatin1Char(':')));
    if (plugins.isEmpty()) {
        *error = QStringLiteral("no block plug-in in %1; give one with --plugin FILE")
                         .arg(searched);
        return false;
    }
    if (type.isEmpty()) {
        const QStringList keys = typeKeys(plugins);
        if (keys.size() > 1) {
            *error = QStringLiteral("several block types in %1 (%2); choose one with --type KEY")
                             .arg(searched, keys.join(QStringLiteral(", ")));
            return false;
        }
        *plugin = plugins.first();
        return true;
    }
    // The first in search order wins, as with PATH.
    for (const BlockPlugin &candidate : plugins) {
        if (candidate.typeKey == type) {
            *plugin = candidate;
            return true;
        }
    }
    *error = QStringLiteral("no block of the type %1 in %2 (found: %3)")
                     .arg(quoted(type), searched, typeKeys(plugins).join(QStringLiteral(", ")));
    return false;
}

std::unique_ptr<CBlock> PluginFinder::newBlock(const BlockPlugin &plugin)
{
    QObject *object = plugin.root->metaObject()->newInstance();
    auto *block = qobject_cast<CBlock *>(object);
    if (!block)
        delete object;
    return std::unique_ptr<CBlock>(block);
}

std::unique_ptr<CBlock> PluginFinder::makeBlock(const BlockPlugin &plugin)
{
    std::unique_ptr<CBlock> block = newBlock(plugin);
    if (!block) {
        printError(QStringLiteral("%1: the class %2 has no invokable constructor without arguments")
                           .arg(plugin.file, plugin.className));
    }
    return block;
}
