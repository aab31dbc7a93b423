#include "batch.h"

#include "blockrunner.h"
#include "childprocess.h"
#include "exitcode.h"
#include "linehandout.h"
#include "output.h"
#include "standardstreams.h"
#include "systemio.h"

#include <QEventLoop>
#include <QFile>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {
constexpr qint64 kReadChunk = 64 * 1024;
// Lines a worker is handed at a time when there are several: few, so that each has some even
// of a short input to a slow block; one worker alone takes them in long runs.
constexpr int kRunLines = 16;
constexpr int kRunLinesAlone = 512;
constexpr int kPipeBytes = 1 << 20;
// The runs written to a worker at once.
constexpr int kWritePieces = 64;

// One check --batch over the input: the workers, the lines handed to them, and their answers.
// A worker that ends before it has answered its lines ends the batch at the line it was at.
// The earlier lines that it did not answer go to a new worker, so that every line before
// that one is answered, whatever the job count.
class BatchRun
{
public:
    BatchRun(const CheckOptions &options, const BlockPlugin &plugin, int fd, int jobs);

    // The exit code; stale is set, and nothing reported, when a worker found the file changed
    // and retry allows another try.
    int run(bool retry, bool *stale);

private:
    struct Worker
    {
        std::unique_ptr<BlockRunner> child;
        ChildProcess *process = nullptr;
        // The write end of the pipe the worker reads its lines from.
        int pipe = -1;
        std::unique_ptr<QSocketNotifier> writable;
        bool running = false;

        ~Worker()
        {
            if (pipe >= 0)
                ::close(pipe);
        }
    };

    bool startWorker(int index);
    void readInput();
    void pump(int index);
    void closePipe(Worker &worker);
    bool takeAnswers(int index, const QByteArray &bytes);
    void workerReady();
    void workerEnded(int index);
    void failAt(qint64 line, BlockRunner *child, bool atLine);
    void update();
    void stopAll();
    int outcome(bool retry, bool *stale);

    const CheckOptions &m_options;
    const BlockPlugin &m_plugin;
    const QString m_name;
    int m_fd;
    int m_jobs;
    LineHandout m_handout;
    std::vector<Worker> m_workers;
    // Workers that were replaced, kept for what their outcome reports.
    std::vector<std::unique_ptr<BlockRunner>> m_replaced;
    QSocketNotifier m_input;
    QByteArray m_buffer;
    QEventLoop m_loop;
    int m_running = 0;
    int m_loaded = 0;
    bool m_inputDone = false;
    // Nothing more is handed out, read or printed: the batch has failed, and the failure has
    // been reported or is about to be.
    bool m_stopped = false;
    bool m_told = false;
    QString m_inputError;
    BlockRunner *m_stale = nullptr;
    // The first line that will not be answered, the worker that ended there, and whether it
    // ended at that line rather than between lines.
    qint64 m_failLine = 0;
    BlockRunner *m_failed = nullptr;
    bool m_failedAtLine = false;
};

BatchRun::BatchRun(const CheckOptions &options, const BlockPlugin &plugin, int fd, int jobs)
    : m_options(options)
    , m_plugin(plugin)
    , m_name(options.inputName())
    , m_fd(fd)
    , m_jobs(jobs)
    , m_handout(jobs, options.maxLineBytes, jobs == 1 ? kRunLinesAlone : kRunLines)
    , m_workers(size_t(jobs))
    , m_input(fd, QSocketNotifier::Read)
    , m_buffer(kReadChunk, Qt::Uninitialized)
{
    QObject::connect(&m_input, &QSocketNotifier::activated, &m_loop, [this] { readInput(); });
    // Nothing of the input is taken before every worker holds the block it was meant to: a
    // file found changed is probed again and the command run anew, on all of the input.
    m_input.setEnabled(false);
}

int BatchRun::run(bool retry, bool *stale)
{
    for (int i = 0; i < m_jobs && !m_stopped; ++i) {
        if (!startWorker(i))
            return ExitUsage;
    }
    if (m_running > 0)
        m_loop.exec();
    return outcome(retry, stale);
}

