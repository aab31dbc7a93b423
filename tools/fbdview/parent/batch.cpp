#include "batch.h"

#include "blockrunner.h"
#include "childprocess.h"
#include "commandline.h"
#include "exitcode.h"
#include "linehandout.h"
#include "output.h"
#include "standardstreams.h"
#include "systemio.h"

#include <QCommandLineParser>
#include <QFile>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr qint64 kReadChunk = 64 * 1024;
// Lines a worker is handed at a time when there are several: few, so that each has some even
// of a short input to a slow block; one worker alone takes them in long runs.
constexpr int kRunLines = 16;
constexpr int kRunLinesAlone = 4096;
constexpr int kPipeBytes = 1 << 20;

struct Worker
{
    std::unique_ptr<BlockRunner> child;
    ChildProcess *process = nullptr;
    // The write end of the pipe the worker reads its lines from.
    int pipe = -1;
    std::unique_ptr<QSocketNotifier> writable;
    int written = 0;

    ~Worker()
    {
        if (pipe >= 0)
            ::close(pipe);
    }
};

int checkLinesInWorkers(const QCommandLineParser &parser,
                        const BlockPlugin &plugin,
                        int fd,
                        int count,
                        bool retry,
                        bool *stale)
{
    const QString name = inputName(parser);
    const qint64 maxLineBytes = parser.value(QStringLiteral("max-line-bytes")).toLongLong();
    LineHandout handout(count, maxLineBytes, count == 1 ? kRunLinesAlone : kRunLines);
    std::vector<Worker> workers(static_cast<size_t>(count));
    bool inputDone = false;
    bool failed = false;
    int firstFailure = -1;
    QString inputError;
    QSocketNotifier input(fd, QSocketNotifier::Read);
    QByteArray buffer(kReadChunk, Qt::Uninitialized);

    auto closePipe = [&](Worker &worker) {
        if (worker.writable)
            worker.writable->setEnabled(false);
        if (worker.pipe >= 0)
            ::close(worker.pipe);
        worker.pipe = -1;
    };
    auto stopAll = [&] {
        failed = true;
        input.setEnabled(false);
        for (Worker &worker : workers) {
            closePipe(worker);
            if (worker.process)
                worker.process->stop();
        }
    };
    auto pump = [&](int index) {
        Worker &worker = workers[size_t(index)];
        QByteArray &out = handout.outgoing(index);
        while (worker.pipe >= 0 && worker.written < out.size()) {
            const ssize_t wrote = ::write(worker.pipe,
                                          out.constData() + worker.written,
                                          size_t(out.size() - worker.written));
            if (wrote > 0) {
                worker.written += int(wrote);
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                worker.writable->setEnabled(true);
                return;
            } else if (errno != EINTR) {
                // The worker is gone; its outcome says why.
                closePipe(worker);
            }
        }
        out.clear();
        worker.written = 0;
        if (worker.writable)
            worker.writable->setEnabled(false);
        if (inputDone)
            closePipe(worker);
    };
    auto readInput = [&] {
        if (inputDone || failed)
            return;
        const ssize_t got = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            inputError = systemError(errno);
            stopAll();
            return;
        }
        if (got == 0) {
            handout.finish();
            inputDone = true;
            input.setEnabled(false);
        } else {
            handout.feed(buffer.constData(), got);
        }
        for (int i = 0; i < count; ++i)
            pump(i);
        if (handout.full())
            input.setEnabled(false);
    };
    QObject::connect(&input, &QSocketNotifier::activated, &input, readInput);
    // Nothing of the input is taken before every worker holds the block it was meant to: a
    // file found changed is probed again and the command run anew, on all of the input.
    input.setEnabled(false);
    int loaded = 0;

    QVector<ChildProcess *> children;
    for (int i = 0; i < count; ++i) {
        Worker &worker = workers[size_t(i)];
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            printError(
                    QStringLiteral("cannot make a pipe for a worker: %1").arg(systemError(errno)));
            return ExitUsage;
        }
        worker.pipe = ends[1];
        ::fcntl(worker.pipe, F_SETFL, O_NONBLOCK);
        ::fcntl(worker.pipe, F_SETPIPE_SZ, kPipeBytes);
        worker.writable = std::make_unique<QSocketNotifier>(worker.pipe, QSocketNotifier::Write);
        worker.writable->setEnabled(false);
        QObject::connect(worker.writable.get(), &QSocketNotifier::activated, &input, [&pump, i] {
            pump(i);
        });
        worker.child = std::make_unique<BlockRunner>(parser, plugin);
        worker.child->setLines(ends[0]);
        worker.child->setSink([&, i](const QByteArray &bytes) {
            if (!handout.answer(i, bytes)) {
                printError(QStringLiteral("%1: a worker sent more answers than it was handed "
                                          "lines of %2")
                                   .arg(plugin.file, name));
                return false;
            }
            const QByteArray ready = handout.takeReady();
            if (!ready.isEmpty()) {
                printBytes(ready);
                if (!flushOutput())
                    return false;
            }
            if (!inputDone && !failed && loaded == count && !handout.full())
                input.setEnabled(true);
            return true;
        });
        worker.child->setReadyHandler([&] {
            if (++loaded == count && !failed)
                input.setEnabled(true);
        });
        worker.process = worker.child->prepare();
        worker.process->setEndHandler([&, i] {
            Worker &ended = workers[size_t(i)];
            closePipe(ended);
            // A worker that ends before all its lines are answered ends the batch.
            const bool early = !inputDone || handout.firstUnanswered(i) > 0;
            if (!failed && (!ended.process->outcome().ok() || ended.child->stale() || early)) {
                firstFailure = i;
                stopAll();
            }
        });
        children.append(worker.process);
    }
    ChildProcess::runAll(children, count);

    if (!inputError.isEmpty()) {
        printError(QStringLiteral("cannot read %1: %2").arg(name, inputError));
        return ExitUsage;
    }
    if (firstFailure >= 0) {
        Worker &worker = workers[size_t(firstFailure)];
        if (worker.child->stale() && retry) {
            *stale = true;
            return ExitUsage;
        }
        // result() tells what happened to a child that did not finish; one that finished
        // with answers missing is told here.
        const int result = worker.child->result();
        if (result != ExitUsage || worker.process->outcome().ok()) {
            const qint64 line = handout.firstUnanswered();
            if (line > 0 && result != ExitUsage)
                printError(QStringLiteral("%1: no answer to line %2 of %3: a worker ended before "
                                          "it answered every line it was handed")
                                   .arg(plugin.file)
                                   .arg(line)
                                   .arg(name));
        }
        return ExitUsage;
    }
    int result = ExitOk;
    for (Worker &worker : workers)
        result = qMax(result, worker.child->result());
    if (result == ExitUsage)
        return ExitUsage;
    if (const qint64 line = handout.firstUnanswered()) {
        printError(QStringLiteral("%1: no answer to line %2 of %3")
                           .arg(plugin.file)
                           .arg(line)
                           .arg(name));
        return ExitUsage;
    }
    return result;
}

