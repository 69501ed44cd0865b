#include "geometry/texture_fill.h"

#include "geometry/mesh.h"
#include "geometry/rasterizer.h"
#include "geometry/tests/render_test_support.h"
#include "libvyk/byte_matrix.h"
#include "libvyk/byte_matrix_filter.h"
#include "libvyk/image.h"
#include "libvyk/mat3.h"
#include "libvyk/progress.h"

#include "libvyk/tests/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

#include <pthread.h>
#include <random>
#include <sched.h>
#include <string>
#include <vector>

namespace {

using MeshPtr = std::unique_ptr<V3dMesh, decltype(&v3d_mesh_free)>;
using vyk_test::ImagePtr;
using MatrixPtr = std::unique_ptr<VykByteMatrix, decltype(&vyk_bytemat_free)>;

ImagePtr new_image(VykPixelFormat format, int w, int h)
{
    ImagePtr image(vyk_image_new(format, w, h));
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

struct DepthScan {
    const VykVec3* vertices;
    const int* triangles;
    const double* m;
    int width;
    float* depth;
};

// The depth image is scanned triangle by triangle. It must hold exactly what one region scan of
// the whole image gives (the nearest z + 1 of the triangles drawn at each pixel centre), with all
// workers as on a thread bound to one processor.
TEST(DepthRenderByTriangle, SameAsOneRegionScanOfTheWholeImage)
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> centre(-40.0, 40.0), spread(-12.0, 12.0);
    MeshPtr mesh(v3d_mesh_new(0, 0, 0), &v3d_mesh_free);
    for (int k = 0; k < 400; ++k) {
        const VykVec3 m = { centre(rng), centre(rng), centre(rng) };
        int v[3];
        for (int& i : v) {
            const VykVec3 p = { m.x + spread(rng), m.y + spread(rng), m.z + spread(rng) };
            i = v3d_mesh_add_vertex(mesh.get(), &p);
        }
        v3d_mesh_add_triangle(mesh.get(), v[0], v[1], v[2], 0, 0, 0);
    }
    const int w = 203, h = 157;
    ViewPtr view = look_at({ 20, -30, 160 }, { 0, 0, 0 }, { 0, 1, 0 }, M_PI / 3);
    const Camera cam = camera_of(view.get(), w, h);

    std::vector<VykVec2> points(static_cast<size_t>(mesh->vertex_count));
    for (int i = 0; i < mesh->vertex_count; ++i) {
        const double* m = cam.pixel.m;
        const VykVec3& p = mesh->vertices[i];
        const double x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        const double y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        const double z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
        points[static_cast<size_t>(i)] = z >= 1e-8 ? VykVec2 { x / z, y / z } : VykVec2 { NAN, NAN };
    }
    std::vector<float> whole(static_cast<size_t>(w) * h, 1e20f);
    DepthScan scan { mesh->vertices, mesh->triangles, cam.pixel.m, w, whole.data() };
    const VykRect clip = { 0, 0, w - 1, h - 1 };
    v3d_rasterize(
        mesh->vertex_count, mesh->triangle_count, points.data(), mesh->triangles, &clip,
        [](int t, const VykVec2* sample, const double* wt, void* context) {
            const DepthScan& c = *static_cast<const DepthScan*>(context);
            const int* v = c.triangles + 3 * t;
            const VykVec3 &a = c.vertices[v[0]], &b = c.vertices[v[1]], &d = c.vertices[v[2]];
            const VykVec3 P = { wt[0] * a.x + wt[1] * b.x + wt[2] * d.x,
                wt[0] * a.y + wt[1] * b.y + wt[2] * d.y, wt[0] * a.z + wt[1] * b.z + wt[2] * d.z };
            const float value
                = static_cast<float>(c.m[2] * P.x + c.m[6] * P.y + c.m[10] * P.z + c.m[14] + 1.0);
            float& stored
                = c.depth[static_cast<size_t>(sample->y) * c.width + static_cast<size_t>(sample->x)];
            stored = std::min(stored, value);
        },
        nullptr, &scan, static_cast<int>(sizeof scan), 1, 0, nullptr);
    ASSERT_GT(std::count_if(whole.begin(), whole.end(), [](float d) { return d < 1e20f; }), w * h / 10);

    std::vector<float> shared(whole.size()), alone(whole.size());
    ASSERT_EQ(v3d_mesh_render_depth(mesh->vertex_count, mesh->triangle_count, mesh->vertices, mesh->triangles,
                  &cam.pixel, w, h, shared.data(), nullptr),
        1);
    std::thread single([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(sched_getcpu(), &set);
        pthread_setaffinity_np(pthread_self(), sizeof set, &set);
        v3d_mesh_render_depth(mesh->vertex_count, mesh->triangle_count, mesh->vertices, mesh->triangles,
            &cam.pixel, w, h, alone.data(), nullptr);
    });
    single.join();
    EXPECT_EQ(0, std::memcmp(whole.data(), shared.data(), whole.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(whole.data(), alone.data(), whole.size() * sizeof(float)));
}

// The weight images are smoothed four times with the foundation's 2 x 2 filter, which works on a
// one-byte image in place, in bands of rows on the parallel jobs: the bytes must be those of the
// byte-matrix filter.
TEST(WeightImageSmoothing, SameAsTheByteMatrixFilter)
{
    for (const auto& [w, h] : { std::pair { 301, 203 }, std::pair { 2, 2 }, std::pair { 5, 130 } }) {
        ImagePtr image = new_image(VYK_PIXEL_GRAY8, w, h);
        std::mt19937 rng(static_cast<unsigned>(w));
        for (int i = 0; i < w * h; ++i)
            image->pixels[i] = static_cast<uint8_t>(rng());
        MatrixPtr reference(vyk_bytemat_new(w, h), vyk_bytemat_free);
        for (int y = 0; y < h; ++y)
            std::memcpy(reference->rows[y], image->pixels + y * w, static_cast<size_t>(w));
        for (int k = 0; k < 4; ++k) {
            vyk_image_smooth2x2(image.get());
            vyk_bytemat_smooth2x2(reference.get());
        }
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(0, std::memcmp(reference->rows[y], image->pixels + y * w, static_cast<size_t>(w)))
                << w << " x " << h << ", row " << y;
    }
}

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

// The same photographs listed in other orders (as a removal and its undo, or another group order,
// list them): the vertex colours and the texture are the same to the last bit.
//
// A vertex's terms are a byte times the fourth power of a camera's cosine c rounded to a float, so
// while its sums stay below 2^16 they are exact in a double, whatever the order. Here 320 cameras
// look at the square almost head-on (c^4 above 0.94) and lift the red, green and blue sums of every
// vertex past 2^16, where a double keeps no bits below 2^-36; 16 more see it at a grazing c just
// above 0.1, whose terms (c^4 below 2^-13) carry bits down to 2^-37. Those bits are kept when the
// grazing terms are summed before the sum passes 2^16 and rounded one by one when they come after,
// so each order has sums of its own unless the cameras are summed in one order of their own. The
// photographs are all of one colour: a mean is a whole number that a sum left just below truncates
// one lower. With the weight images blank, no photograph gives the texture a colour and every texel
// takes the vertex colours instead.
TEST(TextureFillOrder, TheSameCamerasInAnyOrderGiveTheSameBytes)
{
    constexpr int cells = 2, side = cells + 1, texels = 16, size = 16, head_on = 320, grazing = 16;
    constexpr int count = head_on + grazing;
    constexpr double cell = 4.0, distance = 5000.0;
    std::vector<VykVec3> vertices;
    std::vector<VykVec2> texcoords;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            vertices.push_back({ cell * i, cell * j, 0 });
            texcoords.push_back({ texels * i / double(cells), texels - texels * j / double(cells) });
        }
    std::vector<int> triangles;
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const int a = j * side + i, b = a + 1, c = a + side + 1, d = a + side;
            triangles.insert(triangles.end(), { a, b, c, a, c, d });
        }
    const int nv = static_cast<int>(vertices.size()), nt = static_cast<int>(triangles.size() / 3);

