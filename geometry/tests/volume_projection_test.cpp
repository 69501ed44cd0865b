#include "geometry/volume_projection.h"

#include "geometry/carve.h"
#include "geometry/voxel_surface.h"
#include "libvyk/vec_array.h"
#include "libvyk/view.h"

#include "libvyk/tests/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct VolumeDeleter {
    void operator()(V3dVolume* v) const { v3d_volume_free(v); }
};
using VolumePtr = std::unique_ptr<V3dVolume, VolumeDeleter>;
using vyk_test::ImagePtr;

ImagePtr gray(int w, int h, uint8_t value)
{
    ImagePtr m(vyk_image_new(VYK_PIXEL_GRAY8, w, h));
    std::memset(m->pixels, value, static_cast<size_t>(w) * h);
    return m;
}

// Pixel = (s x + ox, s y + oy), w' = 1 + wz z.
VykMat4 flat(double s, double ox, double oy, double wz = 0.0)
{
    VykMat4 m{};
    m.m[0] = s;
    m.m[5] = s;
    m.m[12] = ox;
    m.m[13] = oy;
    m.m[10] = wz;
    m.m[14] = 1.0;
    m.m[15] = 1.0;
    return m;
}

void empty(V3dVolume* v)
{
    for (int z = 0; z < v->nz; ++z)
        for (int y = 0; y < v->ny; ++y)
            for (int x = 0; x < v->nx; ++x)
                v3d_volume_set_voxel(v, x, y, z, 0);
}

TEST(VolumeProjection, ClipRay)
{
    const VykVec3 box[2] = {{-1, -1, -1}, {1, 1, 1}};
    struct Case {
        VykVec3 o, d;
        int n;
        VykVec3 entry, exit;
    };
    const Case cases[] = {
        {{-5, 0, 0}, {1, 0, 0}, 2, {-1, 0, 0}, {1, 0, 0}},
        {{5, 0.5, 0.5}, {-1, 0, 0}, 2, {1, 0.5, 0.5}, {-1, 0.5, 0.5}},
        {{0, 0, 7}, {0, 0, -2}, 2, {0, 0, 1}, {0, 0, -1}},
        {{-5, 3, 0}, {1, 0, 0}, 0, {}, {}},
        {{-5, 1 + 1e-9, 0}, {1, 0, 0}, 2, {-1, 1 + 1e-9, 0}, {1, 1 + 1e-9, 0}}, // within the tolerance
    };
    for (const Case& c : cases) {
        VykVec3 entry{}, exit{};
        ASSERT_EQ(v3d_clip_ray(box, &c.o, &c.d, &entry, &exit), c.n);
        if (c.n == 2) {
            EXPECT_NEAR(entry.x, c.entry.x, 1e-12);
            EXPECT_NEAR(entry.y, c.entry.y, 1e-12);
            EXPECT_NEAR(entry.z, c.entry.z, 1e-12);
            EXPECT_NEAR(exit.x, c.exit.x, 1e-12);
            EXPECT_NEAR(exit.z, c.exit.z, 1e-12);
        }
    }
}

TEST(VolumeProjection, FootprintsAndPolygonValues)
{
    VolumePtr v(v3d_volume_new(V3D_STORAGE_RAW, 4, 4, 4));
    // Voxel (i, j) spans pixels [10 (i - 2) + 30, 10 (i - 1) + 30) on x and the same on y.
    VykMat4 m = flat(10, 30, 30);
    VykVec2 p[6];
    // Seen along z, the 8 corners fall on 4 points; the hull may repeat some of them.
    const int n = v3d_volume_voxel_footprint(v.get(), 1, 2, 0, &m, p);
    ASSERT_GE(n, 4);
    ASSERT_LE(n, 6);
    double lo_x = 1e9, hi_x = -1e9, lo_y = 1e9, hi_y = -1e9;
    for (int k = 0; k < n; ++k) {
        lo_x = std::min(lo_x, p[k].x);
        hi_x = std::max(hi_x, p[k].x);
        lo_y = std::min(lo_y, p[k].y);
        hi_y = std::max(hi_y, p[k].y);
    }
    EXPECT_DOUBLE_EQ(lo_x, 20);
    EXPECT_DOUBLE_EQ(hi_x, 30);
    EXPECT_DOUBLE_EQ(lo_y, 30);
    EXPECT_DOUBLE_EQ(hi_y, 40);
    ASSERT_GE(v3d_volume_box_footprint(v.get(), 0, 0, 0, 4, 2, 1, &m, p), 4);

    ImagePtr mask = gray(60, 60, 0);
    for (int y = 0; y < 60; ++y)
        for (int x = 25; x < 60; ++x)
            mask->pixels[y * 60 + x] = 255;
    struct Case {
        int x, y;
        int value;
    };
    // Columns 20..30 straddle the edge at 25; columns 40..50 lie inside; -10..0 lie off the image
    // (clamped to column 0, background).
    for (const Case& c : {Case{1, 1, -1}, Case{3, 2, 255}, Case{0, 0, 0}}) {
        VykMat4 shifted = flat(10, 30 + (c.x == 0 ? -20 : 0), 30);
        const int n = v3d_volume_voxel_footprint(v.get(), c.x, c.y, 0, &shifted, p);
        EXPECT_EQ(v3d_mask_polygon_value(mask.get(), n, p), c.value) << c.x;
    }
    // A voxel behind the camera has no footprint.
    VykMat4 behind = flat(10, 30, 30, -1.0);
    EXPECT_EQ(v3d_volume_voxel_footprint(v.get(), 1, 1, 3, &behind, p), 0);
    EXPECT_EQ(v3d_mask_polygon_value(mask.get(), 0, p), -1);
}

