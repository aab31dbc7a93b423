/*
 * Reports a crash or a hang of the running check on standard output and ends the process with
 * ExitFindings. begin() stores the text and the start time in globals, which the signal handlers
 * read on a crash and the watchdog thread reads about every 100 ms. The globals and handlers
 * belong to the whole process, so guards must not overlap.
 */
#include "checkguard.h"

#include "output.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Written before a check starts and only read by the handlers, which may use nothing else.
char g_prefix[512];
std::atomic<size_t> g_prefixLength{0};
std::atomic<bool> g_active{false};
std::atomic<Clock::rep> g_started{0};

void writeFailure(const char *reason)
{
    // write() may be called in a signal handler, where buffered output may not.
    ssize_t ignored = ::write(STDOUT_FILENO, g_prefix, g_prefixLength.load());
    ignored = ::write(STDOUT_FILENO, reason, std::strlen(reason));
    (void)ignored;
}

const char *signalReason(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "crashed (segmentation fault)\n";
    case SIGBUS:
        return "crashed (bus error)\n";
    case SIGFPE:
        return "crashed (arithmetic error)\n";
    case SIGILL:
        return "crashed (illegal instruction)\n";
    default:
        return "crashed (aborted)\n";
    }
}

extern "C" void onFatalSignal(int signal)
{
    // _exit() runs no destructors or exit handlers, which could fail in a crashed process.
    if (g_active.load()) {
        writeFailure(signalReason(signal));
        ::_exit(ExitFindings);
    }
    // Outside a check the default action is restored and the signal raised again, so that the
    // process ends by the signal itself.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
} // namespace

CheckGuard::CheckGuard(int timeoutSeconds)
    : m_timeoutSeconds(timeoutSeconds)
{
    for (int signal : kSignals)
        std::signal(signal, onFatalSignal);
    m_watchdog = std::thread([this] { watch(); });
}

CheckGuard::~CheckGuard()
{
    end();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // The thread uses the mutex and the condition, so it must end before they are destroyed; the
    // notification cuts its wait short.
    m_watchdog.join();
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
}

void CheckGuard::begin(const QString &check)
{
    // Cleared first and set last, so that a signal in between does not print a half-written
    // prefix.
    g_active = false;
    // The handlers write standard output directly, after what is already printed.
    flushOutput();
    const QByteArray prefix
            = QStringLiteral("  FAIL %1: ").arg(check).toUtf8().left(sizeof g_prefix);
    std::memcpy(g_prefix, prefix.constData(), size_t(prefix.size()));
    g_prefixLength = size_t(prefix.size());
    g_started = Clock::now().time_since_epoch().count();
    g_active = true;
}

void CheckGuard::end()
{
    g_active = false;
}

void CheckGuard::watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        // The wait bounds the delay: with a limit of 10 s, a hang is reported after about 10 to
        // 10.1 s.
        m_wake.wait_for(lock, std::chrono::milliseconds(100));
        const Clock::duration running
                = Clock::now().time_since_epoch() - Clock::duration(g_started.load());
        if (g_active.load() && running > std::chrono::seconds(m_timeoutSeconds)) {
            const QByteArray reason
                    = QStringLiteral("did not return within %1 s\n").arg(m_timeoutSeconds).toUtf8();
            writeFailure(reason.constData());
            ::_exit(ExitFindings);
        }
    }
}