    // One photograph and one depth image serve every camera; the cameras differ in where they stand.
    ImagePtr photo = new_image(VYK_PIXEL_BGRA32, size, size);
    ImagePtr weight = new_image(VYK_PIXEL_GRAY8, size, size), blank = new_image(VYK_PIXEL_GRAY8, size, size);
    for (int k = 0; k < size * size; ++k) {
        uint8_t* p = photo->pixels + 4 * k;
        p[0] = 239;
        p[1] = 241;
        p[2] = 251;
        p[3] = 1;
        weight->pixels[k] = 1;
    }
    const std::vector<float> depth(size_t(size) * size, 1e20f);
    std::vector<Camera> cameras;
    const VykVec3 centre = { cell * cells / 2, cell * cells / 2, 0 };
    const auto place = [&](double elevation, double azimuth) {
        const VykVec3 towards = { std::cos(elevation) * std::cos(azimuth),
            std::cos(elevation) * std::sin(azimuth), std::sin(elevation) };
        // The square spans about half of the photograph.
        ViewPtr view = look_at({ centre.x + distance * towards.x, centre.y + distance * towards.y,
                                   centre.z + distance * towards.z },
            centre, { -std::sin(azimuth), std::cos(azimuth), 0 }, 2 * std::atan(cell * cells / distance));
        cameras.push_back(camera_of(view.get(), size, size));
    };
    // Listed grazing ones first: the first order sums their terms before the others.
    for (int j = 0; j < grazing; ++j)
        place(std::asin(0.1015 + 0.0002 * j), 2 * M_PI * j / grazing);
    for (int j = 0; j < head_on; ++j)
        place((80 + 8.0 * j / head_on) * M_PI / 180, 2.39996 * j); // a spiral, the golden angle apart

