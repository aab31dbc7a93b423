#pragma once

#include "exitcode.h"
#include "output.h"

#include <QByteArray>
#include <QString>

// The child's side of the channel (see frame.h). Plug-in code runs here, never in the process
// that owns the output, the files and the exit status; the plug-in's own printing goes to
// standard error.

// Everything the child prints goes to the parent as "out" frames.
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
    // beginUntimed() on the channel of this process, when there is one.
    static void beginUntimedStep(const QString &step);
    // Names the call into plug-in code that runs from now on within the step, so that a
    // crash or a hang in it names the call; the empty name ends it. Nothing without a channel.
    static void calling(const QString &call);
    // One message for the parent.
    void send(const QByteArray &kind, const QByteArray &payload);
    void send(const QByteArray &kind, const QString &text) { send(kind, text.toUtf8()); }
    // send() on the channel of this process, when there is one.
    static void sendOnChannel(const QByteArray &kind, const QByteArray &payload);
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
