// Walks any input as a chunk tree in both byte orders, reading leaves the way record readers do.
#include <cstddef>
#include <cstdint>

#include "libvyk/chunk.h"
#include "libvyk/stream_memory.h"
#include "libvyk/ustring.h"

namespace {

bool walk(VykStream* s, int depth)
{
    VykChunk chunk;
    if (depth > 64 || !vyk_chunk_open(&chunk, 0, s))
        return false;
    bool ok = true;
    while (ok && vyk_chunk_next(&chunk, s)) {
        if (chunk.tag >= VYK_CHUNK_CONTAINER) {
            ok = walk(s, depth + 1);
            continue;
        }
        switch (chunk.size) {
        case 9:
            vyk_stream_read_u8(s);
            break;
        case 12:
            vyk_stream_read_u32(s);
            break;
        case 16:
            vyk_stream_read_double(s);
            break;
        case 88: {
            double m[9];
            vyk_stream_read_mat3(s, m);
            break;
        }
        default:
            if (chunk.tag & 1) {
                VykString* text = vyk_string_new();
                ok = vyk_stream_read_string(s, text) && vyk_stream_tell(s) <= chunk.cursor;
                vyk_string_free(text);
            } else {
                char text[64];
                vyk_stream_read_cstring(s, text, sizeof text);
            }
        }
        ok = ok && !vyk_stream_error(s);
    }
    return vyk_chunk_skip(&chunk, s) && ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int order : { 1, 0 }) {
        VykStream* s = vyk_memstream_new(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
        if (!s)
            return 0;
        vyk_stream_set_byte_order(s, order);
        while (walk(s, 0)) { }
        vyk_memstream_free(s);
    }
    return 0;
}
