// Small readers shared by the document's records in the project file.
//
// Every reader takes the leaf that vyk_chunk_next has just stopped on and reads nothing past it:
// a string that carries no terminator inside its leaf is damaged. Reentrant.
#pragma once

#include <cstdint>

struct VykChunk;
struct VykStream;
struct VykString;

// The UTF-16 units of the leaf up to its first 0 unit into string. 0 when the leaf's payload holds
// no 0 unit or cannot be read; the string is then left as it was.
int vdoc_read_leaf_string(const VykChunk* chunk, VykStream* stream, VykString* string);

// The 8-bit text of the leaf up to its first 0 byte, read from at most size bytes of the payload
// into buffer (size > 0, always 0-terminated). 0 when no 0 byte lies within those bytes.
int vdoc_read_leaf_cstring(const VykChunk* chunk, VykStream* stream, char* buffer, int size);

// The size of a string leaf holding n units and the terminator, in 64 bits.
inline int64_t vdoc_string_leaf_size(int n)
{
    return 2 * static_cast<int64_t>(n) + 10;
}
