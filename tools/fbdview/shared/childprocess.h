#pragma once

#include "exitcode.h"
#include "output.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

// Plug-in code never runs in the process that owns the output, the files and the exit
// status. It runs in child processes: fbdview runs fbdview-child with an internal command,
// and the child reports over a channel of fbdview's own, the pipe that was its standard
// output; the child's standard output goes to standard error. A crash, an exit, a hang past
// the deadline or a fault while the child ends becomes an outcome naming the step, never
// fbdview's own end. Each child runs in a process group of its own, which is ended with
// everything in it when the child's work ends, fails or times out, and when fbdview is
// ended by SIGINT, SIGTERM or SIGHUP.

// One message on the channel: "<kind> <length>\n" and that many bytes.
struct Frame
{
    QByteArray kind;
    QByteArray payload;
};

// Takes the bytes a child sends apart into frames. What a child sends is foreign: a kind is
// 1 to 16 letters, a payload at most kMaxPayload bytes, and anything else breaks the stream
// for good.
class FrameReader
{
public:
    static constexpr qint64 kMaxPayload = qint64(1) << 30;

    void feed(const QByteArray &bytes);
    // The next whole frame; false when none is complete yet, or the stream is broken.
    bool next(Frame *frame);
    bool broken() const { return m_broken; }
    // Whether bytes of a frame not yet complete are waiting.
    bool pending() const { return m_pos < m_buffer.size(); }

private:
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_broken = false;
};

// What a child is doing, in a page of memory that it shares with the parent: a call made
// once a line marks itself there without a message, and the parent, which watches the page,
// ends a call that does not return within the deadline. The child marks the calls; one
// written to lie can mark them wrongly, as it can forge its messages.
struct ChildWatch
{
    // The line a batch child is at, for a message if it ends early; 0 when none.
    qint64 line;
    // The calls begun so far, so that a new call is told from a long one.
    quint64 calls;
    // The call under way, a PluginCall; NoCall while the child waits for its input.
    qint32 call;
};

enum PluginCall {
    NoCall,
    NewInstanceCall,
    WriteCall,
    CheckParamsCall,
    DestructorCall,
};

// The name of a call in a message: "checkParams", "a property write", ...
QString pluginCallName(int call);

// The child's side of the page: mapped from the descriptor the parent gave; false when it
// could not be.
bool mapChildWatch(int fd);
// Marks the call under way (NoCall: none), and the line, in the page when there is one.
void watchCall(PluginCall call);
void watchLine(qint64 line);

// The lines that fbdview hands a batch worker through a pipe, one tagged line for each:
// kLineTag and a line of the input to answer, kTooLongTag for a line past --max-line-bytes
// (which fbdview does not keep), or kNumberTag and the number of the next line. A worker
// answers each line of the first two kinds with one line, in order.
constexpr char kLineTag = 'L';
constexpr char kTooLongTag = 'T';
constexpr char kNumberTag = '#';

// The child's side. Everything the child prints goes to the parent as "out" frames.
class ChildChannel : public OutputSink
{
public:
    ChildChannel();
    ~ChildChannel() override;
    ChildChannel(const ChildChannel &) = delete;
    ChildChannel &operator=(const ChildChannel &) = delete;

    // Names the step that runs from now on; its deadline starts now.
    void begin(const QString &step);
    // begin() on the channel of this process, when there is one: for code that calls into
    // a plug-in without a channel at hand.
    static void beginStep(const QString &step);
    // The same for a step without a deadline: one that waits for a user or for input.
    void beginUntimed(const QString &step);
    // Names the call into plug-in code that runs from now on within the step, so that a
    // crash or a hang in it names the call; the empty name ends it. Nothing without a channel.
    static void calling(const QString &call);
    // One message for the parent.
    void send(const QByteArray &kind, const QByteArray &payload);
    void send(const QByteArray &kind, const QString &text) { send(kind, text.toUtf8()); }
    // A file for the parent to write into the folder it was asked to, by its name there.
    void sendFile(const QString &name, const QByteArray &bytes);
    // Everything is done, with this exit code; what follows is the process ending.
    void finish(int exitCode = ExitOk);

    void write(const QByteArray &bytes) override;
    bool flush() override;

private:
    void writeFrame(const QByteArray &kind, const QByteArray &payload);

    int m_fd = -1;
    QByteArray m_out;
};

// A call into plug-in code, named for as long as it runs.
class NamedCall
{
public:
    explicit NamedCall(const QString &call) { ChildChannel::calling(call); }
    ~NamedCall() { ChildChannel::calling(QString()); }
    NamedCall(const NamedCall &) = delete;
    NamedCall &operator=(const NamedCall &) = delete;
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
        // Sent what is not a frame; the child was killed.
        Garbled,
        // The parent could not use what the child sent, and told why; the child was killed.
        Stopped,
        // The child could not be started at all.
        NotStarted,
    };
    Kind kind = NotStarted;
    // The exit code, or the signal for Crashed.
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

class ChildProcessPrivate;

// The parent's side: one run of fbdview with internal arguments.
class ChildProcess
{
public:
    // Takes each frame the child sends but those of the steps; returns false to stop the
    // child, once it has told why.
    using Handler = std::function<bool(const Frame &frame)>;

    // A timeout of 0 gives the steps no deadline.
    ChildProcess(const QStringList &arguments, int timeoutSeconds, Handler handler);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // The child reads fd as its standard input; without, it reads nothing.
    void setInput(int fd);
    // The child inherits fd under its own number.
    void setInherited(int fd);
    // The same for a descriptor of the child alone: this process closes it once the child
    // has started, so that the child's end is seen on the other end of a pipe.
    void handOver(int fd);
    // The child's watch page (see ChildWatch), handed over as handOver() does.
    void setWatch(int fd);
    // What the page says the child was at, once it has ended: the line, and the call
    // (a PluginCall).
    qint64 watchedLine() const;
    int watchedCall() const;
    // Called once the child has ended, with its outcome.
    void setEndHandler(std::function<void()> handler);
    // Ends the child and all that it started, as one that the parent could not use.
    void stop();

    ChildOutcome run();
    // Runs the children, at most parallel of them at once.
    static void runAll(const QVector<ChildProcess *> &children, int parallel);
    const ChildOutcome &outcome() const;

private:
    std::unique_ptr<ChildProcessPrivate> d;
};
