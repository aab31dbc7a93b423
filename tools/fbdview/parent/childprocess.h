#pragma once

#include "exitcode.h"
#include "frame.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

// Plug-in code never runs in the process that owns the output, the files and the exit
// status. It runs in child processes: fbdview runs fbdview-child with an internal command,
// and the child reports over a channel of fbdview's own (see frame.h), the pipe that was its
// standard output; the child's standard output goes to standard error. A crash, an exit, a
// hang past the deadline or a fault while the child ends becomes an outcome naming the step,
// never fbdview's own end. Each child runs in a process group of its own, which is ended with
// everything in it when the child's work ends, fails or times out, and when fbdview is
// ended by SIGINT, SIGTERM or SIGHUP.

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
        // Sent what is not a frame; the child was killed.
        Garbled,
        // The parent could not use what the child sent and reported why; the child was killed.
        Stopped,
        // Stopped by a terminal (code: SIGTTOU, SIGTTIN or SIGTSTP); the child was killed.
        StoppedByTerminal,
        // The child could not be started at all.
        NotStarted,
    };
    Kind kind = NotStarted;
    // The exit code, or the signal for Crashed and StoppedByTerminal.
    int code = 0;
    // The exit code the child finished with.
    int result = ExitOk;
    // The step that was running when the child ended; "exit" after finish().
    QString step;
    // The call into plug-in code that was running then, if the step named one.
    QString call;

    bool ok() const { return kind == Finished; }
    // What happened, for a message: "crashed (segmentation fault)", "called exit(0)", ...
    QString reason(int timeoutSeconds) const;
};

// The cores this process may run on, as taskset or a container's CPU set leaves them: no more
// children than these run at once.
int usableCores();

class ChildProcessPrivate;

// The parent's side: one run of fbdview with internal arguments.
class ChildProcess
{
public:
    // Takes each frame the child sends but those of the steps; returns false to stop the
    // child, after reporting why.
    using Handler = std::function<bool(const Frame &frame)>;

    // A timeout of 0 gives the steps no deadline.
    ChildProcess(const QStringList &arguments, int timeoutSeconds, Handler handler);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // The child inherits fd under its own number.
    void setInherited(int fd);
    // The same for a descriptor of the child alone: this process closes it once the child
    // has started, so that the child's end is seen on the other end of a pipe.
    void handOver(int fd);
    // The child marks its calls in a page it shares with this process (see ChildWatch), so
    // that each call has a deadline however often it comes. Where the system makes no such
    // page, the child is not given one, and names its calls in frames instead.
    void watchCalls();
    // What the page says the child was at, once it has ended: the line, and the call
    // (a PluginCall).
    qint64 watchedLine() const;
    int watchedCall() const;
    // Whether the child holds work that it owes an answer to, such as lines handed to a batch
    // worker: then, in a step without a deadline, a time of --timeout without a call, a mark
    // or a message is a hang too, as is a child stopped that long.
    void setBusy(bool busy);
    // Whether what the child sends is read. While it is not, a child that sends more waits,
    // and that wait is no hang of its own.
    void setReading(bool reading);
    // Called once the child has ended, with its outcome.
    void setEndHandler(std::function<void()> handler);
    // Ends the child and all that it started, as one that the parent could not use.
    void stop();

    ChildOutcome run();
    // Starts the child and returns; the end handler is called when it has ended.
    void start();
    // Runs the children, at most parallel of them at once.
    static void runAll(const QVector<ChildProcess *> &children, int parallel);
    const ChildOutcome &outcome() const;

private:
    std::unique_ptr<ChildProcessPrivate> d;
};
