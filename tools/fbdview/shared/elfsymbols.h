#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// The symbols that an ELF shared object takes from other libraries, read from its dynamic
// symbol table without loading it. The bytes are outside input: every offset, size and
// count is checked against them, so a damaged or hostile file gets an error, never a read
// past its end.
namespace ElfSymbols {
// The names of the undefined symbols of the .dynsym table in the file's bytes (32- or
// 64-bit, either byte order), in table order; false with the reason when the bytes are no
// such file or the table does not lie within them.
bool imported(const QByteArray &bytes, QByteArrayList *names, QString *error);
// The same for a file, mapped rather than read; false when it cannot be opened or mapped.
bool importedFromFile(const QString &path, QByteArrayList *names, QString *error);
} // namespace ElfSymbols
