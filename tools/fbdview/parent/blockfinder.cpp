#include "blockfinder.h"

#include "catalogues.h"
#include "discovery.h"
#include "exitcode.h"
#include "output.h"
#include "probe.h"
#include "probecache.h"
#include "quoting.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {
// Probes files again, without the cache, and puts what is found in place of their entries.
void probeAgain(const QStringList &files,
                const BlockOptions &options,
                ProbeCache *cache,
                FoundBlocks *found)
{
    const QVector<BlockPlugin> fresh = Probe::probeAll(
            files, options.language, options.timeoutSeconds, &found->errors, false, cache);
    QVector<BlockPlugin> plugins;
    for (const BlockPlugin &plugin : qAsConst(found->plugins)) {
        if (!files.contains(plugin.file)) {
            plugins.append(plugin);
            continue;
        }
        for (const BlockPlugin &probed : fresh) {
            if (probed.file == plugin.file)
                plugins.append(probed);
        }
    }
    found->plugins = plugins;
}

QStringList cachedFiles(const QVector<BlockPlugin> &plugins, const QString &type)
{
    QStringList files;
    for (const BlockPlugin &plugin : plugins) {
        if (plugin.cached && (type.isEmpty() || plugin.typeKey == type))
            files.append(plugin.file);
    }
    return files;
}
// The candidate files of a search of the plug-in folders; false, reported, when the folders
// cannot be searched.
bool searchFiles(const BlockOptions &options, bool useCache, ProbeCache *cache, QStringList *files)
{
    const QString problem = Discovery::foldersProblem();
    if (!problem.isEmpty()) {
        printError(problem);
        return false;
    }
    QStringList skipped;
    // A file that a probe found a block, and that is as it was then, is one still.
    Discovery::Known known;
    if (useCache && cache->isEnabled())
        known = [&](const QString &candidate) {
            return Probe::knownBlock(cache, candidate, options.language);
        };
    *files = Discovery::candidates(&skipped, known);
    if (options.verbose && useCache) {
        for (const QString &reason : qAsConst(skipped))
            printError(QStringLiteral("skipped ") + reason);
    }
    return true;
}

// Installs the catalogues of the language for files, and reports each file without one;
// false, reported, for a language that cannot be installed.
bool installCatalogues(const BlockOptions &options, const QStringList &files, ProbeCache *cache)
{
    Catalogues catalogues;
    QString error;
    QStringList untranslated;
    // A file the cache knows as it is now need not be read for its source language.
    Catalogues::SourceLanguageOf sourceLanguageOf;
    if (cache && cache->isEnabled())
        sourceLanguageOf = [&](const QString &candidate) {
            const QString known = Probe::knownSourceLanguage(cache, candidate, options.language);
            return known.isEmpty() ? Catalogues::sourceLanguage(candidate) : known;
        };
    if (!catalogues.install(options.language,
                            files,
                            &error,
                            &untranslated,
                            options.markdown,
                            sourceLanguageOf)) {
        printError(QStringLiteral("--lang: ") + error);
        return false;
    }
    for (const QString &path : qAsConst(untranslated))
        printError(QStringLiteral("%1: no catalogue for the language %2")
                           .arg(path, quoted(options.language)));
    return true;
}
} // namespace

QStringList filesToProbeAgain(const QVector<BlockPlugin> &plugins, const QString &type, Pick pick)
{
    int ofType = 0;
    for (const BlockPlugin &plugin : plugins)
        ofType += plugin.typeKey == type ? 1 : 0;
    if (pick == Pick::Matching)
        return type.isEmpty() || ofType > 0 ? QStringList() : cachedFiles(plugins, QString());
    BlockPlugin chosen;
    QString error;
    if (choosePlugin(plugins, type, QString(), &chosen, &error))
        return QStringList();
    return ofType > 1 ? cachedFiles(plugins, type) : cachedFiles(plugins, QString());
}

FoundBlocks findBlocks(const BlockOptions &options, bool probe, Pick pick, bool useCache)
{
    FoundBlocks found;
    // One probe cache for the whole search, read once.
    std::unique_ptr<ProbeCache> cache;
    if (options.plugin.isEmpty() || probe)
        cache = std::make_unique<ProbeCache>();
    QStringList files{options.plugin};
    if (options.plugin.isEmpty() && !searchFiles(options, useCache, cache.get(), &files)) {
        found.failure = ExitUsage;
        return found;
    }
    // Reported here, once, before any child runs; each child installs the catalogues again.
    if (useCache && !installCatalogues(options, files, cache.get())) {
        found.failure = ExitUsage;
        return found;
    }
    if (!options.plugin.isEmpty() && !probe) {
        BlockPlugin plugin;
        plugin.file = QDir::toNativeSeparators(QFileInfo(options.plugin).absoluteFilePath());
        found.plugins.append(plugin);
        return found;
    }
    found.plugins = Probe::probeAll(
            files, options.language, options.timeoutSeconds, &found.errors, useCache, cache.get());
    // A cache may only save time: a failure that rests on it is checked by fresh probes.
    const QStringList again = filesToProbeAgain(found.plugins, options.type, pick);
    if (!again.isEmpty())
        probeAgain(again, options, cache.get(), &found);
    const QStringList duplicates = duplicateWarnings(found.plugins);
    for (const QString &warning : duplicates)
        printError(QStringLiteral("warning: ") + warning);
    return found;
}

int withFoundBlocks(const BlockOptions &options, bool probe, Pick pick, const FoundWork &work)
{
    for (bool useCache : {true, false}) {
        const FoundBlocks found = findBlocks(options, probe, pick, useCache);
        if (found.failure >= 0)
            return found.failure;
        bool stale = false;
        const int result = work(found, useCache, &stale);
        if (!stale || !useCache)
            return result;
    }
    return ExitUsage;
}
