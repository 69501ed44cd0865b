// Reads a vertex-map chunk from arbitrary bytes, in both byte orders; a map that reads must be
// safe to resolve for every vertex and count, and must read back equal after writing.
#include "geometry/progressive_mesh.h"
#include "libvyk/stream_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    for (int order : { 1, 0 }) {
        VykStream* in
            = vyk_memstream_new(bytes.empty() ? nullptr : bytes.data(), static_cast<int64_t>(bytes.size()));
        if (!in)
            return 0;
        vyk_stream_set_byte_order(in, order);
        V3dVertexMap* map = v3d_vertexmap_read(in);
        vyk_memstream_free(in);
        if (!map)
            continue;
        // Resolving descends strictly, so it ends below n or at 0 within count steps.
        for (int i = 0; i < map->count; ++i)
            for (int n : { 0, i / 2, i, map->count }) {
                const int r = v3d_vertexmap_resolve(map, i, n);
                if (r < 0 || r > i || (r > 0 && r >= n))
                    std::abort();
            }
        VykStream* out = vyk_memstream_new(nullptr, 0);
        if (out) {
            vyk_stream_set_byte_order(out, order);
            if (!v3d_vertexmap_write(map, out))
                std::abort();
            vyk_stream_seek(out, 0, 0);
            V3dVertexMap* back = v3d_vertexmap_read(out);
            if (!back || back->count != map->count
                || std::memcmp(back->map, map->map, sizeof(int) * static_cast<size_t>(map->count)) != 0)
                std::abort();
            v3d_vertexmap_free(back);
            vyk_memstream_free(out);
        }
        v3d_vertexmap_free(map);
    }
    return 0;
}
