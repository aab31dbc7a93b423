#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// The symbols that an ELF shared object takes from other libraries, read from its dynamic
// symbol table without loading it. ElfSection reads the tables, bounded; every entry and name
// is checked against the table that holds it, so a damaged or hostile file gets an error,
// never a read past its end.
namespace ElfSymbols {
// The names of the undefined symbols among the entries of a .dynsym table (32- or 64-bit
// entries, either byte order), each named in strings, the .dynstr table, in table order;
// false with the reason when an entry or a name does not lie within its table.
bool undefined(const QByteArray &symbols,
               const QByteArray &strings,
               bool is64,
               bool bigEndian,
               QByteArrayList *names,
               QString *error);
// The same for a file; a file without a dynamic symbol table imports nothing. False with the
// reason when it is no ELF file or its tables cannot be read.
bool imported(const QString &file, QByteArrayList *names, QString *error);
} // namespace ElfSymbols
