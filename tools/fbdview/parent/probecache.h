#pragma once

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <functional>

// What probes found out about block plug-ins, kept between runs as Qt keeps its plug-in
// cache. It may only save time: an entry only helps choose which file to hand to a child, and
// the child that loads the file decides. A cache that cannot be read or written is ignored.
class ProbeCache
{
public:
    // Beyond this many entries, the least recently used are dropped, but never one that
    // this run used.
    static constexpr int kMostEntries = 512;

    // FBD_PROBE_CACHE when it is set (empty turns the cache off), else fbdview/probes.json in
    // XDG_CACHE_HOME, else in ~/.cache. A relative path, no HOME, or a cache home that is not
    // a folder of the user's own that exists already, means no cache.
    static QString defaultPath();
    // What a file is now: its device, inode, size, modification and status-change times, the
    // last of which no one can set back; empty when it cannot be read.
    static QString stamp(const QString &path);

    explicit ProbeCache(const QString &path = defaultPath());
    ~ProbeCache();
    ProbeCache(const ProbeCache &) = delete;
    ProbeCache &operator=(const ProbeCache &) = delete;

    bool isEnabled() const { return !m_path.isEmpty(); }
    // stamp(path), taken once in the life of this cache: a run looks at each file once, however
    // many entries name it.
    QString stampNow(const QString &path);
    // make(), called once in the life of this cache for each name.
    QString once(const QString &name, const std::function<QString()> &make);
    // The entry kept under key, which counts as used now; empty when there is none.
    QJsonObject find(const QString &key);
    // An entry as a run found it, and what its user checked of it (-1 before the check).
    struct Found
    {
        QJsonObject entry;
        int current = -1;
    };
    // find(key()), made once in the life of this cache for each name, until the next insert or
    // remove: a run that asks about a file several times looks it up once. The reference holds
    // until the next call of found, insert or remove.
    Found &found(const QString &name, const std::function<QString()> &key);
    void insert(const QString &key, const QJsonObject &entry);
    void remove(const QString &key);
    // Writes the cache whole when it changed, in place of the file as it was: never through a
    // symbolic link, into a folder that others may change, or over anything but a probe
    // cache of the user's own. False when it was not written.
    bool save();

private:
    static QString fileStamp(int folder, const QByteArray &name);
    bool mayReplace(int folder, const QByteArray &name) const;

    QString m_path;
    // The file as it was read, and whether it was a probe cache (or empty).
    QString m_readStamp;
    bool m_ours = false;
    QJsonObject m_entries;
    QSet<QString> m_used;
    QHash<QString, QString> m_stamps;
    QHash<QString, QString> m_once;
    QHash<QString, Found> m_found;
    bool m_changed = false;
};
