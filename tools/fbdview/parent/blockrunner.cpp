/*
 * Runs a request on one block in a child process, passes on what the child sends, and turns its
 * end into an exit code. prepare() builds the child, take() receives its frames while it runs, and
 * result() reads the outcome, so it is called only after the child has ended. runCommandOnBlock()
 * puts the search for the block in front, and the work is run again on fresh probes when a child
 * finds that a cached entry no longer holds.
 */
#include "blockrunner.h"

#include "blockfinder.h"
#include "childwatch.h"

#include "discovery.h"
#include "exitcode.h"
#include "output.h"
#include "savefile.h"

#include <QDir>
#include <QFileInfo>

namespace {
// A name that the child sends for a file: one name, never a path.
bool isPlainName(const QString &name)
{
    // An empty name, "." and ".." would lead to a folder instead of a file in it, and QChar() is
    // the null character, which ends a path in system calls.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar());
}
} // namespace

BlockRunner::BlockRunner(const ChildRequest &request, int timeoutSeconds, const BlockPlugin &plugin)
    : m_request(request)
    , m_timeoutSeconds(timeoutSeconds)
    , m_plugin(plugin)
{}

ChildProcess *BlockRunner::prepare()
{
    ChildRequest request = m_request;
    request.plugin = m_plugin.file;
    request.expectedType = m_plugin.typeKey;
    request.lines = m_lines;
    m_child = std::make_unique<ChildProcess>(QStringList{QStringLiteral("__run")}
                                                     + request.toArguments(),
                                             m_timeoutSeconds,
                                             [this](const Frame &frame) { return take(frame); });
    // Set before the child starts, since the start reads it; result() later takes the line and the
    // call under way from this watch.
    m_child->watchCalls();
    // The child inherits the descriptor under the same number, which is why request.lines can name
    // it. The parent's copy is closed at the start, so it is forgotten here and not used twice.
    if (m_lines >= 0) {
        m_child->handOver(m_lines);
        m_lines = -1;
    }
    return m_child.get();
}

// Returning false stops the child as Stopped, for which result() prints nothing, so the reason is
// printed here or by the sink.
bool BlockRunner::take(const Frame &frame)
{
    if (frame.kind == "out") {
        if (m_sink)
            return m_sink(frame.payload);
        printBytes(frame.payload);
        return flushOutput();
    }
    if (frame.kind == "file") {
        // The payload is a name, a newline and the content: "a.svg\n<svg" has its newline at 5,
        // and the content starts at 6. Without a newline left(-1) gives the whole payload, hence
        // the test for newline < 0 as well.
        const int newline = frame.payload.indexOf('\n');
        const QString name = QString::fromUtf8(frame.payload.left(newline));
        if (newline < 0 || !isPlainName(name) || m_folder.isEmpty()) {
            printError(QStringLiteral("%1: the child sent a file without a name of its own")
                               .arg(m_plugin.file));
            return false;
        }
        const QString path = QDir(m_folder).filePath(name);
        QString error;
        if (!writeFile(path, frame.payload.mid(newline + 1), &error)) {
            printError(error);
            return false;
        }
        printLine(QDir::toNativeSeparators(path));
        return flushOutput();
    }
    // Only noted: the child goes on to its own end, and result() or the caller acts on it.
    if (frame.kind == "stale")
        m_stale = true;
    else if (frame.kind == "ready" && m_ready)
        m_ready();
    return true;
}

int BlockRunner::result(qint64 unanswered)
{
    const ChildOutcome &outcome = m_child->outcome();
    // Any code but these two becomes ExitUsage, so a child cannot make up exit codes.
    if (outcome.ok() && !m_stale)
        return outcome.result == ExitOk || outcome.result == ExitFindings ? outcome.result
                                                                          : ExitUsage;
    // Tested before the kinds of failure, because how a run on the wrong block ended does not
    // matter.
    if (m_stale) {
        printError(QStringLiteral("%1: the file holds another block than it did when it was "
                                  "probed; run again")
                           .arg(m_plugin.file));
        return ExitUsage;
    }
    if (outcome.kind == ChildOutcome::Stopped)
        return ExitUsage;
    const qint64 line = unanswered > 0 ? unanswered : m_child->watchedLine();
    const QString atLine = line > 0 ? QStringLiteral(" at line %1").arg(line) : QString();
    const int timeout = m_timeoutSeconds;
    // A call named within a step names where it ended better than the step.
    const QString step = outcome.call.isEmpty() ? outcome.step : outcome.call;
    if (outcome.kind == ChildOutcome::TimedOut || outcome.kind == ChildOutcome::StoppedByTerminal) {
        // The call that hung, then how long it was given: "checkParams: did not return ...".
        const QString call = step == QLatin1String("exit") ? QStringLiteral("unloading")
                             : step.isEmpty()              ? QStringLiteral("starting")
                                                           : step;
        printError(QStringLiteral("%1: %2: %3%4")
                           .arg(m_plugin.file,
                                call,
                                outcome.reason(timeout),
                                line > 0 ? QStringLiteral(" (at line %1)").arg(line) : QString()));
        return ExitUsage;
    }
    // A call that a batch child marked names where it ended better than its step.
    const int call = outcome.step == QLatin1String("exit") ? NoCall : m_child->watchedCall();
    const QString where = call != NoCall ? QStringLiteral("in ") + pluginCallName(call)
                          : step == QLatin1String("exit") ? QStringLiteral("as its process ended")
                          : step.isEmpty()                ? QStringLiteral("before loading")
                                                          : QStringLiteral("in ") + step;
    printError(QStringLiteral("%1: %2 (%3%4)")
                       .arg(m_plugin.file, outcome.reason(timeout), where, atLine));
    return ExitUsage;
}

int runCommandOnBlock(const BlockOptions &options, const ParentWork &work)
{
    // A file given with --plugin is probed only when the type key it holds is asked for.
    const bool probe = options.plugin.isEmpty() || !options.type.isEmpty();
    return withFoundBlocks(
            options, probe, Pick::One, [&](const FoundBlocks &found, bool fromCache, bool *stale) {
                for (const QString &error : found.errors)
                    printError(QStringLiteral("skipped ") + error);
                BlockPlugin plugin;
                QString error;
                if (!choosePlugin(
                            found.plugins, options.type, Discovery::searched(), &plugin, &error)) {
                    printError(error);
                    return int(ExitUsage);
                }
                // Only a block from the cache can be stale; a fresh probe has the last word.
                return work(plugin, plugin.cached && fromCache, stale);
            });
}

int runCommandOnBlock(const BlockOptions &options,
                      const ChildRequest &request,
                      const QString &folder)
{
    return runCommandOnBlock(options, [&](const BlockPlugin &plugin, bool retry, bool *stale) {
        BlockRunner child(request, options.timeoutSeconds, plugin);
        child.setFolder(folder);
        // Returns once the child has ended, so stale() and result() can be read below.
        child.prepare()->run();
        *stale = child.stale() && retry;
        // With stale set, result() is not called and so prints nothing; the caller drops this code
        // and searches again without the cache. Without retry, result() reports the changed file.
        return *stale ? int(ExitUsage) : child.result();
    });
}
