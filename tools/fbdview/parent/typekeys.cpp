#include "typekeys.h"

#include "discovery.h"
#include "probe.h"

#include <QFileInfo>

QHash<QString, TypeKeyClash>
typeKeyClashes(const QStringList &files, bool fromSearch, int timeoutSeconds)
{
    QStringList paths;
    QStringList probed;
    for (const QString &file : files) {
        paths.append(QFileInfo(file).absoluteFilePath());
        // A plug-in built with another Qt fails its own loading check; a probe would only
        // report that again.
        if (Discovery::otherQt(file).isEmpty())
            probed.append(paths.constLast());
    }
    if (!fromSearch) {
        const QStringList candidates = Discovery::candidates();
        for (const QString &candidate : candidates) {
            const QString path = QFileInfo(candidate).absoluteFilePath();
            if (!probed.contains(path))
                probed.append(path);
        }
    }
    // A plug-in that cannot be probed fails its own checks; it declares no key here.
    QStringList unusable;
    // Fresh probes: the probe cache may only save time, and never fails a file.
    const QVector<BlockPlugin> plugins = Probe::probeAll(
            probed, QStringLiteral("zh"), timeoutSeconds, &unusable, /*useCache=*/false);

    QHash<QString, TypeKeyClash> clashes;
    for (const BlockPlugin &plugin : plugins) {
        const QString path = QFileInfo(plugin.file).absoluteFilePath();
        if (!paths.contains(path))
            continue;
        QStringList others;
        for (const BlockPlugin &other : plugins) {
            const QString otherPath = QFileInfo(other.file).absoluteFilePath();
            if (other.typeKey != plugin.typeKey || otherPath == path)
                continue;
            if (!fromSearch && !paths.contains(otherPath)
                && QFileInfo(otherPath).fileName() == QFileInfo(path).fileName())
                continue;
            others.append(other.file);
        }
        clashes.insert(path,
                       {others.isEmpty() ? QString() : plugin.typeKey, others, plugin.typeKey});
    }
    return clashes;
}
