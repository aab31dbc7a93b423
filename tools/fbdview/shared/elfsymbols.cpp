#include "elfsymbols.h"

#include <QFile>

#include <cstdint>
#include <cstring>
#include <limits>

namespace {
constexpr int kIdentSize = 16;
constexpr char kMagic[] = {'\x7f', 'E', 'L', 'F'};
constexpr unsigned char kClass32 = 1;
constexpr unsigned char kClass64 = 2;
constexpr unsigned char kLittleEndian = 1;
constexpr unsigned char kBigEndian = 2;
constexpr quint32 kDynamicSymbols = 11; // SHT_DYNSYM
constexpr quint32 kStringTable = 3;     // SHT_STRTAB
constexpr quint16 kUndefined = 0;       // SHN_UNDEF
constexpr quint16 kExtendedIndex = 0xffff;

// Reads fixed-size fields of the file's byte order, each only within the bytes.
class Reader
{
public:
    Reader(const QByteArray &bytes, bool bigEndian)
        : m_data(reinterpret_cast<const unsigned char *>(bytes.constData()))
        , m_size(quint64(bytes.size()))
        , m_bigEndian(bigEndian)
    {}

    quint64 size() const { return m_size; }
    bool holds(quint64 offset, quint64 length) const
    {
        return offset <= m_size && length <= m_size - offset;
    }
    // The field of width bytes at offset; false when it does not lie within the bytes.
    bool field(quint64 offset, int width, quint64 *value) const
    {
        if (!holds(offset, quint64(width)))
            return false;
        quint64 result = 0;
        for (int i = 0; i < width; ++i) {
            const int at = m_bigEndian ? i : width - 1 - i;
            result = (result << 8) | m_data[offset + quint64(at)];
        }
        *value = result;
        return true;
    }
    const char *at(quint64 offset) const { return reinterpret_cast<const char *>(m_data + offset); }

private:
    const unsigned char *m_data;
    quint64 m_size;
    bool m_bigEndian;
};

// Where the fields of a section header and of a symbol lie, for one ELF class.
struct Layout
{
    int address;                // the width of an address or offset field
    quint64 sectionOffsetField; // e_shoff
    quint64 sectionSizeField;   // e_shentsize; e_shnum follows
    quint64 headerType;         // sh_type
    quint64 headerOffset;       // sh_offset
    quint64 headerSize;         // sh_size
    quint64 headerLink;         // sh_link
    quint64 headerEntrySize;    // sh_entsize
    quint64 minHeaderSize;
    quint64 symbolIndex; // st_shndx
    quint64 minSymbolSize;
};

constexpr Layout kLayout32{4, 0x20, 0x2e, 4, 0x10, 0x14, 0x18, 0x24, 0x28, 14, 16};
constexpr Layout kLayout64{8, 0x28, 0x3a, 4, 0x18, 0x20, 0x28, 0x38, 0x40, 6, 24};

struct Section
{
    quint64 type = 0;
    quint64 offset = 0;
    quint64 size = 0;
    quint64 link = 0;
    quint64 entrySize = 0;
};

bool readSection(const Reader &reader, const Layout &layout, quint64 header, Section *section)
{
    return reader.field(header + layout.headerType, 4, &section->type)
           && reader.field(header + layout.headerOffset, layout.address, &section->offset)
           && reader.field(header + layout.headerSize, layout.address, &section->size)
           && reader.field(header + layout.headerLink, 4, &section->link)
           && reader.field(header + layout.headerEntrySize, layout.address, &section->entrySize);
}

bool fail(QString *error, const char *reason)
{
    *error = QString::fromLatin1(reason);
    return false;
}

// The undefined symbols of the table, their names from the string table.
bool readSymbols(const Reader &reader,
                 const Layout &layout,
                 const Section &symbols,
                 const Section &strings,
                 QByteArrayList *names,
                 QString *error)
{
    if (symbols.entrySize < layout.minSymbolSize)
        return fail(error, "the dynamic symbols have entries too small to be symbols");
    if (!reader.holds(symbols.offset, symbols.size) || !reader.holds(strings.offset, strings.size))
        return fail(error, "the dynamic symbol table lies past the end of the file");
    const quint64 count = symbols.size / symbols.entrySize;
    for (quint64 i = 1; i < count; ++i) {
        const quint64 symbol = symbols.offset + i * symbols.entrySize;
        quint64 nameOffset = 0;
        quint64 index = 0;
        if (!reader.field(symbol, 4, &nameOffset)
            || !reader.field(symbol + layout.symbolIndex, 2, &index))
            return fail(error, "a dynamic symbol lies past the end of the file");
        if (index != kUndefined || nameOffset == 0)
            continue;
        if (nameOffset >= strings.size)
            return fail(error, "a symbol's name lies outside the string table");
        const char *name = reader.at(strings.offset + nameOffset);
        const void *end = std::memchr(name, '\0', size_t(strings.size - nameOffset));
        if (!end)
            return fail(error, "a symbol's name runs past the end of the string table");
        // A name that points at the end of another is empty: no symbol to import.
        if (end != name)
            names->append(QByteArray(name, int(static_cast<const char *>(end) - name)));
    }
    return true;
}
} // namespace

