#include "linehandout.h"

#include "linetags.h"

#include <QStringBuilder>

#include <cstdio>
#include <cstring>

#include <sys/uio.h>

namespace {
// A line that came in pieces and is longer than this gets a run of its own, so that it is
// moved there rather than copied.
constexpr int kCopiedLineBytes = 64 * 1024;
// The emptied buffers of runs kept for new ones.
constexpr size_t kSpareBuffers = 64;
// The buffer of answers ready to print is kept up to this size once printed.
constexpr int kKeptReadyBytes = 256 * 1024;

// Blank as the worker's trimming sees it: nothing but ASCII white space.
bool isBlank(const char *data, qint64 size)
{
    for (qint64 i = 0; i < size; ++i) {
        switch (data[i]) {
        case ' ':
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
            break;
        default:
            return false;
        }
    }
    return true;
}

// Where the line after count lines of text from at starts.
qsizetype afterLines(const QByteArray &text, qsizetype at, qint64 count)
{
    for (; count > 0 && at < text.size(); --count) {
        const auto *newline = static_cast<const char *>(
                std::memchr(text.constData() + at, '\n', size_t(text.size() - at)));
        at = newline ? newline - text.constData() + 1 : text.size();
    }
    return at;
}

} // namespace

void LineHandout::setHead(Run &each, qint64 line)
{
    each.headSize = std::snprintf(
            each.head, sizeof each.head, "%c%lld\n", kNumberTag, static_cast<long long>(line));
}

LineHandout::LineHandout(int workers, qint64 maxLineBytes, int runLines)
    : m_workers(size_t(qMax(1, workers)))
    , m_maxLineBytes(maxLineBytes)
    , m_runLines(qMax(1, runLines))
{}

void LineHandout::feed(const char *data, qint64 size)
{
    const char *p = data;
    const char *end = data + size;
    while (p < end) {
        const auto *newline = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const qint64 length = (newline ? newline : end) - p;
        const qint64 before = m_inLine && !m_tooLong ? m_partial.size() - 1 : 0;
        if (!m_tooLong && before + length > m_maxLineBytes) {
            m_tooLong = true;
            m_partial = QByteArray();
        }
        if (!newline) {
            if (!m_tooLong) {
                if (!m_inLine)
                    m_partial = QByteArray(1, kLineTag);
                m_partial.append(p, int(length));
            }
            m_inLine = true;
            return;
        }
        if (m_tooLong) {
            addLine(nullptr, 0, true);
        } else if (!m_inLine) {
            addLine(p, length, false);
        } else {
            m_partial.append(p, int(length));
            addPartialLine();
        }
        m_tooLong = false;
        m_inLine = false;
        p = newline + 1;
    }
}

void LineHandout::finish()
{
    if (m_inLine && m_tooLong)
        addLine(nullptr, 0, true);
    else if (m_inLine)
        addPartialLine();
    m_inLine = false;
    m_tooLong = false;
    closeRun();
}

void LineHandout::addPartialLine()
{
    const char *content = m_partial.constData() + 1;
    const qint64 size = m_partial.size() - 1;
    if (size < kCopiedLineBytes || isBlank(content, size))
        addLine(content, size, false);
    else
        addLongLine(std::move(m_partial));
    m_partial = QByteArray();
}

void LineHandout::addLine(const char *data, qint64 size, bool tooLong)
{
    const qint64 line = ++m_lines;
    if (m_stopLine >= 0 && line >= m_stopLine)
        return;
    // A blank line gets no answer; the runs stay lines that follow each other.
    if (!tooLong && isBlank(data, size)) {
        closeRun();
        return;
    }
    Run &current = runFor(line);
    const qsizetype before = current.text.size();
    if (tooLong) {
        current.text += kTooLongTag;
    } else {
        current.text += kLineTag;
        current.text.append(data, int(size));
    }
    current.text += '\n';
    added(current, current.text.size() - before);
}

void LineHandout::addLongLine(QByteArray &&tagged)
{
    const qint64 line = ++m_lines;
    if (m_stopLine >= 0 && line >= m_stopLine)
        return;
    closeRun();
    Run &current = runFor(line);
    current.text = std::move(tagged);
    current.text += '\n';
    added(current, current.text.size());
    closeRun();
}

void LineHandout::added(Run &current, qint64 bytes)
{
    Worker &worker = m_workers[size_t(current.worker)];
    ++current.handed;
    current.bytes += bytes;
    worker.held += bytes;
    ++worker.owed;
    worker.nextLine = current.firstLine + current.handed;
    // The run ends where the worker comes to its limit, so that the next one may go to
    // another; the lines read past it stay in one run rather than a run each.
    if (worker.held >= kHeldBytes && worker.held - bytes < kHeldBytes)
        closeRun();
}

