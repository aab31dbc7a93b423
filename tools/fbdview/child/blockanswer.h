#pragma once

#include "parameterwriter.h"
#include "watchmarks.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QVarLengthArray>
#include <QVariant>

class CBlock;

// What a block reported about the parameters written into it: what check prints for --set,
// edit after its editor, and check --batch for each line.
struct BlockAnswer
{
    // A message the block sent during the write at index write, or outside any write (-1).
    struct Message
    {
        int write;
        QString text;
    };
    // A write that the block took without a message, but after which the parameter held
    // another value than the one written.
    struct Change
    {
        int write;
        QVariant stored;
    };

    QVarLengthArray<Assignment, 8> writes;
    QVarLengthArray<Message, 4> messages;
    QVarLengthArray<Change, 2> changes;
    QString check;
    // The batch line answered; 0 for none.
    qint64 line = 0;
    // Every parameter's value after the writes, when hasParameters is set.
    QJsonObject parameters;
    bool hasParameters = false;
    // The write under way, for the messages that come during it.
    int current = -1;

    bool valid() const { return messages.isEmpty() && changes.isEmpty() && check.isEmpty(); }
};

// Records each message the block sends in answer, with the write under way. The connection
// ends with the block, so answer must outlive it.
void recordMessages(CBlock *block, BlockAnswer *answer);
// Writes answer->writes in order through the block's setters, as a host does. A write that
// the block refuses comes with a message; a write taken without a message is read back and
// compared in the parameter's type, and a value stored otherwise is recorded as a change.
// Each call into the block is marked first with mark: watchCall in a batch, else a step of
// its own.
void writeParameters(CBlock *block, BlockAnswer *answer, void (*mark)(PluginCall) = watchCall);

// Writes answers as one line of JSON each, byte for byte what QJsonDocument makes of the
// object (members by name, compact), without building one: check --batch writes one for
// each line.
class AnswerWriter
{
public:
    // {"changed":[...],"check":...,"errors":[...],"line":N,"parameters":{...},"valid":...},
    // appended to out; "changed" only when the block stored a value otherwise, "line" and
    // "parameters" only when the answer has them.
    void write(const BlockAnswer &answer, QByteArray *out);
    // The answer for input that was refused before any block saw it:
    // {"error":...,"line":N,"valid":false}, without "line" when line is 0.
    void refuse(qint64 line, const QString &error, QByteArray *out);

private:
    // A text as a JSON string; the few texts that come again and again are escaped once.
    const QByteArray &escaped(const QString &text);
    void writeErrors(const BlockAnswer &answer, QByteArray *out);
    void writeChanges(const BlockAnswer &answer, QByteArray *out);

    QHash<QString, QByteArray> m_escaped;
    QByteArray m_long;
};