TEST(VolumeProjection, OctreeCarvingSplitsMixedBoxes)
{
    // A 3 x 3 x 3 grid seen from above with a silhouette inside the footprint of column (2, 1).
    // The root splits into boxes of 2 and 1 voxels per axis; the mixed box x = 2, y = 0..1 is one
    // voxel thin and so is kept whole; every other box lies on background and is cleared.
    VolumePtr v(v3d_volume_new(V3D_STORAGE_RLE, 3, 3, 3));
    VykMat4 m = flat(10, 15, 15); // voxel i spans pixels [10 i, 10 i + 10)
    ImagePtr mask = gray(30, 30, 0);
    for (int y = 12; y < 18; ++y)
        for (int x = 22; x < 28; ++x)
            mask->pixels[y * 30 + x] = 255;
    const VykImage* masks[] = {mask.get()};
    EXPECT_EQ(v3d_volume_carve(v.get(), V3D_CARVE_OCTREE, 1, masks, &m, nullptr), 1);
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(v3d_volume_get_voxel(v.get(), x, y, z), (x == 2 && y <= 1) ? 1 : 0) << x << y << z;
    // An empty silhouette clears everything at the root: result -1 + 1.
    ImagePtr none = gray(30, 30, 0);
    const VykImage* nothing[] = {none.get()};
    VolumePtr w(v3d_volume_new(V3D_STORAGE_RAW, 8, 8, 8));
    EXPECT_EQ(v3d_carve_octree(w.get(), 1, nothing, &m, nullptr), 0);
    EXPECT_EQ(v3d_volume_count(w.get()), 0);
}

TEST(VolumeProjection, ClearBox)
{
    VolumePtr v(v3d_volume_new(V3D_STORAGE_RLE, 5, 5, 5));
    v3d_volume_clear_box(v.get(), 3, -2, 4, 10, 3, 10);
    EXPECT_EQ(v3d_volume_count(v.get()), 125 - 2 * 1 * 1);
    EXPECT_EQ(v3d_volume_get_voxel(v.get(), 4, 0, 4), 0);
    EXPECT_EQ(v3d_volume_get_voxel(v.get(), 4, 1, 4), 1);
}

TEST(VolumeProjection, ProjectByCentresAndByFootprints)
{
    VolumePtr v(v3d_volume_new(V3D_STORAGE_RAW, 4, 4, 4));
    empty(v.get());
    v3d_volume_set_voxel(v.get(), 1, 2, 0, 1);
    VykMat4 m = flat(10, 30, 30);
    ImagePtr centres = gray(60, 60, 0), feet = gray(60, 60, 0);
    EXPECT_EQ(v3d_volume_project(v.get(), 0, centres.get(), &m), 1);
    EXPECT_EQ(v3d_volume_project(v.get(), 1, feet.get(), &m), 1);
    int set_c = 0, set_f = 0;
    for (int i = 0; i < 3600; ++i) {
        set_c += centres->pixels[i] == 255;
        set_f += feet->pixels[i] == 255;
    }
    EXPECT_EQ(set_c, 1);
    EXPECT_EQ(centres->pixels[35 * 60 + 25], 255);
    // Pixel centres (k + 0.5) inside the footprint [20, 30] x [30, 40].
    EXPECT_EQ(set_f, 100);
    EXPECT_EQ(feet->pixels[30 * 60 + 20], 255);
    EXPECT_EQ(feet->pixels[39 * 60 + 29], 255);
    EXPECT_EQ(v3d_volume_project(v.get(), 2, feet.get(), &m), 1);
    EXPECT_EQ(v3d_volume_project(v.get(), -1, feet.get(), &m), -2);
}

