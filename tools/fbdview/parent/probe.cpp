#include "probe.h"

#include "catalogues.h"
#include "childprocess.h"
#include "probecache.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {
// A probing child's start costs more CPU than probing ten files: a child is started for
// every this many files, up to one for each core. Fewer files for each made the starts most
// of the cost of a search of 50 plug-ins.
constexpr int kFilesPerChild = 16;

// The folders that catalogues are looked for in, for each folder of plug-ins: the same for all
// the plug-ins of a folder.
QStringList catalogueFolders(const QString &file)
{
    static QHash<QString, QStringList> folders;
    const QString key = QFileInfo(file).absolutePath() + QLatin1Char('|')
                        + qEnvironmentVariable("FBD_TRANSLATION_PATH");
    if (!folders.contains(key))
        folders.insert(key, Catalogues::folders(file));
    return folders.value(key);
}

// The state of the block's catalogues: the display name comes from whichever of them the
// language picks.
QString catalogueStamp(const QString &file, ProbeCache *cache)
{
    QStringList parts;
    const QString name = blockName(file);
    const QString prefix = name + QLatin1Char('_');
    const QString alone = name + QStringLiteral(".qm");
    const QStringList folders = catalogueFolders(file);
    for (const QString &folder : folders) {
        const QStringList catalogues = Catalogues::filesIn(folder);
        for (const QString &catalogue : catalogues) {
            const bool named
                    = catalogue.compare(alone, Qt::CaseInsensitive) == 0
                      || (catalogue.startsWith(prefix, Qt::CaseInsensitive)
                          && catalogue.endsWith(QLatin1String(".qm"), Qt::CaseInsensitive));
            if (!named)
                continue;
            const QString path = QDir(folder).absoluteFilePath(catalogue);
            parts.append(path + QLatin1Char('=')
                         + (cache ? cache->stampNow(path) : ProbeCache::stamp(path)));
        }
    }
    return parts.join(QLatin1Char('|'));
}

// Entries of another format are probed again. 2: the source language is read from the
// plug-in's section .fbd_source_language, no longer from its metadata. 3: the loader's
// search folders and environment are stamped.
constexpr int kEntryFormat = 3;

// Besides the files, what decides what a load maps and does: the loader's variables, and
// those of Qt and of fbdview, which a block may read too.
QByteArray loadingEnvironment()
{
    static const char *const prefixes[] = {"LD_", "GLIBC_", "QT_", "FBD_", "LC_", "LANG"};
    QByteArrayList settings;
    for (char **variable = environ; *variable; ++variable) {
        for (const char *prefix : prefixes) {
            if (std::strncmp(*variable, prefix, std::strlen(prefix)) == 0) {
                settings.append(*variable);
                break;
            }
        }
    }
    std::sort(settings.begin(), settings.end());
    return settings.join('\0');
}

// The folders that the loader searched for a plug-in's libraries, and its own files that
// change which library a name is found as, separated as in a run path (a colon in a name is
// written %3A, and % as %25).
QString searchedList(QStringList searched)
{
    searched << QStringLiteral("/etc/ld.so.cache") << QStringLiteral("/etc/ld.so.preload");
    for (QString &path : searched) {
        if (path.contains(QLatin1Char(':')) || path.contains(QLatin1Char('%')))
            path.replace(QLatin1Char('%'), QLatin1String("%25"))
                    .replace(QLatin1Char(':'), QLatin1String("%3A"));
    }
    return searched.join(QLatin1Char(':'));
}

// What the loader would go by now: its environment, and the stamps of the folders and files
// of the list. A folder's stamp changes when a file in it is added, removed or renamed. Many
// plug-ins share one list, so each list is stamped once per run.
QString loaderStamp(const QString &list, ProbeCache *cache)
{
    auto make = [&list, cache] {
        QByteArray stamps = loadingEnvironment() + '\n';
        QStringList paths = list.split(QLatin1Char(':'));
        for (QString &path : paths) {
            if (path.contains(QLatin1Char('%')))
                path.replace(QLatin1String("%3A"), QLatin1String(":"))
                        .replace(QLatin1String("%25"), QLatin1String("%"));
            stamps += (cache ? cache->stampNow(path) : ProbeCache::stamp(path)).toLatin1() + '\n';
        }
        return QString::fromLatin1(
                QCryptographicHash::hash(stamps, QCryptographicHash::Sha1).toHex());
    };
    return cache ? cache->once(list, make) : make();
}

