#pragma once

#include <QJsonObject>
#include <QString>

struct BlockPlugin;

// What probes found out about block plug-ins, kept between runs as Qt keeps its plug-in cache:
// an entry holds for a file of the same path, size and modification time, probed in the same
// language with the same catalogues by the same fbdview and Qt. Only plug-ins that passed are
// kept; a file that changes is probed again. The cache is a help, never a need: one that
// cannot be read or written is passed by.
class ProbeCache
{
public:
    // FBD_PROBE_CACHE names the file; empty there turns the cache off. Otherwise it is
    // probes.json in fbdview's folder of the user's cache.
    ProbeCache();
    ~ProbeCache();
    ProbeCache(const ProbeCache &) = delete;
    ProbeCache &operator=(const ProbeCache &) = delete;

    bool find(const QString &file, const QString &language, BlockPlugin *plugin) const;
    void insert(const QString &file, const QString &language, const BlockPlugin &plugin);

private:
    static QString key(const QString &file, const QString &language);

    QString m_path;
    QJsonObject m_entries;
    bool m_changed = false;
};