    struct Made {
        std::vector<double> colours;
        ImagePtr texture, from_colours;
    };
    const auto make = [&](const std::vector<int>& order, int supersampling) {
        std::vector<const VykImage*> photos(count, photo.get()), weights(count, weight.get()),
            blanks(count, blank.get());
        std::vector<const float*> depths(count, depth.data());
        std::vector<VykMat4> pixel, view;
        std::vector<VykMat3> rotation;
        for (int j : order) {
            pixel.push_back(cameras[j].pixel);
            view.push_back(cameras[j].view);
            rotation.push_back(cameras[j].rotation);
        }
        Made made { std::vector<double>(4 * size_t(nv)), new_image(VYK_PIXEL_BGRA32, texels, texels),
            new_image(VYK_PIXEL_BGRA32, texels, texels) };
        std::vector<VykVec3> vn(static_cast<size_t>(nv)), tn(static_cast<size_t>(nt));
        v3d_mesh_sample_colours(nv, nt, vertices.data(), triangles.data(), made.colours.data(), vn.data(),
            tn.data(), count, photos.data(), pixel.data(), view.data(), rotation.data());
        for (auto [target, weighting] : { std::pair { made.texture.get(), weights.data() },
                 std::pair { made.from_colours.get(), blanks.data() } })
            EXPECT_EQ(v3d_atlas_render_texture(nv, nt, texcoords.data(), triangles.data(), vertices.data(),
                          triangles.data(), made.colours.data(), vn.data(), tn.data(), count, photos.data(),
                          pixel.data(), view.data(), rotation.data(), depths.data(), weighting, target,
                          supersampling, nullptr),
                1);
        return made;
    };
    std::vector<std::vector<int>> orders(5, std::vector<int>(count));
    for (int j = 0; j < count; ++j) {
        orders[0][j] = j;
        orders[1][j] = count - 1 - j;
        orders[2][j] = (j + count / 3) % count;
        orders[3][j] = j ^ 1;
        orders[4][j] = (j * 97) % count; // 97 and 336 share no factor
    }
    const auto channels_apart = [](const VykImage* a, const VykImage* b) {
        int differ = 0;
        for (int k = 0; k < 4 * texels * texels; ++k)
            differ += a->pixels[k] != b->pixels[k];
        return differ;
    };
    for (int supersampling : { 1, 2 }) {
        SCOPED_TRACE(supersampling);
        const Made first = make(orders[0], supersampling);
        for (int k = 0; k < nv; ++k)
            ASSERT_EQ(first.colours[4 * k + 3], 1.0) << "vertex " << k;
        for (int k = 0; k < texels * texels; ++k) {
            ASSERT_EQ(first.texture->pixels[4 * k + 3], 1) << "texel " << k;
            ASSERT_EQ(first.from_colours->pixels[4 * k + 3], 1) << "texel " << k;
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(first.texture->pixels[4 * k + c], photo->pixels[c], 1) << "texel " << k;
                EXPECT_NEAR(first.from_colours->pixels[4 * k + c], photo->pixels[c], 1) << "texel " << k;
            }
        }
        for (size_t o = 1; o < orders.size(); ++o) {
            SCOPED_TRACE(o);
            const Made other = make(orders[o], supersampling);
            int colours_apart = 0, bytes_apart = 0;
            for (size_t k = 0; k < first.colours.size(); ++k) {
                colours_apart += first.colours[k] != other.colours[k];
                bytes_apart += int(first.colours[k]) != int(other.colours[k]);
            }
            EXPECT_EQ(colours_apart, 0) << "vertex colour components";
            EXPECT_EQ(bytes_apart, 0) << "vertex colour components as bytes";
            EXPECT_EQ(channels_apart(first.texture.get(), other.texture.get()), 0)
                << "channels of the texture";
            EXPECT_EQ(channels_apart(first.from_colours.get(), other.from_colours.get()), 0)
                << "channels of the texture from the vertex colours";
        }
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

// ---- incremental texture ----

using BuilderPtr = std::unique_ptr<V3dTexBuilder, decltype(&v3d_texbuilder_free)>;

struct Shot {
    ImagePtr photo, weight;
    Camera cam;
};

// A mesh with its atlas and the photographs that paint it.
struct BuildScene {
    std::vector<VykVec3> vertices;
    std::vector<int> triangles;
    std::vector<VykVec2> texcoords;
    std::vector<int> texcoord_triangles;
    int width = 0, height = 0;
    std::vector<Shot> shots;

