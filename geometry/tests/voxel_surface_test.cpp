/*
 * Checks the voxel surface iterator against single-voxel reads. `iterate` drains an iterator over
 * a box into a map from (x, y, z) to face mask. It also checks that voxels arrive in z, then y,
 * then x order, and that the iterator stays exhausted. The tests cover a lone voxel, a 3 x 3 x 3
 * block, a full raw volume seen through a wider box, and random raw and RLE volumes.
 */
#include "geometry/voxel_surface.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <tuple>

namespace {

using Key = std::tuple<int, int, int>;

std::map<Key, int> iterate(const V3dVolume* v, int x0, int y0, int z0, int sx, int sy, int sz)
{
    std::map<Key, int> out;
    V3dSurfaceIterator* it = v3d_surface_iter_new(v, x0, y0, z0, sx, sy, sz);
    EXPECT_NE(it, nullptr);
    int x, y, z, m;
    // Starts below any key with non-negative coordinates, so the first comparison passes. The
    // strict comparison then also rejects a voxel reported twice.
    Key last{-1, -1, -1};
    while (v3d_surface_iter_next(it, &x, &y, &z, &m)) {
        Key k{z, y, x}; // storage order: z, then y, then x
        EXPECT_LT(last, k);
        last = k;
        out[{x, y, z}] = m;
    }
    EXPECT_EQ(v3d_surface_iter_next(it, &x, &y, &z, &m), 0); // stays exhausted
    v3d_surface_iter_free(it);
    return out;
}

// The face mask of a voxel from single-voxel reads; outside the volume is empty.
int mask_by_voxels(const V3dVolume* v, int x, int y, int z)
{
    // Face f sets bit 1 << f, so a voxel with all six neighbours empty gets 63.
    const int d[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    int m = 0;
    for (int f = 0; f < 6; ++f)
        if (!v3d_volume_get_voxel(v, x + d[f][0], y + d[f][1], z + d[f][2]))
            m |= 1 << f;
    return m;
}

V3dVolume* empty_volume(int storage, int n)
{
    // Sets every voxel to 0 explicitly before a test adds its own.
    V3dVolume* v = v3d_volume_new(storage, n, n, n);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                v3d_volume_set_voxel(v, x, y, z, 0);
    return v;
}

TEST(VoxelSurface, SingleVoxelAndBlock)
{
    V3dVolume* v = empty_volume(V3D_STORAGE_RLE, 7);
    v3d_volume_set_voxel(v, 3, 3, 3, 1);
    auto one = iterate(v, 0, 0, 0, 7, 7, 7);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ((one[{3, 3, 3}]), 63);

    for (int z = 2; z <= 4; ++z)
        for (int y = 2; y <= 4; ++y)
            for (int x = 2; x <= 4; ++x)
                v3d_volume_set_voxel(v, x, y, z, 1);
    auto block = iterate(v, 0, 0, 0, 7, 7, 7);
    // The 27 block voxels minus the hidden centre leave 26.
    EXPECT_EQ(block.size(), 26u);
    EXPECT_EQ(block.count({3, 3, 3}), 0u);
    EXPECT_EQ((block[{2, 3, 3}]), V3D_FACE_NEG_X);
    EXPECT_EQ((block[{4, 4, 4}]), V3D_FACE_POS_X | V3D_FACE_POS_Y | V3D_FACE_POS_Z);
    // A box holding only the centre, and an empty box.
    EXPECT_TRUE(iterate(v, 3, 3, 3, 1, 1, 1).empty());
    // A zero width along x covers no voxel.
    EXPECT_TRUE(iterate(v, 0, 0, 0, 0, 7, 7).empty());
    v3d_volume_free(v);
}

TEST(VoxelSurface, FullVolumeExposesItsBorderFaces)
{
    V3dVolume* v = v3d_volume_new(V3D_STORAGE_RAW, 3, 4, 5);
    auto all = iterate(v, -2, -2, -2, 10, 10, 10);
    // 60 voxels minus the 1 x 2 x 3 interior ones, which have no empty neighbour, leaves 54.
    EXPECT_EQ(all.size(), 3u * 4 * 5 - 1 * 2 * 3);
    EXPECT_EQ((all[{0, 0, 0}]), V3D_FACE_NEG_X | V3D_FACE_NEG_Y | V3D_FACE_NEG_Z);
    EXPECT_EQ((all[{2, 3, 4}]), V3D_FACE_POS_X | V3D_FACE_POS_Y | V3D_FACE_POS_Z);
    v3d_volume_free(v);
}

TEST(VoxelSurface, RandomVolumesMatchVoxelReads)
{
    std::mt19937 rng(3);
    for (int storage : {V3D_STORAGE_RAW, V3D_STORAGE_RLE}) {
        V3dVolume* v = empty_volume(storage, 9);
        for (int z = 0; z < 9; ++z)
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 9; ++x)
                    if (rng() % 3)
                        v3d_volume_set_voxel(v, x, y, z, static_cast<uint8_t>(1 + rng() % 2));
        struct Box {
            int x0, y0, z0, sx, sy, sz;
        };
        // The third box runs from x = -3 and past 9 in y and z, so clipping to the volume is
        // exercised. It clips to x 0..1, y 5..8 and z 6..8.
        for (const Box& b : {Box{0, 0, 0, 9, 9, 9}, Box{2, 1, 3, 4, 7, 2}, Box{-3, 5, 6, 5, 9, 9}}) {
            auto got = iterate(v, b.x0, b.y0, b.z0, b.sx, b.sy, b.sz);
            std::map<Key, int> want;
            // The expected map clips the box to [0, 9). It keeps only set voxels with at least one
            // exposed face.
            for (int z = std::max(b.z0, 0); z < std::min(b.z0 + b.sz, 9); ++z)
                for (int y = std::max(b.y0, 0); y < std::min(b.y0 + b.sy, 9); ++y)
                    for (int x = std::max(b.x0, 0); x < std::min(b.x0 + b.sx, 9); ++x) {
                        int m = mask_by_voxels(v, x, y, z);
                        if (v3d_volume_get_voxel(v, x, y, z) && m)
                            want[{x, y, z}] = m;
                    }
            EXPECT_EQ(got, want);
        }
        v3d_volume_free(v);
    }
}

} // namespace
