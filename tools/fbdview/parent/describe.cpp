/*
 * Passes a single block's description on to runCommandOnBlock(), or, when pages is set, writes a
 * Markdown file for each matching block and an index of them. For the pages, describeBlocks() runs
 * one child per plug-in, captures its output in memory and hands it to Pages, which picks the file
 * name, writes the file and keeps a row for it. The index is built from those rows, so it comes
 * after the last page. A stale cached plug-in ends the pass early and is reported through the
 * stale flag.
 */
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
// The pages written so far, by the name of each; the index has its own name, which no
// block's page may take.
class Pages
{
public:
    explicit Pages(const QString &folder)
        : m_dir(folder)
    {}

    // Writes the page of plugin, and prints its path; false, reported, when it cannot.
    bool write(const BlockPlugin &plugin, const QByteArray &text)
    {
        // Two plug-ins with one type key each keep a page of their own.
        QString name = safeFileName(plugin.typeKey);
        // Compared in lower case, so that keys differing only in case do not share a file where
        // the file system ignores case.
        for (int n = 2; m_names.contains(name.toLower()); ++n)
            name = safeFileName(plugin.typeKey) + QLatin1Char('-') + QString::number(n);
        m_names.insert(name.toLower());
        const QString page = name + QStringLiteral(".md");
        if (!writeAndPrint(page, text))
            return false;
        // Added only once the page is written, so the index lists no page that failed.
        m_rows.append(
                {plugin.displayName, plugin.typeKey, QFileInfo(plugin.file).fileName(), page});
        return true;
    }

    bool isEmpty() const { return m_rows.isEmpty(); }
    bool writeIndex()
    {
        return writeAndPrint(QStringLiteral("index.md"), MarkdownPage::index(m_rows).toUtf8());
    }

private:
    bool writeAndPrint(const QString &name, const QByteArray &text)
    {
        const QString path = m_dir.filePath(name);
        QString error;
        if (!writeFile(path, text, &error)) {
            printError(error);
            return false;
        }
        printLine(QDir::toNativeSeparators(path));
        return true;
    }

    QDir m_dir;
    // In lower case, as write() looks names up: a page that would be named index becomes index-2.
    QSet<QString> m_names{QStringLiteral("index")};
    QVector<QStringList> m_rows;
};

// The reference pages of the blocks, one child each, written here with an index.
int describeBlocks(const DescribeOptions &options,
                   const FoundBlocks &found,
                   bool fromCache,
                   bool *stale)
{
    const QString &type = options.blocks.type;
    for (const QString &error : found.errors)
        printError(QStringLiteral("skipped ") + error);
    // A failure is final for a plug-in asked for by name; in a search it only skips that file.
    if (!options.blocks.plugin.isEmpty() && !found.errors.isEmpty())
        return ExitUsage;

    if (options.out.isEmpty() || !QDir().mkpath(options.out)) {
        printError(QStringLiteral("cannot create the folder %1")
                           .arg(quoted(QDir::toNativeSeparators(options.out))));
        return ExitUsage;
    }
    Pages pages(options.out);
    int result = ExitOk;
    for (const BlockPlugin &plugin : found.plugins) {
        if (!type.isEmpty() && plugin.typeKey != type)
            continue;
        QByteArray text;
        BlockRunner child(options.request(), options.blocks.timeoutSeconds, plugin);
        child.capture(&text);
        child.prepare()->run();
        // Checked before the result and before the page is written, so output from an outdated
        // cache entry is not kept. Without fromCache the flag stays untouched.
        if (child.stale() && plugin.cached && fromCache) {
            *stale = true;
            return ExitUsage;
        }
        // A failed child costs its own page and the exit code, while the other blocks still get
        // theirs; a failed write ends the run without an index.
        if (child.result() != ExitOk)
            result = ExitUsage;
        else if (!pages.write(plugin, text))
            return ExitUsage;
    }
    if (pages.isEmpty()) {
        printError(type.isEmpty() ? QStringLiteral("no block to describe")
                                  : QStringLiteral("no block of the type %1").arg(quoted(type)));
        return ExitUsage;
    }
    return pages.writeIndex() ? result : int(ExitUsage);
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