bool BatchRun::startWorker(int index)
{
    Worker &worker = m_workers[size_t(index)];
    ChildRequest request = m_options.request();
    if (worker.child) {
        m_replaced.push_back(std::move(worker.child));
        // The worker it replaces may have ended long after the line at fault, having made
        // answers it never sent (a plug-in that closes the worker's descriptors does that);
        // sent one by one, they come back up to that line, and this worker ends there.
        request.answerEachLine = true;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        printError(QStringLiteral("cannot make a pipe for a worker: %1").arg(systemError(errno)));
        m_told = true;
        stopAll();
        return false;
    }
    worker.pipe = ends[1];
    ::fcntl(worker.pipe, F_SETFL, O_NONBLOCK);
    ::fcntl(worker.pipe, F_SETPIPE_SZ, kPipeBytes);
    worker.writable = std::make_unique<QSocketNotifier>(worker.pipe, QSocketNotifier::Write);
    worker.writable->setEnabled(false);
    QObject::connect(worker.writable.get(), &QSocketNotifier::activated, &m_loop, [this, index] {
        pump(index);
    });
    worker.child
            = std::make_unique<BlockRunner>(request, m_options.blocks.timeoutSeconds, m_plugin);
    worker.child->setLines(ends[0]);
    worker.child->setSink(
            [this, index](const QByteArray &bytes) { return takeAnswers(index, bytes); });
    worker.child->setReadyHandler([this] { workerReady(); });
    worker.process = worker.child->prepare();
    worker.process->setEndHandler([this, index] { workerEnded(index); });
    worker.running = true;
    ++m_running;
    worker.process->start();
    if (worker.running)
        pump(index);
    return true;
}

void BatchRun::readInput()
{
    if (m_inputDone || m_stopped)
        return;
    const ssize_t got = ::read(m_fd, m_buffer.data(), size_t(m_buffer.size()));
    if (got < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        m_inputError = systemError(errno);
        stopAll();
        return;
    }
    if (got == 0) {
        m_handout.finish();
        m_inputDone = true;
        m_input.setEnabled(false);
    } else {
        m_handout.feed(m_buffer.constData(), got);
    }
    for (int i = 0; i < m_jobs; ++i)
        pump(i);
    if (m_handout.full())
        m_input.setEnabled(false);
    update();
}

void BatchRun::pump(int index)
{
    Worker &worker = m_workers[size_t(index)];
    iovec pieces[kWritePieces];
    while (worker.pipe >= 0) {
        const int count = m_handout.unwritten(index, pieces, kWritePieces);
        if (count == 0)
            break;
        qint64 size = 0;
        for (int i = 0; i < count; ++i)
            size += qint64(pieces[i].iov_len);
        const ssize_t wrote = ::writev(worker.pipe, pieces, count);
        if (wrote > 0) {
            m_handout.wrote(index, wrote);
            // The pipe is full; the notifier signals when it takes more.
            if (wrote < size) {
                worker.writable->setEnabled(true);
                return;
            }
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            worker.writable->setEnabled(true);
            return;
        } else if (errno != EINTR) {
            // The worker is gone; its outcome says why.
            closePipe(worker);
        }
    }
    if (worker.writable)
        worker.writable->setEnabled(false);
    // A worker whose pipe is closed reads to the end of its lines and finishes.
    if (m_inputDone || m_failLine > 0)
        closePipe(worker);
}

void BatchRun::closePipe(Worker &worker)
{
    if (worker.writable)
        worker.writable->setEnabled(false);
    if (worker.pipe >= 0)
        ::close(worker.pipe);
    worker.pipe = -1;
}

bool BatchRun::takeAnswers(int index, const QByteArray &bytes)
{
    if (m_stopped)
        return true;
    if (!m_handout.answer(index, bytes)) {
        printError(QStringLiteral("%1: a worker sent more answers than it was handed lines of %2")
                           .arg(m_plugin.file, m_name));
        m_told = true;
        stopAll();
        return false;
    }
    if (!m_handout.ready().isEmpty()) {
        printBytes(m_handout.ready());
        const bool flushed = flushOutput();
        m_handout.clearReady();
        if (!flushed) {
            m_told = true;
            stopAll();
            return false;
        }
    }
    if (m_failLine > 0 && m_handout.firstUnanswered() == 0) {
        // Every line before the failing one is answered.
        stopAll();
        return true;
    }
    if (!m_inputDone && m_failLine == 0 && m_loaded == m_jobs && !m_handout.full())
        m_input.setEnabled(true);
    update();
    return true;
}

void BatchRun::workerReady()
{
    if (++m_loaded == m_jobs && !m_stopped && m_failLine == 0)
        m_input.setEnabled(true);
}

