#include "blockanswer.h"

#include "quoting.h"
#include "refusalprobe.h"

#include <cblock.h>

#include <QJsonDocument>

namespace {
// Past this many distinct texts the cache of escaped ones starts again.
constexpr int kEscapedCacheSize = 256;
constexpr int kEscapedTextChars = 1024;

const QString &untakenText()
{
    static const QString text = QStringLiteral("the block did not take the value");
    return text;
}

// A value as JSON; whole numbers, which most values are, without a detour through a document.
QByteArray valueText(const QVariant &value)
{
    if (value.userType() == QMetaType::Int)
        return QByteArray::number(value.toInt());
    return jsonText(jsonValue(value)).toUtf8();
}

bool sameStored(const QMetaProperty &property, const QVariant &written, const QVariant &stored)
{
    // An enumeration reads back as its own type, written as an int.
    if (property.isEnumType())
        return stored.toLongLong() == written.toLongLong();
    return sameValue(property.userType(), written, stored);
}

// Calls the property's getter into a value of its own type, as QMetaProperty::read() does,
// but without a QVariant around it.
template<typename T> T readAs(CBlock *block, const QMetaProperty &property)
{
    T value{};
    int status = -1;
    void *argv[] = {&value, nullptr, &status};
    QMetaObject::metacall(block, QMetaObject::ReadProperty, property.propertyIndex(), argv);
    return value;
}

// Whether the parameter holds the value written; the value it holds when not. Whole numbers
// and texts, which most parameters are, are read and compared as themselves: a batch reads
// one back for each write, and QVariant costs a line more than the read.
bool holdsWritten(CBlock *block, const Assignment &write, QVariant *stored)
{
    const int type = write.property.userType();
    const bool plain = type == write.value.userType() && !write.property.isEnumType();
    if (plain && type == QMetaType::Int) {
        const int value = readAs<int>(block, write.property);
        if (value == *static_cast<const int *>(write.value.constData()))
            return true;
        *stored = value;
        return false;
    }
    if (plain && type == QMetaType::QString) {
        QString value = readAs<QString>(block, write.property);
        if (value == *static_cast<const QString *>(write.value.constData()))
            return true;
        *stored = std::move(value);
        return false;
    }
    *stored = write.property.read(block);
    return sameStored(write.property, write.value, *stored);
}
} // namespace

void recordMessages(CBlock *block, BlockAnswer *answer)
{
    QObject::connect(block, &CBlock::signalErrorDisplay, block, [answer](const QString &message) {
        answer->messages.append({answer->current, message});
    });
}

void writeParameters(CBlock *block, BlockAnswer *answer, void (*mark)(PluginCall))
{
    for (int i = 0; i < answer->writes.size(); ++i) {
        const Assignment &write = answer->writes[i];
        const int messagesBefore = answer->messages.size();
        answer->current = i;
        mark(WriteCall);
        const bool taken = write.property.write(block, write.value);
        answer->current = -1;
        if (!taken) {
            answer->messages.append({i, untakenText()});
            continue;
        }
        // A message says what became of the value; without one, it must be the value written.
        if (answer->messages.size() != messagesBefore)
            continue;
        mark(ReadCall);
        QVariant stored;
        if (!holdsWritten(block, write, &stored))
            answer->changes.append({i, std::move(stored)});
    }
}

const QByteArray &AnswerWriter::escaped(const QString &text)
{
    auto found = m_escaped.constFind(text);
    if (found != m_escaped.constEnd())
        return *found;
    // A long text, such as a plug-in's long message, is not kept.
    if (text.size() > kEscapedTextChars) {
        m_long = quoted(text).toUtf8();
        return m_long;
    }
    if (m_escaped.size() >= kEscapedCacheSize)
        m_escaped.clear();
    return *m_escaped.insert(text, quoted(text).toUtf8());
}

void AnswerWriter::refuse(qint64 line, const QString &error, QByteArray *out)
{
    out->append("{\"error\":");
    out->append(escaped(error));
    if (line > 0) {
        out->append(",\"line\":");
        out->append(QByteArray::number(line));
    }
    out->append(",\"valid\":false}");
}

void AnswerWriter::write(const BlockAnswer &answer, QByteArray *out)
{
    // The members in the order a JSON object writes them: by name.
    out->append('{');
    if (!answer.changes.isEmpty()) {
        writeChanges(answer, out);
        out->append(',');
    }
    out->append("\"check\":");
    out->append(escaped(answer.check));
    writeErrors(answer, out);
    if (answer.line > 0) {
        out->append(",\"line\":");
        out->append(QByteArray::number(answer.line));
    }
    if (answer.hasParameters) {
        out->append(",\"parameters\":");
        out->append(QJsonDocument(answer.parameters).toJson(QJsonDocument::Compact));
    }
    out->append(answer.valid() ? ",\"valid\":true}" : ",\"valid\":false}");
}

void AnswerWriter::writeErrors(const BlockAnswer &answer, QByteArray *out)
{
    out->append(",\"errors\":[");
    bool first = true;
    auto add = [&](const BlockAnswer::Message &message) {
        if (!first)
            out->append(',');
        first = false;
        out->append("{\"message\":");
        out->append(escaped(message.text));
        if (message.write < 0) {
            out->append(",\"parameter\":null,\"value\":null}");
            return;
        }
        const Assignment &write = answer.writes[message.write];
        out->append(",\"parameter\":");
        out->append(escaped(QString::fromUtf8(write.property.name())));
        out->append(",\"value\":");
        out->append(valueText(write.value));
        out->append('}');
    };
    // Those of the writes first, as they came; then those outside any write.
    for (const BlockAnswer::Message &message : answer.messages) {
        if (message.write >= 0)
            add(message);
    }
    for (const BlockAnswer::Message &message : answer.messages) {
        if (message.write < 0)
            add(message);
    }
    out->append(']');
}

void AnswerWriter::writeChanges(const BlockAnswer &answer, QByteArray *out)
{
    out->append("\"changed\":[");
    bool first = true;
    for (const BlockAnswer::Change &change : answer.changes) {
        if (!first)
            out->append(',');
        first = false;
        const Assignment &write = answer.writes[change.write];
        out->append("{\"parameter\":");
        out->append(escaped(QString::fromUtf8(write.property.name())));
        out->append(",\"stored\":");
        out->append(valueText(change.stored));
        out->append(",\"value\":");
        out->append(valueText(write.value));
        out->append('}');
    }
    out->append(']');
}
