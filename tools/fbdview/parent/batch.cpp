#include "batch.h"

#include "blockrunner.h"
#include "childprocess.h"
#include "commandline.h"
#include "exitcode.h"
#include "jsonlines.h"
#include "output.h"
#include "standardstreams.h"
#include "systemio.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kCopyChunk = 1 << 20;

// The lines [start, end) of the input, numbered from firstLine; lines counts them, the last
// one without a line break too.
struct Range
{
    qint64 start;
    qint64 end;
    qint64 firstLine;
    qint64 lines;
};

// A file without a name, gone with the last descriptor however the process ends.
int anonymousFile(QString *error)
{
    QByteArray path = QFile::encodeName(QDir::tempPath()) + "/fbdview-XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = systemError(errno);
        return -1;
    }
    ::unlink(path.constData());
    return fd;
}

// Copies what fd gives into a file without a name, for input that cannot be split where it
// lies; -1 with a message told.
int copyInput(int fd, const QString &name)
{
    QString error;
    const int copy = anonymousFile(&error);
    QByteArray buffer(kCopyChunk, Qt::Uninitialized);
    while (copy >= 0) {
        const qint64 got = readInput(fd, buffer.data(), buffer.size(), -1, &error);
        if (got == 0)
            return copy;
        if (got < 0)
            break;
        if (const int failed = writeAll(copy, buffer.constData(), got)) {
            error = systemError(failed);
            break;
        }
    }
    printError(QStringLiteral("cannot keep %1 for the workers: %2").arg(name, error));
    if (copy >= 0)
        ::close(copy);
    return -1;
}

qint64 countLineBreaks(int fd, qint64 from, qint64 to, QByteArray *buffer)
{
    qint64 breaks = 0;
    QString ignored;
    for (qint64 at = from; at < to;) {
        const qint64 got = readInput(
                fd, buffer->data(), qMin<qint64>(buffer->size(), to - at), at, &ignored);
        if (got <= 0)
            break;
        breaks += std::count(buffer->constData(), buffer->constData() + got, '\n');
        at += got;
    }
    return breaks;
}

// Splits the size bytes of fd into up to jobs ranges that end at line breaks.
QVector<Range> splitLines(int fd, qint64 size, int jobs)
{
    QVector<qint64> ends;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    QString ignored;
    for (int k = 1; k < jobs; ++k) {
        qint64 at = qMax(size * k / jobs, ends.isEmpty() ? 0 : ends.last());
        qint64 end = size;
        while (at < size) {
            const qint64 got = readInput(fd, buffer.data(), buffer.size(), at, &ignored);
            if (got <= 0)
                break;
            const auto *newline
                    = static_cast<const char *>(std::memchr(buffer.constData(), '\n', size_t(got)));
            if (newline) {
                end = at + (newline - buffer.constData()) + 1;
                break;
            }
            at += got;
        }
        if (end < size && (ends.isEmpty() || end > ends.last()))
            ends.append(end);
    }
    ends.append(size);

    QVector<Range> ranges;
    qint64 start = 0;
    qint64 firstLine = 1;
    for (const qint64 end : qAsConst(ends)) {
        qint64 lines = countLineBreaks(fd, start, end, &buffer);
        // The last line counts without its line break.
        char last = '\n';
        if (end == size && end > start && ::pread(fd, &last, 1, end - 1) == 1 && last != '\n')
            ++lines;
        ranges.append({start, end, firstLine, lines});
        firstLine += lines;
        start = end;
    }
    return ranges;
}

