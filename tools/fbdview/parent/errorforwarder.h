#pragma once

#include <QByteArray>

#include <memory>

class QSocketNotifier;

// A child's standard error is a pipe of fbdview's, not fbdview's own standard error, so
// that nothing the child starts can hold the caller's: once the child has ended, what it
// wrote is passed on and the pipe is closed. What children write waits in one bounded queue
// for fbdview's standard error, which is written only when it takes more without blocking;
// a child whose text finds the queue full waits in its write.
class ErrorForwarder
{
public:
    ErrorForwarder();
    ~ErrorForwarder();
    ErrorForwarder(const ErrorForwarder &) = delete;
    ErrorForwarder &operator=(const ErrorForwarder &) = delete;

    // The end the child writes to; -1 when no pipe could be made, and the child then writes
    // to fbdview's standard error itself.
    int childEnd() const { return m_childEnd; }
    // Once the child has started: closes the child's end here and starts reading.
    void started();
    // Whether what the child wrote is waiting for room, so that the child may be held in a
    // write to its standard error.
    bool held() const;
    // Once the child has ended: passes on what is left in the pipe, writes out all that
    // waits, and closes the pipe, whoever still holds its other end.
    void finish();

private:
    void readSome();

    int m_pipe = -1;
    int m_childEnd = -1;
    // The start of a line, kept until its end comes, so that lines of children running side
    // by side do not mix.
    QByteArray m_partial;
    std::unique_ptr<QSocketNotifier> m_readable;
    bool m_held = false;

    friend class ErrorQueue;
};
