#pragma once

#include <QJsonValue>
#include <QString>

// A value as it reads in JSON: strings quoted and escaped, numbers and booleans bare.
QString jsonText(const QJsonValue &value);
// Quotes a name or text for a message, with JSON escapes for anything unprintable.
QString quoted(const QString &text);
// The same for a value that a message echoes: past 80 characters, the first 80 and the
// count of them all, so that a message stays short whatever the value.
QString echoed(const QString &text);
QString echoed(const QJsonValue &value);
