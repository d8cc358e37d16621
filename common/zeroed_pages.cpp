#include "common/zeroed_pages.h"

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

// Under AddressSanitizer every store goes through calloc, so that reads and
// writes past a store's end are still reported.
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ZEROED_BY_CALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ZEROED_BY_CALLOC 1
#endif
#endif

namespace {

// Stores from this size on are mapped from the kernel.
constexpr size_t kMappedFrom = size_t(1) << 20;
// Mapped stores start on a huge-page boundary and are offered huge pages:
// one fault then makes 2 MiB real instead of 4 KiB.
constexpr size_t kHugePage = size_t(2) << 20;

size_t mappedLength(size_t bytes)
{
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

bool isMapped(size_t bytes)
{
#ifdef VELMORA_ZEROED_BY_CALLOC
    (void)bytes;
    return false;
#else
    return bytes >= kMappedFrom;
#endif
}

void* mapZeroedBytes(size_t bytes)
{
    const size_t length = mappedLength(bytes);
    if (length < bytes || length > SIZE_MAX - kHugePage)
        return nullptr;
    // A huge page more than needed, so that an aligned start lies inside.
    const size_t reserved = length + kHugePage;
    void* mapped = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto base = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t start = (base + kHugePage - 1) / kHugePage * kHugePage;
    if (start > base)
        munmap(mapped, start - base);
    const uintptr_t tail = start + length, end = base + reserved;
    if (end > tail)
        munmap(reinterpret_cast<void*>(tail), end - tail);
    void* store = reinterpret_cast<void*>(start);
    madvise(store, length, MADV_HUGEPAGE); // only advice; plain pages do as well
    return store;
}

} // namespace

void* allocateZeroedBytes(size_t bytes)
{
    if (isMapped(bytes))
        return mapZeroedBytes(bytes);
    return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

void releaseZeroedBytes(void* store, size_t bytes)
{
    if (!store)
        return;
    if (isMapped(bytes))
        munmap(store, mappedLength(bytes));
    else
        std::free(store);
}

bool zeroedBytesFresh(const void* store, size_t bytes)
{
    if (!store || !isMapped(bytes))
        return false;
    unsigned char resident = 0;
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0 || mincore(const_cast<void*>(store), size_t(page), &resident) != 0)
        return false;
    return (resident & 1) == 0;
}

void releaseZeroedTail(void* store, size_t kept, size_t bytes)
{
    const long page = sysconf(_SC_PAGESIZE);
    if (!store || !isMapped(bytes) || page <= 0 || kept >= bytes)
        return;
    const size_t from = (kept + size_t(page) - 1) / size_t(page) * size_t(page);
    const size_t end = mappedLength(bytes);
    if (from < end)
        madvise(static_cast<char*>(store) + from, end - from, MADV_DONTNEED);
}
