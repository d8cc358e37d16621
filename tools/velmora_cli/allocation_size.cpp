// velmora-cli's global allocation: as the library's, but a failure throws
// OutOfMemory with the bytes asked for, so that a command can say how much
// it needed instead of ending on a bare std::bad_alloc.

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

void operator delete(void* store) noexcept { std::free(store); }
void operator delete(void* store, size_t) noexcept { std::free(store); }
