#include "elfsection.h"

#include <QFile>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The parts of the ELF headers that locating a section needs, at their offsets in the
// 32-bit and the 64-bit layout.
struct Layout
{
    // The width of an address or offset.
    int wordWidth;
    // In the file header.
    int headerSize, shoff, shentsize, shnum, shstrndx;
    // In a section header.
    int entrySize, name, type, offset, size, link;
};
constexpr Layout kElf32{4, 52, 32, 46, 48, 50, 40, 0, 4, 16, 20, 24};
constexpr Layout kElf64{8, 64, 40, 58, 60, 62, 64, 0, 4, 24, 32, 40};
constexpr quint32 kNoBits = 8;             // SHT_NOBITS
constexpr quint64 kExtendedIndex = 0xffff; // SHN_XINDEX

struct Section
{
    quint64 name = 0;
    quint64 type = 0;
    quint64 offset = 0;
    quint64 size = 0;
    quint64 link = 0;
};

class Reader
{
public:
    Reader(QIODevice *device, const Layout &layout, bool bigEndian)
        : m_device(device)
        , m_size(quint64(qMax<qint64>(0, device->size())))
        , m_layout(layout)
        , m_bigEndian(bigEndian)
    {}

    // The bytes at offset, only when all of them lie inside the file.
    bool bytes(quint64 offset, quint64 length, QByteArray *out) const
    {
        if (offset > m_size || length > m_size - offset || length > quint64(kMostBytes))
            return false;
        if (!m_device->seek(qint64(offset)))
            return false;
        *out = m_device->read(qint64(length));
        return quint64(out->size()) == length;
    }

    quint64 number(const QByteArray &data, int at, int width) const
    {
        quint64 value = 0;
        for (int i = 0; i < width; ++i) {
            const int index = m_bigEndian ? at + i : at + width - 1 - i;
            value = (value << 8) | quint8(data.at(index));
        }
        return value;
    }

    Section section(const QByteArray &table, quint64 index, quint64 entrySize) const
    {
        const int at = int(index * entrySize);
        const int word = m_layout.wordWidth;
        Section section;
        section.name = number(table, at + m_layout.name, 4);
        section.type = number(table, at + m_layout.type, 4);
        section.offset = number(table, at + m_layout.offset, word);
        section.size = number(table, at + m_layout.size, word);
        section.link = number(table, at + m_layout.link, 4);
        return section;
    }

    const Layout &layout() const { return m_layout; }

private:
    static constexpr qint64 kMostBytes = ElfSection::kMostTableBytes;
    QIODevice *m_device;
    quint64 m_size;
    const Layout &m_layout;
    bool m_bigEndian;
};

// Whether the NUL-terminated name at offset of the section name table is name.
bool nameIs(const QByteArray &names, quint64 offset, const QByteArray &name)
{
    if (offset >= quint64(names.size()))
        return false;
    const char *at = names.constData() + offset;
    const size_t room = size_t(quint64(names.size()) - offset);
    const size_t length = strnlen(at, room);
    return length < room && length == size_t(name.size())
           && std::memcmp(at, name.constData(), length) == 0;
}

} // namespace

ElfSection::Result
ElfSection::read(QIODevice *device, const QByteArray &name, qint64 maxSize, QByteArray *contents)
{
    contents->clear();
    if (!device->seek(0))
        return Result::NotElf;
    const QByteArray ident = device->read(16);
    if (ident.size() < 16
        || !ident.startsWith("\x7f"
                             "ELF"))
        return Result::NotElf;
    const char elfClass = ident.at(4);
    const char encoding = ident.at(5);
    if ((elfClass != 1 && elfClass != 2) || (encoding != 1 && encoding != 2))
        return Result::NotElf;
    const Reader reader(device, elfClass == 2 ? kElf64 : kElf32, encoding == 2);
    const Layout &layout = reader.layout();

    QByteArray header;
    if (!reader.bytes(0, quint64(layout.headerSize), &header))
        return Result::Damaged;
    const quint64 tableOffset = reader.number(header, layout.shoff, layout.wordWidth);
    const quint64 entrySize = reader.number(header, layout.shentsize, 2);
    quint64 count = reader.number(header, layout.shnum, 2);
    quint64 namesIndex = reader.number(header, layout.shstrndx, 2);
    if (tableOffset == 0)
        return Result::Missing;
    if (entrySize < quint64(layout.entrySize))
        return Result::Damaged;

    // Past 0xff00 sections, the count and the index of the names are in the first entry.
    QByteArray table;
    if (count == 0 || namesIndex == kExtendedIndex) {
        if (!reader.bytes(tableOffset, entrySize, &table))
            return Result::Damaged;
        const Section first = reader.section(table, 0, entrySize);
        if (count == 0)
            count = first.size;
        if (namesIndex == kExtendedIndex)
            namesIndex = first.link;
    }
    if (count == 0 || count > quint64(kMostTableBytes) / entrySize || namesIndex >= count
        || !reader.bytes(tableOffset, count * entrySize, &table))
        return Result::Damaged;

    const Section namesSection = reader.section(table, namesIndex, entrySize);
    QByteArray names;
    if (namesSection.type == kNoBits
        || !reader.bytes(namesSection.offset, namesSection.size, &names))
        return Result::Damaged;

    for (quint64 i = 0; i < count; ++i) {
        const Section section = reader.section(table, i, entrySize);
        if (!nameIs(names, section.name, name))
            continue;
        if (section.type == kNoBits || section.size > quint64(qMax<qint64>(0, maxSize))
            || !reader.bytes(section.offset, section.size, contents)) {
            contents->clear();
            return Result::Damaged;
        }
        return Result::Found;
    }
    return Result::Missing;
}

ElfSection::Result
ElfSection::read(const QString &file, const QByteArray &name, qint64 maxSize, QByteArray *contents)
{
    contents->clear();
    // Without waiting on a FIFO: only a regular file is read.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Result::NotElf;
    struct stat info;
    QFile device;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
        || !device.open(
                fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Result::NotElf;
    }
    return read(&device, name, maxSize, contents);
}
