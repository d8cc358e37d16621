// velmora-cli's global allocation: as the library's, but a failure throws
// OutOfMemory with the bytes asked for, so that a command can say how much
// it needed instead of ending on a bare std::bad_alloc. Every unaligned form
// is replaced, so that each store goes back to the allocator it came from.

#include <cstdlib>
#include <new>

#include "common/out_of_memory.h"

void* operator new(size_t bytes)
{
    for (;;) {
        if (void* store = std::malloc(bytes == 0 ? 1 : bytes))
            return store;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw OutOfMemory(bytes);
        handler();
    }
}

void* operator new[](size_t bytes) { return ::operator new(bytes); }

void* operator new(size_t bytes, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](size_t bytes, const std::nothrow_t& tag) noexcept { return ::operator new(bytes, tag); }

void operator delete(void* store) noexcept { std::free(store); }
void operator delete[](void* store) noexcept { std::free(store); }
void operator delete(void* store, size_t) noexcept { std::free(store); }
void operator delete[](void* store, size_t) noexcept { std::free(store); }
void operator delete(void* store, const std::nothrow_t&) noexcept { std::free(store); }
void operator delete[](void* store, const std::nothrow_t&) noexcept { std::free(store); }
