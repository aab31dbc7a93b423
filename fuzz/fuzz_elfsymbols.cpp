// The reader of a plug-in's imported symbols, on any bytes: it must return, and every name it
// gives must be a non-empty run of the input's bytes that ends at a NUL.
#include "elfsymbols.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of its own, so that a read past the input is one past the buffer.
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QByteArrayList names;
    QString error;
    const bool ok = ElfSymbols::imported(bytes, &names, &error);
    if (!ok && error.isEmpty())
        std::abort();
    for (const QByteArray &name : qAsConst(names)) {
        if (name.isEmpty() || name.contains('\0'))
            std::abort();
        const QByteArray ended = name + '\0';
        if (!bytes.contains(ended))
            std::abort();
    }
    return 0;
}
