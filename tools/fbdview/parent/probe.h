#pragma once

#include "blockplugin.h"

#include <QJsonObject>
#include <QStringList>
#include <QVector>

class ProbeCache;

// What each block plug-in declares about itself, found out in child processes. This is the
// one place that deals with the child processes, the probe cache and the catalogues together.
namespace Probe {
// Probes the files in child processes, in the given language. Each child probes several
// files in turn: one child for every sixteen files, and at most one for each core that this
// process may use (usableCores()).
//
// If a child crashes, hangs or exits early, only the file it was probing is reported as
// failed; a new child continues with the next file. A file that does not load, or whose
// probe crashes, exits or takes longer than timeoutSeconds in a step, is described in errors.
//
// A file that the probe cache knows as unchanged is not probed again, unless useCache is
// false; what the probes find updates the cache either way. cache is the probe cache of the
// run, or null for the default one. The plug-ins are returned in the order of files.
QVector<BlockPlugin> probeAll(const QStringList &files,
                              const QString &language,
                              int timeoutSeconds,
                              QStringList *errors,
                              bool useCache = true,
                              ProbeCache *cache = nullptr);

// Whether the cache has a valid entry for the file, from a probe that found a block; then its
// metadata need not be read again.
bool knownBlock(ProbeCache *cache, const QString &file, const QString &language);
// The source language of such a block, as its probe found it; empty when the cache has no
// valid entry for the file.
QString knownSourceLanguage(ProbeCache *cache, const QString &file, const QString &language);

// The probe cache's view of a probe: the key of a file in a language; the entry that a probe
// of it leaves, given the files the child mapped and the folders its loader searched; and
// whether an entry is still valid for the file as it is now, in this environment, with the
// plug-in it describes.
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
