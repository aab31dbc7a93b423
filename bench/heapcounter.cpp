/*
 * Replaces the malloc family for the whole process and passes each call on to glibc's own
 * functions. While a HeapCount is alive, the usable size of every block handed out is added to
 * inUse and that of every block freed is taken off; bytes() is the change since construction. The
 * switch is a single flag that the destructor clears, so two HeapCounts must not overlap.
 */
#include "heapcounter.h"

#include <atomic>
#include <cerrno>
#include <malloc.h>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *pointer);
}

namespace {
std::atomic<long long> inUse{0};
std::atomic<bool> counting{false};

// Adds the usable size rather than the requested one, because that is what uncount can read back
// later.
void *counted(void *pointer)
{
    if (pointer && counting.load(std::memory_order_relaxed))
        inUse.fetch_add(static_cast<long long>(malloc_usable_size(pointer)),
                        std::memory_order_relaxed);
    return pointer;
}

void uncount(void *pointer)
{
    if (pointer && counting.load(std::memory_order_relaxed))
        inUse.fetch_sub(static_cast<long long>(malloc_usable_size(pointer)),
                        std::memory_order_relaxed);
}
} // namespace

HeapCount::HeapCount()
    : m_start(inUse.load())
{
    counting.store(true);
}

HeapCount::~HeapCount()
{
    counting.store(false);
}

long long HeapCount::bytes() const
{
    return inUse.load() - m_start;
}

extern "C" {
void *malloc(size_t size)
{
    return counted(__libc_malloc(size));
}

void *calloc(size_t count, size_t size)
{
    return counted(__libc_calloc(count, size));
}

void *realloc(void *pointer, size_t size)
{
    // The old size has to be read before the call, which may free the block.
    uncount(pointer);
    void *result = __libc_realloc(pointer, size);
    // A failed realloc leaves the old block in place.
    return counted(result ? result : (size ? pointer : nullptr));
}

void free(void *pointer)
{
    uncount(pointer);
    __libc_free(pointer);
}

void *memalign(size_t alignment, size_t size)
{
    return counted(__libc_memalign(alignment, size));
}

void *aligned_alloc(size_t alignment, size_t size)
{
    return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void **result, size_t alignment, size_t size)
{
    // Failure is told by the return value, and *result is left as it was.
    void *pointer = counted(__libc_memalign(alignment, size));
    if (!pointer)
        return ENOMEM;
    *result = pointer;
    return 0;
}
}
