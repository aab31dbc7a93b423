// fbdview's reader of one ELF section, which reads the source language of a plug-in file
// without loading it. Any bytes as the file: the reader must not crash, read out of bounds
// or hang; it gives contents only for a section it found, never more than it was allowed,
// and the same answer every time.
#include "elfsection.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QBuffer device(&file);
    if (!device.open(QIODevice::ReadOnly))
        return 0;
    constexpr qint64 kMaxSize = 64;
    QByteArray contents;
    const ElfSection::Result result = ElfSection::read(
            &device, QByteArrayLiteral(".fbd_source_language"), kMaxSize, &contents);
    if (result != ElfSection::Result::Found && !contents.isEmpty())
        std::abort();
    if (contents.size() > kMaxSize)
        std::abort();
    QByteArray again;
    if (ElfSection::read(&device, QByteArrayLiteral(".fbd_source_language"), kMaxSize, &again)
                != result
        || again != contents)
        std::abort();
    return 0;
}
