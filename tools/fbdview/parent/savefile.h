#pragma once

#include <QByteArray>
#include <QString>

// Writes bytes to path whole or not at all; a symbolic link at path is refused, never
// followed. Returns false with a message naming the file.
bool writeFile(const QString &path, const QByteArray &bytes, QString *error);
