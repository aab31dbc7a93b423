/*
 * Runs fbdview as a child of itself and carries short messages back over the child's standard
 * output. In the child, ChildChannel writes one line per message to its own copy of that pipe. In
 * the parent, runChild() splits the lines, remembers the latest step and gives each step a fresh
 * deadline. How the process ends, together with whether the finish line came, decides the
 * ChildOutcome that reason() puts into words. The channel has to exist before plug-in code prints,
 * or that output would land among the messages.
 */
#include "isolation.h"

#include "output.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <csignal>
#include <cstring>

#include <unistd.h>

namespace {
// Messages are lines of kind, a tab and the text; a step begins with the kind "begin".
const QByteArray kBegin = QByteArrayLiteral("begin");
const QByteArray kFinish = QByteArrayLiteral("finish");
// The longest single wait in runChild(), so that a silent child still has its state and deadline
// looked at regularly.
constexpr int kPollMs = 50;

QString signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return QStringLiteral("segmentation fault");
    case SIGBUS:
        return QStringLiteral("bus error");
    case SIGFPE:
        return QStringLiteral("arithmetic error");
    case SIGILL:
        return QStringLiteral("illegal instruction");
    case SIGABRT:
        return QStringLiteral("aborted");
    case SIGKILL:
        return QStringLiteral("killed");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}
} // namespace

ChildChannel::ChildChannel()
{
    // A fault of the plug-in ends the child the plain way, so that the parent sees the signal,
    // whatever handler a sanitizer or the plug-in would put there.
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(signal, SIG_DFL);
    // Keep the pipe to the parent for the messages; the plug-in's printing goes to stderr.
    flushOutput();
    // The order matters: buffered text is flushed while descriptor 1 is still the pipe, and the
    // pipe is copied before dup2() replaces that descriptor with standard error.
    m_fd = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
}

ChildChannel::~ChildChannel()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void ChildChannel::begin(const QString &step)
{
    send(kBegin, step);
}

void ChildChannel::send(const QByteArray &kind, const QString &text)
{
    QByteArray line = kind + '\t' + text.toUtf8();
    // A line break in the text would split the message in two. Tabs may stay, since the parent
    // splits at the first one only; the kind itself must not contain a tab.
    line.replace('\n', ' ');
    write(line + '\n');
}

void ChildChannel::finish()
{
    write(kFinish + '\n');
}

void ChildChannel::write(const QByteArray &line)
{
    const char *data = line.constData();
    qsizetype left = line.size();
    // write() may take only part of the line: if 60 of 100 bytes went out, the next round sends
    // the remaining 40.
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // The parent is gone; nobody is left to tell.
            ::_exit(ExitUsage);
        }
        data += written;
        left -= written;
    }
}

QString ChildOutcome::reason(int timeoutSeconds) const
{
    switch (kind) {
    case Finished:
        return QString();
    case Exited:
        // The step "exit" is set once the finish line is read. A code of 3 after that is the
        // process failing as it ends; any code before it, even 0, means that something in the step
        // ended the process.
        return step == QLatin1String("exit")
                       ? QStringLiteral("the process ended with the code %1").arg(code)
                       : QStringLiteral("called exit(%1)").arg(code);
    case Crashed:
        return QStringLiteral("crashed (%1)").arg(signalName(code));
    case TimedOut:
        return QStringLiteral("did not return within %1 s").arg(timeoutSeconds);
    case NotStarted:
        break;
    }
    return QStringLiteral("could not run a child process of fbdview");
}

ChildOutcome
runChild(const QStringList &arguments,
         int timeoutSeconds,
         const std::function<void(const QByteArray &kind, const QString &text)> &onMessage)
{
    ChildOutcome outcome;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setInputChannelMode(QProcess::ManagedInputChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return outcome;

    bool finished = false;
    QString step;
    QElapsedTimer clock;
    clock.start();
    // Only a begin or finish line restarts the clock. Other messages go to onMessage and do not
    // extend the deadline of the step that sends them.
    auto readLines = [&] {
        while (process.canReadLine()) {
            QByteArray line = process.readLine();
            // canReadLine() held, so the last byte is the newline.
            line.chop(1);
            const int tab = line.indexOf('\t');
            const QByteArray kind = tab < 0 ? line : line.left(tab);
            const QString text = tab < 0 ? QString() : QString::fromUtf8(line.mid(tab + 1));
            if (kind == kFinish) {
                finished = true;
                step = QStringLiteral("exit");
                clock.restart();
            } else if (kind == kBegin) {
                step = text;
                clock.restart();
            } else {
                onMessage(kind, text);
            }
        }
    };

    const qint64 deadline = qint64(timeoutSeconds) * 1000;
    while (process.state() != QProcess::NotRunning) {
        readLines();
        if (clock.elapsed() > deadline) {
            process.kill();
            process.waitForFinished(-1);
            readLines();
            outcome.kind = ChildOutcome::TimedOut;
            outcome.step = step;
            return outcome;
        }
        // Waits until just past the deadline, but no longer than kPollMs and at least 1 ms. With a
        // deadline of 10000 ms and 9990 elapsed it waits up to 11 ms, so the next check can see
        // the deadline exceeded.
        process.waitForReadyRead(
                int(qBound(qint64(1), deadline - clock.elapsed() + 1, qint64(kPollMs))));
    }
    // The child may have ended with lines still unread, the finish line among them; without this a
    // child that finished would count as Exited.
    readLines();

    outcome.step = step;
    outcome.code = process.exitCode();
    if (process.exitStatus() == QProcess::CrashExit)
        outcome.kind = ChildOutcome::Crashed;
    else if (finished && process.exitCode() == 0)
        outcome.kind = ChildOutcome::Finished;
    else
        outcome.kind = ChildOutcome::Exited;
    return outcome;
}
