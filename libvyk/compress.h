// One-shot compression of memory blocks with zlib.
//
// *dest_length holds dest's capacity on entry and the length produced on return; nothing is
// written past the capacity and nothing is read past source_length. The caller must know an upper
// bound of the uncompressed size. Both functions are reentrant and allocate nothing of their own.
#pragma once

#include <cstddef>

// Level 9. 1 on success; 0 on any failure, a destination too small included.
int vyk_compress(void* dest, size_t* dest_length, const void* source, size_t source_length);
// 1 when source is one complete zlib stream that fits dest; 0 for damaged, truncated or
// oversized data.
int vyk_uncompress(void* dest, size_t* dest_length, const void* source, size_t source_length);
