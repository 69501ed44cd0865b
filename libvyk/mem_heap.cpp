#include "libvyk/mem_heap.h"

#include <cstdlib> // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int vyk_mem_use_one_heap(void)
{
#if defined(__GLIBC__)
    return mallopt(M_ARENA_MAX, 1) ? 1 : 0;
#else
    return 0;
#endif
}

int vyk_mem_trim(void)
{
#if defined(__GLIBC__)
    // 0: no free space is kept at the end of the heap either.
    return malloc_trim(0) ? 1 : 0;
#else
    return 0;
#endif
}
