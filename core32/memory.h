// Allocation for the whole program. Every failed allocation reaches
// out_of_memory_handler, which ends the program, so none of these returns null.
#pragma once

#include <cstddef>

[[noreturn]] void out_of_memory_handler(size_t requested_size);

// Declared never null, so that callers' checks for a failed allocation cost no code.
__attribute__((returns_nonnull)) void* mem_alloc(size_t size);
// Resizes a block from mem_alloc (or null); the content is kept up to the smaller size.
__attribute__((returns_nonnull)) void* mem_realloc(void* block, size_t size);
void mem_free(void* block);
