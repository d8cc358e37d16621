#pragma once
// Storage whose fresh elements read as zero without being written. Large
// stores come straight from the kernel, whose fresh pages are zero and are
// only made real when first touched: a buffer is then filled by the threads
// that write it, and pages nothing writes cost no memory. Small stores come
// from calloc.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "common/out_of_memory.h"

// bytes of zeroed memory, or nullptr when there is none.
void* allocateZeroedBytes(size_t bytes);
// Gives back what allocateZeroedBytes(bytes) returned.
void releaseZeroedBytes(void* store, size_t bytes);
// Gives the pages of a store of `bytes` from allocateZeroedBytes back to the
// kernel past its first `kept` bytes, keeping the mapping: they read zero
// again and cost no memory until they are written.
void releaseZeroedTail(void* store, size_t kept, size_t bytes);
// Whether what allocateZeroedBytes(bytes) returned is still fresh: mapped
// from the kernel with its first page not yet made real. A store from calloc
// counts as real.
bool zeroedBytesFresh(const void* store, size_t bytes);

// A vector with this allocator leaves the elements resize() adds as the store
// has them, which is zero for fresh storage; filling constructors and assign
// still write their value.
template <typename T>
struct ZeroedPageAllocator {
    using value_type = T;

    ZeroedPageAllocator() = default;
    template <typename U>
    ZeroedPageAllocator(const ZeroedPageAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        void* store = allocateZeroedBytes(n * sizeof(T));
        if (!store)
            throw OutOfMemory(n * sizeof(T));
        return static_cast<T*>(store);
    }
    void deallocate(T* store, size_t n) noexcept { releaseZeroedBytes(store, n * sizeof(T)); }

    // Default-initialisation: nothing is written.
    template <typename U>
    void construct(U* place) noexcept(noexcept(::new (static_cast<void*>(place)) U))
    {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }

    template <typename U>
    bool operator==(const ZeroedPageAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const ZeroedPageAllocator<U>&) const noexcept
    {
        return false;
    }
};

// The pixels of a picture or an engine buffer.
using PixelStore = std::vector<uint32_t, ZeroedPageAllocator<uint32_t>>;
