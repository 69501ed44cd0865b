/*
 * Thin wrappers over the C heap and the standard byte functions. The fill, copy and move wrappers
 * skip the library call when count is 0, so a null pointer with a zero count passes untouched.
 */
#include "libvyk/mem.h"

#include <cstdlib>
#include <cstring>

void* vyk_mem_alloc(size_t size)
{
    return std::malloc(size);
}

void* vyk_mem_calloc(size_t size)
{
    return std::calloc(1, size);
}

void* vyk_mem_realloc(void* block, size_t size)
{
    return std::realloc(block, size);
}

void vyk_mem_free(void* block)
{
    std::free(block);
}

void vyk_mem_zero(void* dest, size_t count)
{
    if (count)
        std::memset(dest, 0, count);
}

void vyk_mem_set(void* dest, int value, size_t count)
{
    if (count)
        std::memset(dest, value & 0xff, count);
}

size_t vyk_mem_copy(void* dest, const void* source, size_t count)
{
    if (count)
        std::memcpy(dest, source, count);
    return count;
}

void* vyk_mem_move(void* dest, const void* source, size_t count)
{
    if (count)
        std::memmove(dest, source, count);
    return dest;
}

void vyk_mem_remove_item(size_t count, void* base, size_t item_size, size_t index)
{
    // Removing the last item, or an index at or past count, moves nothing; e.g. count 5, index 1
    // moves items 2 to 4 down one slot.
    if (index + 1 >= count)
        return;
    auto* at = static_cast<unsigned char*>(base) + index * item_size;
    std::memmove(at, at + item_size, (count - index - 1) * item_size);
}