LineHandout::Run &LineHandout::runFor(qint64 line)
{
    if (m_openRun >= 0 && run(m_openRun).handed >= m_runLines)
        closeRun();
    if (m_openRun < 0)
        openRun(line);
    return run(m_openRun);
}

void LineHandout::openRun(qint64 line)
{
    const int chosen = nextWorker();
    m_nextWorker = int((size_t(chosen) + 1) % m_workers.size());
    Worker &worker = m_workers[size_t(chosen)];
    Run next;
    next.worker = chosen;
    next.firstLine = line;
    if (worker.nextLine != line)
        setHead(next, line);
    // The buffers of runs printed are used again: most runs are about as long.
    if (!m_spare.empty()) {
        next.text.swap(m_spare.back());
        m_spare.pop_back();
    }
    next.bytes = next.headSize;
    worker.held += next.bytes;
    m_openRun = m_firstRun + qint64(m_runs.size());
    m_runs.push_back(std::move(next));
    worker.pending.push_back(m_openRun);
    worker.toWrite.push_back(m_openRun);
}

void LineHandout::closeRun()
{
    if (m_openRun < 0)
        return;
    const qint64 index = m_openRun;
    Run &closed = run(index);
    closed.open = false;
    m_openRun = -1;
    Worker &worker = m_workers[size_t(closed.worker)];
    if (closed.answered == closed.handed && !worker.pending.empty()
        && worker.pending.front() == index)
        worker.pending.pop_front();
    wrote(closed.worker, 0);
    advance();
}

int LineHandout::nextWorker() const
{
    // The worker with the fewest lines left to answer, the next in turn among equals: one
    // that runs slower is handed less. When that one may hold no more, it is handed the next
    // run all the same, and full() stops the reading: a worker ahead is not handed more
    // while its answers would only wait for those of the one behind.
    int chosen = m_nextWorker;
    for (size_t i = 1; i < m_workers.size(); ++i) {
        const int candidate = int((size_t(m_nextWorker) + i) % m_workers.size());
        if (m_workers[size_t(candidate)].owed < m_workers[size_t(chosen)].owed)
            chosen = candidate;
    }
    return chosen;
}

bool LineHandout::full() const
{
    return m_workers[size_t(nextWorker())].held >= kHeldBytes;
}

int LineHandout::unwritten(int workerIndex, struct iovec *pieces, int most) const
{
    const Worker &worker = m_workers[size_t(workerIndex)];
    int count = 0;
    qint64 skip = worker.written;
    for (auto it = worker.toWrite.cbegin(); it != worker.toWrite.cend() && count + 2 <= most;
         ++it) {
        const Run &each = run(*it);
        const qint64 head = qMax<qint64>(0, each.headSize - skip);
        if (head > 0)
            pieces[count++] = {const_cast<char *>(each.head + each.headSize - head), size_t(head)};
        const qint64 at = qMax<qint64>(0, skip - each.headSize);
        if (at < each.text.size())
            pieces[count++] = {const_cast<char *>(each.text.constData() + at),
                               size_t(each.text.size() - at)};
        skip = 0;
    }
    return count;
}

void LineHandout::wrote(int workerIndex, qint64 bytes)
{
    Worker &worker = m_workers[size_t(workerIndex)];
    worker.written += bytes;
    while (!worker.toWrite.empty()) {
        const Run &first = run(worker.toWrite.front());
        const qint64 size = first.headSize + first.text.size();
        if (first.open || worker.written < size)
            return;
        worker.toWrite.pop_front();
        worker.written -= size;
    }
}

bool LineHandout::answer(int workerIndex, const QByteArray &bytes)
{
    Worker &worker = m_workers[size_t(workerIndex)];
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    while (p < end) {
        if (worker.pending.empty())
            return false;
        Run &target = run(worker.pending.front());
        qint64 needed = target.handed - target.answered;
        if (needed == 0)
            return false;
        // Answers to lines from the stop on are counted, never kept.
        const char *q = p;
        const char *kept = p;
        while (needed > 0 && q < end) {
            const bool keep = m_stopLine < 0 || target.firstLine + target.answered < m_stopLine;
            const auto *newline = static_cast<const char *>(std::memchr(q, '\n', size_t(end - q)));
            q = newline ? newline + 1 : end;
            if (keep)
                kept = q;
            if (!newline)
                break;
            --needed;
            ++target.answered;
            --worker.owed;
        }
        keep(target, p, kept - p);
        p = q;
        if (target.answered == target.handed && !target.open) {
            worker.pending.pop_front();
            // The next run may be the first one now, whose answers need not wait.
            advance();
        }
    }
    advance();
    return true;
}

