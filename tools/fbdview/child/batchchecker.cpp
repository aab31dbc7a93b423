#include "batchchecker.h"

#include "blockloader.h"
#include "childchannel.h"
#include "jsonlines.h"
#include "parameterwriter.h"
#include "quoting.h"
#include "watchmarks.h"

#include <cblock.h>

#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <memory>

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

void BatchChecker::refuse(qint64 line, const QString &error, QByteArray *out)
{
    m_writer.refuse(line, error, out);
}

bool BatchChecker::check(qint64 line, const QByteArray &bytes, QByteArray *out)
{
    m_answer.writes.clear();
    m_answer.messages.clear();
    m_answer.changes.clear();
    m_answer.check.clear();
    m_answer.line = line;
    QJsonObject object;
    QStringList order;
    QString error;
    if (!parse(bytes, &object, &order, &error) || !addWrites(object, order, &error)) {
        refuse(line, error, out);
        return false;
    }
    // The block goes when the answer is made.
    const std::unique_ptr<CBlock> block = runBlock();
    if (!block) {
        refuse(line, noBlockMessage(m_plugin), out);
        return false;
    }
    watchCall(DestructorCall);
    m_writer.write(m_answer, out);
    return m_answer.valid();
}

bool BatchChecker::parse(const QByteArray &bytes,
                         QJsonObject *object,
                         QStringList *order,
                         QString *error)
{
    // Qt's reader keeps what a repeated key held until the document goes, and a line that
    // names a parameter twice has no one meaning anyway.
    QString repeated;
    if (findDuplicateKey(bytes, &repeated, order)) {
        *error = QStringLiteral("the key %1 appears twice in one object").arg(echoed(repeated));
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("not JSON: %1 at character %2")
                         .arg(parseError.errorString(), QString::number(parseError.offset + 1));
        if (parseError.error == QJsonParseError::IllegalNumber)
            *error += QStringLiteral(" (a number must be one that a double holds: neither as "
                                     "large as 1e400 nor as close to zero as 1e-400)");
        return false;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("not a JSON object");
        return false;
    }
    *object = document.object();
    return true;
}

bool BatchChecker::addWrites(const QJsonObject &object, const QStringList &order, QString *error)
{
    // Every value converts before the block sees any; the writes go in the order of the
    // line, as --set writes in the order given. A key that the scan spelt otherwise than
    // Qt's reader (a NUL in it) goes after, in the reader's order; so do all of them when the
    // line has them in the reader's order already, as most lines do. No key repeats, as the
    // scan found.
    int written = 0;
    for (const QString &key : order) {
        const auto found = object.constFind(key);
        if (found == object.constEnd())
            continue;
        if (!addWrite(key, found.value(), error))
            return false;
        ++written;
    }
    if (order.isEmpty()) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!addWrite(it.key(), it.value(), error))
                return false;
        }
    } else if (written != object.size()) {
        const QSet<QString> scanned(order.cbegin(), order.cend());
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!scanned.contains(it.key()) && !addWrite(it.key(), it.value(), error))
                return false;
        }
    }
    return true;
}

bool BatchChecker::addWrite(const QString &key, const QJsonValue &value, QString *error)
{
    Assignment write;
    if (!find(key, &write.property, error)
        || !ParameterWriter::fromJson(write.property, value, &write.value, error))
        return false;
    m_answer.writes.append(write);
    return true;
}

std::unique_ptr<CBlock> BatchChecker::runBlock()
{
    watchCall(NewInstanceCall);
    std::unique_ptr<CBlock> block = newBlock(m_plugin);
    if (!block)
        return nullptr;
    // The connection goes with the block: a line's block needs no collector of its own to
    // disconnect (BlockMessages), which costs as much as a line's writes. The block may
    // override connectNotify(), which runs now.
    watchCall(ConnectCall);
    recordMessages(block.get(), &m_answer);
    writeParameters(block.get(), &m_answer);
    watchCall(CheckParamsCall);
    m_answer.check = block->checkParams();
    return block;
}