void BatchRun::workerEnded(int index)
{
    Worker &worker = m_workers[size_t(index)];
    closePipe(worker);
    worker.running = false;
    const auto quitWhenDone = qScopeGuard([this] {
        if (--m_running == 0)
            m_loop.quit();
    });
    if (m_stopped)
        return;
    if (worker.child->stale()) {
        m_stale = worker.child.get();
        stopAll();
        return;
    }
    const qint64 first = m_handout.firstUnanswered(index);
    if (worker.process->outcome().ok() && first == 0 && (m_inputDone || m_failLine > 0))
        return;
    if (first == 0) {
        // It ended between lines: the lines read so far are still answered.
        failAt(m_handout.lines() + 1, worker.child.get(), false);
        return;
    }
    // The line it was at, if it was at one of those it holds; else the first of them.
    const qint64 watched = worker.process->watchedLine();
    const bool atHeld = watched >= first && watched <= m_handout.lastUnanswered(index);
    // Ended past a line that failed already, which one job never reaches: the lines it held
    // before that one go to a new worker.
    if (!atHeld && m_failLine > 0 && watched >= m_failLine && first < m_failLine) {
        m_handout.handAgain(index, m_failLine);
        startWorker(index);
        return;
    }
    const qint64 line = atHeld ? watched : first;
    failAt(line, worker.child.get(), true);
    if (first < m_failLine) {
        m_handout.handAgain(index, m_failLine);
        startWorker(index);
    }
}

void BatchRun::failAt(qint64 line, BlockRunner *child, bool atLine)
{
    m_input.setEnabled(false);
    if (m_failLine == 0 || line < m_failLine) {
        m_failLine = line;
        m_failed = child;
        m_failedAtLine = atLine;
    }
    m_handout.stopAt(m_failLine);
    if (!m_handout.ready().isEmpty()) {
        printBytes(m_handout.ready());
        flushOutput();
        m_handout.clearReady();
    }
    if (m_handout.firstUnanswered() == 0) {
        stopAll();
        return;
    }
    // The others finish what they hold before the line.
    for (int i = 0; i < m_jobs; ++i)
        pump(i);
    update();
}

void BatchRun::update()
{
    for (int i = 0; i < m_jobs; ++i) {
        Worker &worker = m_workers[size_t(i)];
        if (!worker.running)
            continue;
        worker.process->setReading(!m_handout.waiting(i));
        // A worker owes answers to the lines it holds, and its end once it has them all.
        worker.process->setBusy(m_handout.firstUnanswered(i) > 0 || worker.pipe < 0);
    }
}

void BatchRun::stopAll()
{
    m_stopped = true;
    m_input.setEnabled(false);
    for (Worker &worker : m_workers) {
        closePipe(worker);
        if (worker.running)
            worker.process->stop();
    }
}

int BatchRun::outcome(bool retry, bool *stale)
{
    if (!m_inputError.isEmpty()) {
        printError(QStringLiteral("cannot read %1: %2").arg(m_name, m_inputError));
        return ExitUsage;
    }
    if (m_stale) {
        if (retry) {
            *stale = true;
            return ExitUsage;
        }
        return m_stale->result();
    }
    if (m_told)
        return ExitUsage;
    if (m_failed) {
        // result() reports what happened to a child that did not finish; a child that
        // finished with answers missing is reported here.
        if (m_failed->result(m_failedAtLine ? m_failLine : 0) != ExitUsage)
            printError(QStringLiteral("%1: no answer to line %2 of %3: a worker ended before it "
                                      "answered every line it was handed")
                               .arg(m_plugin.file)
                               .arg(m_failLine)
                               .arg(m_name));
        return ExitUsage;
    }
    int result = ExitOk;
    for (Worker &worker : m_workers)
        result = qMax(result, worker.child->result());
    if (result == ExitUsage)
        return ExitUsage;
    if (const qint64 line = m_handout.firstUnanswered()) {
        printError(QStringLiteral("%1: no answer to line %2 of %3")
                           .arg(m_plugin.file)
                           .arg(line)
                           .arg(m_name));
        return ExitUsage;
    }
    return result;
}

int checkBatch(const CheckOptions &options, const BlockPlugin &plugin, bool retry, bool *stale)
{
    const QString &file = options.input;
    const bool standardInput = file == QLatin1String("-");
    const QString name = options.inputName();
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
    const int jobs = options.jobs;
    BatchRun batch(options, plugin, fd, jobs == 0 ? cores : qMin(jobs, cores));
    return batch.run(retry, stale);
}
} // namespace

int batchCommand(const CheckOptions &options)
{
    return runCommandOnBlock(options.blocks,
                             [&options](const BlockPlugin &plugin, bool retry, bool *stale) {
                                 return checkBatch(options, plugin, retry, stale);
                             });
}
