#pragma once

#include "blockanswer.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QMetaProperty>
#include <QString>
#include <QStringList>

#include <memory>

class CBlock;
struct LoadedPlugin;

// Checks JSON Lines objects of parameter values, each on a new block, and writes each answer
// as one line of JSON, as fast as the block lets it: every parameter name is resolved to its
// property once, and the answers are written directly (AnswerWriter).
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
    // The line as one JSON object, with its keys in the order written; false with the reason.
    static bool
    parse(const QByteArray &bytes, QJsonObject *object, QStringList *order, QString *error);
    // The writes of the object into m_answer, in the line's order; false with the reason.
    bool addWrites(const QJsonObject &object, const QStringList &order, QString *error);
    bool addWrite(const QString &key, const QJsonValue &value, QString *error);
    bool find(const QString &name, QMetaProperty *property, QString *error) const;
    // A new block with m_answer's writes written and checked; null when none was made.
    std::unique_ptr<CBlock> runBlock();

    const LoadedPlugin &m_plugin;
    QHash<QString, QMetaProperty> m_parameters;
    // Kept from line to line, so that its arrays keep their room.
    BlockAnswer m_answer;
    AnswerWriter m_writer;
};
