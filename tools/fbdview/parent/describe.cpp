#include "describe.h"

#include "blockfinder.h"
#include "blockrunner.h"
#include "escaping.h"
#include "exitcode.h"
#include "markdownpage.h"
#include "output.h"
#include "quoting.h"
#include "savefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {
// The reference pages of the blocks, one child each, written here with an index.
int describeBlocks(const DescribeOptions &options,
                   const FoundBlocks &found,
                   bool fromCache,
                   bool *stale)
{
    const QString &type = options.blocks.type;
    const QString &folder = options.out;
    for (const QString &error : found.errors)
        printError(QStringLiteral("skipped ") + error);
    if (!options.blocks.plugin.isEmpty() && !found.errors.isEmpty())
        return ExitUsage;

    const QString shown = QDir::toNativeSeparators(folder);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        printError(QStringLiteral("cannot create the folder %1").arg(quoted(shown)));
        return ExitUsage;
    }
    const QDir dir(folder);
    QVector<QStringList> rows;
    // The index has its own name; no block's page may take it.
    QSet<QString> names{QStringLiteral("index")};
    int result = ExitOk;
    for (const BlockPlugin &plugin : found.plugins) {
        if (!type.isEmpty() && plugin.typeKey != type)
            continue;
        QByteArray text;
        BlockRunner child(options.request(), options.blocks.timeoutSeconds, plugin);
        child.capture(&text);
        child.prepare()->run();
        if (child.stale() && plugin.cached && fromCache) {
            *stale = true;
            return ExitUsage;
        }
        const int described = child.result();
        if (described != ExitOk) {
            result = ExitUsage;
            continue;
        }
        // Two plug-ins with one type key each keep a page of their own.
        QString name = safeFileName(plugin.typeKey);
        for (int n = 2; names.contains(name.toLower()); ++n)
            name = safeFileName(plugin.typeKey) + QLatin1Char('-') + QString::number(n);
        names.insert(name.toLower());
        const QString page = dir.filePath(name + QStringLiteral(".md"));
        QString error;
        if (!writeFile(page, text, &error)) {
            printError(error);
            return ExitUsage;
        }
        printLine(QDir::toNativeSeparators(page));
        rows.append({plugin.displayName,
                     plugin.typeKey,
                     QFileInfo(plugin.file).fileName(),
                     name + QStringLiteral(".md")});
    }
    if (rows.isEmpty()) {
        printError(type.isEmpty() ? QStringLiteral("no block to describe")
                                  : QStringLiteral("no block of the type %1").arg(quoted(type)));
        return ExitUsage;
    }
    const QString index = dir.filePath(QStringLiteral("index.md"));
    QString error;
    if (!writeFile(index, MarkdownPage::index(rows).toUtf8(), &error)) {
        printError(error);
        return ExitUsage;
    }
    printLine(QDir::toNativeSeparators(index));
    return result;
}
} // namespace

int describeCommand(const DescribeOptions &options)
{
    if (!options.pages)
        return runCommandOnBlock(options.blocks, options.request());
    return withFoundBlocks(options.blocks,
                           true,
                           Pick::Matching,
                           [&options](const FoundBlocks &found, bool fromCache, bool *stale) {
                               return describeBlocks(options, found, fromCache, stale);
                           });
}
