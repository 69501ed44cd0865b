// Reads any input as a mesh holder chunk; a holder that was read is written again, and what it
// writes reads back (and writes the same bytes unless the stored target gave way to the texture
// mesh's vertex count).
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "geometry/mesh.h"
#include "libvyk/image.h"
#include "libvyk/stream_memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<uint8_t> saved(VMesh* holder)
{
    std::vector<uint8_t> out;
    VykStream* stream = vyk_memstream_new(nullptr, 0);
    if (stream && holder->save(stream, nullptr)) {
        const uint8_t* data = vyk_memstream_get_data(stream);
        out.assign(data, data + vyk_memstream_get_size(stream));
    }
    vyk_memstream_free(stream);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    VykStream* stream
        = vyk_memstream_new(bytes.empty() ? nullptr : bytes.data(), static_cast<int64_t>(bytes.size()));
    if (!stream)
        return 0;
    auto* holder = new VMesh;
    if (holder->load(stream, nullptr)) {
        if (holder->vertices() < 1)
            std::abort();
        if (VykImage* texture = holder->texture()) {
            if (texture->format != VYK_PIXEL_BGRA32 || texture->width > VMESH_TEXTURE_MAX_SIDE
                || texture->height > VMESH_TEXTURE_MAX_SIDE)
                std::abort();
        }
        std::vector<uint8_t> first = saved(holder);
        if (!first.empty()) {
            VykStream* again = vyk_memstream_new(first.data(), static_cast<int64_t>(first.size()));
            auto* back = new VMesh;
            if (!back->load(again, nullptr))
                std::abort();
            // A stored target survives unless a texture mesh, read after it, sets its own.
            const bool targetKept = !holder->texMesh() || !holder->atlas()
                || holder->vertices() == holder->texMesh()->vertex_count;
            if (targetKept && saved(back) != first)
                std::abort();
            back->Release();
            vyk_memstream_free(again);
        }
    }
    holder->Release();
    vyk_memstream_free(stream);
    return 0;
}
