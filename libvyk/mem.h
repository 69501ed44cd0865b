// Heap and byte-block wrappers of the foundation library.
//
// Every module allocates, frees, fills and moves memory through these functions. Blocks come from
// the process heap with no header or guard added; a block from vyk_mem_alloc/calloc/realloc is given
// back with vyk_mem_free. Exhaustion is reported only by a null result. All functions are reentrant.
#pragma once

#include <cstddef>

void* vyk_mem_alloc(size_t size);
void* vyk_mem_calloc(size_t size);
// Resizes with the heap's semantics: a null block allocates; on failure the result is null and
// the old block stays valid.
void* vyk_mem_realloc(void* block, size_t size);
void vyk_mem_free(void* block);

void vyk_mem_zero(void* dest, size_t count);
void vyk_mem_set(void* dest, int value, size_t count);
// Copies count bytes of non-overlapping blocks; returns count, not the destination.
size_t vyk_mem_copy(void* dest, const void* source, size_t count);
// Copies count bytes, also between overlapping blocks; returns dest.
void* vyk_mem_move(void* dest, const void* source, size_t count);
// Removes the item at index from a packed array of count items by moving the items behind it
// down one slot. Nothing moves unless index + 1 < count. The caller keeps the count.
void vyk_mem_remove_item(size_t count, void* base, size_t item_size, size_t index);
