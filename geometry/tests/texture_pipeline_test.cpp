// From photographs to a textured model and back: a sphere with a known colour pattern is
// photographed by known cameras with the mesh renderer; carving, marching cubes, smoothing, the
// atlas and texture filling rebuild it, and the rebuilt model, rendered from a camera that took
// no part, must look like that camera's photograph of the original.
#include "geometry/atlas.h"
#include "geometry/carve.h"
#include "geometry/marching_cubes.h"
#include "geometry/mesh.h"
#include "geometry/mesh_render.h"
#include "geometry/smooth.h"
#include "geometry/tests/render_test_support.h"
#include "geometry/texture_fill.h"
#include "geometry/volume.h"
#include "libvyk/byte_matrix_filter.h"
#include "libvyk/image.h"
#include "libvyk/image_ops.h"
#include "libvyk/mat3.h"

#include "libvyk/tests/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using MeshPtr = std::unique_ptr<V3dMesh, decltype(&v3d_mesh_free)>;
using vyk_test::ImagePtr;

constexpr double kRadius = 50.0;
constexpr int kPhoto = 128;

// Latitude-longitude sphere with texture coordinates (seam and pole vertices doubled), wound
// outwards.
MeshPtr textured_sphere(int rings, int segments)
{
    MeshPtr mesh(v3d_mesh_new(0, 16, 0), &v3d_mesh_free);
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            const double theta = M_PI * r / rings, phi = 2.0 * M_PI * s / segments;
            const VykVec3 p = { kRadius * std::sin(theta) * std::cos(phi),
                kRadius * std::sin(theta) * std::sin(phi), kRadius * std::cos(theta) };
            const VykVec2 t = { double(s) / segments, double(r) / rings };
            v3d_mesh_add_vertex(mesh.get(), &p);
            v3d_mesh_add_texcoord(mesh.get(), &t);
        }
    auto add = [&](int a, int b, int c) {
        const VykVec3 &A = mesh->vertices[a], &B = mesh->vertices[b], &C = mesh->vertices[c];
        const VykVec3 e1 = { B.x - A.x, B.y - A.y, B.z - A.z }, e2 = { C.x - A.x, C.y - A.y, C.z - A.z };
        const VykVec3 n = { e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x };
        const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (len < 1e-9)
            return; // a sliver at a pole
        if (n.x * A.x + n.y * A.y + n.z * A.z > 0)
            v3d_mesh_add_triangle(mesh.get(), a, b, c, a, b, c);
        else
            v3d_mesh_add_triangle(mesh.get(), a, c, b, a, c, b);
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const int a = r * (segments + 1) + s, b = a + 1, c = a + segments + 2, d = a + segments + 1;
            add(a, b, c);
            add(a, c, d);
        }
    return mesh;
}

