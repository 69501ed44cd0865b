// Reads a mesh chunk from arbitrary bytes, in both byte orders; a mesh that reads has every index
// in range, and writing it again must read back equal.
#include "geometry/half_edge.h"
#include "geometry/mesh.h"
#include "libvyk/stream_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool same(const V3dMesh* a, const V3dMesh* b)
{
    if (a->vertex_count != b->vertex_count || a->triangle_count != b->triangle_count
        || a->texcoord_count != b->texcoord_count)
        return false;
    const size_t corners = 3 * static_cast<size_t>(a->triangle_count);
    if (std::memcmp(a->vertices, b->vertices, sizeof(VykVec3) * a->vertex_count) != 0
        || std::memcmp(a->triangles, b->triangles, sizeof(int) * corners) != 0)
        return false;
    if (a->texcoord_count > 0
        && (std::memcmp(a->texcoords, b->texcoords, sizeof(VykVec2) * a->texcoord_count) != 0
            || std::memcmp(a->texcoord_triangles, b->texcoord_triangles, sizeof(int) * corners) != 0))
        return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    for (int order : { 1, 0 }) {
        VykStream* in
            = vyk_memstream_new(bytes.empty() ? nullptr : bytes.data(), static_cast<int64_t>(bytes.size()));
        if (!in)
            return 0;
        vyk_stream_set_byte_order(in, order);
        V3dMesh* mesh = v3d_mesh_read(in);
        vyk_memstream_free(in);
        if (!mesh)
            continue;
        // Every index is in range, so the connectivity can be built.
        V3dHds* hds = v3d_mesh_hds(mesh);
        if (!hds)
            std::abort();
        v3d_hds_free(hds);
        VykStream* out = vyk_memstream_new(nullptr, 0);
        vyk_stream_set_byte_order(out, order);
        if (out && v3d_mesh_write(mesh, out)) {
            vyk_stream_seek(out, 0, 0);
            V3dMesh* back = v3d_mesh_read(out);
            if (!back || !same(back, mesh))
                std::abort();
            v3d_mesh_free(back);
        }
        vyk_memstream_free(out);
        v3d_mesh_free(mesh);
    }
    return 0;
}