const QString &build()
{
    static const QString text = QStringLiteral(FBDVIEW_VERSION "/")
                                + QString::fromLatin1(qVersion())
                                + QStringLiteral("/%1").arg(kEntryFormat);
    return text;
}

QString entryText(const QJsonObject &entry, const char *name)
{
    return entry.value(QLatin1String(name)).toString();
}

// Whether an entry is of a probe of the file as it is now (stamped now), by this build.
bool isCurrent(const QJsonObject &entry, const QString &now)
{
    return !now.isEmpty() && entryText(entry, "file") == now
           && entryText(entry, "build") == build();
}

// Whether a current entry still holds in this environment, with what it says: the rest of
// the checks of Probe::cacheEntryHolds.
bool currentEntryHolds(const QJsonObject &entry,
                       const QString &file,
                       const QString &language,
                       BlockPlugin *plugin,
                       ProbeCache *cache)
{
    auto stamp = [cache](const QString &path) {
        return cache ? cache->stampNow(path) : ProbeCache::stamp(path);
    };
    // Each field is read once.
    const QString className = entryText(entry, "class");
    const QString typeKey = entryText(entry, "type");
    const QString source = entryText(entry, "source");
    const QString searched = entryText(entry, "searched");
    if (entryText(entry, "language") != language || className.isEmpty() || typeKey.isEmpty()
        || source.isEmpty() || searched.isEmpty()
        || entryText(entry, "loader") != loaderStamp(searched, cache))
        return false;
    const QJsonObject dependencies = entry.value(QLatin1String("dependencies")).toObject();
    for (auto it = dependencies.begin(); it != dependencies.end(); ++it) {
        if (it.value().toString() != stamp(it.key()))
            return false;
    }
    if (entryText(entry, "catalogues") != catalogueStamp(file, cache))
        return false;
    plugin->file = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    plugin->className = className;
    plugin->typeKey = typeKey;
    plugin->displayName = entryText(entry, "name");
    plugin->sourceLanguage = source;
    plugin->cached = true;
    return true;
}

// The cache's entry of the file in the language, looked up once in a run, and whether it is
// current, checked once: discovery, the catalogues and the probes all ask.
const ProbeCache::Found &
checkedEntry(ProbeCache *cache, const QString &file, const QString &language)
{
    // Neither a command line nor a path holds a NUL.
    ProbeCache::Found &found = cache->found(language + QChar(0) + file,
                                            [&] { return Probe::cacheKey(file, language); });
    if (found.current < 0)
        found.current = isCurrent(found.entry, cache->stampNow(file)) ? 1 : 0;
    return found;
}

// One file's probe: what its child sent about it, or why the child sent nothing.
struct Probing
{
    QString file;
    QString path;
    QString stampBefore;
    BlockPlugin plugin;
    QString error;
    QStringList dependencies;
    QStringList searched;
    QString failure;

    void forget()
    {
        plugin = BlockPlugin();
        error.clear();
        dependencies.clear();
        searched.clear();
        failure.clear();
    }
};

// A child that probes files one after the other, and how far it got.
struct ProbeChild
{
    // Indexes into the probings.
    QVector<int> files;
    // The position in files of the file being probed, once the child has reported it.
    int current = -1;
    std::unique_ptr<ChildProcess> child;
};

QString failureText(const Probing &probing, const ChildOutcome &outcome, int timeoutSeconds)
{
    return QStringLiteral("%1: %2 (%3)")
            .arg(probing.path,
                 outcome.reason(timeoutSeconds),
                 outcome.step.isEmpty() ? QStringLiteral("before loading")
                                        : QStringLiteral("in the probe's step ") + outcome.step);
}