namespace ElfSymbols {
bool imported(const QByteArray &bytes, QByteArrayList *names, QString *error)
{
    names->clear();
    if (bytes.size() < kIdentSize || std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0)
        return fail(error, "not an ELF file");
    const unsigned char elfClass = uchar(bytes.at(4));
    const unsigned char order = uchar(bytes.at(5));
    if ((elfClass != kClass32 && elfClass != kClass64)
        || (order != kLittleEndian && order != kBigEndian))
        return fail(error, "an ELF file of an unknown class or byte order");
    const Layout &layout = elfClass == kClass64 ? kLayout64 : kLayout32;
    const Reader reader(bytes, order == kBigEndian);
    quint64 sectionHeaders = 0;
    quint64 headerSize = 0;
    quint64 headerCount = 0;
    if (!reader.field(layout.sectionOffsetField, layout.address, &sectionHeaders)
        || !reader.field(layout.sectionSizeField, 2, &headerSize)
        || !reader.field(layout.sectionSizeField + 2, 2, &headerCount))
        return fail(error, "the ELF header is cut short");
    if (sectionHeaders == 0 || headerCount == 0)
        return fail(error, "the file has no section headers");
    if (headerSize < layout.minHeaderSize || headerCount == kExtendedIndex)
        return fail(error, "the section headers are of a size or number not read here");
    if (!reader.holds(sectionHeaders, headerSize * headerCount))
        return fail(error, "the section headers lie past the end of the file");
    for (quint64 i = 0; i < headerCount; ++i) {
        Section symbols;
        if (!readSection(reader, layout, sectionHeaders + i * headerSize, &symbols))
            return fail(error, "a section header lies past the end of the file");
        if (symbols.type != kDynamicSymbols)
            continue;
        Section strings;
        if (symbols.link >= headerCount
            || !readSection(reader, layout, sectionHeaders + symbols.link * headerSize, &strings)
            || strings.type != kStringTable)
            return fail(error, "the dynamic symbols name no string table");
        return readSymbols(reader, layout, symbols, strings, names, error);
    }
    // A library that imports nothing.
    return true;
}

bool importedFromFile(const QString &path, QByteArrayList *names, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    if (size <= 0 || size > qint64(std::numeric_limits<int>::max()))
        return fail(error, "not an ELF file of a size read here");
    uchar *mapped = file.map(0, size);
    if (!mapped) {
        *error = file.errorString();
        return false;
    }
    // The bytes stay in the file's mapping; nothing is copied.
    const QByteArray bytes
            = QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), int(size));
    const bool ok = imported(bytes, names, error);
    file.unmap(mapped);
    return ok;
}
} // namespace ElfSymbols
