#include "conform.h"

#include "childprocess.h"
#include "conformsteps.h"
#include "discovery.h"
#include "exitcode.h"
#include "output.h"
#include "quoting.h"
#include "typekeys.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace {
void printFinding(const QString &status, const QString &check, const QString &reason)
{
    printLine(QStringLiteral("  %1 %2: %3").arg(status.leftJustified(4), check, reason));
    flushOutput();
}

// Runs the checks of one file in child processes: after a fault, a new child goes on with
// the step after the one that failed, or with the next catalogue after one that brought
// Qt down.
int conformFile(const QString &file, const ConformOptions &options, const TypeKeyClash &clash)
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
    int warnings = 0;
    int from = 0;
    QStringList damaged;
    QString after;
    // The steps that something was told of. The child is the plug-in's process: one that
    // forges its own end must still account for every step it was asked to run.
    QVector<bool> told(conformStepCount(), false);
    bool finished = false;
    QStringList faults;
    // Without the library or its root instance, the steps after are not run.
    const int interface = conformStepIndex(QStringLiteral("interface"));
    int lastStep = conformStepCount() - 1;
    while (true) {
        QStringList arguments{QStringLiteral("__conform"),
                              info.absoluteFilePath(),
                              QStringLiteral("--from"),
                              QString::number(from)};
        for (const QString &catalogue : qAsConst(damaged))
            arguments << QStringLiteral("--damaged") << catalogue;
        if (!after.isEmpty())
            arguments << QStringLiteral("--after") << after;
        ChildProcess child(arguments, options.timeoutSeconds, [&](const Frame &frame) {
            const int index = conformStepIndex(child.outcome().step);
            if (index >= 0)
                told[index] = true;
            if (index >= 0 && index <= interface && frame.kind == "FAIL")
                lastStep = qMin(lastStep, index);
            const QString text = QString::fromUtf8(frame.payload);
            failed = failed || frame.kind == "FAIL";
            warnings += frame.kind == "warn" ? 1 : 0;
            printFinding(QString::fromUtf8(frame.kind),
                         text.section(QLatin1Char('\t'), 0, 0),
                         text.section(QLatin1Char('\t'), 1));
            return true;
        });
        const ChildOutcome outcome = child.run();
        if (outcome.ok()) {
            finished = true;
            break;
        }
        failed = true;
        const QString step = outcome.step.isEmpty() ? QStringLiteral("start") : outcome.step;
        const int index = conformStepIndex(step);
        if (index >= 0)
            told[index] = true;
        const QString catalogue = damagedCatalogue(step);
        if (!catalogue.isEmpty()) {
            printFinding(QStringLiteral("FAIL"),
                         QStringLiteral("catalogue ") + QFileInfo(catalogue).fileName(),
                         outcome.reason(options.timeoutSeconds)
                                 + QStringLiteral(" while Qt looked the block's texts up in it: "
                                                  "the file is damaged; build it again from its "
                                                  ".ts file with lrelease, as fbd_add_block "
                                                  "does"));
            if (damaged.contains(catalogue))
                break;
            damaged.append(catalogue);
            if (step.startsWith(QLatin1String("catalogues")))
                after = catalogue;
            from = index;
            continue;
        }
        // The call into the block that was running names the fault best; the step resumes.
        // One call that faults in several steps is told once.
        const QString fault = (outcome.call.isEmpty() ? step : outcome.call) + QStringLiteral(": ")
                              + outcome.reason(options.timeoutSeconds);
        if (outcome.call.isEmpty() || !faults.contains(fault)) {
            faults.append(fault);
            printFinding(QStringLiteral("FAIL"),
                         outcome.call.isEmpty() ? step : outcome.call,
                         outcome.reason(options.timeoutSeconds));
        }
        // Nothing can be checked without the library and its root instance.
        if (index < 0 || index <= conformStepIndex(QStringLiteral("interface"))
            || index + 1 >= conformStepCount())
            break;
        from = index + 1;
    }
    const int missing = finished ? int(told.indexOf(false)) : -1;
    if (missing >= 0 && missing <= lastStep) {
        failed = true;
        printFinding(QStringLiteral("FAIL"),
                     conformStepName(missing),
                     QStringLiteral("the child ended well but told nothing of this step and "
                                    "%1 of %2 steps in all: the plug-in's process ended the "
                                    "run early, or forged its messages")
                             .arg(told.mid(0, lastStep + 1).count(false))
                             .arg(lastStep + 1));
    }
    if (!clash.key.isEmpty()) {
        failed = true;
        printFinding(
                QStringLiteral("FAIL"),
                QStringLiteral("type key"),
                QStringLiteral("%1 is also the type key of %2; a host keeps one block per "
                               "type key, so give each block a key of its own in "
                               "blockType()")
                        .arg(quoted(clash.key),
                             QDir::toNativeSeparators(clash.others.join(QStringLiteral(", ")))));
    }
    if (options.strict && warnings > 0) {
        failed = true;
        printFinding(QStringLiteral("FAIL"),
                     QStringLiteral("strict"),
                     (warnings == 1
                              ? QStringLiteral("the warn above counts as a FAIL")
                              : QStringLiteral("the %1 warns above count as FAILs").arg(warnings))
                             + QStringLiteral(" under --strict; fix what it says, or check "
                                              "without --strict (fbd_add_conform_test: "
                                              "RELAXED)"));
    }
    flushOutput();
    return failed ? ExitFindings : ExitOk;
}
} // namespace

int conformFiles(const QStringList &files, const ConformOptions &options)
{
    if (files.isEmpty()) {
        printError(QStringLiteral("no block plug-in to check in %1").arg(Discovery::searched()));
        return ExitUsage;
    }
    const QHash<QString, TypeKeyClash> clashes
            = typeKeyClashes(files, options.fromSearch, options.timeoutSeconds);
    int result = ExitOk;
    for (const QString &file : files)
        result = qMax(
                result,
                conformFile(file, options, clashes.value(QFileInfo(file).absoluteFilePath())));
    return result;
}

int conformCommand(const QCommandLineParser &parser)
{
    ConformOptions options;
    options.timeoutSeconds = parser.value(QStringLiteral("timeout")).toInt();
    options.strict = parser.isSet(QStringLiteral("strict"));
    const QStringList arguments = parser.positionalArguments().mid(1);
    if (!arguments.isEmpty())
        return conformFiles(arguments, options);
    if (parser.isSet(QStringLiteral("plugin")))
        return conformFiles({parser.value(QStringLiteral("plugin"))}, options);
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
    options.fromSearch = true;
    return conformFiles(files, options);
}