void LineHandout::keep(Run &target, const char *data, qint64 size)
{
    Worker &worker = m_workers[size_t(target.worker)];
    qint64 whole = 0;
    // The whole lines of the first run, when nothing of it waits, are ready at once: a
    // copy less, and no buffer for each run.
    if (target.answers.isEmpty() && &target == &m_runs.front()) {
        const auto *newline = static_cast<const char *>(memrchr(data, '\n', size_t(size)));
        whole = newline ? newline - data + 1 : 0;
        m_ready.append(data, int(whole));
    }
    target.answers.append(data + whole, int(size - whole));
    worker.held += size - whole;
    worker.waiting += size - whole;
}

bool LineHandout::waiting(int worker) const
{
    return m_workers[size_t(worker)].waiting >= kHeldBytes;
}

void LineHandout::advance()
{
    while (!m_runs.empty()) {
        Run &head = m_runs.front();
        Worker &worker = m_workers[size_t(head.worker)];
        // The first run's answers go out as they come, each line once it is whole: a line
        // answered in part may be answered again by another worker.
        const qsizetype whole = head.answers.lastIndexOf('\n') + 1;
        if (whole == head.answers.size()) {
            // Shared, not copied, when nothing else is ready.
            m_ready += head.answers;
            head.answers.clear();
        } else if (whole > 0) {
            m_ready.append(head.answers.constData(), int(whole));
            head.answers.remove(0, int(whole));
        }
        worker.held -= whole;
        worker.waiting -= whole;
        if (head.open || head.answered < head.handed)
            return;
        // Answered before it was written whole: only a worker that makes up its answers
        // does that, and it is not written any more.
        if (!worker.toWrite.empty() && worker.toWrite.front() == m_firstRun) {
            worker.toWrite.pop_front();
            worker.written = 0;
        }
        worker.held -= head.bytes + head.answers.size();
        worker.waiting -= head.answers.size();
        if (m_spare.size() < kSpareBuffers && head.text.capacity() <= kCopiedLineBytes) {
            // Reserved, so that it keeps its memory when emptied.
            head.text.reserve(head.text.capacity());
            head.text.resize(0);
            m_spare.push_back(std::move(head.text));
        }
        m_runs.pop_front();
        ++m_firstRun;
    }
}

QByteArray LineHandout::takeReady()
{
    QByteArray ready;
    ready.swap(m_ready);
    return ready;
}

void LineHandout::clearReady()
{
    if (m_ready.capacity() > kKeptReadyBytes) {
        m_ready = QByteArray();
        return;
    }
    // Reserved, so that it keeps its memory when emptied: the next answers fill it again.
    m_ready.reserve(m_ready.capacity());
    m_ready.resize(0);
}

void LineHandout::stopAt(qint64 line)
{
    m_stopLine = m_stopLine < 0 ? line : qMin(m_stopLine, line);
    closeRun();
}

void LineHandout::handAgain(int workerIndex, qint64 line)
{
    stopAt(line);
    Worker &worker = m_workers[size_t(workerIndex)];
    worker.toWrite.clear();
    worker.written = 0;
    worker.owed = 0;
    for (const qint64 index : worker.pending) {
        Run &again = run(index);
        const qint64 from = again.firstLine + again.answered;
        if (from >= m_stopLine)
            break;
        const qint64 count = qMin(again.firstLine + again.handed, m_stopLine) - from;
        const qsizetype start = afterLines(again.text, 0, again.answered);
        const qsizetype stop = afterLines(again.text, start, count);
        again.text = again.text.mid(start, stop - start);
        setHead(again, from);
        // What was answered of a line in part is answered again whole.
        const qsizetype part = again.answers.size() - (again.answers.lastIndexOf('\n') + 1);
        again.answers.chop(int(part));
        worker.waiting -= part;
        const qint64 bytes = again.headSize + again.text.size();
        worker.held += bytes - again.bytes - part;
        again.bytes = bytes;
        worker.owed += count;
        worker.toWrite.push_back(index);
    }
    worker.nextLine = -1;
}

qint64 LineHandout::firstUnanswered() const
{
    for (const Run &each : m_runs) {
        if (each.answered < each.handed) {
            const qint64 line = each.firstLine + each.answered;
            return m_stopLine < 0 || line < m_stopLine ? line : 0;
        }
    }
    return 0;
}

qint64 LineHandout::firstUnanswered(int worker) const
{
    for (const qint64 index : m_workers[size_t(worker)].pending) {
        const Run &each = run(index);
        if (each.answered < each.handed) {
            const qint64 line = each.firstLine + each.answered;
            return m_stopLine < 0 || line < m_stopLine ? line : 0;
        }
    }
    return 0;
}

qint64 LineHandout::lastUnanswered(int worker) const
{
    const std::deque<qint64> &pending = m_workers[size_t(worker)].pending;
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        const Run &each = run(*it);
        if (each.answered < each.handed) {
            const qint64 line = each.firstLine + each.handed - 1;
            return m_stopLine < 0 || line < m_stopLine ? line : m_stopLine - 1;
        }
    }
    return 0;
}
