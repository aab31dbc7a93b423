#include "quoting.h"

#include <QJsonArray>
#include <QJsonDocument>

QString jsonText(const QJsonValue &value)
{
    // QJsonDocument writes only arrays and objects; the one element of an array is the value.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString quoted(const QString &text)
{
    return jsonText(text);
}

namespace {
constexpr int kEchoedChars = 80;

QString shortened(const QString &text, int count)
{
    return text + QStringLiteral("… (%1 characters)").arg(count);
}
} // namespace

QString echoed(const QString &text)
{
    if (text.size() <= kEchoedChars)
        return quoted(text);
    return shortened(quoted(text.left(kEchoedChars)), text.size());
}

QString echoed(const QJsonValue &value)
{
    // A text is cut before it is written, so that a long one is never copied whole.
    if (value.isString())
        return echoed(value.toString());
    const QString text = jsonText(value);
    return text.size() <= kEchoedChars ? text : shortened(text.left(kEchoedChars), text.size());
}
