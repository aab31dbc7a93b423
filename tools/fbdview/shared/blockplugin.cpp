/*
 * Derives a block's name from its file path and picks one plug-in from a list by its type key. The
 * duplicate warnings and the choice rest on the same two helpers: one reduces the list to its
 * distinct keys, the other gathers the files that declare a given key. A failed choice returns
 * false with a message and leaves the caller's plug-in untouched.
 */
#include "blockplugin.h"

#include "quoting.h"

#include <QFileInfo>

namespace {
// Keeps the order of first appearance, so messages list the keys in the order of the plug-ins.
QStringList typeKeys(const QVector<BlockPlugin> &plugins)
{
    QStringList keys;
    for (const BlockPlugin &plugin : plugins) {
        if (!keys.contains(plugin.typeKey))
            keys.append(plugin.typeKey);
    }
    return keys;
}

QStringList filesOf(const QVector<BlockPlugin> &plugins, const QString &type)
{
    QStringList files;
    for (const BlockPlugin &plugin : plugins) {
        if (plugin.typeKey == type)
            files.append(plugin.file);
    }
    return files;
}
} // namespace

QString blockName(const QString &file)
{
    QString name = QFileInfo(file).fileName();
    // Cuts at the first dot, so libpid.so.1 gives libpid; without a dot, indexOf gives -1 and
    // left(-1) keeps the whole name.
    name = name.left(name.indexOf(QLatin1Char('.')));
    // The size check keeps a file called lib.so from ending up with an empty name.
    if (name.startsWith(QLatin1String("lib")) && name.size() > 3)
        name.remove(0, 3);
    return name;
}

QStringList duplicateWarnings(const QVector<BlockPlugin> &plugins)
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

bool choosePlugin(const QVector<BlockPlugin> &plugins,
                  const QString &type,
                  const QString &searched,
                  BlockPlugin *plugin,
                  QString *error)
{
    if (plugins.isEmpty()) {
        *error = QStringLiteral("no block plug-in in %1; give one with --plugin FILE")
                         .arg(searched);
        return false;
    }
    QString key = type;
    if (key.isEmpty()) {
        const QStringList keys = typeKeys(plugins);
        if (keys.size() > 1) {
            *error = QStringLiteral("several block types in %1 (%2); choose one with --type KEY")
                             .arg(searched, keys.join(QStringLiteral(", ")));
            return false;
        }
        // The list is not empty, so exactly one key is left here, though several files may still
        // declare it.
        key = keys.first();
    }
    const QStringList files = filesOf(plugins, key);
    if (files.isEmpty()) {
        // Reached only with a type given by the caller, since a key taken from the list matches at
        // least one file.
        if (plugins.size() == 1) {
            *error = QStringLiteral("%1: the type key is %2, not %3")
                             .arg(plugins.first().file,
                                  quoted(plugins.first().typeKey),
                                  quoted(type));
        } else {
            *error = QStringLiteral("no block of the type %1 in %2 (found: %3)")
                             .arg(quoted(type),
                                  searched,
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
    // Exactly one entry has the key by now, so the loop copies once.
    for (const BlockPlugin &candidate : plugins) {
        if (candidate.typeKey == key)
            *plugin = candidate;
    }
    return true;
}