    // A 160 x 160 photograph from eye towards target whose colours change sharply from pixel to
    // pixel, so that a texel taking the wrong pixel or the interpolated vertex colours shows.
    void photograph(const VykVec3& eye, const VykVec3& target, bool half_weight = false)
    {
        const int j = static_cast<int>(shots.size());
        ViewPtr view = look_at(eye, target, { 0, 1, 0 }, 2 * std::atan(0.4));
        Shot shot { new_image(VYK_PIXEL_BGRA32, 160, 160), new_image(VYK_PIXEL_GRAY8, 160, 160),
            camera_of(view.get(), 160, 160) };
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 160; ++x) {
                uint8_t* p = shot.photo->pixels + 4 * (y * 160 + x);
                p[0] = static_cast<uint8_t>((x + y) * 11);
                p[1] = static_cast<uint8_t>(y * 53);
                p[2] = static_cast<uint8_t>(x * 37 + j * 50);
                p[3] = 1;
                // Texture on (255) over the left half, off (0) over the right half.
                shot.weight->pixels[y * 160 + x] = half_weight ? (x < 80 ? 255 : 0) : 1;
            }
        shots.push_back(std::move(shot));
    }
};

// The 64 x 64 square of the fill tests over a texture of texels x texels, seen straight on.
BuildScene square_scene(int texels)
{
    BuildScene s;
    s.vertices = { { 0, 0, 0 }, { 64, 0, 0 }, { 64, 64, 0 }, { 0, 64, 0 } };
    s.triangles = { 0, 1, 2, 0, 2, 3 };
    const double t = texels;
    s.texcoords = { { 0, t }, { t, t }, { t, 0 }, { 0, 0 } };
    s.texcoord_triangles = s.triangles;
    s.width = s.height = texels;
    s.photograph({ 32, 32, 100 }, { 32, 32, 0 });
    return s;
}

