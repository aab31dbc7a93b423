#pragma once

#include <QByteArray>

// The channel between fbdview and fbdview-child: the child reports over a pipe of fbdview's
// own, the one that was its standard output, in frames.

// One message on the channel: "<kind> <length>\n" and that many bytes.
struct Frame
{
    QByteArray kind;
    QByteArray payload;
};

// The kinds of frame that both sides know. A step begins with "begin" (with the deadline) or
// "untimed" (without); "call" names a call into the plug-in within it, which has a deadline
// of its own; "line" names the line of a batch that a child without a watch page is at;
// "finish" ends the last step and carries the exit code.
extern const QByteArray kBegin;
extern const QByteArray kUntimed;
extern const QByteArray kCall;
extern const QByteArray kLine;
extern const QByteArray kFinish;
extern const QByteArray kOut;
extern const QByteArray kFile;

// The bytes of one frame.
QByteArray frameBytes(const QByteArray &kind, const QByteArray &payload);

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
