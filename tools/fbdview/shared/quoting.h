#pragma once

#include <QJsonValue>
#include <QString>

// A value as it reads in JSON: strings quoted and escaped, numbers and booleans bare.
QString jsonText(const QJsonValue &value);
// Quotes a name or text for a message, with JSON escapes for anything unprintable.
QString quoted(const QString &text);
