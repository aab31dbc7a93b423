#include "conform.h"

#include "childprocess.h"
#include "conformsteps.h"
#include "discovery.h"
#include "exitcode.h"
#include "output.h"
#include "quoting.h"
#include "typekeys.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
void printFinding(const QString &status, const QString &check, const QString &reason)
{
    printLine(QStringLiteral("  %1 %2: %3").arg(status.leftJustified(4), check, reason));
    flushOutput();
}

// Runs the checks of one file in child processes: after a fault, a new child continues with
// the step after the one that failed, or with the next catalogue after one that crashed
// Qt. The child is the plug-in's process: one that forges its own end must still
// account for every step it was asked to run.
class ConformRun
{
public:
    ConformRun(const QString &file, const ConformOptions &options, const TypeKeyClash &clash)
        : m_file(QFileInfo(file).absoluteFilePath())
        , m_options(options)
        , m_clash(clash)
        , m_told(conformStepCount(), false)
        , m_lastStep(conformStepCount() - 1)
    {}

    // The exit code of the file's checks.
    int run()
    {
        const QString path = QDir::toNativeSeparators(m_file);
        printLine(path);
        flushOutput();
        if (!m_scratch.isValid()) {
            printError(QStringLiteral("cannot make a scratch folder for %1: %2")
                               .arg(path, m_scratch.errorString()));
            return ExitUsage;
        }
        while (runChild()) {
        }
        checkAccounted();
        checkTypeKey();
        checkStrict();
        flushOutput();
        return m_failed ? ExitFindings : ExitOk;
    }

private:
    QStringList arguments() const
    {
        QStringList arguments{QStringLiteral("__conform"),
                              m_file,
                              QStringLiteral("--from"),
                              QString::number(m_from),
                              QStringLiteral("--scratch"),
                              m_scratch.path()};
        for (const QString &catalogue : m_damaged)
            arguments << QStringLiteral("--damaged") << catalogue;
        if (!m_after.isEmpty())
            arguments << QStringLiteral("--after") << m_after;
        return arguments;
    }

    void finding(const QString &status, const QString &check, const QString &reason)
    {
        m_failed = m_failed || status == QLatin1String("FAIL");
        m_warnings += status == QLatin1String("warn") ? 1 : 0;
        printFinding(status, check, reason);
    }

    // Runs one child, from the step m_from on; true when another child must continue after it.
    bool runChild()
    {
        ChildProcess child(arguments(), m_options.timeoutSeconds, [&](const Frame &frame) {
            const int index = conformStepIndex(child.outcome().step);
            if (index >= 0)
                m_told[index] = true;
            if (frame.kind == "typekey") {
                m_typeKey = QString::fromUtf8(frame.payload);
                return true;
            }
            // Without the library or its root instance, the steps after are not run.
            if (index >= 0 && index <= m_interface && frame.kind == "FAIL")
                m_lastStep = qMin(m_lastStep, index);
            const QString text = QString::fromUtf8(frame.payload);
            finding(QString::fromUtf8(frame.kind),
                    text.section(QLatin1Char('\t'), 0, 0),
                    text.section(QLatin1Char('\t'), 1));
            return true;
        });
        const ChildOutcome outcome = child.run();
        if (outcome.ok()) {
            m_finished = true;
            return false;
        }
        m_failed = true;
        const QString step = outcome.step.isEmpty() ? QStringLiteral("start") : outcome.step;
        const int index = conformStepIndex(step);
        if (index >= 0)
            m_told[index] = true;
        const QString catalogue = damagedCatalogue(step);
        if (!catalogue.isEmpty())
            return resumeAfterCatalogue(outcome, step, catalogue);
        tellFault(outcome, step);
        // Nothing can be checked without the library and its root instance.
        if (index < 0 || index <= m_interface || index + 1 >= conformStepCount())
            return false;
        m_from = index + 1;
        return true;
    }

    bool
    resumeAfterCatalogue(const ChildOutcome &outcome, const QString &step, const QString &catalogue)
    {
        finding(QStringLiteral("FAIL"),
                QStringLiteral("catalogue ") + QFileInfo(catalogue).fileName(),
                outcome.reason(m_options.timeoutSeconds)
                        + QStringLiteral(" while Qt looked the block's texts up in it: the file "
                                         "is damaged; build it again from its .ts file with "
                                         "lrelease, as fbd_add_block does"));
        if (m_damaged.contains(catalogue))
            return false;
        m_damaged.append(catalogue);
        if (step.startsWith(QLatin1String("catalogues")))
            m_after = catalogue;
        m_from = conformStepIndex(step);
        return true;
    }

