// Reads a volume chunk from arbitrary bytes, in both byte orders; a volume that reads is written
// again and must read back equal.
#include "geometry/volume.h"
#include "libvyk/stream_memory.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    for (int order : {1, 0}) {
        VykStream* in = vyk_memstream_new(bytes.empty() ? nullptr : bytes.data(), static_cast<int64_t>(bytes.size()));
        if (!in)
            return 0;
        vyk_stream_set_byte_order(in, order);
        V3dVolume* v = v3d_volume_read(in);
        vyk_memstream_free(in);
        if (!v)
            continue;
        VykStream* out = vyk_memstream_new(nullptr, 0);
        if (out && v3d_volume_write(v, out)) {
            vyk_stream_seek(out, 0, 0);
            V3dVolume* back = v3d_volume_read(out);
            if (!back || v3d_volume_compare(back, v) != 0)
                std::abort();
            v3d_volume_free(back);
        }
        vyk_memstream_free(out);
        v3d_volume_free(v);
    }
    return 0;
}
