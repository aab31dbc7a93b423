#include "elfsymbols.h"

#include "elfsection.h"

#include <QFile>

#include <cstring>

namespace {
constexpr int kIdentSize = 16;
constexpr quint64 kUndefined = 0; // SHN_UNDEF
// A plug-in imports a few thousand symbols at most; tables past this are refused.
constexpr qint64 kMostTableBytes = 16 << 20;

quint64 field(const QByteArray &data, qint64 at, int width, bool bigEndian)
{
    quint64 value = 0;
    for (int i = 0; i < width; ++i) {
        const qint64 index = bigEndian ? at + i : at + width - 1 - i;
        value = (value << 8) | quint8(data.constData()[index]);
    }
    return value;
}

bool fail(QString *error, const char *reason)
{
    *error = QString::fromLatin1(reason);
    return false;
}
} // namespace

namespace ElfSymbols {
bool undefined(const QByteArray &symbols,
               const QByteArray &strings,
               bool is64,
               bool bigEndian,
               QByteArrayList *names,
               QString *error)
{
    names->clear();
    // st_name first in both; st_shndx after the value and size, or after info and other.
    const qint64 entrySize = is64 ? 24 : 16;
    const qint64 indexAt = is64 ? 6 : 14;
    const qint64 tableSize = symbols.size();
    if (tableSize % entrySize != 0)
        return fail(error, "the symbol table ends inside an entry");
    for (qint64 entry = entrySize; entry < tableSize; entry += entrySize) {
        const quint64 nameOffset = field(symbols, entry, 4, bigEndian);
        if (field(symbols, entry + indexAt, 2, bigEndian) != kUndefined || nameOffset == 0)
            continue;
        if (nameOffset >= quint64(strings.size()))
            return fail(error, "a symbol's name lies outside the string table");
        const char *name = strings.constData() + nameOffset;
        const size_t room = size_t(quint64(strings.size()) - nameOffset);
        const size_t length = strnlen(name, room);
        if (length == room)
            return fail(error, "a symbol's name runs past the end of the string table");
        // A name that points at the end of another is empty: no symbol to import.
        if (length > 0)
            names->append(QByteArray(name, int(length)));
    }
    return true;
}

bool imported(const QString &file, QByteArrayList *names, QString *error)
{
    names->clear();
    QByteArray symbols;
    switch (ElfSection::read(file, ".dynsym", kMostTableBytes, &symbols)) {
    case ElfSection::Result::Found:
        break;
    case ElfSection::Result::Missing:
        return true;
    case ElfSection::Result::NotElf:
        return fail(error, "not an ELF file");
    case ElfSection::Result::Damaged:
        return fail(error, "the ELF file's headers or its dynamic symbols are damaged");
    }
    QByteArray strings;
    if (ElfSection::read(file, ".dynstr", kMostTableBytes, &strings) != ElfSection::Result::Found)
        return fail(error, "the dynamic symbols have no string table");
    // The class and byte order, which ElfSection has checked already.
    QFile device(file);
    if (!device.open(QIODevice::ReadOnly))
        return fail(error, "the file cannot be read again");
    const QByteArray ident = device.read(kIdentSize);
    if (ident.size() < kIdentSize)
        return fail(error, "not an ELF file");
    return undefined(symbols, strings, ident.at(4) == 2, ident.at(5) == 2, names, error);
}
} // namespace ElfSymbols
