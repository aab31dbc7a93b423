// Only what Qt 5.9 has.
#include <QJsonObject>
#include <QString>

bool old(const QString &text, const QJsonObject &object)
{
    // value() gives Undefined for a missing key, so an empty object yields true.
    return text.isEmpty() || text.startsWith(QStringLiteral("a"), Qt::CaseInsensitive)
           || object.value(QLatin1String("key")).isUndefined();
}