// A page shared with a child, in which it keeps the line it is at.
int progressPage()
{
    const int fd = ::memfd_create("fbdview-progress", MFD_CLOEXEC);
    if (fd >= 0 && ::ftruncate(fd, sizeof(qint64)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One child of a batch, with what it needs.
struct Worker
{
    std::unique_ptr<BlockChild> child;
    Range range;
    int progress = -1;
    // For all but the first, the answers, printed once the first is through.
    int answers = -1;

    ~Worker()
    {
        for (int fd : {progress, answers}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
};

// Whether the child answered every line it should have; tells when not.
bool countsHold(const BlockChild &child, const Range *range, const QString &name)
{
    const bool linesHold = !range || child.toldLines() == range->lines;
    if (child.toldAnswers() == child.lineBreaks() && child.toldLines() >= 0 && linesHold)
        return true;
    const QString what = range ? QStringLiteral("lines %1 to %2 (%3 lines) of %4")
                                         .arg(range->firstLine)
                                         .arg(range->firstLine + range->lines - 1)
                                         .arg(range->lines)
                                         .arg(name)
                               : name;
    printError(QStringLiteral("the child that checked %1 sent %2 answers; it said it read %3 "
                              "lines and gave %4 answers")
                       .arg(what)
                       .arg(child.lineBreaks())
                       .arg(child.toldLines())
                       .arg(child.toldAnswers()));
    return false;
}

int checkInOne(const QCommandLineParser &parser,
               const BlockPlugin &plugin,
               int fd,
               bool retry,
               bool *stale)
{
    Worker worker;
    worker.child = std::make_unique<BlockChild>(parser, plugin);
    worker.child->setInput(fd);
    worker.progress = progressPage();
    if (worker.progress >= 0)
        worker.child->setProgress(worker.progress);
    worker.child->prepare()->run();
    if (worker.child->stale() && retry) {
        *stale = true;
        return ExitUsage;
    }
    const int result = worker.child->result();
    if (result == ExitUsage)
        return ExitUsage;
    return countsHold(*worker.child, nullptr, inputName(parser)) ? result : ExitUsage;
}

int checkInJobs(const QCommandLineParser &parser,
                const BlockPlugin &plugin,
                int fd,
                int jobs,
                bool retry,
                bool *stale)
{
    const QString name = inputName(parser);
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        printError(QStringLiteral("cannot read %1: %2").arg(name, systemError(errno)));
        return ExitUsage;
    }
    const QVector<Range> ranges = splitLines(fd, qint64(info.st_size), jobs);

    // The first child's answers are printed as they come; each later one's are kept in a
    // file without a name, printed in order once the first is through.
    std::vector<std::unique_ptr<Worker>> workers;
    QVector<ChildProcess *> children;
    for (const Range &range : ranges) {
        auto worker = std::make_unique<Worker>();
        worker->range = range;
        worker->child = std::make_unique<BlockChild>(parser, plugin);
        worker->child->setInput(fd);
        worker->child->addArguments(
                {QStringLiteral("--range"),
                 QStringLiteral("%1:%2:%3").arg(range.start).arg(range.end).arg(range.firstLine)});
        worker->progress = progressPage();
        if (worker->progress >= 0)
            worker->child->setProgress(worker->progress);
        if (!workers.empty()) {
            QString error;
            worker->answers = anonymousFile(&error);
            if (worker->answers < 0) {
                printError(
                        QStringLiteral("cannot make a file for a worker's answers: %1").arg(error));
                return ExitUsage;
            }
            const int answers = worker->answers;
            worker->child->setSink([answers](const QByteArray &bytes) {
                const int failed = writeAll(answers, bytes.constData(), bytes.size());
                if (failed)
                    printError(QStringLiteral("cannot keep a worker's answers: %1")
                                       .arg(systemError(failed)));
                return failed == 0;
            });
        }
        children.append(worker->child->prepare());
        workers.push_back(std::move(worker));
    }
    ChildProcess::runAll(children, children.size());

    int result = ExitOk;
    for (const auto &worker : workers) {
        if (worker->child->stale() && retry) {
            *stale = true;
            return ExitUsage;
        }
    }
    for (const auto &worker : workers) {
        const int answered = worker->child->result();
        if (answered == ExitUsage || !countsHold(*worker->child, &worker->range, name))
            result = ExitUsage;
        else
            result = qMax(result, answered);
    }
    if (result == ExitUsage)
        return ExitUsage;

    QByteArray buffer(kCopyChunk, Qt::Uninitialized);
    for (const auto &worker : workers) {
        if (worker->answers < 0)
            continue;
        for (qint64 at = 0;;) {
            QString error;
            const qint64 got = readInput(worker->answers, buffer.data(), buffer.size(), at, &error);
            if (got < 0) {
                printError(QStringLiteral("cannot read a worker's answers: %1").arg(error));
                return ExitUsage;
            }
            if (got == 0)
                break;
            at += got;
            printBytes(QByteArray::fromRawData(buffer.constData(), int(got)));
            if (!flushOutput())
                return ExitUsage;
        }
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

    int jobs = parser.value(QStringLiteral("jobs")).toInt();
    if (jobs == 0)
        jobs = QThread::idealThreadCount();
    if (jobs <= 1)
        return checkInOne(parser, plugin, fd, retry, stale);

    // The workers read their part of a regular file where it lies, all through one
    // descriptor, so that each reads exactly what one job would; anything else is copied
    // to a file first.
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        return checkInJobs(parser, plugin, fd, jobs, retry, stale);
    const int copy = copyInput(fd, name);
    if (copy < 0)
        return ExitUsage;
    const auto closeCopy = qScopeGuard([copy] { ::close(copy); });
    return checkInJobs(parser, plugin, copy, jobs, retry, stale);
}
} // namespace

int batchCommand(const QCommandLineParser &parser)
{
    return runOnBlock(parser, [&parser](const BlockPlugin &plugin, bool retry, bool *stale) {
        return checkBatch(parser, plugin, retry, stale);
    });
}
