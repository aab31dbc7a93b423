// Each use here is newer than Qt 5.9, and each is dated another way.
#include <QPainter>
#include <QString>
#include <QStringList>

QString newer(const QString &text, QPainter &painter)
{
    // Declared in the class, defined inline below it: dated by the declaration.
    const QChar first = text.front();
    // The index gives no version; the page says 5.10.
    const QString home = qEnvironmentVariable("HOME");
    // An enumerator of an enum from 5.14.
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // A value that came in 5.13, of an enum that is much older.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    return text.chopped(1) + first + home + parts.join(QString());
}
