#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Reads one section of an ELF file without loading it, as a host reads what a plug-in
// declares about itself. The file is outside input: every offset, size and count in it is
// checked against the file before anything is read, and no table past kMostTableBytes is
// read at all.
namespace ElfSection {

enum class Result {
    Found,
    // An ELF file without that section, or without section headers.
    Missing,
    NotElf,
    // An ELF file whose headers point outside it, or past the bounds below.
    Damaged,
};

// Larger section header tables and section name tables are refused; a plug-in has a few
// kilobytes of each.
constexpr qint64 kMostTableBytes = 1 << 20;

// Reads the contents of the first section called name from device, which is open and
// seekable, into contents. A section larger than maxSize, or one that takes no room in the
// file, is Damaged.
Result read(QIODevice *device, const QByteArray &name, qint64 maxSize, QByteArray *contents);
// The same for a file, which must be a regular file: a FIFO or a device is NotElf.
Result read(const QString &file, const QByteArray &name, qint64 maxSize, QByteArray *contents);

} // namespace ElfSection
