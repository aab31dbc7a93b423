#include "output.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace {
void write(FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}
} // namespace

void printLine(const QString &text)
{
    write(stdout, text.toUtf8() + '\n');
}

void printJson(const QJsonObject &object)
{
    write(stdout, QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

void printError(const QString &message)
{
    std::fflush(stdout);
    write(stderr, "fbdview: " + message.toUtf8() + '\n');
    std::fflush(stderr);
}

void flushOutput()
{
    std::fflush(stdout);
}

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