// Broad colour bands over longitude and latitude.
ImagePtr pattern_texture(int w, int h)
{
    ImagePtr t(vyk_image_new(VYK_PIXEL_BGRA32, w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double phi = 2.0 * M_PI * x / (w - 1), theta = M_PI * y / (h - 1);
            uint8_t* p = t->pixels + 4 * (y * w + x);
            p[2] = static_cast<uint8_t>(128 + 110 * std::sin(3 * phi));
            p[1] = static_cast<uint8_t>(128 + 110 * std::cos(2 * theta));
            p[0] = static_cast<uint8_t>(128 + 110 * std::sin(phi + 2 * theta));
            p[3] = 255;
        }
    return t;
}

ViewPtr camera_at(double azimuth_deg, double elevation_deg)
{
    const double a = azimuth_deg * M_PI / 180, e = elevation_deg * M_PI / 180, d = 220.0;
    return look_at({ d * std::cos(e) * std::cos(a), d * std::cos(e) * std::sin(a), d * std::sin(e) },
        { 0, 0, 0 }, { 0, 0, 1 }, 40.0 * M_PI / 180);
}

ImagePtr render(const V3dMesh* mesh, const VykImage* texture, const VykView* view)
{
    const VykVec3 background = { 0, 0, 0 };
    return ImagePtr(
        v3d_mesh_render_image(mesh, texture, kPhoto, kPhoto, view, nullptr, nullptr, &background, nullptr));
}

// Peak signal-to-noise ratio over the pixels both images cover: the colours the texture gives.
// (The silhouettes differ by what carving leaves around the object; they are checked apart.)
double psnr(const VykImage* a, const VykImage* b)
{
    double sum = 0.0;
    int n = 0;
    for (int i = 0; i < a->width * a->height; ++i) {
        const uint8_t* p = a->pixels + 4 * i;
        const uint8_t* q = b->pixels + 4 * i;
        if (!p[3] || !q[3])
            continue;
        for (int k = 0; k < 3; ++k)
            sum += (p[k] - q[k]) * double(p[k] - q[k]);
        n += 3;
    }
    return 10.0 * std::log10(255.0 * 255.0 / (sum / n));
}

TEST(TexturePipeline, RebuiltModelMatchesAHeldOutPhotograph)
{
    MeshPtr truth = textured_sphere(24, 48);
    ImagePtr pattern = pattern_texture(256, 128);

    // Photographs: BGRA with the silhouette in the mask byte; masks for the carving.
    const double poses[][2]
        = { { 0, 25 }, { 60, 25 }, { 120, 25 }, { 180, 25 }, { 240, 25 }, { 300, 25 }, { 30, -25 },
              { 90, -25 }, { 150, -25 }, { 210, -25 }, { 270, -25 }, { 330, -25 }, { 0, 75 }, { 180, -75 } };
    const int count = static_cast<int>(sizeof poses / sizeof poses[0]);
    std::vector<ImagePtr> photos, masks;
    std::vector<VykMat4> pixel(count), view(count);
    std::vector<VykMat3> rotation(count);
    for (int j = 0; j < count; ++j) {
        ViewPtr v = camera_at(poses[j][0], poses[j][1]);
        ImagePtr shot = render(truth.get(), pattern.get(), v.get());
        ASSERT_TRUE(shot);
        ImagePtr photo(vyk_image_new(VYK_PIXEL_BGRA32, kPhoto, kPhoto));
        ImagePtr mask(vyk_image_new(VYK_PIXEL_GRAY8, kPhoto, kPhoto));
        for (int i = 0; i < kPhoto * kPhoto; ++i) {
            const uint8_t* s = shot->pixels + 4 * i;
            uint8_t* d = photo->pixels + 4 * i;
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = s[3] ? 1 : 0;
            mask->pixels[i] = s[3] ? 255 : 0;
        }
        photos.push_back(std::move(photo));
        masks.push_back(std::move(mask));
        vyk_view_get_pixel_matrix(v.get(), kPhoto, kPhoto, &pixel[j]);
        vyk_view_get_modelview(v.get(), &view[j]);
        vyk_mat3_from_mat4(&rotation[j], &view[j]);
    }

    // Carve, mesh, smooth.
    const int n = 36;
    std::unique_ptr<V3dVolume, decltype(&v3d_volume_free)> volume(
        v3d_volume_new(V3D_STORAGE_RAW, n, n, n), &v3d_volume_free);
    ASSERT_TRUE(volume);
    const VykVec3 extent = { 130, 130, 130 }, centre = { 0, 0, 0 };
    v3d_volume_set_extent(volume.get(), &extent);
    v3d_volume_set_centre(volume.get(), &centre);
    std::vector<const VykImage*> mask_list;
    for (const ImagePtr& m : masks)
        mask_list.push_back(m.get());
    ASSERT_EQ(
        v3d_volume_carve(volume.get(), V3D_CARVE_SLICES, count, mask_list.data(), pixel.data(), nullptr),
        count);
    v3d_volume_clear_border(volume.get());
    MeshPtr mesh(v3d_volume_marching_cubes(volume.get()), &v3d_mesh_free);
    ASSERT_TRUE(mesh);
    ASSERT_GT(mesh->triangle_count, 100);
    ASSERT_EQ(v3d_mesh_smooth_taubin(mesh.get(), 10, 0.5, 0.1, nullptr), 1);

    // Atlas: texture coordinates in texels.
    const int W = 256, H = 256;
    V3dChartList* charts = v3d_atlas_build(mesh.get(), M_PI / 6, M_PI / 18, 1.5, 1.25, 0, W, H, nullptr);
    ASSERT_NE(charts, nullptr);
    v3d_chartlist_free_charts(charts);
    v3d_chartlist_free(charts);
    ASSERT_NE(mesh->texcoords, nullptr);

    // Fill the texture as the texture-map step does.
    std::vector<std::vector<float>> depth(count, std::vector<float>(kPhoto * kPhoto));
    std::vector<ImagePtr> weights;
    std::vector<const VykImage*> photo_list, weight_list;
    std::vector<const float*> depth_list;
    for (int j = 0; j < count; ++j) {
        ASSERT_EQ(v3d_mesh_render_depth(mesh->vertex_count, mesh->triangle_count, mesh->vertices,
                      mesh->triangles, &pixel[j], kPhoto, kPhoto, depth[j].data(), nullptr),
            1);
        ImagePtr weight(vyk_image_new(VYK_PIXEL_GRAY8, kPhoto, kPhoto));
        v3d_mask_from_flags(photos[j].get(), weight.get(), 1);
        for (int k = 0; k < 4; ++k)
            vyk_image_smooth2x2(weight.get());
        v3d_mask_from_flags(photos[j].get(), weight.get(), 0);
        photo_list.push_back(photos[j].get());
        weight_list.push_back(weight.get());
        depth_list.push_back(depth[j].data());
        weights.push_back(std::move(weight));
    }
    std::vector<double> colours(4 * static_cast<size_t>(mesh->vertex_count));
    std::vector<VykVec3> vertex_normals(static_cast<size_t>(mesh->vertex_count));
    std::vector<VykVec3> triangle_normals(static_cast<size_t>(mesh->triangle_count));
    v3d_mesh_sample_colours(mesh->vertex_count, mesh->triangle_count, mesh->vertices, mesh->triangles,
        colours.data(), vertex_normals.data(), triangle_normals.data(), count, photo_list.data(),
        pixel.data(), view.data(), rotation.data());
    ImagePtr texture(vyk_image_new(VYK_PIXEL_BGRA32, W, H));
    vyk_image_clear(texture.get());
    ASSERT_EQ(
        v3d_atlas_render_texture(mesh->texcoord_count, mesh->triangle_count, mesh->texcoords,
            mesh->texcoord_triangles, mesh->vertices, mesh->triangles, colours.data(), vertex_normals.data(),
            triangle_normals.data(), count, photo_list.data(), pixel.data(), view.data(), rotation.data(),
            depth_list.data(), weight_list.data(), texture.get(), 1, nullptr),
        1);

    // The incremental builder, fed the photographs one by one, paints the same texels: each colour
    // the same or, where the whole fill's double mean of a whole number truncated one lower, one more.
    {
        std::unique_ptr<V3dTexBuilder, decltype(&v3d_texbuilder_free)> builder(
            v3d_texbuilder_new(mesh->vertex_count, mesh->triangle_count, mesh->vertices, mesh->triangles,
                mesh->texcoord_count, mesh->texcoords, mesh->texcoord_triangles, W, H, 1),
            &v3d_texbuilder_free);
        ASSERT_TRUE(builder);
        for (int j = 0; j < count; ++j)
            ASSERT_EQ(v3d_texbuilder_add_image(builder.get(), photos[j].get(), &pixel[j], &view[j],
                          &rotation[j], weights[j].get(), nullptr),
                1);
        ImagePtr built(v3d_texbuilder_finish(builder.get(), VYK_PIXEL_BGRA32, nullptr));
        ASSERT_TRUE(built);
        int filled = 0, identical = 0;
        for (int i = 0; i < W * H; ++i) {
            const uint8_t* p = texture->pixels + 4 * i;
            const uint8_t* q = built->pixels + 4 * i;
            ASSERT_EQ(p[3], q[3]) << "texel " << i;
            for (int k = 0; k < 3; ++k) {
                ASSERT_GE(q[k], p[k]) << "texel " << i;
                ASSERT_LE(q[k], p[k] + 1) << "texel " << i;
            }
            filled += p[3];
            identical += p[3] && std::memcmp(p, q, 4) == 0;
        }
        EXPECT_GT(filled, W * H / 3);
        EXPECT_GE(identical, filled * 9 / 10);
        std::printf("builder: %d of %d filled texels identical\n", identical, filled);
    }
    ASSERT_EQ(v3d_texture_dilate(texture.get(), 0, 2, 4, nullptr), 1);
    vyk_image_set_alpha(texture.get(), 0);
    for (int i = 0; i < mesh->texcoord_count; ++i) {
        mesh->texcoords[i].x /= W;
        mesh->texcoords[i].y /= H;
    }

    // A camera between the others.
    ViewPtr held_out = camera_at(95, 5);
    ImagePtr expected = render(truth.get(), pattern.get(), held_out.get());
    ImagePtr rebuilt = render(mesh.get(), texture.get(), held_out.get());
    ASSERT_TRUE(expected && rebuilt);
    const double quality = psnr(expected.get(), rebuilt.get());

    // What the shape alone earns: the rebuilt model painted in the photograph's mean colour.
    double mean[3] = { 0, 0, 0 };
    int covered = 0;
    for (int i = 0; i < kPhoto * kPhoto; ++i)
        if (expected->pixels[4 * i + 3]) {
            for (int k = 0; k < 3; ++k)
                mean[k] += expected->pixels[4 * i + k];
            ++covered;
        }
    ImagePtr flat(vyk_image_new(VYK_PIXEL_BGRA32, 2, 2));
    for (int i = 0; i < 4; ++i) {
        uint8_t* p = flat->pixels + 4 * i;
        p[0] = static_cast<uint8_t>(mean[2] / covered);
        p[1] = static_cast<uint8_t>(mean[1] / covered);
        p[2] = static_cast<uint8_t>(mean[0] / covered);
    }
    ImagePtr painted = render(mesh.get(), flat.get(), held_out.get());
    const double baseline = psnr(expected.get(), painted.get());

    int both = 0, either = 0, truth_pixels = 0;
    for (int i = 0; i < kPhoto * kPhoto; ++i) {
        const bool a = expected->pixels[4 * i + 3] != 0, b = rebuilt->pixels[4 * i + 3] != 0;
        both += a && b;
        either += a || b;
        truth_pixels += a;
    }
    EXPECT_GT(both, truth_pixels * 97 / 100); // the carved shape holds the sphere
    EXPECT_GT(both, either * 93 / 100);
    EXPECT_GT(quality, 28.0) << "baseline " << baseline;
    EXPECT_GT(quality, baseline + 12.0) << "quality " << quality;
    std::printf("held-out PSNR %.2f dB (flat colour %.2f dB), silhouettes %d of %d shared, %d triangles\n",
        quality, baseline, both, either, mesh->triangle_count);
}

} // namespace