    // The call into the block that was running names the fault best. A call that faults in
    // several steps is reported once.
    void tellFault(const ChildOutcome &outcome, const QString &step)
    {
        const QString where = outcome.call.isEmpty() ? step : outcome.call;
        const QString fault
                = where + QStringLiteral(": ") + outcome.reason(m_options.timeoutSeconds);
        if (!outcome.call.isEmpty() && m_faults.contains(fault))
            return;
        m_faults.append(fault);
        finding(QStringLiteral("FAIL"), where, outcome.reason(m_options.timeoutSeconds));
    }

    // A child that exited normally must have reported every step it was asked to run.
    void checkAccounted()
    {
        const int missing = m_finished ? int(m_told.indexOf(false)) : -1;
        if (missing < 0 || missing > m_lastStep)
            return;
        finding(QStringLiteral("FAIL"),
                conformStepName(missing),
                QStringLiteral("the child ended well but told nothing of this step and %1 of %2 "
                               "steps in all: the plug-in's process ended the run early, or "
                               "forged its messages")
                        .arg(m_told.mid(0, m_lastStep + 1).count(false))
                        .arg(m_lastStep + 1));
    }

    // The key of another plug-in, or another key than the probe found in another process.
    void checkTypeKey()
    {
        if (!m_clash.key.isEmpty())
            finding(QStringLiteral("FAIL"),
                    QStringLiteral("type key"),
                    QStringLiteral("%1 is also the type key of %2; a host keeps one block per "
                                   "type key, so give each block a key of its own in "
                                   "blockType()")
                            .arg(quoted(m_clash.key),
                                 QDir::toNativeSeparators(
                                         m_clash.others.join(QStringLiteral(", ")))));
        if (!m_clash.probed.isNull() && !m_typeKey.isNull() && m_clash.probed != m_typeKey)
            finding(QStringLiteral("FAIL"),
                    QStringLiteral("type key"),
                    QStringLiteral("%1 in this process, but %2 in the process that probed the "
                                   "file before; a diagram saved by one run of a host must "
                                   "name the block as the next run does, so return a fixed "
                                   "text from blockType()")
                            .arg(quoted(m_typeKey), quoted(m_clash.probed)));
    }

    void checkStrict()
    {
        if (!m_options.strict || m_warnings == 0)
            return;
        finding(QStringLiteral("FAIL"),
                QStringLiteral("strict"),
                (m_warnings == 1
                         ? QStringLiteral("the warn above counts as a FAIL")
                         : QStringLiteral("the %1 warns above count as FAILs").arg(m_warnings))
                        + QStringLiteral(" under --strict; fix what it says, or check without "
                                         "--strict (fbd_add_conform_test: RELAXED)"));
    }

    const QString m_file;
    const ConformOptions &m_options;
    const TypeKeyClash &m_clash;
    // The current folder of every child, where a block must create nothing.
    QTemporaryDir m_scratch;
    const int m_interface = conformStepIndex(QStringLiteral("interface"));
    bool m_failed = false;
    int m_warnings = 0;
    // The step the next child starts at, and what the ones before found.
    int m_from = 0;
    QStringList m_damaged;
    QString m_after;
    // The steps that something was reported for.
    QVector<bool> m_told;
    int m_lastStep;
    bool m_finished = false;
    QStringList m_faults;
    // The root instance's type key, as the child reported it.
    QString m_typeKey;
};

int conformFile(const QString &file, const ConformOptions &options, const TypeKeyClash &clash)
{
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable()) {
        printError(QStringLiteral("cannot read %1: %2")
                           .arg(QDir::toNativeSeparators(info.absoluteFilePath()),
                                info.exists() ? QStringLiteral("not a readable file")
                                              : QStringLiteral("no such file")));
        return ExitUsage;
    }
    return ConformRun(file, options, clash).run();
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

int conformCommand(const ConformOptions &given)
{
    if (!given.files.isEmpty())
        return conformFiles(given.files, given);
    const QString problem = Discovery::foldersProblem();
    if (!problem.isEmpty()) {
        printError(problem);
        return ExitUsage;
    }
    QStringList skipped;
    const QStringList files = Discovery::candidates(&skipped);
    if (given.verbose) {
        for (const QString &reason : qAsConst(skipped))
            printError(QStringLiteral("skipped ") + reason);
    }
    ConformOptions options = given;
    options.fromSearch = true;
    return conformFiles(files, options);
}