// Takes what a probing child sends about the file it is probing.
bool takeFrame(const Frame &frame, ProbeChild *run, std::vector<Probing> *probings)
{
    if (frame.kind == "probing") {
        // The child reports which file comes next; any file but the next one is a forgery.
        bool ok = false;
        const int next = frame.payload.toInt(&ok);
        if (!ok || next != run->current + 1 || next >= run->files.size())
            return false;
        run->current = next;
        return true;
    }
    if (run->current < 0)
        return true;
    Probing &probing = (*probings)[size_t(run->files.at(run->current))];
    if (frame.kind == "error") {
        probing.error = QString::fromUtf8(frame.payload);
    } else if (frame.kind == "plugin") {
        const QJsonObject found = QJsonDocument::fromJson(frame.payload).object();
        probing.plugin.file = probing.path;
        probing.plugin.className = found.value(QLatin1String("class")).toString();
        probing.plugin.typeKey = found.value(QLatin1String("type")).toString();
        probing.plugin.displayName = found.value(QLatin1String("name")).toString();
        probing.plugin.sourceLanguage = found.value(QLatin1String("source")).toString();
    } else if (frame.kind == "mapped") {
        const QJsonArray mapped = QJsonDocument::fromJson(frame.payload).array();
        for (const QJsonValue &file : mapped)
            probing.dependencies.append(file.toString());
    } else if (frame.kind == "searched") {
        const QJsonArray folders = QJsonDocument::fromJson(frame.payload).array();
        for (const QJsonValue &folder : folders)
            probing.searched.append(folder.toString());
    }
    return true;
}

// Probes the files of pending, spread over children that each probe several in turn, at
// most cores at once, and each file of alone in a child of its own. When a child fails, the
// file it was probing is reported as failed, and the files it did not reach go to the next
// round. When a child fails only as it ends, after probing several files, each of them is
// probed again in a child of its own.
void probeInChildren(QVector<int> pending,
                     std::vector<Probing> *probings,
                     const QString &language,
                     int timeoutSeconds)
{
    const int cores = usableCores();
    QVector<int> alone;
    while (!pending.isEmpty() || !alone.isEmpty()) {
        std::sort(pending.begin(), pending.end());
        const int shared
                = pending.isEmpty() ? 0 : qBound(1, int(pending.size()) / kFilesPerChild, cores);
        std::vector<ProbeChild> runs(size_t(shared + alone.size()));
        for (int i = 0; i < pending.size(); ++i)
            runs[size_t(i % shared)].files.append(pending.at(i));
        for (int i = 0; i < alone.size(); ++i)
            runs[size_t(shared + i)].files.append(alone.at(i));
        pending.clear();
        alone.clear();

        QVector<ChildProcess *> children;
        for (ProbeChild &run : runs) {
            QStringList arguments{QStringLiteral("__probe"), language};
            for (const int file : qAsConst(run.files))
                arguments.append((*probings)[size_t(file)].file);
            run.child = std::make_unique<ChildProcess>(
                    arguments, timeoutSeconds, [&run, probings](const Frame &frame) {
                        return takeFrame(frame, &run, probings);
                    });
            children.append(run.child.get());
        }
        ChildProcess::runAll(children, cores);

        for (const ProbeChild &run : runs) {
            const ChildOutcome &outcome = run.child->outcome();
            if (outcome.ok())
                continue;
            if (outcome.step == QLatin1String("exit") && run.files.size() > 1) {
                for (const int file : run.files) {
                    (*probings)[size_t(file)].forget();
                    alone.append(file);
                }
                continue;
            }
            const int at = qMax(run.current, 0);
            Probing &blamed = (*probings)[size_t(run.files.at(at))];
            blamed.failure = failureText(blamed, outcome, timeoutSeconds);
            pending += run.files.mid(at + 1);
        }
    }
}
} // namespace

QString Probe::cacheKey(const QString &file, const QString &language)
{
    return QFileInfo(file).absoluteFilePath() + QLatin1Char('|') + language;
}

