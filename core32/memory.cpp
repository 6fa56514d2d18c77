/*
 * Puts malloc, realloc and the global new and delete behind one set of functions, so all this
 * memory goes back through std::free and a failed request ends in fatal_error.
 */
#include "core32/memory.h"

#include "core32/fatal.h"

#include <cstdlib>
#include <new>

void out_of_memory_handler(size_t requested_size)
{
    fatal_error("Out Of Memory.  Make sure your hard drive is not full.\nRequested size = %d",
                static_cast<int>(requested_size));
}

void* mem_alloc(size_t size)
{
    // malloc(0) may return null, which the next test would take for exhaustion; asking for one
    // byte avoids that.
    void* block = std::malloc(size ? size : 1);
    if (!block)
        out_of_memory_handler(size);
    return block;
}

void* mem_realloc(void* block, size_t size)
{
    // realloc with size 0 may free the block and return null, so 0 becomes 1 here too.
    void* moved = std::realloc(block, size ? size : 1);
    if (!moved)
        out_of_memory_handler(size);
    return moved;
}

void mem_free(void* block)
{
    std::free(block);
}

// Object creation goes through the same handler as the plain allocations, so no
// allocation of the program ever comes back empty to its caller.
void* operator new(size_t size)
{
    return mem_alloc(size);
}

void* operator new[](size_t size)
{
    return mem_alloc(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return mem_alloc(size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return mem_alloc(size);
}

void operator delete(void* block) noexcept
{
    mem_free(block);
}

void operator delete[](void* block) noexcept
{
    mem_free(block);
}

void operator delete(void* block, size_t) noexcept
{
    mem_free(block);
}

void operator delete[](void* block, size_t) noexcept
{
    mem_free(block);
}