TEST(VolumeProjection, CarveAgainstADepthImage)
{
    // The camera sits at z = 10 looking down the -z axis; voxel centres lie at z = -1.5 .. 1.5, so
    // w' (their distance) is 8.5 .. 11.5. Depth 10 keeps the slices farther than 10.
    VykView* view = vyk_view_new();
    const VykVec3 t{0, 0, -10};
    vyk_view_set_translation(view, &t);
    VolumePtr v(v3d_volume_new(V3D_STORAGE_RLE, 4, 4, 4));
    std::vector<float> depth(64 * 48, 10.0f);
    EXPECT_EQ(v3d_volume_carve_depth(v.get(), view, depth.data(), 64, 48), 1);
    EXPECT_EQ(v3d_volume_count(v.get()), 2 * 16);
    EXPECT_EQ(v3d_volume_get_voxel(v.get(), 0, 0, 0), 1);
    EXPECT_EQ(v3d_volume_get_voxel(v.get(), 0, 0, 3), 0);
    std::vector<float> far(64 * 48, 100.0f);
    EXPECT_EQ(v3d_volume_carve_depth(v.get(), view, far.data(), 64, 48), 0);
    EXPECT_EQ(v3d_volume_count(v.get()), 0);
    vyk_view_free(view);
}

TEST(VolumeProjection, RaycastSilhouette)
{
    // Identity intrinsics: pixel (x, y) looks along (x, y, 1) from the camera at z = -5; the
    // volume spans [-2, 2]^3 with one occupied voxel column at the centre.
    VolumePtr v(v3d_volume_new(V3D_STORAGE_RAW, 4, 4, 4));
    empty(v.get());
    for (int z = 0; z < 4; ++z)
        v3d_volume_set_voxel(v.get(), 2, 2, z, 1);
    VykMat4 pose{};
    pose.m[0] = pose.m[5] = pose.m[10] = pose.m[15] = 1;
    pose.m[14] = 5;
    ImagePtr image = gray(3, 3, 0);
    v3d_volume_raycast_pose(v.get(), image.get(), &pose);
    EXPECT_EQ(image->pixels[0], 255); // ray (0, 0, 1) runs through voxels x = 2, y = 2
    EXPECT_EQ(image->pixels[1], 0); // ray (1, 0, 1) leaves the column
    VolumePtr rle(v3d_volume_new(V3D_STORAGE_RLE, 4, 4, 4));
    v3d_volume_raycast_pose(rle.get(), image.get(), &pose);
    EXPECT_EQ(image->pixels[0], 0);
}

TEST(VolumeProjection, SurfacePointsAndNormals)
{
    VolumePtr v(v3d_volume_new(V3D_STORAGE_RLE, 5, 5, 5));
    empty(v.get());
    v3d_volume_set_voxel(v.get(), 2, 2, 2, 1); // all six faces exposed: the sum cancels
    v3d_volume_set_voxel(v.get(), 2, 1, 2, 1); // joined below: -y, -x, +x, -z, +z exposed
    v3d_volume_set_voxel(v.get(), 0, 0, 0, 1); // outermost layer: skipped
    VykArray* points = vyk_vec3array_new(4);
    VykArray* normals = vyk_vec3array_new(4);
    ASSERT_EQ(v3d_volume_surface_points(v.get(), points, normals), 2);
    VykVec3 p, n;
    vyk_vec3array_get(points, 0, &p);
    vyk_vec3array_get(normals, 0, &n);
    EXPECT_DOUBLE_EQ(p.y, -1.0); // voxel (2, 1, 2) comes first in storage order
    EXPECT_DOUBLE_EQ(n.y, -1.0);
    vyk_vec3array_get(normals, 1, &n);
    EXPECT_DOUBLE_EQ(n.x, 0.0);
    EXPECT_DOUBLE_EQ(n.y, 1.0); // only +y is left uncancelled
    EXPECT_EQ(v3d_volume_surface_points(v.get(), points, nullptr), 2);
    EXPECT_EQ(vyk_vec3array_count(points), 2);
    vyk_vec3array_free(points);
    vyk_vec3array_free(normals);
}

} // namespace
