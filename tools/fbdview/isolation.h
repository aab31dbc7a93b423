#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Calls into a plug-in that fbdview does not trust run in a child process: fbdview runs
// itself with an internal command, and the child reports over its standard output which
// step it is in and what it found. A crash, an exit, a hang past the deadline or a fault while
// the child ends becomes an outcome naming the step, never fbdview's own end.

// The child's side. The plug-in's own writes to standard output go to standard error, so
// that nothing but the child's messages reaches the parent.
class ChildChannel
{
public:
    ChildChannel();
    ~ChildChannel();
    ChildChannel(const ChildChannel &) = delete;
    ChildChannel &operator=(const ChildChannel &) = delete;

    // Names the step that runs from now on; its deadline starts now.
    void begin(const QString &step);
    // One message for the parent: a kind and a text without line breaks.
    void send(const QByteArray &kind, const QString &text);
    // Everything is done; what follows is the process ending.
    void finish();

private:
    void write(const QByteArray &line);

    int m_fd = -1;
};

struct ChildOutcome
{
    enum Kind {
        // Sent finish() and ended with the code 0.
        Finished,
        // Ended by itself without finishing, or after finishing with another code.
        Exited,
        // Killed by a signal.
        Crashed,
        // A step ran past the deadline; the child was killed.
        TimedOut,
        // The child could not be started at all.
        NotStarted,
    };
    Kind kind = NotStarted;
    // The exit code, or the signal for Crashed.
    int code = 0;
    // The step that was running when the child ended; "exit" after finish().
    QString step;

    bool ok() const { return kind == Finished; }
    // What happened, for a message: "crashed (segmentation fault)", "called exit(0)", ...
    QString reason(int timeoutSeconds) const;
};

// The parent's side: runs fbdview with arguments and passes each message to onMessage.
ChildOutcome
runChild(const QStringList &arguments,
         int timeoutSeconds,
         const std::function<void(const QByteArray &kind, const QString &text)> &onMessage);
