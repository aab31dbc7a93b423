#include "blockloader.h"
#include "catalogues.h"
#include "childcommands.h"
#include "childprocess.h"
#include "exitcode.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPluginLoader>
#include <QSet>

namespace {
// The files mapped into this process, from /proc/self/maps.
QSet<QString> mappedFiles()
{
    QSet<QString> files;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return files;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // address perms offset device inode path
        const int slash = line.indexOf('/');
        if (slash < 0 || line.endsWith(" (deleted)"))
            continue;
        files.insert(QFile::decodeName(line.mid(slash)));
    }
    return files;
}
} // namespace

int Probe::probeChild(const QString &language, const QStringList &files)
{
    ChildChannel channel;
    // What the plug-ins probed before brought along and left mapped is counted for each of
    // those after that still has it mapped: a dependency too many costs a probe, one too few
    // a wrong entry.
    QSet<QString> broughtAlong;
    for (int i = 0; i < files.size(); ++i) {
        const QString &file = files.at(i);
        channel.send("probing", QByteArray::number(i));
        channel.begin(QString());
        Catalogues catalogues;
        QString ignored;
        catalogues.install(language, {file}, &ignored);

        channel.begin(QStringLiteral("load"));
        const QSet<QString> before = mappedFiles();
        // Unloading for real runs the plug-in's destructors, which a host meets too.
        QPluginLoader loader;
        loader.setLoadHints({});
        // Texts of the plug-in may point into its library, so they go before it does.
        LoadedPlugin plugin;
        QString error;
        if (!loadPlugin(&loader, file, &plugin, &error)) {
            channel.send("error", error);
        } else {
            channel.send("plugin",
                         QJsonDocument(QJsonObject{{QStringLiteral("class"), plugin.className},
                                                   {QStringLiteral("type"), plugin.typeKey},
                                                   {QStringLiteral("name"), plugin.displayName}})
                                 .toJson(QJsonDocument::Compact));
            // The libraries the plug-in brought along: a change to any is a change to it.
            QJsonArray mapped;
            const QSet<QString> after = mappedFiles();
            for (const QString &path : after) {
                if (!before.contains(path) || broughtAlong.contains(path)) {
                    mapped.append(path);
                    broughtAlong.insert(path);
                }
            }
            channel.send("mapped", QJsonDocument(mapped).toJson(QJsonDocument::Compact));
        }
        plugin = LoadedPlugin();
        error.clear();
        channel.begin(QStringLiteral("unload"));
        loader.unload();
    }
    channel.finish();
    return ExitOk;
}
