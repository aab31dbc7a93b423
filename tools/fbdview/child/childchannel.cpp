#include "childchannel.h"

#include "frame.h"
#include "systemio.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Output is sent in frames of about this size, or sooner when it is flushed.
constexpr int kOutFrame = 64 * 1024;

ChildChannel *g_channel = nullptr;

// When a plug-in calls exit(), what was printed before, such as answers already made, is
// still sent.
void flushAtExit()
{
    if (g_channel)
        g_channel->flush();
}
} // namespace

ChildChannel::ChildChannel()
{
    // A fault in the plug-in kills the child with the default action, so that the parent sees
    // the signal, whatever handler a sanitizer or the plug-in would install.
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(signal, SIG_DFL);
    // The pipe to the parent is kept for the messages; what the plug-in prints goes to
    // standard error.
    std::fflush(stdout);
    m_fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    setOutputSink(this);
    g_channel = this;
    static const bool registered = std::atexit(flushAtExit) == 0;
    Q_UNUSED(registered);
}

ChildChannel::~ChildChannel()
{
    g_channel = nullptr;
    setOutputSink(nullptr);
    if (m_fd >= 0)
        ::close(m_fd);
}

void ChildChannel::begin(const QString &step)
{
    send(kBegin, step);
}

void ChildChannel::beginStep(const QString &step)
{
    if (g_channel)
        g_channel->begin(step);
}

void ChildChannel::beginUntimed(const QString &step)
{
    send(kUntimed, step);
}

void ChildChannel::beginUntimedStep(const QString &step)
{
    if (g_channel)
        g_channel->beginUntimed(step);
}

void ChildChannel::sendOnChannel(const QByteArray &kind, const QByteArray &payload)
{
    if (g_channel)
        g_channel->send(kind, payload);
}

void ChildChannel::calling(const QString &call)
{
    if (g_channel)
        g_channel->send(kCall, call);
}

void ChildChannel::send(const QByteArray &kind, const QByteArray &payload)
{
    // In the order they were made, so that output keeps its order.
    flush();
    writeFrame(kind, payload);
}

void ChildChannel::sendFile(const QString &name, const QByteArray &bytes)
{
    send(kFile, name.toUtf8() + '\n' + bytes);
}

void ChildChannel::finish(int exitCode)
{
    send(kFinish, QByteArray::number(exitCode));
}

void ChildChannel::write(const QByteArray &bytes)
{
    m_out.append(bytes);
    if (m_out.size() >= kOutFrame)
        flush();
}

bool ChildChannel::flush()
{
    if (!m_out.isEmpty()) {
        writeFrame(kOut, m_out);
        m_out.clear();
    }
    return true;
}

void ChildChannel::writeFrame(const QByteArray &kind, const QByteArray &payload)
{
    const QByteArray frame = frameBytes(kind, payload);
    // This fails only when the parent is gone, and then nobody is left to report it to.
    if (writeAll(m_fd, frame.constData(), frame.size()) != 0)
        ::_exit(ExitUsage);
}