QJsonObject Probe::cacheEntry(const BlockPlugin &plugin,
                              const QString &fileStamp,
                              const QString &language,
                              const QStringList &dependencies,
                              const QStringList &searched)
{
    QJsonObject stamps;
    for (const QString &dependency : dependencies) {
        // The file itself has its stamp already.
        if (dependency != plugin.file)
            stamps.insert(dependency, ProbeCache::stamp(dependency));
    }
    const QString folders = searchedList(searched);
    return QJsonObject{{QStringLiteral("file"), fileStamp},
                       {QStringLiteral("language"), language},
                       {QStringLiteral("build"), build()},
                       {QStringLiteral("catalogues"), catalogueStamp(plugin.file, nullptr)},
                       {QStringLiteral("dependencies"), stamps},
                       {QStringLiteral("searched"), folders},
                       {QStringLiteral("loader"), loaderStamp(folders, nullptr)},
                       {QStringLiteral("class"), plugin.className},
                       {QStringLiteral("type"), plugin.typeKey},
                       {QStringLiteral("name"), plugin.displayName},
                       {QStringLiteral("source"), plugin.sourceLanguage}};
}

bool Probe::cacheEntryHolds(const QJsonObject &entry,
                            const QString &file,
                            const QString &language,
                            BlockPlugin *plugin,
                            ProbeCache *cache)
{
    const QString now = cache ? cache->stampNow(file) : ProbeCache::stamp(file);
    return isCurrent(entry, now) && currentEntryHolds(entry, file, language, plugin, cache);
}

QString Probe::knownSourceLanguage(ProbeCache *cache, const QString &file, const QString &language)
{
    const ProbeCache::Found &found = checkedEntry(cache, file, language);
    return found.current == 1 ? entryText(found.entry, "source") : QString();
}

bool Probe::knownBlock(ProbeCache *cache, const QString &file, const QString &language)
{
    return checkedEntry(cache, file, language).current == 1;
}

QVector<BlockPlugin> Probe::probeAll(const QStringList &files,
                                     const QString &language,
                                     int timeoutSeconds,
                                     QStringList *errors,
                                     bool useCache,
                                     ProbeCache *given)
{
    // Without lookups, what the probes find still updates the entries.
    std::unique_ptr<ProbeCache> store;
    if (!given)
        store = std::make_unique<ProbeCache>();
    ProbeCache *cache = given ? given : store.get();
    if (!cache->isEnabled())
        cache = nullptr;
    std::vector<Probing> probings(size_t(files.size()));
    QVector<int> pending;
    for (int i = 0; i < files.size(); ++i) {
        Probing &probing = probings[size_t(i)];
        probing.file = QFileInfo(files.at(i)).absoluteFilePath();
        probing.path = QDir::toNativeSeparators(probing.file);
        if (cache && useCache) {
            const ProbeCache::Found &found = checkedEntry(cache, probing.file, language);
            if (found.current == 1
                && currentEntryHolds(found.entry, probing.file, language, &probing.plugin, cache))
                continue;
        }
        probing.stampBefore = ProbeCache::stamp(probing.file);
        pending.append(i);
    }
    probeInChildren(pending, &probings, language, timeoutSeconds);

    QVector<BlockPlugin> plugins;
    for (Probing &probing : probings) {
        if (probing.plugin.cached)
            plugins.append(probing.plugin);
        else if (!probing.failure.isEmpty())
            errors->append(probing.failure);
        else if (!probing.error.isEmpty())
            errors->append(probing.error);
        else if (probing.plugin.file.isEmpty() || probing.plugin.typeKey.isEmpty())
            errors->append(QStringLiteral("%1: the probe told nothing").arg(probing.path));
        else {
            // A file that changed while it was probed is not cached.
            if (cache && ProbeCache::stamp(probing.file) == probing.stampBefore)
                cache->insert(cacheKey(probing.file, language),
                              cacheEntry(probing.plugin,
                                         probing.stampBefore,
                                         language,
                                         probing.dependencies,
                                         probing.searched));
            plugins.append(probing.plugin);
        }
    }
    return plugins;
}
