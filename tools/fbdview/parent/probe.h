#pragma once

#include "blockplugin.h"

#include <QJsonObject>
#include <QStringList>
#include <QVector>

class ProbeCache;

// What each block plug-in found says about itself, learnt in child processes: the one place
// that knows isolation, the probe cache and the catalogues together.
namespace Probe {
// Probes the files in child processes, in the language given: each child probes several
// files in turn, one child for every twelve files and at most one for each core that this
// process may use (usableCores()); a fault of a child is told of the file it was at
// alone, and another child goes on at the next. A file the probe cache knows unchanged is
// not probed again,
// unless useCache is false; what the probes find renews the cache either way. cache is the
// probe cache of the run, else the default one. A file that does not
// load, or whose probe crashes, exits, or takes longer than timeoutSeconds in a step, is described
// in errors. The plug-ins come in file order.
QVector<BlockPlugin> probeAll(const QStringList &files,
                              const QString &language,
                              int timeoutSeconds,
                              QStringList *errors,
                              bool useCache = true,
                              ProbeCache *cache = nullptr);

// Whether the cache has an entry of a probe of the file as it is now, which found a block:
// its metadata need not be read again.
bool knownBlock(ProbeCache *cache, const QString &file, const QString &language);
// The source language of such a block, as its probe found it; empty when the cache does not
// know the file as it is now.
QString knownSourceLanguage(ProbeCache *cache, const QString &file, const QString &language);

// The cache's view of a probe: the key of a file in a language, the entry that a probe of it
// leaves, given the files the child mapped and the folders its loader searched, and whether
// an entry still holds for the file as it is now, in this environment, with what it says.
QString cacheKey(const QString &file, const QString &language);
QJsonObject cacheEntry(const BlockPlugin &plugin,
                       const QString &fileStamp,
                       const QString &language,
                       const QStringList &dependencies,
                       const QStringList &searched);
bool cacheEntryHolds(const QJsonObject &entry,
                     const QString &file,
                     const QString &language,
                     BlockPlugin *plugin,
                     ProbeCache *cache = nullptr);
} // namespace Probe
