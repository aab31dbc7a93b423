#pragma once

#include <QByteArray>
#include <QHash>
#include <QMetaProperty>
#include <QString>

struct LoadedPlugin;

// Checks JSON Lines objects of parameter values, each on a new block, and writes each answer
// as one line of JSON, as fast as the block lets it: every parameter name is resolved to its
// property once, and the answers are written directly, byte for byte what serialising them
// as JSON objects would give.
class BatchChecker
{
public:
    explicit BatchChecker(const LoadedPlugin &plugin);

    // The answer to one line (without its line break), appended to out; false when the line
    // was refused or the block found it invalid.
    bool check(qint64 line, const QByteArray &bytes, QByteArray *out);
    // The answer for a line that could not be read: {"error":...,"line":N,"valid":false}.
    void refuse(qint64 line, const QString &error, QByteArray *out);

private:
    bool find(const QString &name, QMetaProperty *property, QString *error) const;
    // A text as a JSON string; the few texts that come again and again are escaped once.
    const QByteArray &escaped(const QString &text);

    const LoadedPlugin &m_plugin;
    QHash<QString, QMetaProperty> m_parameters;
    QHash<QString, QByteArray> m_escaped;
};
