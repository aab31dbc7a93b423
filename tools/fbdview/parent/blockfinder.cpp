#include "blockfinder.h"

#include "catalogues.h"
#include "commandline.h"
#include "discovery.h"
#include "exitcode.h"
#include "output.h"
#include "probe.h"
#include "quoting.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

FoundBlocks findBlocks(const QCommandLineParser &parser, bool probe, bool useCache)
{
    FoundBlocks found;
    QStringList files;
    const QString file = parser.value(QStringLiteral("plugin"));
    const QString language = parser.value(QStringLiteral("lang"));
    if (file.isEmpty()) {
        const QString problem = Discovery::foldersProblem();
        if (!problem.isEmpty()) {
            printError(problem);
            found.failure = ExitUsage;
            return found;
        }
        QStringList skipped;
        files = Discovery::candidates(&skipped);
        if (parser.isSet(QStringLiteral("verbose")) && useCache) {
            for (const QString &reason : qAsConst(skipped))
                printError(QStringLiteral("skipped ") + reason);
        }
    } else {
        files = QStringList{file};
    }

    // Said here, once, before any child runs; each child installs the catalogues again.
    if (useCache) {
        Catalogues catalogues;
        QString error;
        QStringList untranslated;
        if (!catalogues.install(language, files, &error, &untranslated, isMarkdown(parser))) {
            printError(QStringLiteral("--lang: ") + error);
            found.failure = ExitUsage;
            return found;
        }
        for (const QString &path : qAsConst(untranslated))
            printError(QStringLiteral("%1: no catalogue for the language %2")
                               .arg(path, quoted(language)));
    }

    if (!file.isEmpty() && !probe) {
        BlockPlugin plugin;
        plugin.file = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
        found.plugins.append(plugin);
        return found;
    }
    found.plugins = Probe::probeAll(files,
                                    language,
                                    parser.value(QStringLiteral("timeout")).toInt(),
                                    &found.errors,
                                    useCache);
    const QStringList duplicates = duplicateWarnings(found.plugins);
    for (const QString &warning : duplicates)
        printError(QStringLiteral("warning: ") + warning);
    return found;
}

int withFoundBlocks(const QCommandLineParser &parser, bool probe, const FoundWork &work)
{
    for (bool useCache : {true, false}) {
        const FoundBlocks found = findBlocks(parser, probe, useCache);
        if (found.failure >= 0)
            return found.failure;
        bool stale = false;
        const int result = work(found, useCache, &stale);
        if (!stale || !useCache)
            return result;
    }
    return ExitUsage;
}
