/*
 * Checks plug-in files by running child processes on them and turning what these report into
 * output lines and an exit status. conformCommand settles which files are meant, conformFiles goes
 * through them, and conformFile starts one child after another on a file until its steps are done
 * or cannot go on. Findings arrive from a child as frames; for a child that ends badly, a FAIL is
 * made up here.
 */
#include "conform.h"

#include "childprocess.h"
#include "conformchecks.h"
#include "discovery.h"
#include "output.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace {
// Padding to four characters lines up "ok" with FAIL and warn. The flush shows a finding at once,
// even when the next check hangs until its deadline.
void printFinding(const QString &status, const QString &check, const QString &reason)
{
    printLine(QStringLiteral("  %1 %2: %3").arg(status.leftJustified(4), check, reason));
    flushOutput();
}

// Runs the checks of one file in child processes: after a fault, a new child goes on with
// the step after the one that failed.
int conformFile(const QString &file, int timeoutSeconds)
{
    const QFileInfo info(file);
    const QString path = QDir::toNativeSeparators(info.absoluteFilePath());
    if (!info.isFile() || !info.isReadable()) {
        printError(QStringLiteral("cannot read %1: %2")
                           .arg(path,
                                info.exists() ? QStringLiteral("not a readable file")
                                              : QStringLiteral("no such file")));
        return ExitUsage;
    }

    printLine(path);
    flushOutput();
    bool failed = false;
    int from = 0;
    while (true) {
        ChildProcess child({QStringLiteral("__conform"),
                            info.absoluteFilePath(),
                            QStringLiteral("--from"),
                            QString::number(from)},
                           timeoutSeconds,
                           [&failed](const Frame &frame) {
                               // The payload is the check's name, a tab and the reason. Further
                               // tabs stay in the reason.
                               const QString text = QString::fromUtf8(frame.payload);
                               failed = failed || frame.kind == "FAIL";
                               printFinding(QString::fromUtf8(frame.kind),
                                            text.section(QLatin1Char('\t'), 0, 0),
                                            text.section(QLatin1Char('\t'), 1));
                               return true;
                           });
        const ChildOutcome outcome = child.run();
        if (outcome.ok())
            break;
        failed = true;
        const QString step = outcome.step.isEmpty() ? QStringLiteral("start") : outcome.step;
        printFinding(QStringLiteral("FAIL"), step, outcome.reason(timeoutSeconds));
        // With 8 steps, a fault at index 5 starts the next child at 6, while one at index 7 ends
        // the loop. A step without an index gives -1 and ends it too.
        const int index = conformStepIndex(step);
        // Nothing can be checked without the library and its root instance.
        if (index < 0 || index <= conformStepIndex(QStringLiteral("interface"))
            || index + 1 >= conformStepCount())
            break;
        from = index + 1;
    }
    return failed ? ExitFindings : ExitOk;
}
} // namespace

int conformFiles(const QStringList &files, int timeoutSeconds)
{
    if (files.isEmpty()) {
        printError(QStringLiteral("no block plug-in to check in %1").arg(Discovery::searched()));
        return ExitUsage;
    }
    // qMax() relies on worse outcomes having higher statuses: findings in one file (1) and another
    // that cannot be read (2) give 2.
    int result = ExitOk;
    for (const QString &file : files)
        result = qMax(result, conformFile(file, timeoutSeconds));
    return result;
}

int conformCommand(const QCommandLineParser &parser)
{
    // No check of the conversion here: checkUsage holds the value to 1 to 86400.
    const int timeout = parser.value(QStringLiteral("timeout")).toInt();
    const QStringList arguments = parser.positionalArguments().mid(1);
    if (!arguments.isEmpty())
        return conformFiles(arguments, timeout);
    if (parser.isSet(QStringLiteral("plugin")))
        return conformFiles({parser.value(QStringLiteral("plugin"))}, timeout);
    const QString problem = Discovery::foldersProblem();
    if (!problem.isEmpty()) {
        printError(problem);
        return ExitUsage;
    }
    QStringList skipped;
    const QStringList files = Discovery::candidates(&skipped);
    if (parser.isSet(QStringLiteral("verbose"))) {
        for (const QString &reason : qAsConst(skipped))
            printError(QStringLiteral("skipped ") + reason);
    }
    return conformFiles(files, timeout);
}