int checkBatch(const QCommandLineParser &parser, const BlockPlugin &plugin, bool retry, bool *stale)
{
    const QString file = parser.value(QStringLiteral("batch"));
    const bool standardInput = file == QLatin1String("-");
    const QString name = inputName(parser);
    int fd = STDIN_FILENO;
    if (standardInput) {
        if (standardInputClosed()) {
            printError(QStringLiteral("cannot read standard input: it is closed"));
            return ExitUsage;
        }
        if (::isatty(fd))
            printError(QStringLiteral("reading JSON Lines from the terminal; end with Ctrl-D"));
    } else {
        fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            printError(QStringLiteral("cannot read %1: %2").arg(name, systemError(errno)));
            return ExitUsage;
        }
    }
    const auto closeInput = qScopeGuard([&] {
        if (!standardInput)
            ::close(fd);
    });

    // Never more workers than cores: more would only wait for each other.
    const int cores = usableCores();
    const int jobs = parser.value(QStringLiteral("jobs")).toInt();
    return checkLinesInWorkers(
            parser, plugin, fd, jobs == 0 ? cores : qMin(jobs, cores), retry, stale);
}
} // namespace

int batchCommand(const QCommandLineParser &parser)
{
    return runCommandOnBlock(parser, [&parser](const BlockPlugin &plugin, bool retry, bool *stale) {
        return checkBatch(parser, plugin, retry, stale);
    });
}
