#include "linehandout.h"

#include "linetags.h"

#include <QStringBuilder>

#include <cstring>

namespace {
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
} // namespace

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
        if (!m_tooLong && m_partial.size() + length > m_maxLineBytes) {
            m_tooLong = true;
            m_partial.clear();
            m_partial.squeeze();
        }
        if (!newline) {
            if (!m_tooLong)
                m_partial.append(p, int(length));
            m_inLine = true;
            return;
        }
        if (m_tooLong) {
            addLine(nullptr, 0, true);
        } else if (m_partial.isEmpty()) {
            addLine(p, length, false);
        } else {
            m_partial.append(p, int(length));
            addLine(m_partial.constData(), m_partial.size(), false);
            m_partial.clear();
        }
        m_tooLong = false;
        m_inLine = false;
        p = newline + 1;
    }
}

void LineHandout::finish()
{
    if (m_inLine)
        addLine(m_partial.constData(), m_partial.size(), m_tooLong);
    m_partial.clear();
    m_inLine = false;
    m_tooLong = false;
    closeRun();
}

void LineHandout::addLine(const char *data, qint64 size, bool tooLong)
{
    const qint64 line = ++m_lines;
    // A blank line gets no answer; the runs stay lines that follow each other.
    if (!tooLong && isBlank(data, size)) {
        closeRun();
        return;
    }
    if (m_openRun >= 0 && run(m_openRun).handed >= m_runLines)
        closeRun();
    if (m_openRun < 0)
        openRun();
    Run &current = run(m_openRun);
    Worker &worker = m_workers[size_t(current.worker)];
    const int before = worker.out.size();
    if (worker.nextLine != line)
        worker.out += kNumberTag + QByteArray::number(line) + '\n';
    if (tooLong) {
        worker.out += kTooLongTag;
    } else {
        worker.out += kLineTag;
        worker.out.append(data, int(size));
    }
    worker.out += '\n';
    worker.nextLine = line + 1;
    ++current.handed;
    const qint64 bytes = worker.out.size() - before;
    current.bytes += bytes;
    worker.held += bytes;
    if (worker.held >= kHeldBytes)
        closeRun();
}

void LineHandout::openRun()
{
    // The next worker in turn that may hold more; when none may, the next in turn: what was
    // read is handed out, and full() stops the reading.
    int chosen = m_nextWorker;
    for (size_t i = 0; i < m_workers.size(); ++i) {
        const int candidate = int((size_t(m_nextWorker) + i) % m_workers.size());
        if (m_workers[size_t(candidate)].held < kHeldBytes) {
            chosen = candidate;
            break;
        }
    }
    m_nextWorker = int((size_t(chosen) + 1) % m_workers.size());
    Run next;
    next.worker = chosen;
    next.firstLine = m_lines;
    m_openRun = m_firstRun + qint64(m_runs.size());
    m_runs.push_back(next);
    m_workers[size_t(chosen)].pending.push_back(m_openRun);
}

void LineHandout::closeRun()
{
    if (m_openRun < 0)
        return;
    Run &closed = run(m_openRun);
    closed.open = false;
    Worker &worker = m_workers[size_t(closed.worker)];
    if (closed.answered == closed.handed && !worker.pending.empty()
        && worker.pending.front() == m_openRun)
        worker.pending.pop_front();
    m_openRun = -1;
    advance();
}

bool LineHandout::full() const
{
    for (const Worker &worker : m_workers) {
        if (worker.held < kHeldBytes)
            return false;
    }
    return true;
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
        const char *q = p;
        while (needed > 0 && q < end) {
            const auto *newline = static_cast<const char *>(std::memchr(q, '\n', size_t(end - q)));
            if (!newline) {
                q = end;
                break;
            }
            q = newline + 1;
            --needed;
            ++target.answered;
        }
        target.answers.append(p, int(q - p));
        worker.held += q - p;
        p = q;
        if (target.answered == target.handed && !target.open)
            worker.pending.pop_front();
    }
    advance();
    return true;
}

void LineHandout::advance()
{
    while (!m_runs.empty()) {
        Run &head = m_runs.front();
        // The first run's answers go out as they come.
        m_ready += head.answers;
        m_workers[size_t(head.worker)].held -= head.answers.size();
        head.answers.clear();
        if (head.open || head.answered < head.handed)
            return;
        m_workers[size_t(head.worker)].held -= head.bytes;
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

qint64 LineHandout::firstUnanswered() const
{
    for (const Run &each : m_runs) {
        if (each.answered < each.handed)
            return each.firstLine + each.answered;
    }
    return 0;
}

qint64 LineHandout::firstUnanswered(int worker) const
{
    for (const qint64 index : m_workers[size_t(worker)].pending) {
        const Run &each = run(index);
        if (each.answered < each.handed)
            return each.firstLine + each.answered;
    }
    return 0;
}
