#include "probe.h"

#include "catalogues.h"
#include "childprocess.h"
#include "probecache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPluginLoader>
#include <QSet>
#include <QThread>

#include <memory>

namespace {
// What the block's catalogues are now: the display name comes from whichever of them the
// language picks.
QString catalogueStamp(const QString &file)
{
    QStringList parts;
    const QString name = blockName(file);
    const QStringList folders = Catalogues::folders(file);
    for (const QString &folder : folders) {
        const QFileInfoList catalogues = QDir(folder).entryInfoList(
                {name + QStringLiteral("_*.qm"), name + QStringLiteral(".qm")},
                QDir::Files,
                QDir::Name);
        for (const QFileInfo &catalogue : catalogues)
            parts.append(catalogue.absoluteFilePath() + QLatin1Char('=')
                         + ProbeCache::stamp(catalogue.absoluteFilePath()));
    }
    return parts.join(QLatin1Char('|'));
}

QString build()
{
    return QStringLiteral(FBDVIEW_VERSION "/") + QString::fromLatin1(qVersion());
}

// One file's probe: its child and what it sent.
struct Probing
{
    QString file;
    QString path;
    QString stampBefore;
    BlockPlugin plugin;
    QString error;
    QStringList dependencies;
    std::unique_ptr<ChildProcess> child;
};
} // namespace

QString Probe::cacheKey(const QString &file, const QString &language)
{
    return QFileInfo(file).absoluteFilePath() + QLatin1Char('|') + language;
}

QJsonObject Probe::cacheEntry(const BlockPlugin &plugin,
                              const QString &fileStamp,
                              const QString &language,
                              const QStringList &dependencies)
{
    QJsonObject stamps;
    for (const QString &dependency : dependencies)
        stamps.insert(dependency, ProbeCache::stamp(dependency));
    return QJsonObject{{QStringLiteral("file"), fileStamp},
                       {QStringLiteral("language"), language},
                       {QStringLiteral("build"), build()},
                       {QStringLiteral("catalogues"), catalogueStamp(plugin.file)},
                       {QStringLiteral("dependencies"), stamps},
                       {QStringLiteral("class"), plugin.className},
                       {QStringLiteral("type"), plugin.typeKey},
                       {QStringLiteral("name"), plugin.displayName}};
}

bool Probe::cacheEntryHolds(const QJsonObject &entry,
                            const QString &file,
                            const QString &language,
                            BlockPlugin *plugin)
{
    auto text = [&entry](const char *name) { return entry.value(QLatin1String(name)).toString(); };
    const QString stamp = ProbeCache::stamp(file);
    if (stamp.isEmpty() || text("file") != stamp || text("language") != language
        || text("build") != build() || text("class").isEmpty() || text("type").isEmpty())
        return false;
    const QJsonObject dependencies = entry.value(QLatin1String("dependencies")).toObject();
    for (auto it = dependencies.begin(); it != dependencies.end(); ++it) {
        if (it.value().toString() != ProbeCache::stamp(it.key()))
            return false;
    }
    if (text("catalogues") != catalogueStamp(file))
        return false;
    plugin->file = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    plugin->className = text("class");
    plugin->typeKey = text("type");
    plugin->displayName = text("name");
    plugin->cached = true;
    return true;
}

QVector<BlockPlugin> Probe::probeAll(const QStringList &files,
                                     const QString &language,
                                     int timeoutSeconds,
                                     QStringList *errors,
                                     bool useCache)
{
    // Without lookups, what the probes find still renews the entries.
    ProbeCache store;
    ProbeCache *cache = store.isEnabled() ? &store : nullptr;
    std::vector<Probing> probings(size_t(files.size()));
    QVector<ChildProcess *> children;
    for (int i = 0; i < files.size(); ++i) {
        Probing &probing = probings[size_t(i)];
        probing.file = QFileInfo(files.at(i)).absoluteFilePath();
        probing.path = QDir::toNativeSeparators(probing.file);
        if (cache && useCache
            && cacheEntryHolds(cache->find(cacheKey(probing.file, language)),
                               probing.file,
                               language,
                               &probing.plugin))
            continue;
        probing.stampBefore = ProbeCache::stamp(probing.file);
        probing.child = std::make_unique<ChildProcess>(
                QStringList{QStringLiteral("__probe"), probing.file, language},
                timeoutSeconds,
                [&probing](const Frame &frame) {
                    if (frame.kind == "error") {
                        probing.error = QString::fromUtf8(frame.payload);
                    } else if (frame.kind == "plugin") {
                        const QJsonObject found = QJsonDocument::fromJson(frame.payload).object();
                        probing.plugin.file = probing.path;
                        probing.plugin.className = found.value(QLatin1String("class")).toString();
                        probing.plugin.typeKey = found.value(QLatin1String("type")).toString();
                        probing.plugin.displayName = found.value(QLatin1String("name")).toString();
                    } else if (frame.kind == "mapped") {
                        const QJsonArray mapped = QJsonDocument::fromJson(frame.payload).array();
                        for (const QJsonValue &file : mapped)
                            probing.dependencies.append(file.toString());
                    }
                    return true;
                });
        children.append(probing.child.get());
    }
    ChildProcess::runAll(children, QThread::idealThreadCount());

    QVector<BlockPlugin> plugins;
    for (Probing &probing : probings) {
        if (!probing.child) {
            plugins.append(probing.plugin);
            continue;
        }
        const ChildOutcome &outcome = probing.child->outcome();
        if (!outcome.ok())
            errors->append(
                    QStringLiteral("%1: %2 (%3)")
                            .arg(probing.path,
                                 outcome.reason(timeoutSeconds),
                                 outcome.step.isEmpty()
                                         ? QStringLiteral("before loading")
                                         : QStringLiteral("in the probe's step ") + outcome.step));
        else if (!probing.error.isEmpty())
            errors->append(probing.error);
        else if (probing.plugin.file.isEmpty() || probing.plugin.typeKey.isEmpty())
            errors->append(QStringLiteral("%1: the probe told nothing").arg(probing.path));
        else {
            // A file that changed while it was probed is not remembered as it was.
            if (cache && ProbeCache::stamp(probing.file) == probing.stampBefore)
                cache->insert(cacheKey(probing.file, language),
                              cacheEntry(probing.plugin,
                                         probing.stampBefore,
                                         language,
                                         probing.dependencies));
            plugins.append(probing.plugin);
        }
    }
    return plugins;
}
