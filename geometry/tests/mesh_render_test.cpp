#include "geometry/mesh_render.h"

#include "geometry/mesh.h"
#include "geometry/tests/render_test_support.h"
#include "libvyk/image.h"
#include "libvyk/progress.h"

#include "libvyk/tests/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using MeshPtr = std::unique_ptr<V3dMesh, decltype(&v3d_mesh_free)>;
using vyk_test::ImagePtr;

MeshPtr new_mesh(bool texcoords)
{
    return MeshPtr(v3d_mesh_new(0, texcoords ? 16 : 0, 0), &v3d_mesh_free);
}

// A BGRA32 texture of one colour.
ImagePtr solid_texture(int w, int h, int r, int g, int b)
{
    ImagePtr t(vyk_image_new(VYK_PIXEL_BGRA32, w, h));
    for (int i = 0; i < w * h; ++i) {
        uint8_t* p = t->pixels + 4 * i;
        p[0] = static_cast<uint8_t>(b);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(r);
        p[3] = 255;
    }
    return t;
}

const uint8_t* pixel(const VykImage* image, int x, int y)
{
    return image->pixels + 4 * (static_cast<size_t>(y) * image->width + x);
}

struct EmptyCase {
    const char* name;
    std::vector<VykVec3> corners; // three per triangle, outward side towards +z
};

class RenderEmpty : public ::testing::TestWithParam<EmptyCase>
{
};

// The camera sits at (0, 0, 10) looking down -z; nothing it can show ends in the image.
TEST_P(RenderEmpty, LeavesOnlyTheBackground)
{
    const EmptyCase& c = GetParam();
    MeshPtr mesh = new_mesh(false);
    for (size_t i = 0; i < c.corners.size(); i += 3) {
        const int a = v3d_mesh_add_vertex(mesh.get(), &c.corners[i]);
        const int b = v3d_mesh_add_vertex(mesh.get(), &c.corners[i + 1]);
        const int d = v3d_mesh_add_vertex(mesh.get(), &c.corners[i + 2]);
        v3d_mesh_add_triangle(mesh.get(), a, b, d, 0, 0, 0);
    }
    ViewPtr view = look_at({ 0, 0, 10 }, { 0, 0, 0 }, { 0, 1, 0 }, M_PI / 3);
    const VykVec3 background = { 0.2, 0.4, 1.0 };
    ImagePtr image(v3d_mesh_render_image(
                       mesh.get(), nullptr, 40, 30, view.get(), nullptr, nullptr, &background, nullptr));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->format, VYK_PIXEL_RGBA32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const uint8_t* p = pixel(image.get(), x, y);
            ASSERT_EQ(p[0], 51);
            ASSERT_EQ(p[1], 102);
            ASSERT_EQ(p[2], 255);
            ASSERT_EQ(p[3], 0) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderEmpty,
    ::testing::Values(EmptyCase { "no_triangles", {} },
        EmptyCase { "beside_the_view", { { 40, 0, 0 }, { 50, 0, 0 }, { 45, 5, 0 } } },
        EmptyCase { "behind_the_camera", { { -1, -1, 20 }, { 1, -1, 20 }, { 0, 1, 20 } } },
        // One corner behind the camera: projecting it would mirror it through the
        // image centre and draw a wrong wedge; the triangle is left out instead.
        EmptyCase { "straddling_the_camera", { { -3, -3, 0 }, { 3, -3, 0 }, { 0, 1, 30 } } },
        EmptyCase { "not_a_number", { { -3, -3, 0 }, { 3, -3, 0 }, { 0, NAN, 0 } } }),
    [](const auto& info) { return std::string(info.param.name); });

struct ShadeCase {
    const char* name;
    bool textured;
    VykVec2 uv;
    bool lit;
    VykVec3 light; // direction before the renderer's quarter turn about x
    VykVec3 colour;
    int expected[4];
};

class RenderShade : public ::testing::TestWithParam<ShadeCase>
{
};

