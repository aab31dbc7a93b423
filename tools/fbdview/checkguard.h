#pragma once

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

// Turns a crash or a hang inside the plug-in under test into a FAIL line for the check that
// was running, so that a conformance run always ends with an answer.
class CheckGuard
{
public:
    // A check that runs longer than timeoutSeconds is taken to hang.
    explicit CheckGuard(int timeoutSeconds);
    ~CheckGuard();
    CheckGuard(const CheckGuard &) = delete;
    CheckGuard &operator=(const CheckGuard &) = delete;

    // Names the check that runs from now on.
    void begin(const QString &check);
    // No check runs: a crash now is fbdview's own and is left to the system.
    void end();

private:
    void watch();

    int m_timeoutSeconds;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_watchdog;
};
