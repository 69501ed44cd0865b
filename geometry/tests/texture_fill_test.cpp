#include "geometry/texture_fill.h"

#include "geometry/mesh.h"
#include "geometry/tests/render_test_support.h"
#include "libvyk/image.h"
#include "libvyk/mat3.h"
#include "libvyk/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include <pthread.h>
#include <random>
#include <sched.h>
#include <string>
#include <vector>

namespace {

using MeshPtr = std::unique_ptr<V3dMesh, decltype(&v3d_mesh_free)>;
using ImagePtr = std::unique_ptr<VykImage, decltype(&vyk_image_free)>;

ImagePtr new_image(VykPixelFormat format, int w, int h)
{
    ImagePtr image(vyk_image_new(format, w, h), &vyk_image_free);
    std::fill(image->pixels, image->pixels + static_cast<size_t>(w) * h * (format >> 28), uint8_t { 0 });
    return image;
}

// The three matrices a photograph brings, from a view.
struct Camera {
    VykMat4 pixel, view;
    VykMat3 rotation;
};

Camera camera_of(const VykView* view, int w, int h)
{
    Camera c;
    vyk_view_get_pixel_matrix(view, w, h, &c.pixel);
    vyk_view_get_modelview(view, &c.view);
    vyk_mat3_from_mat4(&c.rotation, &c.view);
    return c;
}

int always_cancel(void*)
{
    return 1;
}

void record_progress(void* user, double fraction)
{
    *static_cast<double*>(user) = fraction;
}

// ---- depth images ----

struct DepthCase {
    const char* name;
    VykVec3 eye, up;
};

class DepthRender : public ::testing::TestWithParam<DepthCase>
{
};

// Interpenetrating triangles: every pixel holds the depth (plus 1) of the nearest front-facing
// triangle an exact ray cast finds, or 1e20 where the ray meets none.
TEST_P(DepthRender, MatchesRayCasting)
{
    const DepthCase& c = GetParam();
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> centre(-20.0, 20.0), spread(-15.0, 15.0);
    MeshPtr mesh(v3d_mesh_new(0, 0, 0), &v3d_mesh_free);
    for (int k = 0; k < 100; ++k) {
        const VykVec3 m = { centre(rng), centre(rng), centre(rng) };
        int v[3];
        for (int& i : v) {
            const VykVec3 p = { m.x + spread(rng), m.y + spread(rng), m.z + spread(rng) };
            i = v3d_mesh_add_vertex(mesh.get(), &p);
        }
        v3d_mesh_add_triangle(mesh.get(), v[0], v[1], v[2], 0, 0, 0);
    }
    const int w = 80, h = 60;
    ViewPtr view = look_at(c.eye, { 0, 0, 0 }, c.up, M_PI / 3);
    const Camera cam = camera_of(view.get(), w, h);
    std::vector<float> depth(static_cast<size_t>(w) * h);
    ASSERT_EQ(v3d_mesh_render_depth(mesh->vertex_count, mesh->triangle_count, mesh->vertices, mesh->triangles,
                  &cam.pixel, w, h, depth.data(), nullptr),
        1);
    const std::vector<RayHit> hits = cast_rays(mesh.get(), view.get(), w, h);
    int compared = 0, covered = 0;
    for (size_t i = 0; i < hits.size(); ++i) {
        if (hits[i].ambiguous)
            continue;
        ++compared;
        if (hits[i].triangle < 0) {
            ASSERT_EQ(depth[i], 1e20f) << "pixel " << i;
        } else {
            ++covered;
            ASSERT_NEAR(depth[i], hits[i].depth, hits[i].tolerance + 1e-6 * hits[i].depth) << "pixel " << i;
        }
    }
    EXPECT_GT(compared, w * h * 8 / 10);
    EXPECT_GT(covered, w * h / 25);
}

INSTANTIATE_TEST_SUITE_P(Cases, DepthRender,
    ::testing::Values(DepthCase { "front", { 0, 0, 150 }, { 0, 1, 0 } },
        DepthCase { "oblique", { 90, -70, 80 }, { 0, 0, 1 } },
        DepthCase { "below_rolled", { -30, 20, -140 }, { 1, 1, 0 } }),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing drawable leaves 1e20 everywhere: no triangles, a triangle with a corner behind the
// camera (its mirrored image point would otherwise be drawn), a corner that is not a number.
TEST(DepthRenderEdges, LeavesFarDepthWhereNothingIsDrawn)
{
    const std::vector<std::vector<VykVec3>> cases = {
        {},
        { { -30, -30, 0 }, { 30, -30, 0 }, { 0, 10, 300 } },
        { { -30, -30, 0 }, { 30, -30, 0 }, { 0, NAN, 0 } },
    };
    ViewPtr view = look_at({ 0, 0, 100 }, { 0, 0, 0 }, { 0, 1, 0 }, M_PI / 3);
    const Camera cam = camera_of(view.get(), 32, 24);
    for (size_t n = 0; n < cases.size(); ++n) {
        std::vector<float> depth(32 * 24, 0.0f);
        const int triangles[3] = { 0, 1, 2 };
        const int count = static_cast<int>(cases[n].size());
        ASSERT_EQ(v3d_mesh_render_depth(count, count / 3, cases[n].data(), triangles, &cam.pixel, 32, 24,
                      depth.data(), nullptr),
            1);
        for (float d : depth)
            ASSERT_EQ(d, 1e20f) << "case " << n;
    }
}

// ---- weight images ----

TEST(MaskFromFlags, WeighsByTheTextureFlagsThenTheSilhouette)
{
    // Mask byte: bit 0 silhouette, bit 1 texture on, bit 2 texture off.
    struct Row {
        uint8_t flags;
        uint8_t after_flags, after_silhouette;
    };
    const Row rows[] = { { 0, 1, 0 }, { 1, 1, 1 }, { 2, 255, 0 }, { 3, 255, 255 }, { 4, 0, 0 }, { 5, 0, 0 },
        { 6, 255, 0 }, { 7, 255, 255 }, { 0xfd, 0, 0 } };
    const int n = static_cast<int>(sizeof rows / sizeof rows[0]);
    ImagePtr photo = new_image(VYK_PIXEL_BGRA32, n, 1);
    ImagePtr weight = new_image(VYK_PIXEL_GRAY8, n, 1);
    for (int i = 0; i < n; ++i) {
        photo->pixels[4 * i + 3] = rows[i].flags;
        photo->pixels[4 * i] = 0xff; // colour bytes play no part
    }
    ASSERT_EQ(v3d_mask_from_flags(photo.get(), weight.get(), 1), n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(weight->pixels[i], rows[i].after_flags) << "flags " << int(rows[i].flags);
    ASSERT_EQ(v3d_mask_from_flags(photo.get(), weight.get(), 0), n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(weight->pixels[i], rows[i].after_silhouette) << "flags " << int(rows[i].flags);

    ImagePtr small = new_image(VYK_PIXEL_GRAY8, n - 1, 1);
    EXPECT_EQ(v3d_mask_from_flags(photo.get(), small.get(), 1), 0);
    EXPECT_EQ(v3d_mask_from_flags(weight.get(), weight.get(), 1), 0);
    EXPECT_EQ(v3d_mask_from_flags(nullptr, weight.get(), 1), 0);
}

// ---- vertex colours ----

// A closed octahedron wound outwards: every triangle and vertex normal points into it.
TEST(SampleColours, NormalsPointInwards)
{
    const VykVec3 v[6] = { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } };
    const int t[8][3] = { { 0, 2, 4 }, { 2, 1, 4 }, { 1, 3, 4 }, { 3, 0, 4 }, { 2, 0, 5 }, { 1, 2, 5 },
        { 3, 1, 5 }, { 0, 3, 5 } };
    std::vector<double> colours(24);
    std::vector<VykVec3> vn(6), tn(8);
    v3d_mesh_sample_colours(
        6, 8, v, &t[0][0], colours.data(), vn.data(), tn.data(), 0, nullptr, nullptr, nullptr, nullptr);
    for (int k = 0; k < 8; ++k) {
        const VykVec3& a = v[t[k][0]];
        const VykVec3& b = v[t[k][1]];
        const VykVec3& c = v[t[k][2]];
        const VykVec3 centroid = { (a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3 };
        EXPECT_NEAR(
            tn[k].x * centroid.x + tn[k].y * centroid.y + tn[k].z * centroid.z, -1.0 / std::sqrt(3.0), 1e-12);
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(vn[i].x * v[i].x + vn[i].y * v[i].y + vn[i].z * v[i].z, -1.0, 1e-12);
    for (double c : colours)
        EXPECT_EQ(c, 0.0); // no photograph: nothing coloured
}

struct CosineCase {
    const char* name;
    double cosine;
    uint8_t mask;
    bool coloured;
};

class SampleCosine : public ::testing::TestWithParam<CosineCase>
{
};

// A tiny triangle on z = 0 (outside +z) seen by one camera at a chosen cosine; the photograph is
// one colour.
TEST_P(SampleCosine, ColoursOnlyAboveTheLimit)
{
    const CosineCase& c = GetParam();
    const VykVec3 v[3] = { { 0, 0, 0 }, { 1e-4, 0, 0 }, { 0, 1e-4, 0 } };
    const int t[3] = { 0, 1, 2 };
    const double s = std::sqrt(1.0 - c.cosine * c.cosine);
    ViewPtr view = look_at({ 100 * s, 0, 100 * c.cosine }, { 0, 0, 0 }, { 0, 1, 0 }, M_PI / 4);
    const Camera cam = camera_of(view.get(), 16, 16);
    ImagePtr photo = new_image(VYK_PIXEL_BGRA32, 16, 16);
    for (int i = 0; i < 256; ++i) {
        uint8_t* p = photo->pixels + 4 * i;
        p[0] = 30; // blue
        p[1] = 20;
        p[2] = 10; // red
        p[3] = c.mask;
    }
    const VykImage* photos[1] = { photo.get() };
    std::vector<double> colours(12, -1.0);
    std::vector<VykVec3> vn(3), tn(1);
    v3d_mesh_sample_colours(
        3, 1, v, t, colours.data(), vn.data(), tn.data(), 1, photos, &cam.pixel, &cam.view, &cam.rotation);
    for (int i = 0; i < 3; ++i) {
        const double* col = &colours[4 * i];
        if (c.coloured) {
            EXPECT_NEAR(col[0], 10, 1e-9);
            EXPECT_NEAR(col[1], 20, 1e-9);
            EXPECT_NEAR(col[2], 30, 1e-9);
            EXPECT_EQ(col[3], 1.0);
        } else {
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(col[k], 0.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleCosine,
    ::testing::Values(CosineCase { "square", 1.0, 1, true }, CosineCase { "just_above", 0.1002, 1, true },
        CosineCase { "just_below", 0.0998, 1, false }, CosineCase { "from_behind", -0.8, 1, false },
        CosineCase { "masked_out", 1.0, 0, false }),
    [](const auto& info) { return std::string(info.param.name); });

// A strip of four squares seen only at its two ends (red on the left, blue on the right): the
// vertices between take their colours from their neighbours pass by pass, and a separate
// triangle no camera sees stays uncoloured.
TEST(SampleColours, FillsHolesFromRingNeighbours)
{
    std::vector<VykVec3> v;
    std::vector<int> t;
    for (int i = 0; i <= 4; ++i) {
        v.push_back({ 10.0 * i, 0, 0 });
        v.push_back({ 10.0 * i, 10, 0 });
    }
    for (int i = 0; i < 4; ++i) {
        const int a = 2 * i, b = 2 * i + 2, c = 2 * i + 3, d = 2 * i + 1;
        t.insert(t.end(), { a, b, c, a, c, d });
    }
    const int lone = static_cast<int>(v.size());
    v.push_back({ 0, 0, 50 });
    v.push_back({ 1, 0, 50 });
    v.push_back({ 0, 1, 50 });
    t.insert(t.end(), { lone, lone + 2, lone + 1 }); // faces away from the camera
    const int nv = static_cast<int>(v.size()), nt = static_cast<int>(t.size() / 3);

    ViewPtr view = look_at({ 20, 5, 100 }, { 20, 5, 0 }, { 0, 1, 0 }, M_PI / 4);
    const int w = 64, h = 64;
    const Camera cam = camera_of(view.get(), w, h);
    ImagePtr photo = new_image(VYK_PIXEL_BGRA32, w, h);
    // Only pixels that vertices of the first and last columns fall on are in the silhouette.
    for (int i = 0; i < nv; ++i) {
        const bool left = v[i].x == 0.0 && v[i].z == 0.0, right = v[i].x == 40.0;
        if (!left && !right)
            continue;
        const VykVec3 q = { cam.pixel.m[0] * v[i].x + cam.pixel.m[4] * v[i].y + cam.pixel.m[12],
            cam.pixel.m[1] * v[i].x + cam.pixel.m[5] * v[i].y + cam.pixel.m[13],
            cam.pixel.m[2] * v[i].x + cam.pixel.m[6] * v[i].y + cam.pixel.m[14] };
        const int x = static_cast<int>(q.x / q.z + 0.5), y = static_cast<int>(q.y / q.z + 0.5);
        uint8_t* p = photo->pixels + 4 * (y * w + x);
        p[0] = left ? 0 : 255;
        p[2] = left ? 255 : 0;
        p[3] = 1;
    }
    const VykImage* photos[1] = { photo.get() };
    std::vector<double> colours(4 * static_cast<size_t>(nv));
    std::vector<VykVec3> vn(static_cast<size_t>(nv)), tn(static_cast<size_t>(nt));
    v3d_mesh_sample_colours(nv, nt, v.data(), t.data(), colours.data(), vn.data(), tn.data(), 1, photos,
        &cam.pixel, &cam.view, &cam.rotation);
    for (int i = 0; i < 10; ++i) {
        const double* c = &colours[4 * static_cast<size_t>(i)];
        const int column = i / 2;
        EXPECT_EQ(c[3], 1.0) << "vertex " << i;
        if (column <= 1) {
            EXPECT_NEAR(c[0], 255, 1e-9) << "vertex " << i;
        }
        if (column >= 3) {
            EXPECT_NEAR(c[2], 255, 1e-9) << "vertex " << i;
        }
        if (column == 2) {
            EXPECT_GT(c[0], 0.0) << "vertex " << i;
            EXPECT_GT(c[2], 0.0) << "vertex " << i;
            EXPECT_NEAR(c[0] + c[2], 255, 1e-9) << "vertex " << i;
        }
    }
    for (int i = lone; i < nv; ++i)
        EXPECT_EQ(colours[4 * static_cast<size_t>(i) + 3], 0.0);
}

// ---- texture filling ----

// A 64 x 64 square at z = 0 (outside +z) mapped onto a 16 x 16 texture, photographed straight on
// from 100 units by a 160 x 160 camera whose red and green are the pixel's x and y. A texel
// therefore spans 8 photograph pixels and its colour is the mean of x and y over its samples.
struct FillScene {
    std::vector<VykVec3> vertices = { { 0, 0, 0 }, { 64, 0, 0 }, { 64, 64, 0 }, { 0, 64, 0 } };
    std::vector<int> triangles = { 0, 1, 2, 0, 2, 3 };
    // Texel y grows downwards while world y grows upwards.
    int size; // texels along each side
    std::vector<VykVec2> texcoords;
    std::vector<double> colours = std::vector<double>(16, 0.0);
    std::vector<VykVec3> vertex_normals = std::vector<VykVec3>(4), triangle_normals = std::vector<VykVec3>(2);
    Camera cam;
    ImagePtr photo = new_image(VYK_PIXEL_BGRA32, 160, 160);
    ImagePtr weight = new_image(VYK_PIXEL_GRAY8, 160, 160);
    std::vector<float> depth = std::vector<float>(160 * 160, 1e20f);
    ImagePtr texture;

    explicit FillScene(int texels = 16)
        : size(texels)
        , texcoords { { 0, 1.0 * texels }, { 1.0 * texels, 1.0 * texels }, { 1.0 * texels, 0 }, { 0, 0 } }
        , texture(new_image(VYK_PIXEL_BGRA32, texels, texels))
    {
        ViewPtr view = look_at({ 32, 32, 100 }, { 32, 32, 0 }, { 0, 1, 0 }, 2 * std::atan(0.4));
        cam = camera_of(view.get(), 160, 160);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 160; ++x) {
                uint8_t* p = photo->pixels + 4 * (y * 160 + x);
                p[0] = 77;
                p[1] = static_cast<uint8_t>(y);
                p[2] = static_cast<uint8_t>(x);
                p[3] = 1;
                weight->pixels[y * 160 + x] = 1;
            }
        v3d_mesh_sample_colours(4, 2, vertices.data(), triangles.data(), colours.data(),
            vertex_normals.data(), triangle_normals.data(), 0, nullptr, nullptr, nullptr, nullptr);
        // Vertex colours the texels fall back on: (10.5, 20.5, 30.5).
        for (int i = 0; i < 4; ++i) {
            colours[4 * i] = 10.5;
            colours[4 * i + 1] = 20.5;
            colours[4 * i + 2] = 30.5;
            colours[4 * i + 3] = 1.0;
        }
    }

    int fill(int supersampling, VykProgress* progress = nullptr)
    {
        const VykImage* photos[1] = { photo.get() };
        const VykImage* weights[1] = { weight.get() };
        const float* depths[1] = { depth.data() };
        return v3d_atlas_render_texture(4, 2, texcoords.data(), triangles.data(), vertices.data(),
            triangles.data(), colours.data(), vertex_normals.data(), triangle_normals.data(), 1, photos,
            &cam.pixel, &cam.view, &cam.rotation, depths, weights, texture.get(), supersampling, progress);
    }

    // The photograph pixel position of texel (i, j)'s centre.
    VykVec2 seen_at(int i, int j) const
    {
        const double X = (i + 0.5) * 64.0 / size, Y = 64.0 - (j + 0.5) * 64.0 / size;
        const double* m = cam.pixel.m;
        const double qx = m[0] * X + m[4] * Y + m[12], qy = m[1] * X + m[5] * Y + m[13];
        const double qz = m[2] * X + m[6] * Y + m[14];
        return { qx / qz, qy / qz };
    }
};

struct FillCase {
    const char* name;
    int supersampling;
    std::function<void(FillScene&)> change;
    bool from_photo; // else the vertex colours
};

class TextureFill : public ::testing::TestWithParam<FillCase>
{
};

TEST_P(TextureFill, BlendsThePhotographOrFallsBack)
{
    const FillCase& c = GetParam();
    FillScene scene;
    if (c.change)
        c.change(scene);
    ASSERT_EQ(scene.fill(c.supersampling), 1);
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) {
            const uint8_t* p = scene.texture->pixels + 4 * (j * 16 + i);
            ASSERT_EQ(p[3], 1) << "texel " << i << "," << j;
            if (c.from_photo) {
                const VykVec2 at = scene.seen_at(i, j);
                ASSERT_NEAR(p[2], at.x, 1.0) << "texel " << i << "," << j;
                ASSERT_NEAR(p[1], at.y, 1.0) << "texel " << i << "," << j;
                ASSERT_NEAR(p[0], 77, 1);
            } else {
                ASSERT_EQ(p[2], 10) << "texel " << i << "," << j;
                ASSERT_EQ(p[1], 20);
                ASSERT_EQ(p[0], 30);
            }
        }
}

// The surface lies at depth 100; depth images store depth + 1.
void set_depth(FillScene& s, float value)
{
    std::fill(s.depth.begin(), s.depth.end(), value);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextureFill,
    ::testing::Values(FillCase { "seen", 1, nullptr, true },
        // Every sample of a texel counts, also those of the last texel row and column.
        FillCase { "supersampled", 2, nullptr, true }, FillCase { "supersampled_3", 3, nullptr, true },
        FillCase { "on_the_surface", 1, [](FillScene& s) { set_depth(s, 101.0f); }, true },
        FillCase { "behind_by_1_5", 1, [](FillScene& s) { set_depth(s, 99.5f); }, true },
        FillCase { "behind_by_2_5", 1, [](FillScene& s) { set_depth(s, 98.5f); }, false },
        FillCase { "zero_weight", 1,
            [](FillScene& s) { std::fill_n(s.weight->pixels, 160 * 160, uint8_t { 0 }); }, false },
        // The square lands on x in [0, 1): the first column takes nothing.
        FillCase { "first_column", 1,
            [](FillScene& s) {
                for (int k : { 0, 4, 8, 12 })
                    s.cam.pixel.m[k] = 0.5 * s.cam.pixel.m[k + 2];
            },
            false },
        // The camera's pixel matrix says the square lies behind it.
        FillCase { "behind_the_camera", 1,
            [](FillScene& s) {
                for (int k = 0; k < 16; ++k)
                    s.cam.pixel.m[k] = -s.cam.pixel.m[k];
            },
            false },
        FillCase { "not_a_number", 1, [](FillScene& s) { s.cam.pixel.m[0] = NAN; }, false },
        // A photograph not of 4 bytes per pixel takes no part.
        FillCase { "gray_photograph", 1, [](FillScene& s) { s.photo = new_image(VYK_PIXEL_GRAY8, 160, 160); },
            false }),
    [](const auto& info) { return std::string(info.param.name); });

// Two photographs of different colour: a weight of 255 (texture on) outweighs a weight of 1.
TEST(TextureFillBlend, WeightsDecideTheMix)
{
    FillScene scene;
    ImagePtr photo2 = new_image(VYK_PIXEL_BGRA32, 160, 160);
    ImagePtr weight2 = new_image(VYK_PIXEL_GRAY8, 160, 160);
    for (int i = 0; i < 160 * 160; ++i) {
        photo2->pixels[4 * i + 2] = 255;
        photo2->pixels[4 * i + 3] = 1;
        weight2->pixels[i] = 255;
    }
    const VykImage* photos[2] = { scene.photo.get(), photo2.get() };
    const VykImage* weights[2] = { scene.weight.get(), weight2.get() };
    const float* depths[2] = { scene.depth.data(), scene.depth.data() };
    const VykMat4 pixel[2] = { scene.cam.pixel, scene.cam.pixel };
    const VykMat4 view[2] = { scene.cam.view, scene.cam.view };
    const VykMat3 rotation[2] = { scene.cam.rotation, scene.cam.rotation };
    ASSERT_EQ(v3d_atlas_render_texture(4, 2, scene.texcoords.data(), scene.triangles.data(),
                  scene.vertices.data(), scene.triangles.data(), scene.colours.data(),
                  scene.vertex_normals.data(), scene.triangle_normals.data(), 2, photos, pixel, view,
                  rotation, depths, weights, scene.texture.get(), 1, nullptr),
        1);
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) {
            const uint8_t* p = scene.texture->pixels + 4 * (j * 16 + i);
            const VykVec2 at = scene.seen_at(i, j);
            // (x + 255 * 255) / 256 and (y + 0) / 256 and (77 + 0) / 256.
            EXPECT_NEAR(p[2], (at.x + 255.0 * 255.0) / 256.0, 1.0);
            EXPECT_NEAR(p[1], at.y / 256.0, 1.0);
            EXPECT_LE(p[0], 1);
        }
}

// Texel rows run on the parallel jobs; a thread bound to one processor fills alone. Both must
// give the same bytes.
TEST(TextureFillThreads, SameTextureOnOneProcessor)
{
    FillScene shared(128), alone(128);
    ASSERT_EQ(shared.fill(3), 1);
    int result = -1;
    std::thread single([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(sched_getcpu(), &set);
        pthread_setaffinity_np(pthread_self(), sizeof set, &set);
        result = alone.fill(3);
    });
    single.join();
    ASSERT_EQ(result, 1);
    EXPECT_EQ(0, std::memcmp(shared.texture->pixels, alone.texture->pixels, 128 * 128 * 4));
    for (int j = 0; j < 128; j += 9)
        for (int i = 0; i < 128; i += 7) {
            const VykVec2 at = shared.seen_at(i, j);
            EXPECT_NEAR(shared.texture->pixels[4 * (j * 128 + i) + 2], at.x, 1.0);
        }
}

TEST(TextureFillCancel, StopsBeforePainting)
{
    FillScene scene;
    VykProgress* progress
        = vyk_progress_new(nullptr, 0.01, nullptr, always_cancel, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(scene.fill(1, progress), 0);
    vyk_progress_free(progress);
    for (int i = 0; i < 16 * 16 * 4; ++i)
        ASSERT_EQ(scene.texture->pixels[i], 0);
}

// ---- dilation ----

// One painted texel (40, 80, 120) in the middle of a 21 x 21 texture.
ImagePtr dot_texture()
{
    ImagePtr t = new_image(VYK_PIXEL_BGRA32, 21, 21);
    uint8_t* p = t->pixels + 4 * (10 * 21 + 10);
    p[0] = 40;
    p[1] = 80;
    p[2] = 120;
    p[3] = 1;
    return t;
}

TEST(TextureDilate, GrowsSixRingsDarkeningTheOuterOnes)
{
    ImagePtr t = dot_texture();
    double last = 0.0;
    VykProgress* progress
        = vyk_progress_new(&last, 0.0, nullptr, nullptr, nullptr, record_progress, nullptr, nullptr, 0);
    ASSERT_EQ(v3d_texture_dilate(t.get(), 0, 2, 4, progress), 1);
    EXPECT_DOUBLE_EQ(last, 1.0);
    vyk_progress_free(progress);
    for (int y = 1; y < 20; ++y)
        for (int x = 1; x < 20; ++x) {
            const uint8_t* p = t->pixels + 4 * (y * 21 + x);
            const int ring = std::max(std::abs(x - 10), std::abs(y - 10));
            if (ring > 6) {
                EXPECT_EQ(p[3], 0) << x << "," << y;
                continue;
            }
            EXPECT_EQ(p[3], 1) << x << "," << y;
            if (ring <= 3) { // the first passes + 1 passes copy the colour
                EXPECT_EQ(p[0], 40) << x << "," << y;
                EXPECT_EQ(p[2], 120) << x << "," << y;
            } else {
                EXPECT_LT(p[2], 120) << x << "," << y;
                EXPECT_GT(p[2], 0) << x << "," << y;
            }
        }
    // The border repeats its inner neighbour; the corners take the inner row's copies.
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(0, std::memcmp(t->pixels + 4 * (i * 21), t->pixels + 4 * (i * 21 + 1), 4)) << i;
        EXPECT_EQ(0, std::memcmp(t->pixels + 4 * (i * 21 + 20), t->pixels + 4 * (i * 21 + 19), 4)) << i;
        EXPECT_EQ(0, std::memcmp(t->pixels + 4 * i, t->pixels + 4 * (21 + i), 4)) << i;
        EXPECT_EQ(0, std::memcmp(t->pixels + 4 * (20 * 21 + i), t->pixels + 4 * (19 * 21 + i), 4)) << i;
    }
}

TEST(TextureDilate, AllRecomputesPaintedTexelsAndCancelStopsAfterAPass)
{
    ImagePtr t = dot_texture();
    ASSERT_EQ(v3d_texture_dilate(t.get(), 1, 1, 0, nullptr), 1);
    // The dot itself had no painted neighbour and keeps its colour; its ring took it.
    const uint8_t* centre = t->pixels + 4 * (10 * 21 + 10);
    EXPECT_EQ(centre[2], 120);
    EXPECT_EQ(t->pixels[4 * (9 * 21 + 9) + 2], 120);
    // Second pass with all set: the centre now averages its 8 painted neighbours.
    t->pixels[4 * (9 * 21 + 9) + 2] = 0;
    ASSERT_EQ(v3d_texture_dilate(t.get(), 1, 1, 0, nullptr), 1);
    EXPECT_EQ(centre[2], 120 * 7 / 8);

    ImagePtr u = dot_texture();
    VykProgress* progress
        = vyk_progress_new(nullptr, 0.0, nullptr, always_cancel, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(v3d_texture_dilate(u.get(), 0, 2, 4, progress), 0);
    vyk_progress_free(progress);
    EXPECT_EQ(u->pixels[4 * (9 * 21 + 9) + 3], 1);
    EXPECT_EQ(u->pixels[4 * (8 * 21 + 8) + 3], 0);
}

} // namespace
