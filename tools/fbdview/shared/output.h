#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Exit codes of every command.
enum ExitCode {
    ExitOk = 0,
    // The block refused a value, failed its check, or failed a conformance check.
    ExitFindings = 1,
    // The command line, a file or a plug-in could not be used.
    ExitUsage = 2,
};

// Writes all of the bytes to fd, through signals that cut a write short and a descriptor that
// does not block; 0, or the error (an errno value).
int writeAll(int fd, const char *data, qint64 size);
// The system's text for an errno value.
QString systemError(int error);

// Run first thing: a standard stream that is closed gets /dev/null, so that no file opened
// later takes its number; reading a closed input or writing a closed output then fails.
void guardStandardStreams();
// Whether standard input was closed when the program started.
bool standardInputClosed();

// Where a child process of fbdview sends what it would print: to the process that owns the
// output, over the child's channel. Set once, before anything is printed.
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
// Writes what is buffered for standard output. False, once told on standard error, when
// anything printed so far could not be written.
bool flushOutput();

// A name from a plug-in (type key, parameter) as a file name that stays inside its folder.
QString safeFileName(const QString &name);
// Writes bytes to path whole or not at all; a symbolic link there is refused, never
// followed. False with a message naming the file.
bool writeFile(const QString &path, const QByteArray &bytes, QString *error);

// A value as it reads in JSON: strings quoted and escaped, numbers and booleans bare.
QString jsonText(const QJsonValue &value);
// Quotes a name or text for a message, with JSON escapes for anything unprintable.
QString quoted(const QString &text);
// A text from a plug-in for one field of a line: backslashes, tabs, line breaks and other
// control characters escaped as in JSON, so that it can add neither a field nor a line.
QString fieldText(const QString &text);
