#include "escaping.h"

#include "quoting.h"

#include <QUrl>

QString fieldText(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c.unicode() < 0x20) {
            // The JSON escapes without the quotes around them.
            const QString escaped = quoted(QString(c));
            result.append(escaped.constData() + 1, escaped.size() - 2);
        } else {
            result += c;
        }
    }
    return result;
}

QString safeFileName(const QString &name)
{
    // Percent-encoding, dots included, keeps every name inside the folder.
    return QString::fromLatin1(QUrl::toPercentEncoding(name, QByteArray(), "."));
}