// A square facing the camera fills the image; the texture is one colour (200, 100, 50).
TEST_P(RenderShade, GivesTheExpectedColour)
{
    const ShadeCase& c = GetParam();
    MeshPtr mesh = new_mesh(true);
    const VykVec3 corners[4] = { { -5, -5, 0 }, { 5, -5, 0 }, { 5, 5, 0 }, { -5, 5, 0 } };
    for (const VykVec3& p : corners)
        v3d_mesh_add_vertex(mesh.get(), &p);
    v3d_mesh_add_texcoord(mesh.get(), &c.uv);
    v3d_mesh_add_triangle(mesh.get(), 0, 1, 2, 0, 0, 0);
    v3d_mesh_add_triangle(mesh.get(), 0, 2, 3, 0, 0, 0);
    ImagePtr texture = solid_texture(5, 4, 200, 100, 50);
    ViewPtr view = look_at({ 0, 0, 10 }, { 0, 0, 0 }, { 0, 1, 0 }, M_PI / 6);
    const VykVec3 background = { 0, 0, 0 };
    ImagePtr image(v3d_mesh_render_image(mesh.get(), c.textured ? texture.get() : nullptr, 16, 12, view.get(),
                       c.lit ? &c.light : nullptr, c.lit ? &c.colour : nullptr, &background, nullptr));
    ASSERT_TRUE(image);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint8_t* p = pixel(image.get(), x, y);
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(p[k], c.expected[k]) << "pixel " << x << "," << y << " byte " << k;
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderShade,
    ::testing::Values(ShadeCase { "plain_white", false, { 0.5, 0.5 }, false, {}, {}, { 255, 255, 255, 255 } },
        // (0, -1, 0) turned by -pi/2 about x points at the camera.
        ShadeCase { "lit_facing", false, { 0.5, 0.5 }, true, { 0, -1, 0 }, { 0.5, 1.0, 0.25 },
            { 127, 255, 63, 255 } },
        ShadeCase {
            "lit_from_behind", false, { 0.5, 0.5 }, true, { 0, 1, 0 }, { 1, 1, 1 }, { 0, 0, 0, 255 } },
        ShadeCase { "lit_edge_on", false, { 0.5, 0.5 }, true, { 1, 0, 0 }, { 1, 1, 1 }, { 0, 0, 0, 255 } },
        ShadeCase { "textured", true, { 0.5, 0.5 }, false, {}, {}, { 200, 100, 50, 255 } },
        ShadeCase {
            "textured_lit", true, { 0.5, 0.5 }, true, { 0, -2, 0 }, { 0.5, 0.5, 1.0 }, { 100, 50, 50, 255 } },
        ShadeCase {
            "textured_from_behind", true, { 0.5, 0.5 }, true, { 0, 1, 0 }, { 1, 1, 1 }, { 0, 0, 0, 255 } },
        ShadeCase { "first_texel", true, { 0.0, 0.0 }, false, {}, {}, { 200, 100, 50, 255 } },
        ShadeCase { "last_texel_column", true, { 1.1, 0.5 }, false, {}, {}, { 0, 0, 0, 0 } },
        ShadeCase { "last_texel_row", true, { 0.5, 1.2 }, false, {}, {}, { 0, 0, 0, 0 } },
        ShadeCase { "outside_the_texture", true, { -0.1, 0.5 }, false, {}, {}, { 0, 0, 0, 0 } }),
    [](const auto& info) { return std::string(info.param.name); });

// Bilinear lookup: with a texture whose red channel rises by 10 per column, the pixel at the
// square's centre reads the value between the texels.
TEST(RenderTexture, InterpolatesBetweenTexels)
{
    MeshPtr mesh = new_mesh(true);
    const VykVec3 corners[4] = { { -5, -5, 0 }, { 5, -5, 0 }, { 5, 5, 0 }, { -5, 5, 0 } };
    for (const VykVec3& p : corners)
        v3d_mesh_add_vertex(mesh.get(), &p);
    const VykVec2 uv[4] = { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };
    for (const VykVec2& t : uv)
        v3d_mesh_add_texcoord(mesh.get(), &t);
    v3d_mesh_add_triangle(mesh.get(), 0, 1, 2, 0, 1, 2);
    v3d_mesh_add_triangle(mesh.get(), 0, 2, 3, 0, 2, 3);
    ImagePtr texture = solid_texture(11, 3, 0, 0, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 11; ++x)
            texture->pixels[4 * (y * 11 + x) + 2] = static_cast<uint8_t>(10 * x);
    // The camera sees exactly the square: its edge at pixel 0 and at pixel 64.
    ViewPtr view = look_at({ 0, 0, 10 }, { 0, 0, 0 }, { 0, 1, 0 }, 2 * std::atan(0.5));
    const VykVec3 background = { 0, 0, 0 };
    ImagePtr image(v3d_mesh_render_image(
                       mesh.get(), texture.get(), 64, 64, view.get(), nullptr, nullptr, &background, nullptr));
    ASSERT_TRUE(image);
    for (int x : { 3, 20, 31, 50 }) {
        // Pixel centre x + 0.5 of 64 is texel (x + 0.5) / 64 * 10.
        const double expected = (x + 0.5) / 64.0 * 100.0;
        EXPECT_NEAR(pixel(image.get(), x, 32)[0], expected, 1.0) << x;
    }
}

struct CameraCase {
    const char* name;
    VykVec3 eye, up;
    double znear; // with a near plane the pixel matrix's third and fourth rows differ
};

class RenderDepth : public ::testing::TestWithParam<CameraCase>
{
};