// The square (texels [0, 32) x [0, 32)) with a smaller square 30 units in front of its middle
// (texels [32, 44) x [24, 36)) and a flap hanging from its lower edge that faces away from both
// cameras (texels [32, 64) x [0, 20)), so its texels take the vertex colours that the ring
// neighbours pass on. One camera looks straight on, the other from the side with a weight image
// of 255 and 0. Texels outside the three charts stay empty.
BuildScene occluded_scene()
{
    BuildScene s;
    s.vertices = { { 0, 0, 0 }, { 64, 0, 0 }, { 64, 64, 0 }, { 0, 64, 0 }, { 20, 20, 30 }, { 44, 20, 30 },
        { 44, 44, 30 }, { 20, 44, 30 }, { 64, 0, -40 }, { 0, 0, -40 } };
    s.triangles = { 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 0, 8, 1, 0, 9, 8 };
    for (const VykVec3& v : s.vertices)
        if (v.z == 0)
            s.texcoords.push_back({ v.x / 2, 32 - v.y / 2 });
        else
            s.texcoords.push_back({ 32 + (v.x - 20) / 2, 24 + (44 - v.y) / 2 });
    // The flap's own corners: x across, z down.
    for (const VykVec3& v : { s.vertices[0], s.vertices[1], s.vertices[8], s.vertices[9] })
        s.texcoords.push_back({ 32 + v.x / 2, -v.z / 2 });
    s.texcoord_triangles = { 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 10, 12, 11, 10, 13, 12 };
    s.width = 64;
    s.height = 48;
    s.photograph({ 32, 32, 100 }, { 32, 32, 0 });
    s.photograph({ 100, 32, 90 }, { 32, 32, 0 }, true);
    return s;
}

// The texture as the worker makes it in one go; without depth_test every depth image is empty.
ImagePtr whole_texture(const BuildScene& s, int supersampling, bool depth_test = true)
{
    const int nv = static_cast<int>(s.vertices.size()), nt = static_cast<int>(s.triangles.size() / 3);
    std::vector<std::vector<float>> depth;
    std::vector<const VykImage*> photos, weights;
    std::vector<const float*> depths;
    std::vector<VykMat4> pixel, view;
    std::vector<VykMat3> rotation;
    for (const Shot& shot : s.shots) {
        depth.emplace_back(160 * 160, 1e20f);
        if (depth_test) {
            EXPECT_EQ(v3d_mesh_render_depth(nv, nt, s.vertices.data(), s.triangles.data(), &shot.cam.pixel,
                          160, 160, depth.back().data(), nullptr),
                1);
        }
        photos.push_back(shot.photo.get());
        weights.push_back(shot.weight.get());
        pixel.push_back(shot.cam.pixel);
        view.push_back(shot.cam.view);
        rotation.push_back(shot.cam.rotation);
    }
    for (const auto& d : depth)
        depths.push_back(d.data());
    const int n = static_cast<int>(s.shots.size());
    std::vector<double> colours(4 * static_cast<size_t>(nv));
    std::vector<VykVec3> vn(static_cast<size_t>(nv)), tn(static_cast<size_t>(nt));
    v3d_mesh_sample_colours(nv, nt, s.vertices.data(), s.triangles.data(), colours.data(), vn.data(),
        tn.data(), n, photos.data(), pixel.data(), view.data(), rotation.data());
    ImagePtr texture = new_image(VYK_PIXEL_BGRA32, s.width, s.height);
    EXPECT_EQ(v3d_atlas_render_texture(static_cast<int>(s.texcoords.size()), nt, s.texcoords.data(),
                  s.texcoord_triangles.data(), s.vertices.data(), s.triangles.data(), colours.data(),
                  vn.data(), tn.data(), n, photos.data(), pixel.data(), view.data(), rotation.data(),
                  depths.data(), weights.data(), texture.get(), supersampling, nullptr),
        1);
    return texture;
}

BuilderPtr new_builder(const BuildScene& s, int supersampling)
{
    return BuilderPtr(
        v3d_texbuilder_new(static_cast<int>(s.vertices.size()), static_cast<int>(s.triangles.size() / 3),
            s.vertices.data(), s.triangles.data(), static_cast<int>(s.texcoords.size()), s.texcoords.data(),
            s.texcoord_triangles.data(), s.width, s.height, supersampling),
        &v3d_texbuilder_free);
}

int add_shot(V3dTexBuilder* b, const Shot& shot, VykProgress* progress = nullptr)
{
    return v3d_texbuilder_add_image(b, shot.photo.get(), &shot.cam.pixel, &shot.cam.view, &shot.cam.rotation,
        shot.weight.get(), progress);
}

ImagePtr finish(const V3dTexBuilder* b, VykPixelFormat format = VYK_PIXEL_BGRA32)
{
    return ImagePtr(v3d_texbuilder_finish(b, format, nullptr));
}

