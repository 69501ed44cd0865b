// Reads any input as a voxel model chunk; a model that was read is written again and must read
// back voxel for voxel.
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "geometry/volume.h"
#include "libvyk/stream_memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    VykStream* stream
        = vyk_memstream_new(bytes.empty() ? nullptr : bytes.data(), static_cast<int64_t>(bytes.size()));
    if (!stream)
        return 0;
    auto* model = new VVoxel;
    if (model->load(stream, nullptr)) {
        if (!model->volume())
            std::abort();
        VykStream* out = vyk_memstream_new(nullptr, 0);
        if (out && model->save(out, nullptr)) {
            vyk_stream_seek(out, 0, 0);
            auto* back = new VVoxel;
            if (!back->load(out, nullptr) || v3d_volume_compare(back->volume(), model->volume()) != 0)
                std::abort();
            back->Release();
        }
        vyk_memstream_free(out);
    } else if (model->volume()) {
        std::abort();
    }
    model->Release();
    vyk_memstream_free(stream);
    return 0;
}
