#include "apps/vyk3d/vyk3d/document/record_io.h"

#include "libvyk/chunk.h"
#include "libvyk/stream.h"
#include "libvyk/ustring.h"

#include <algorithm>
#include <vector>

int vdoc_read_leaf_string(const VykChunk* chunk, VykStream* stream, VykString* string)
{
    if (!chunk || !stream || !string || chunk->size < 8)
        return 0;
    // vyk_chunk_next has checked that the leaf lies inside the stream's data, so its size bounds
    // the allocation.
    const int64_t units = (static_cast<int64_t>(chunk->size) - 8) / 2;
    std::vector<uint16_t> text;
    text.reserve(static_cast<size_t>(units) + 1);
    for (int64_t i = 0; i < units; ++i) {
        const uint16_t unit = vyk_stream_read_u16(stream);
        if (vyk_stream_error(stream))
            return 0;
        if (unit == 0) {
            text.push_back(0);
            vyk_string_set_utf16(string, text.data());
            return 1;
        }
        text.push_back(unit);
    }
    return 0;
}

int vdoc_read_leaf_cstring(const VykChunk* chunk, VykStream* stream, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    if (!chunk || !stream || chunk->size < 8)
        return 0;
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(chunk->size) - 8, size);
    std::vector<char> bytes(static_cast<size_t>(n));
    if (n > 0 && vyk_stream_read(stream, bytes.data(), n) != n)
        return 0;
    const auto end = std::find(bytes.begin(), bytes.end(), 0);
    if (end == bytes.end())
        return 0;
    std::copy(bytes.begin(), end + 1, buffer);
    return 1;
}