// Interpenetrating triangles each carry their own texture colour; every pixel must show the
// triangle an exact ray cast meets first, whatever order the triangles are drawn in.
TEST_P(RenderDepth, ShowsTheNearestTriangle)
{
    const CameraCase& c = GetParam();
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> centre(-2.0, 2.0), spread(-1.5, 1.5);
    const int count = 120;
    MeshPtr mesh = new_mesh(true);
    const int tw = 3 * count + 1;
    ImagePtr texture = solid_texture(tw, 3, 0, 0, 0);
    for (int k = 0; k < count; ++k) {
        const VykVec3 m = { centre(rng), centre(rng), centre(rng) };
        int v[3];
        for (int i = 0; i < 3; ++i) {
            const VykVec3 p = { m.x + spread(rng), m.y + spread(rng), m.z + spread(rng) };
            v[i] = v3d_mesh_add_vertex(mesh.get(), &p);
        }
        const VykVec2 uv = { (3.0 * k + 1.0) / (tw - 1), 0.5 };
        const int t = v3d_mesh_add_texcoord(mesh.get(), &uv);
        v3d_mesh_add_triangle(mesh.get(), v[0], v[1], v[2], t, t, t);
        for (int x = 3 * k; x < 3 * k + 3; ++x)
            for (int y = 0; y < 3; ++y) {
                uint8_t* p = texture->pixels + 4 * (y * tw + x);
                p[2] = static_cast<uint8_t>(k + 1);
                p[1] = static_cast<uint8_t>(255 - k);
            }
    }
    const int w = 96, h = 72;
    ViewPtr view = look_at(c.eye, { 0, 0, 0 }, c.up, M_PI / 3);
    vyk_view_set_clip(view.get(), c.znear, 20000.0);
    const VykVec3 background = { 0, 0, 0 };
    ImagePtr image(v3d_mesh_render_image(
                       mesh.get(), texture.get(), w, h, view.get(), nullptr, nullptr, &background, nullptr));
    ASSERT_TRUE(image);
    const std::vector<RayHit> hits = cast_rays(mesh.get(), view.get(), w, h);
    int compared = 0, covered = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const RayHit& hit = hits[static_cast<size_t>(y) * w + x];
            if (hit.ambiguous)
                continue;
            const uint8_t* p = pixel(image.get(), x, y);
            const int shown = p[3] ? p[0] - 1 : -1;
            ASSERT_EQ(shown, hit.triangle) << "pixel " << x << "," << y;
            ++compared;
            covered += hit.triangle >= 0;
        }
    EXPECT_GT(compared, w * h * 9 / 10);
    EXPECT_GT(covered, w * h / 10);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderDepth,
    ::testing::Values(CameraCase { "front", { 0, 0, 9 }, { 0, 1, 0 }, 0.0 },
        CameraCase { "oblique", { 5.4, -4.2, 6.6 }, { 0, 0, 1 }, 0.0 },
        CameraCase { "below_rolled", { -1.8, 1.2, -9 }, { 1, 1, 0 }, 0.0 },
        CameraCase { "near_plane", { 5.4, -4.2, 6.6 }, { 0, 0, 1 }, 2.0 }),
    [](const auto& info) { return std::string(info.param.name); });

int always_cancel(void*)
{
    return 1;
}

TEST(RenderImage, RefusesBadArgumentsAndStopsOnCancel)
{
    MeshPtr mesh = new_mesh(false);
    const VykVec3 corners[3] = { { -5, -5, 0 }, { 5, -5, 0 }, { 0, 5, 0 } };
    for (const VykVec3& p : corners)
        v3d_mesh_add_vertex(mesh.get(), &p);
    v3d_mesh_add_triangle(mesh.get(), 0, 1, 2, 0, 0, 0);
    ViewPtr view = look_at({ 0, 0, 10 }, { 0, 0, 0 }, { 0, 1, 0 }, M_PI / 3);
    const VykVec3 background = { 0, 0, 0 };
    EXPECT_EQ(
        v3d_mesh_render_image(nullptr, nullptr, 8, 8, view.get(), nullptr, nullptr, &background, nullptr),
        nullptr);
    EXPECT_EQ(
        v3d_mesh_render_image(mesh.get(), nullptr, 8, 8, nullptr, nullptr, nullptr, &background, nullptr),
        nullptr);
    EXPECT_EQ(
        v3d_mesh_render_image(mesh.get(), nullptr, 0, 8, view.get(), nullptr, nullptr, &background, nullptr),
        nullptr);

    // A cancelled scan leaves the image at the background.
    VykProgress* progress
        = vyk_progress_new(nullptr, 0.01, nullptr, always_cancel, nullptr, nullptr, nullptr, nullptr, 0);
    ImagePtr image(v3d_mesh_render_image(
                       mesh.get(), nullptr, 256, 256, view.get(), nullptr, nullptr, &background, progress));
    vyk_progress_free(progress);
    ASSERT_TRUE(image);
    int drawn = 0;
    for (int i = 0; i < 256 * 256; ++i)
        drawn += image->pixels[4 * i + 3] != 0;
    EXPECT_LT(drawn, 256 * 256 / 8);
}

} // namespace