bool same_bytes(const VykImage* a, const VykImage* b)
{
    return a && b && a->format == b->format && a->width == b->width && a->height == b->height
        && std::memcmp(a->pixels, b->pixels, static_cast<size_t>(a->width) * a->height * (a->format >> 28))
        == 0;
}

struct BuildCase {
    const char* name;
    std::function<BuildScene()> scene;
    int supersampling;
};

class TextureBuilder : public ::testing::TestWithParam<BuildCase>
{
};

// Fed the same photographs in the same order, the builder paints the texels the whole-texture fill
// paints, in nearly the same colours. The whole fill truncates means summed in doubles, and a mean
// that is a whole number often comes out a hair below it and loses one. The builder sums in floats,
// whose error could do the same far more often, and widens its means by a hundred-thousandth
// before truncating: so each of its colours is the whole fill's or one more, and most are equal.
// (With one sample per texel, or every sample seen, no texel mixes photograph and vertex colours.)
TEST_P(TextureBuilder, PaintsLikeTheWholeTextureFill)
{
    const BuildCase& c = GetParam();
    const BuildScene s = c.scene();
    const ImagePtr whole = whole_texture(s, c.supersampling);
    BuilderPtr b = new_builder(s, c.supersampling);
    ASSERT_TRUE(b);
    for (const Shot& shot : s.shots)
        ASSERT_EQ(add_shot(b.get(), shot), 1);
    const ImagePtr built = finish(b.get());
    ASSERT_TRUE(built);
    int filled = 0, identical = 0;
    const int n = s.width * s.height;
    for (int i = 0; i < n; ++i) {
        const uint8_t* p = whole->pixels + 4 * i;
        const uint8_t* q = built->pixels + 4 * i;
        ASSERT_EQ(p[3], q[3]) << "texel " << i % s.width << "," << i / s.width;
        for (int k = 0; k < 3; ++k) {
            ASSERT_GE(q[k], p[k]) << "texel " << i % s.width << "," << i / s.width;
            ASSERT_LE(q[k], p[k] + 1) << "texel " << i % s.width << "," << i / s.width;
        }
        filled += p[3];
        identical += p[3] && std::memcmp(p, q, 4) == 0;
    }
    EXPECT_GT(filled, n / 3);
    EXPECT_GE(identical, filled * 3 / 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextureBuilder,
    ::testing::Values(BuildCase { "square", [] { return square_scene(16); }, 1 },
        BuildCase { "square_supersampled", [] { return square_scene(16); }, 3 },
        BuildCase { "occluded", occluded_scene, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

// The occluded scene shows what it is meant to: texels behind the front square that only the depth
// test keeps from the photographs, and flap texels that only the vertex colours fill.
TEST(TextureBuilderScene, OccludedSceneNeedsTheDepthTestAndTheVertexColours)
{
    const BuildScene s = occluded_scene();
    const ImagePtr tested = whole_texture(s, 1), untested = whole_texture(s, 1, false);
    int hidden = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            hidden += std::memcmp(tested->pixels + 4 * (y * 64 + x), untested->pixels + 4 * (y * 64 + x), 4)
                != 0;
    EXPECT_GT(hidden, 20);
    for (int y = 1; y < 19; ++y)
        for (int x = 33; x < 63; ++x)
            ASSERT_EQ(tested->pixels[4 * (y * 64 + x) + 3], 1) << x << "," << y;
}

// Each format gets the colours at its own byte positions and alpha 1 where it has alpha; empty
// texels are zero in every byte. Formats without red, green and blue are refused.
TEST(TextureBuilderFormats, WritesEachChannelWhereTheFormatKeepsIt)
{
    struct Layout {
        VykPixelFormat format;
        int bytes, red, green, blue, alpha;
    };
    const Layout layouts[] = { { VYK_PIXEL_RGB24, 3, 0, 1, 2, -1 }, { VYK_PIXEL_BGR24, 3, 2, 1, 0, -1 },
        { VYK_PIXEL_RGBA32, 4, 0, 1, 2, 3 }, { VYK_PIXEL_ARGB32, 4, 1, 2, 3, 0 },
        { VYK_PIXEL_BGRA32, 4, 2, 1, 0, 3 }, { VYK_PIXEL_ABGR32, 4, 3, 2, 1, 0 } };
    const BuildScene s = occluded_scene();
    BuilderPtr b = new_builder(s, 1);
    for (const Shot& shot : s.shots)
        ASSERT_EQ(add_shot(b.get(), shot), 1);
    const ImagePtr reference = finish(b.get());
    ASSERT_TRUE(reference);
    for (const Layout& l : layouts) {
        const ImagePtr t = finish(b.get(), l.format);
        ASSERT_TRUE(t) << std::hex << l.format;
        ASSERT_EQ(t->format, l.format);
        for (int i = 0; i < s.width * s.height; ++i) {
            const uint8_t* r = reference->pixels + 4 * i;
            const uint8_t* p = t->pixels + l.bytes * i;
            ASSERT_EQ(p[l.red], r[2]) << std::hex << l.format << std::dec << " texel " << i;
            ASSERT_EQ(p[l.green], r[1]) << std::hex << l.format << std::dec << " texel " << i;
            ASSERT_EQ(p[l.blue], r[0]) << std::hex << l.format << std::dec << " texel " << i;
            if (l.alpha >= 0) {
                ASSERT_EQ(p[l.alpha], r[3]) << std::hex << l.format << std::dec << " texel " << i;
            }
        }
    }
    for (VykPixelFormat refused :
        { VYK_PIXEL_GRAY8, VYK_PIXEL_INDEXED8, VYK_PIXEL_YCBCR24, VYK_PIXEL_YCBCRA32 })
        EXPECT_FALSE(finish(b.get(), refused)) << std::hex << refused;
}

// Nothing the builder refuses changes it: the texture stays that of the photographs it took.
TEST(TextureBuilderArguments, RefusesBadArgumentsAndStaysUnchanged)
{
    BuildScene s = occluded_scene();
    const int nv = static_cast<int>(s.vertices.size()), nt = static_cast<int>(s.triangles.size() / 3);
    const int ntc = static_cast<int>(s.texcoords.size());
    const VykVec3* v = s.vertices.data();
    const int* t = s.triangles.data();
    const VykVec2* tc = s.texcoords.data();
    const int* tt = s.texcoord_triangles.data();
    EXPECT_FALSE(v3d_texbuilder_new(-1, nt, v, t, ntc, tc, tt, 64, 48, 1));
    EXPECT_FALSE(v3d_texbuilder_new(nv, nt, nullptr, t, ntc, tc, tt, 64, 48, 1));
    EXPECT_FALSE(v3d_texbuilder_new(nv, nt, v, nullptr, ntc, tc, tt, 64, 48, 1));
    EXPECT_FALSE(v3d_texbuilder_new(nv, nt, v, t, ntc, nullptr, tt, 64, 48, 1));
    EXPECT_FALSE(v3d_texbuilder_new(nv, nt, v, t, ntc, tc, nullptr, 64, 48, 1));
    EXPECT_FALSE(v3d_texbuilder_new(nv, nt, v, t, ntc, tc, tt, 0, 48, 1));
    EXPECT_FALSE(v3d_texbuilder_new(nv, nt, v, t, ntc, tc, tt, 64, -1, 1));

    // No triangles: an empty texture.
    BuilderPtr empty(
        v3d_texbuilder_new(nv, 0, v, nullptr, 0, nullptr, nullptr, 8, 8, 1), &v3d_texbuilder_free);
    ASSERT_TRUE(empty);
    ASSERT_EQ(add_shot(empty.get(), s.shots[0]), 1);
    const ImagePtr blank = finish(empty.get());
    ASSERT_TRUE(blank);
    EXPECT_TRUE(std::all_of(blank->pixels, blank->pixels + 8 * 8 * 4, [](uint8_t x) { return x == 0; }));

    BuilderPtr b = new_builder(s, 1);
    ASSERT_EQ(add_shot(b.get(), s.shots[0]), 1);
    const ImagePtr before = finish(b.get());
    const Shot& shot = s.shots[1];
    const ImagePtr gray = new_image(VYK_PIXEL_GRAY8, 160, 160), small = new_image(VYK_PIXEL_GRAY8, 159, 160);
    EXPECT_EQ(v3d_texbuilder_add_image(nullptr, shot.photo.get(), &shot.cam.pixel, &shot.cam.view,
                  &shot.cam.rotation, shot.weight.get(), nullptr),
        0);
    EXPECT_EQ(v3d_texbuilder_add_image(b.get(), nullptr, &shot.cam.pixel, &shot.cam.view, &shot.cam.rotation,
                  shot.weight.get(), nullptr),
        0);
    EXPECT_EQ(v3d_texbuilder_add_image(b.get(), gray.get(), &shot.cam.pixel, &shot.cam.view,
                  &shot.cam.rotation, gray.get(), nullptr),
        0);
    EXPECT_EQ(v3d_texbuilder_add_image(b.get(), shot.photo.get(), &shot.cam.pixel, &shot.cam.view,
                  &shot.cam.rotation, small.get(), nullptr),
        0);
    EXPECT_EQ(v3d_texbuilder_add_image(b.get(), shot.photo.get(), &shot.cam.pixel, &shot.cam.view,
                  &shot.cam.rotation, nullptr, nullptr),
        0);
    EXPECT_EQ(v3d_texbuilder_add_image(b.get(), shot.photo.get(), nullptr, &shot.cam.view, &shot.cam.rotation,
                  shot.weight.get(), nullptr),
        0);
    EXPECT_EQ(v3d_texbuilder_add_image(b.get(), shot.photo.get(), &shot.cam.pixel, nullptr,
                  &shot.cam.rotation, shot.weight.get(), nullptr),
        0);
    EXPECT_EQ(v3d_texbuilder_add_image(b.get(), shot.photo.get(), &shot.cam.pixel, &shot.cam.view, nullptr,
                  shot.weight.get(), nullptr),
        0);
    EXPECT_TRUE(same_bytes(finish(b.get()).get(), before.get()));
    EXPECT_FALSE(finish(nullptr));
    v3d_texbuilder_free(nullptr);
}

struct CancelAt {
    std::atomic<int> asked { 0 };
    int from; // the first question answered yes
    double last = 0.0; // overall progress last reported
};

int cancel_at(void* user)
{
    CancelAt& c = *static_cast<CancelAt*>(user);
    return c.asked.fetch_add(1) + 1 >= c.from;
}

void record_last(void* user, double fraction)
{
    static_cast<CancelAt*>(user)->last = fraction;
}

// A cancel at any point of adding a photograph leaves the builder as it was, also once some texel
// rows of the photograph are summed; a finished texture stays usable for more photographs.
TEST(TextureBuilderCancel, LeavesTheBuilderAsItWas)
{
    BuildScene s = square_scene(128);
    s.photograph({ 40, 20, 90 }, { 32, 32, 0 });
    BuilderPtr b = new_builder(s, 2);
    ASSERT_EQ(add_shot(b.get(), s.shots[0]), 1);
    const ImagePtr before = finish(b.get());
    ASSERT_TRUE(before);

    int cancelled = 0, after_some_rows = 0;
    for (int from = 1;; ++from) {
        ASSERT_LT(from, 10000);
        CancelAt c;
        c.from = from;
        VykProgress* progress
            = vyk_progress_new(&c, 0.0, nullptr, cancel_at, nullptr, record_last, nullptr, nullptr, 0);
        const int added = add_shot(b.get(), s.shots[1], progress);
        vyk_progress_free(progress);
        if (added)
            break;
        ++cancelled;
        after_some_rows += c.last > 0.5; // rows are reported in the second half
        ASSERT_TRUE(same_bytes(finish(b.get()).get(), before.get())) << "cancelled at question " << from;
    }
    EXPECT_GT(cancelled, 1);
    EXPECT_GT(after_some_rows, 0);

    BuilderPtr both = new_builder(s, 2);
    ASSERT_EQ(add_shot(both.get(), s.shots[0]), 1);
    ASSERT_EQ(add_shot(both.get(), s.shots[1]), 1);
    EXPECT_TRUE(same_bytes(finish(b.get()).get(), finish(both.get()).get()));
    EXPECT_FALSE(same_bytes(finish(b.get()).get(), before.get()));

    VykProgress* stop
        = vyk_progress_new(nullptr, 0.0, nullptr, always_cancel, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(v3d_texbuilder_finish(b.get(), VYK_PIXEL_BGRA32, stop), nullptr);
    vyk_progress_free(stop);
}

} // namespace
