#pragma once

#include <QByteArray>
#include <QHash>
#include <QMetaProperty>
#include <QString>

struct BlockPlugin;

// Checks JSON Lines objects of parameter values, each on a new block, and writes each answer
// as one line of JSON, as fast as the block lets it: every parameter name is resolved to its
// property once, and the answers are written directly, byte for byte what serialising them
// as JSON objects would give.
class BatchChecker
{
public:
    explicit BatchChecker(const BlockPlugin &plugin);

    // The answer to one line (without its line break), appended to out; false when the line
    // was refused or the block found it invalid.
    bool check(qint64 line, const QByteArray &bytes, QByteArray *out);
    // The answer for a line that could not be read: {"error":...,"line":N,"valid":false}.
    void refuse(qint64 line, const QString &error, QByteArray *out);

private:
    bool find(const QString &name, QMetaProperty *property, QString *error) const;
    // A text as a JSON string; the few texts that come again and again are escaped once.
    const QByteArray &escaped(const QString &text);

    const BlockPlugin &m_plugin;
    QHash<QString, QMetaProperty> m_parameters;
    QHash<QString, QByteArray> m_escaped;
};

struct BatchOptions
{
    // A line longer than this is refused without being read into memory.
    qint64 maxLineBytes = 1 << 20;
    // Worker processes that the lines are split across; 1 checks them in this process.
    int jobs = 1;
    // What the workers are told, so that they check as this process would.
    QString language;
    // For a worker: the bytes from start up to end of the file, numbered from firstLine.
    qint64 start = -1;
    qint64 end = -1;
    qint64 firstLine = 1;
};

// Checks each JSON Lines object of file ("-" for standard input) on a new block, and prints
// one JSON line for each: as the lines come with one job; with several, the input is split at
// line breaks across worker processes and the answers are printed in input order, the same
// bytes and exit code as one job gives.
int checkBatch(const BlockPlugin &plugin, const QString &file, const BatchOptions &options);
