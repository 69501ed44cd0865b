// Helpers shared by the mesh, marching-cubes and smoothing tests.
#pragma once

#include "geometry/half_edge.h"
#include "geometry/marching_cubes.h"
#include "geometry/mesh.h"
#include "geometry/volume.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using MeshPtr = std::unique_ptr<V3dMesh, decltype(&v3d_mesh_free)>;
using VolumePtr = std::unique_ptr<V3dVolume, decltype(&v3d_volume_free)>;

inline MeshPtr own(V3dMesh* mesh)
{
    return MeshPtr(mesh, &v3d_mesh_free);
}

// A volume of unit voxels whose voxel (i, j, k) sits at world position (i, j, k).
inline VolumePtr make_volume(
    int storage, int nx, int ny, int nz, const std::function<bool(int, int, int)>& occupied)
{
    VolumePtr v(v3d_volume_new(storage, nx, ny, nz), &v3d_volume_free);
    if (!v)
        return v;
    const VykVec3 size = { 1.0 * nx, 1.0 * ny, 1.0 * nz };
    v3d_volume_set_extent(v.get(), &size);
    const VykVec3 centre = { nx / 2.0 - 0.5, ny / 2.0 - 0.5, nz / 2.0 - 0.5 };
    v3d_volume_set_centre(v.get(), &centre);
    std::vector<uint8_t> row(static_cast<size_t>(nx));
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y) {
            for (int x = 0; x < nx; ++x)
                row[static_cast<size_t>(x)] = occupied(x, y, z) ? 1 : 0;
            v3d_volume_set_row(v.get(), z, y, row.data());
        }
    return v;
}

// Sum of the signed volumes of the tetrahedra (origin, triangle): positive when the triangles face
// outwards.
inline double signed_volume(const V3dMesh* mesh)
{
    double sum = 0.0;
    for (int f = 0; f < mesh->triangle_count; ++f) {
        const VykVec3& a = mesh->vertices[mesh->triangles[3 * f]];
        const VykVec3& b = mesh->vertices[mesh->triangles[3 * f + 1]];
        const VykVec3& c = mesh->vertices[mesh->triangles[3 * f + 2]];
        sum += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    }
    return sum / 6.0;
}

// Closed, every vertex a closed fan; then V - E + F.
struct Topology {
    bool closed = false;
    int non_manifold = -1;
    int euler = 0;
};

inline Topology topology(const V3dMesh* mesh)
{
    Topology t;
    std::unique_ptr<V3dHds, decltype(&v3d_hds_free)> hds(v3d_mesh_hds(mesh), &v3d_hds_free);
    if (!hds)
        return t;
    t.closed = v3d_hds_is_closed(hds.get()) == 1;
    std::vector<int> flags(static_cast<size_t>(mesh->vertex_count) + 1);
    t.non_manifold = v3d_hds_check_manifold(hds.get(), flags.data());
    t.euler = mesh->vertex_count - hds->edge_count + mesh->triangle_count;
    return t;
}
