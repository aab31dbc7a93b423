/*
 * Turns a plug-in file into a root block and makes further blocks from that root's class. Loading
 * goes from cheap checks to costly ones: the file, then its metadata, then the library itself,
 * then the class of its root instance, and each failure leaves with its own message. The blocks
 * made afterwards come from the root's meta-object, so they need a root that loaded successfully,
 * and the caller owns them while the root stays with the plug-in.
 */
#include "blockloader.h"

#include "discovery.h"
#include "output.h"
#include "quoting.h"

#include <cblock.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>

bool loadPlugin(QPluginLoader *loader, const QString &file, LoadedPlugin *plugin, QString *error)
{
    const QFileInfo info(file);
    const QString path = QDir::toNativeSeparators(info.absoluteFilePath());
    if (!info.exists()) {
        *error = QStringLiteral("%1: no such file").arg(path);
        return false;
    }
    if (!info.isFile() || !info.isReadable()) {
        *error = QStringLiteral("%1: not a readable file").arg(path);
        return false;
    }

    loader->setFileName(info.absoluteFilePath());
    // Only a file that Qt refuses is read again, to report a plug-in built with another Qt as
    // such.
    auto refused = [&](const QString &reason) {
        const QString other = Discovery::otherQt(info.absoluteFilePath());
        *error = QStringLiteral("%1: %2").arg(path, other.isEmpty() ? reason : other);
        return false;
    };
    // QPluginLoader reads the metadata without loading the library, so up to load() no plug-in
    // code has run.
    if (loader->metaData().isEmpty())
        return refused(QStringLiteral("not a Qt plug-in"));
    const QString identifier = loader->metaData().value(QLatin1String("IID")).toString();
    if (identifier != QLatin1String(CBlock_iid)) {
        *error = QStringLiteral("%1: the plug-in identifier is %2, not %3")
                         .arg(path, quoted(identifier), quoted(QStringLiteral(CBlock_iid)));
        return false;
    }
    if (!loader->load())
        return refused(QStringLiteral("cannot load: ") + loader->errorString());
    QObject *instance = loader->instance();
    if (!instance) {
        *error = QStringLiteral("%1: the plug-in gives no root instance (qt_plugin_instance "
                                "returned null)")
                         .arg(path);
        return false;
    }
    // The identifier is only what the plug-in declares about itself; this cast tests the class of
    // the object it really made.
    auto *root = qobject_cast<CBlock *>(instance);
    if (!root) {
        *error = QStringLiteral("%1: the root instance of class %2 is not a CBlock")
                         .arg(path, QString::fromUtf8(instance->metaObject()->className()));
        return false;
    }

    // Filled in only after the last check, so a failed load leaves *plugin as the caller passed
    // it.
    plugin->file = path;
    plugin->className = QString::fromUtf8(root->metaObject()->className());
    plugin->typeKey = root->blockType();
    plugin->displayName = root->blockShowName();
    plugin->root = root;
    return true;
}

std::unique_ptr<CBlock> newBlock(const CBlock *root)
{
    // newInstance() finds only constructors marked Q_INVOKABLE and gives null when none fits; the
    // cast below passes that null on.
    QObject *object = root->metaObject()->newInstance();
    auto *block = qobject_cast<CBlock *>(object);
    // An object of another class would be lost once the cast gives null, so it is deleted here;
    // deleting null does nothing.
    if (!block)
        delete object;
    return std::unique_ptr<CBlock>(block);
}

std::unique_ptr<CBlock> newBlock(const LoadedPlugin &plugin)
{
    return newBlock(plugin.root);
}

QString noBlockMessage(const LoadedPlugin &plugin)
{
    // Meant for after newBlock() has returned null: it only picks the wording and does not try to
    // make a block itself.
    if (plugin.root->metaObject()->constructorCount() == 0)
        return QStringLiteral("%1: the class %2 has no invokable constructor without arguments")
                .arg(plugin.file, plugin.className);
    return QStringLiteral("%1: the class %2 made no block (newInstance() returned null)")
            .arg(plugin.file, plugin.className);
}

std::unique_ptr<CBlock> makeBlock(const LoadedPlugin &plugin)
{
    std::unique_ptr<CBlock> block = newBlock(plugin);
    if (!block)
        printError(noBlockMessage(plugin));
    return block;
}
