// The reader of a plug-in's imported symbols, on any tables: the first byte picks the ELF
// class and byte order, the next two where the symbol table ends and the string table
// begins. It must return, and every name it gives must be a non-empty run of the string
// table's bytes that ends at a NUL.
#include "elfsymbols.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const bool is64 = data[0] & 1;
    const bool bigEndian = data[0] & 2;
    const size_t split = qMin(size - 3, size_t(data[1]) << 8 | data[2]);
    // Copies of their own, so that a read past a table is one past its buffer.
    const QByteArray symbols(reinterpret_cast<const char *>(data + 3), int(split));
    const QByteArray strings(reinterpret_cast<const char *>(data + 3 + split),
                             int(size - 3 - split));
    QByteArrayList names;
    QString error;
    const bool ok = ElfSymbols::undefined(symbols, strings, is64, bigEndian, &names, &error);
    if (ok == !error.isEmpty())
        std::abort();
    for (const QByteArray &name : qAsConst(names)) {
        if (name.isEmpty() || name.contains('\0') || !strings.contains(name + '\0'))
            std::abort();
    }
    return 0;
}
