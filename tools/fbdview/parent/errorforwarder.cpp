#include "errorforwarder.h"

#include <QSocketNotifier>
#include <QVector>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
// What may wait for fbdview's standard error, of all children together.
constexpr int kQueueBytes = 256 * 1024;
// A line longer than this is passed on in parts.
constexpr int kLineBytes = 4096;
// At most what a pipe that polls writable takes without blocking.
constexpr int kWriteBytes = 4096;
} // namespace

// The text of all children on its way to fbdview's standard error.
class ErrorQueue
{
public:
    static ErrorQueue &instance()
    {
        static ErrorQueue queue;
        return queue;
    }

    bool full() const { return m_bytes.size() >= kQueueBytes; }
    int room() const { return qMax(0, kQueueBytes - int(m_bytes.size())); }

    void append(const QByteArray &bytes)
    {
        m_bytes.append(bytes);
        writeSome();
    }

    void hold(ErrorForwarder *forwarder)
    {
        if (!m_held.contains(forwarder))
            m_held.append(forwarder);
    }
    void forget(ErrorForwarder *forwarder) { m_held.removeAll(forwarder); }

    // Writes while standard error takes more at once; the rest waits for it to.
    void writeSome()
    {
        while (!m_bytes.isEmpty()) {
            pollfd ready = {STDERR_FILENO, POLLOUT, 0};
            // An error shows in the write, which drops what waits.
            if (::poll(&ready, 1, 0) != 1
                || (ready.revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) == 0)
                break;
            if (!writeChunk())
                break;
        }
        if (m_bytes.isEmpty()) {
            if (m_writable)
                m_writable->setEnabled(false);
        } else {
            if (!m_writable) {
                m_writable
                        = std::make_unique<QSocketNotifier>(STDERR_FILENO, QSocketNotifier::Write);
                QObject::connect(m_writable.get(),
                                 &QSocketNotifier::activated,
                                 m_writable.get(),
                                 [this] { writeSome(); });
            }
            m_writable->setEnabled(true);
        }
        release();
    }

    // Writes all that waits, however long standard error takes.
    void flush()
    {
        while (!m_bytes.isEmpty()) {
            pollfd ready = {STDERR_FILENO, POLLOUT, 0};
            if (::poll(&ready, 1, -1) < 0 && errno != EINTR)
                break;
            if (!writeChunk())
                break;
        }
        // Gone before the application is: flush() runs as each child ends, never from the
        // notifier's own signal.
        m_writable.reset();
        release();
    }

private:
    // False when standard error takes nothing more, and what waits is dropped: nobody is
    // left to read it.
    bool writeChunk()
    {
        const ssize_t written = ::write(
                STDERR_FILENO, m_bytes.constData(), qMin(int(m_bytes.size()), kWriteBytes));
        if (written > 0) {
            m_bytes.remove(0, int(written));
            return true;
        }
        if (written < 0 && (errno == EINTR || errno == EAGAIN))
            return true;
        m_bytes.clear();
        return false;
    }

    // Children held for room read on once there is some.
    void release()
    {
        if (full())
            return;
        const QVector<ErrorForwarder *> held = m_held;
        m_held.clear();
        for (ErrorForwarder *forwarder : held) {
            forwarder->m_held = false;
            if (forwarder->m_readable)
                forwarder->m_readable->setEnabled(true);
        }
    }

    QByteArray m_bytes;
    std::unique_ptr<QSocketNotifier> m_writable;
    QVector<ErrorForwarder *> m_held;
};

ErrorForwarder::ErrorForwarder()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    m_pipe = ends[0];
    m_childEnd = ends[1];
    ::fcntl(m_pipe, F_SETFL, ::fcntl(m_pipe, F_GETFL) | O_NONBLOCK);
}

ErrorForwarder::~ErrorForwarder()
{
    ErrorQueue::instance().forget(this);
    m_readable.reset();
    if (m_pipe >= 0)
        ::close(m_pipe);
    if (m_childEnd >= 0)
        ::close(m_childEnd);
}

void ErrorForwarder::started()
{
    if (m_childEnd >= 0) {
        ::close(m_childEnd);
        m_childEnd = -1;
    }
    if (m_pipe < 0)
        return;
    m_readable = std::make_unique<QSocketNotifier>(m_pipe, QSocketNotifier::Read);
    QObject::connect(m_readable.get(), &QSocketNotifier::activated, m_readable.get(), [this] {
        readSome();
    });
}

bool ErrorForwarder::held() const
{
    return m_held;
}

void ErrorForwarder::readSome()
{
    ErrorQueue &queue = ErrorQueue::instance();
    char buffer[kLineBytes];
    while (true) {
        const int room = queue.room();
        if (room == 0) {
            m_held = true;
            m_readable->setEnabled(false);
            queue.hold(this);
            return;
        }
        const ssize_t got = ::read(m_pipe, buffer, size_t(qMin(room, kLineBytes)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // The end, or nothing more for now; after the end the child's exit closes it.
            if (got == 0)
                m_readable->setEnabled(false);
            return;
        }
        m_partial.append(buffer, int(got));
        const int lineEnd = m_partial.lastIndexOf('\n');
        if (lineEnd >= 0) {
            queue.append(m_partial.left(lineEnd + 1));
            m_partial.remove(0, lineEnd + 1);
        }
        if (m_partial.size() >= kLineBytes) {
            queue.append(m_partial);
            m_partial.clear();
        }
    }
}

void ErrorForwarder::finish()
{
    if (m_pipe < 0)
        return;
    ErrorQueue &queue = ErrorQueue::instance();
    queue.forget(this);
    m_readable.reset();
    m_held = false;
    // What is in the pipe now, without waiting: what the child's own processes write later
    // is theirs to lose.
    char buffer[kLineBytes];
    for (int taken = 0; taken < kQueueBytes;) {
        const ssize_t got = ::read(m_pipe, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        taken += int(got);
        m_partial.append(buffer, int(got));
        queue.append(m_partial);
        m_partial.clear();
    }
    queue.append(m_partial);
    m_partial.clear();
    queue.flush();
    ::close(m_pipe);
    m_pipe = -1;
}
