/*
 * Gathers what fbdview writes: lines and JSON to standard output, errors to standard error, and
 * whole files. Text leaves as UTF-8 whatever the locale. Standard output goes through the C
 * library's buffer, so it may not have left the process until a flush.
 */
#include "output.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUrl>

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
    // Sends out earlier lines first, so that the message follows them when both streams go to the
    // same place.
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
    // Drops the brackets of the array: 5 is written as [5] and returned as 5, and a string keeps
    // its quotes and escapes.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString quoted(const QString &text)
{
    return jsonText(text);
}

QString safeFileName(const QString &name)
{
    // Percent-encoding, dots included, keeps every name inside the folder.
    return QString::fromLatin1(QUrl::toPercentEncoding(name, QByteArray(), "."));
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (QFileInfo(path).isSymLink()) {
        *error = QStringLiteral("%1 is a symbolic link; not writing through it").arg(shown);
        return false;
    }
    // The bytes go to a temporary file that replaces path only in commit(); if an earlier step
    // fails, the old file stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(shown, file.errorString());
        return false;
    }
    return true;
}
