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
