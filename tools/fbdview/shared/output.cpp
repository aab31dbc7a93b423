#include "output.h"

#include "standardstreams.h"
#include "systemio.h"

#include <QJsonDocument>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {
OutputSink *g_sink = nullptr;
// The first failure to write standard output, reported once, when output is flushed.
int g_outputError = 0;
bool g_outputErrorTold = false;

// Standard output is written in pieces of about this size, or when it is flushed.
constexpr int kOutputBuffer = 64 * 1024;

QByteArray &outputBuffer()
{
    static QByteArray buffer;
    return buffer;
}

// The first failure to write standard output; one that was closed at the start has failed.
int outputError()
{
    if (g_outputError == 0 && standardOutputClosed())
        g_outputError = EBADF;
    return g_outputError;
}

void drainOutput()
{
    QByteArray &buffer = outputBuffer();
    if (outputError() == 0 && !buffer.isEmpty())
        g_outputError = writeAll(STDOUT_FILENO, buffer.constData(), buffer.size());
    buffer.clear();
}

void writeError(const QByteArray &bytes)
{
    writeAll(STDERR_FILENO, bytes.constData(), bytes.size());
}
} // namespace

OutputSink::~OutputSink() = default;

void setOutputSink(OutputSink *sink)
{
    g_sink = sink;
}

void printBytes(const QByteArray &bytes)
{
    if (g_sink) {
        g_sink->write(bytes);
        return;
    }
    if (outputError() != 0)
        return;
    outputBuffer().append(bytes);
    if (outputBuffer().size() >= kOutputBuffer)
        drainOutput();
}

void printLine(const QString &text)
{
    printBytes(text.toUtf8() + '\n');
}

void printJson(const QJsonObject &object)
{
    printBytes(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

void printError(const QString &message)
{
    // Standard output printed before the error is written first.
    if (g_sink)
        g_sink->flush();
    else
        drainOutput();
    writeError("fbdview: " + message.toUtf8() + '\n');
}

bool flushOutput()
{
    if (g_sink)
        return g_sink->flush();
    drainOutput();
    if (outputError() == 0)
        return true;
    if (!g_outputErrorTold) {
        g_outputErrorTold = true;
        writeError("fbdview: cannot write standard output: "
                   + QByteArray(std::strerror(g_outputError)) + '\n');
    }
    return false;
}
