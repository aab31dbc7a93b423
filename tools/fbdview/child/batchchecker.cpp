#include "batchchecker.h"

#include "blockloader.h"
#include "childchannel.h"
#include "jsonlines.h"
#include "parameterwriter.h"
#include "quoting.h"
#include "watchmarks.h"

#include <cblock.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <QVarLengthArray>

#include <memory>

namespace {
// Past this many distinct texts the cache of escaped ones starts again.
constexpr int kEscapedCacheSize = 256;

struct Write
{
    QMetaProperty property;
    QVariant value;
};

// A message the block sent: during the write of one parameter (its index), or outside any.
struct Message
{
    int write;
    QString text;
};

// A value as JSON; whole numbers, which most values are, without a detour through a document.
QByteArray valueText(const QVariant &value)
{
    if (value.userType() == QMetaType::Int)
        return QByteArray::number(value.toInt());
    return jsonText(jsonValue(value)).toUtf8();
}
} // namespace

BatchChecker::BatchChecker(const LoadedPlugin &plugin)
    : m_plugin(plugin)
{
    const auto parameters = ParameterWriter::parameters(plugin.root->metaObject());
    for (const QMetaProperty &property : parameters)
        m_parameters.insert(QString::fromUtf8(property.name()), property);
}

bool BatchChecker::find(const QString &name, QMetaProperty *property, QString *error) const
{
    const auto found = m_parameters.constFind(name);
    if (found != m_parameters.constEnd() && found->isWritable()) {
        *property = *found;
        return true;
    }
    // The message says what the parameters are; that is worth the slow way.
    return ParameterWriter::find(m_plugin.root->metaObject(), name, property, error);
}

const QByteArray &BatchChecker::escaped(const QString &text)
{
    auto found = m_escaped.constFind(text);
    if (found != m_escaped.constEnd())
        return *found;
    if (m_escaped.size() >= kEscapedCacheSize)
        m_escaped.clear();
    return *m_escaped.insert(text, quoted(text).toUtf8());
}

void BatchChecker::refuse(qint64 line, const QString &error, QByteArray *out)
{
    // The members in the order a JSON object writes them: by name.
    out->append("{\"error\":");
    out->append(escaped(error));
    out->append(",\"line\":");
    out->append(QByteArray::number(line));
    out->append(",\"valid\":false}");
}

bool BatchChecker::check(qint64 line, const QByteArray &bytes, QByteArray *out)
{
    // Qt's reader keeps what a repeated key held until the document goes, and a line that
    // names a parameter twice has no one meaning anyway.
    QString repeated;
    QStringList order;
    if (findDuplicateKey(bytes, &repeated, &order)) {
        refuse(line,
               QStringLiteral("the key %1 appears twice in one object").arg(quoted(repeated)),
               out);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        QString reason
                = QStringLiteral("not JSON: %1 at character %2")
                          .arg(parseError.errorString(), QString::number(parseError.offset + 1));
        if (parseError.error == QJsonParseError::IllegalNumber)
            reason += QStringLiteral(
                    " (a number must be one that a double holds: neither as large as "
                    "1e400 nor as close to zero as 1e-400)");
        refuse(line, reason, out);
        return false;
    }
    if (!document.isObject()) {
        refuse(line, QStringLiteral("not a JSON object"), out);
        return false;
    }

    // Every value converts before the block sees any; the writes go in the order of the
    // line, as --set writes in the order given. A key that the scan spelt otherwise than
    // Qt's reader (a NUL in it) goes after, in the reader's order; so do all of them when the
    // line has them in the reader's order already, as most lines do.
    QVarLengthArray<Write, 8> writes;
    const QJsonObject object = document.object();
    QString error;
    auto add = [&](const QString &key, const QJsonValue &value) {
        Write write;
        if (!find(key, &write.property, &error)
            || !ParameterWriter::fromJson(write.property, value, &write.value, &error)) {
            refuse(line, error, out);
            return false;
        }
        writes.append(write);
        return true;
    };
    // No key repeats, as the scan found.
    int written = 0;
    for (const QString &key : qAsConst(order)) {
        const auto found = object.constFind(key);
        if (found == object.constEnd())
            continue;
        if (!add(key, found.value()))
            return false;
        ++written;
    }
    if (order.isEmpty()) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!add(it.key(), it.value()))
                return false;
        }
    } else if (written != object.size()) {
        const QSet<QString> scanned(order.cbegin(), order.cend());
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!scanned.contains(it.key()) && !add(it.key(), it.value()))
                return false;
        }
    }

    // The messages outlive the block, which takes the connection with it: a line's block
    // needs no collector of its own to disconnect (BlockMessages), which costs as much as a
    // line's writes.
    QVarLengthArray<Message, 4> messages;
    int current = -1;
    watchCall(NewInstanceCall);
    const std::unique_ptr<CBlock> block = newBlock(m_plugin);
    if (!block) {
        refuse(line, noBlockMessage(m_plugin), out);
        return false;
    }
    QObject::connect(block.get(),
                     &CBlock::signalErrorDisplay,
                     block.get(),
                     [&messages, &current](const QString &message) {
                         messages.append({current, message});
                     });
    QVarLengthArray<int, 4> untaken;
    for (int i = 0; i < writes.size(); ++i) {
        current = i;
        watchCall(WriteCall);
        if (!writes[i].property.write(block.get(), writes[i].value))
            untaken.append(i);
        current = -1;
    }
    watchCall(CheckParamsCall);
    const QString check = block->checkParams();
    // The block goes when the answer is made.
    watchCall(DestructorCall);

    // The members in the order a JSON object writes them: by name.
    const bool valid = messages.isEmpty() && untaken.isEmpty() && check.isEmpty();
    out->append("{\"check\":");
    out->append(escaped(check));
    out->append(",\"errors\":[");
    bool first = true;
    auto addError = [&](int write, const QByteArray &message) {
        if (!first)
            out->append(',');
        first = false;
        out->append("{\"message\":");
        out->append(message);
        if (write < 0) {
            out->append(",\"parameter\":null,\"value\":null}");
            return;
        }
        out->append(",\"parameter\":");
        out->append(escaped(QString::fromUtf8(writes[write].property.name())));
        out->append(",\"value\":");
        out->append(valueText(writes[write].value));
        out->append('}');
    };
    // As they came: each message during its write, a write the block did not take after it.
    int next = 0;
    for (int i = -1; i < writes.size(); ++i) {
        for (const Message &message : messages) {
            if (message.write == i && i >= 0)
                addError(i, escaped(message.text));
        }
        if (i >= 0 && next < untaken.size() && untaken[next] == i) {
            addError(i, escaped(QStringLiteral("the block did not take the value")));
            ++next;
        }
    }
    for (const Message &message : messages) {
        if (message.write < 0)
            addError(-1, escaped(message.text));
    }
    out->append("],\"line\":");
    out->append(QByteArray::number(line));
    out->append(valid ? ",\"valid\":true}" : ",\"valid\":false}");
    return valid;
}
