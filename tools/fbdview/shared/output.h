#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// What fbdview prints. Standard output is buffered and written in large writes; the first
// failure to write it is reported once, when it is flushed.

// In a child, what would go to standard output goes to the parent over the child's channel
// instead. Set once, before anything is printed.
class OutputSink
{
public:
    virtual ~OutputSink();
    virtual void write(const QByteArray &bytes) = 0;
    // Sends what is buffered; false when it could not be.
    virtual bool flush() = 0;
};
void setOutputSink(OutputSink *sink);

// Prints text and a line break on standard output, as UTF-8 whatever the locale.
void printLine(const QString &text);
// Prints bytes as they are on standard output.
void printBytes(const QByteArray &bytes);
// Prints the object as one line of compact JSON on standard output.
void printJson(const QJsonObject &object);
// Prints "fbdview: " and the message as one line on standard error.
void printError(const QString &message);
// Writes what is buffered for standard output. Returns false, after reporting it on
// standard error, when anything printed so far could not be written.
bool flushOutput();
