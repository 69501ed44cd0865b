#include "libvyk/mat3.h"
#include "libvyk/mat4.h"
#include "libvyk/quat.h"
#include "libvyk/stream_memory.h"
#include "libvyk/vec.h"
#include "libvyk/view.h"

#include "libvyk/tests/test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct ViewDeleter {
    void operator()(VykView* v) const { vyk_view_free(v); }
};
using ViewPtr = std::unique_ptr<VykView, ViewDeleter>;

VykView make_view(VykQuat q, VykVec3 t, double fovy = kPi / 4, double znear = 0, double zfar = 20000)
{
    vyk_quat_normalize(&q);
    return { q, t, fovy, znear, zfar };
}

VykVec3 camera_point(const VykView& v, const VykVec3& p)
{
    VykVec3 c;
    vyk_vec3_rotate_quat(&c, &v.rotation, &p);
    vyk_vec3_add(&c, &c, &v.translation);
    return c;
}

VykVec3 project(const VykMat4& m, const VykVec3& p)
{
    const VykVec4 h = { p.x, p.y, p.z, 1 };
    VykVec4 r;
    vyk_vec4_transform(&r, &m, &h);
    return { r.x / r.w, r.y / r.w, r.z / r.w };
}

std::string text_of(const VykView& view)
{
    VykStream* s = vyk_memstream_new(nullptr, 0);
    EXPECT_EQ(vyk_view_write_text(&view, s), 1);
    std::string text(
        reinterpret_cast<const char*>(vyk_memstream_get_data(s)), size_t(vyk_memstream_get_size(s)));
    vyk_memstream_free(s);
    return text;
}

ViewPtr read_text(std::string text)
{
    VykStream* s = vyk_memstream_new(text.data(), int64_t(text.size()));
    ViewPtr view(vyk_view_read_text(s));
    vyk_memstream_free(s);
    return view;
}

using GluProject
    = int (*)(double, double, double, const double*, const double*, const int*, double*, double*, double*);

} // namespace

TEST(View, Defaults)
{
    ViewPtr v(vyk_view_new());
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->rotation.x == 0 && v->rotation.y == 0 && v->rotation.z == 0 && v->rotation.w == 1);
    EXPECT_TRUE(v->translation.x == 0 && v->translation.y == 0 && v->translation.z == 0);
    EXPECT_EQ(v->fovy, 0.7853981633974483);
    EXPECT_EQ(v->znear, 0);
    EXPECT_EQ(v->zfar, 20000);
    VykMat4 m;
    vyk_view_get_pixel_matrix(v.get(), 640, 480, &m);
    EXPECT_EQ(m.m[14], 0); // limit form of the perspective
}

TEST(View, PixelMatrixMatchesGluProject)
{
    void* glu = dlopen("libGLU.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!glu)
        GTEST_SKIP() << "libGLU.so.1 not available";
    auto glu_project = reinterpret_cast<GluProject>(dlsym(glu, "gluProject"));
    ASSERT_NE(glu_project, nullptr);
    std::mt19937 rng(17);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> uniform(0, 1);
    const int width = 800, height = 600;
    const int viewport[4] = { 0, 0, width, height };
    const double identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    for (int trial = 0; trial < 40; ++trial) {
        const VykView v = make_view({ normal(rng), normal(rng), normal(rng), normal(rng) },
            { normal(rng), normal(rng), -20 + normal(rng) }, 0.3 + uniform(rng), trial % 2 ? 0.5 : 0.0, 100);
        for (double pixel_aspect : { 1.0, 1.25 }) {
            // The projection gluPerspective builds, written out from its definition.
            const double aspect = width * pixel_aspect / height;
            const double f = 1.0 / std::tan(v.fovy / 2), zn = v.znear, zf = v.zfar;
            const double proj[16] = { f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (zf + zn) / (zn - zf), -1, 0, 0,
                2 * zf * zn / (zn - zf), 0 };
            VykMat4 m;
            vyk_view_get_pixel_matrix_aspect(&v, width, height, pixel_aspect, &m);
            for (int k = 0; k < 5; ++k) {
                // World points, compared through their camera coordinates (R(q) x + t).
                const VykVec3 world = { 4 * normal(rng), 4 * normal(rng), 4 * normal(rng) };
                const VykVec3 cam = camera_point(v, world);
                double wx, wy, wz;
                ASSERT_TRUE(glu_project(cam.x, cam.y, cam.z, identity, proj, viewport, &wx, &wy, &wz));
                const VykVec3 ours = project(m, world);
                EXPECT_NEAR(ours.x, wx, 1e-8) << trial;
                EXPECT_NEAR(ours.y, height - wy, 1e-8) << trial; // pixels count y downwards
            }
        }
    }
    dlclose(glu);
}

TEST(View, CameraMatrixAndImageMatrixAgreeWithPixelMatrix)
{
    const VykView v = make_view({ 0.1, -0.3, 0.2, 0.9 }, { 0.5, -1, -12 }, 0.9);
    VykMat4 camera, image, pixel, both;
    vyk_view_get_camera_matrix(&v, &camera);
    vyk_view_get_image_matrix(&v, 640, 480, 640.0 / 480.0, &image);
    vyk_view_get_pixel_matrix(&v, 640, 480, &pixel);
    vyk_mat4_mul(&both, &image, &camera);
    VykMat3 image3, intrinsic;
    vyk_mat3_image_matrix(&image3, 640, 480);
    vyk_view_get_intrinsic_matrix(&v, &intrinsic);
    for (const VykVec3 p : { VykVec3 { 0, 0, 0 }, VykVec3 { 1, 2, -3 }, VykVec3 { -2, 0.5, 1 } }) {
        const VykVec3 a = project(both, p), b = project(pixel, p);
        EXPECT_NEAR(a.x, b.x, 1e-9);
        EXPECT_NEAR(a.y, b.y, 1e-9);
        // The 3x3 path: intrinsic matrix times camera coordinates, then the image matrix.
        VykVec3 c = camera_point(v, p);
        vyk_vec3_mul_mat3(&c, &intrinsic, &c);
        vyk_vec3_dehomogenize(&c);
        vyk_vec3_mul_mat3(&c, &image3, &c);
        EXPECT_NEAR(c.x, b.x, 1e-9);
        EXPECT_NEAR(c.y, b.y, 1e-9);
    }
}

TEST(View, CentreProjectsToImageCentre)
{
    const VykView v = make_view({ 0, 0, 0, 1 }, { 0, 0, -5 });
    VykVec3 c;
    vyk_view_get_position(&v, &c);
    EXPECT_TRUE(c.x == 0 && c.y == 0 && c.z == 5);
    VykMat4 m;
    vyk_view_get_pixel_matrix(&v, 640, 480, &m);
    const VykVec3 p = project(m, { 0, 0, 0 });
    EXPECT_NEAR(p.x, 320, 1e-12);
    EXPECT_NEAR(p.y, 240, 1e-12);
    // A rotated view: the centre maps to camera coordinates 0.
    const VykView r = make_view({ 0.3, 0.1, -0.4, 0.8 }, { 1, 2, 3 });
    vyk_view_get_position(&r, &c);
    const VykVec3 back = camera_point(r, c);
    EXPECT_NEAR(vyk_vec3_length(&back), 0, 1e-14);
    VykVec3 base;
    vyk_view_baseline(&v, &r, &base);
    EXPECT_NEAR(base.x, c.x, 1e-15);
    EXPECT_NEAR(base.z, c.z - 5, 1e-15);
}

TEST(View, FovyFromIntrinsics)
{
    VykView v = make_view({ 0, 0, 0, 1 }, { 0, 0, 0 });
    // The calibration's layout: (1, 1) = -fy and (1, 2) = -cy.
    const VykMat3 K = { { 800, 0, 0, 0, -240, 0, -320, -240, -1 } };
    vyk_view_set_fovy_from_intrinsics(&v, &K);
    EXPECT_NEAR(v.fovy, kPi / 2, 1e-15);
}

TEST(View, InterpolateEnds)
{
    const VykView a = make_view({ 0, 0, 0.2, 1 }, { 1, 2, 3 }, 0.5, 1, 10);
    const VykView b = make_view({ 0, 0, 0.3, -1 }, { 4, 5, 6 }, 0.9, 2, 30);
    VykView out;
    vyk_view_interpolate(&out, &a, &b, 0);
    EXPECT_NEAR(out.rotation.z, a.rotation.z, 1e-15);
    EXPECT_EQ(out.fovy, 0.5);
    vyk_view_interpolate(&out, &a, &b, 1);
    EXPECT_NEAR(out.rotation.z, -b.rotation.z, 1e-15); // a · b < 0: the same rotation as -b
    EXPECT_NEAR(out.rotation.w, -b.rotation.w, 1e-15);
    EXPECT_TRUE(out.translation.x == 4 && out.fovy == 0.9 && out.znear == 2 && out.zfar == 30);
    vyk_view_interpolate(&out, &a, &b, 0.5);
    EXPECT_DOUBLE_EQ(out.zfar, 20);
}

TEST(View, EpipoleCases)
{
    const VykView a = make_view({ 0, 0, 0, 1 }, { 0, 0, 0 });
    struct Case {
        VykVec3 b_centre;
        int result;
        VykVec3 epipole;
    };
    const double f = 1 / std::tan(kPi / 8);
    const Case cases[] = {
        { { 1, 2, -4 }, 1, { f * 1 / 4, f * 2 / 4, 1 } }, // in front of a
        { { 3, 4, 0 }, 1, { 0.6, 0.8, 0 } }, // beside a: a direction at infinity
        { { -3, 4, 0 }, 1, { -0.6, 0.8, 0 } }, { { 0, 0, 0 }, 0, { 0, 0, 0 } }, // the same centre
    };
    for (const Case& c : cases) {
        // Identity rotation: t = -centre.
        const VykView b = make_view({ 0, 0, 0, 1 }, { -c.b_centre.x, -c.b_centre.y, -c.b_centre.z });
        VykVec3 e;
        EXPECT_EQ(vyk_view_epipole(&a, &b, &e), c.result);
        if (c.result) {
            EXPECT_NEAR(vyk_vec3_distance(&e, &c.epipole), 0, 1e-12);
        }
    }
}

TEST(View, FundamentalMatrixSatisfiesEpipolarConstraint)
{
    const VykView a = make_view({ 0.1, 0.2, -0.1, 1 }, { 0.3, -0.2, -10 });
    const VykView b = make_view({ -0.2, 0.1, 0.15, 1 }, { 1.5, 0.4, -11 }, 1.0);
    VykMat3 F;
    vyk_view_get_fundamental(&a, &b, &F);
    EXPECT_NEAR(vyk_mat3_norm(&F), 1, 1e-12);
    VykMat4 Ca, Cb;
    vyk_view_get_camera_matrix(&a, &Ca);
    vyk_view_get_camera_matrix(&b, &Cb);
    std::mt19937 rng(2);
    std::normal_distribution<double> normal;
    for (int i = 0; i < 10; ++i) {
        const VykVec3 p = { normal(rng), normal(rng), normal(rng) };
        VykVec3 xa, xb, Fxa;
        vyk_vec3_transform(&xa, &Ca, &p);
        vyk_vec3_transform(&xb, &Cb, &p);
        vyk_vec3_dehomogenize(&xa);
        vyk_vec3_dehomogenize(&xb);
        vyk_vec3_mul_mat3(&Fxa, &F, &xa);
        EXPECT_NEAR(vyk_vec3_dot(&xb, &Fxa), 0, 1e-12);
    }
    // Same centre: the zero matrix, not NaN.
    const VykView c = make_view({ 0, 0, 0, 1 }, { 0, 0, -10 }), d = make_view({ 0, 0, 0, 1 }, { 0, 0, -10 });
    vyk_view_get_fundamental(&c, &d, &F);
    EXPECT_EQ(vyk_mat3_norm(&F), 0);
}

TEST(View, ZAlignment)
{
    VykQuat about_z, about_x;
    const VykVec3 z = { 0, 0, 1 }, x = { 1, 0, 0 };
    vyk_quat_from_axis_angle(&about_z, &z, 0.8);
    vyk_quat_from_axis_angle(&about_x, &x, 0.5);
    const VykView a = make_view({ 0, 0, 0, 1 }, { 0, 0, 0 }), b = make_view(about_z, { 1, 2, 3 }),
                  c = make_view(about_x, { 0, 0, 0 });
    EXPECT_EQ(vyk_view_is_parallel(&a, &b), 1);
    EXPECT_EQ(vyk_view_is_parallel(&a, &c), 0);
    EXPECT_NEAR(vyk_view_z_angle(&a, &c), 0.5, 1e-14);
    EXPECT_FALSE(std::isnan(vyk_view_z_angle(&a, &b)));
}

TEST(View, ApplyTransformKeepsCameraCoordinatesOfMovedPoints)
{
    VykView v = make_view({ 0.2, -0.1, 0.3, 0.9 }, { 1, -2, -8 });
    const VykView before = v;
    VykMat3 M;
    vyk_mat3_identity(&M);
    vyk_mat3_rotate_z(&M, 0.6);
    vyk_mat3_rotate_x(&M, -0.2);
    vyk_view_apply_transform(&v, &M);
    EXPECT_NEAR(vyk_vec3_distance(&v.translation, &before.translation), 0, 1e-12);
    for (const VykVec3 p : { VykVec3 { 1, 2, 3 }, VykVec3 { -4, 0, 1 } }) {
        VykVec3 moved;
        vyk_vec3_mul_mat3(&moved, &M, &p);
        const VykVec3 a = camera_point(before, p), b = camera_point(v, moved);
        EXPECT_NEAR(vyk_vec3_distance(&a, &b), 0, 1e-12);
    }
}

TEST(View, TextRoundTrip)
{
    const VykView v = { { 0.1234567891, -0.5, 0.25, 0.8 }, { -1.0000004, 2e-7, 12345.678901 },
        0.7853981633974483, 0.1, 20000 };
    const std::string text = text_of(v);
    EXPECT_EQ(text,
        "# rotation\n0.123457 -0.500000 0.250000 0.800000\n# translation\n-1.000000 0.000000 "
        "12345.678901\n# fovy\n0.785398\n# znear zfar\n0.100000 20000.000000\n");
    ViewPtr back = read_text(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rotation.x, 0.123457);
    EXPECT_EQ(back->translation.z, 12345.678901);
    EXPECT_EQ(back->fovy, 0.785398);
    EXPECT_EQ(back->zfar, 20000);
    EXPECT_EQ(text_of(*back), text);
}

TEST(View, TextIgnoresTheProcessLocale)
{
    const char* names[] = { "de_DE.UTF-8", "de_DE.utf8", "de_DE", "de_DE@euro" };
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* used = nullptr;
    for (const char* name : names) {
        if (std::setlocale(LC_ALL, name)) {
            used = name;
            break;
        }
    }
    if (!used)
        GTEST_SKIP() << "no German locale installed (localedef -i de_DE -f UTF-8 de_DE.UTF-8)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    const VykView v = { { 0, 0, 0.5, 0.75 }, { 1.5, -2.25, 3 }, 0.5, 0.125, 100.5 };
    const std::string text = text_of(v);
    ViewPtr back = read_text(text);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_STREQ(probe, "0,5") << "the locale " << used << " does not use a decimal comma";
    EXPECT_EQ(text.find(','), std::string::npos);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rotation.w, 0.75);
    EXPECT_EQ(back->translation.y, -2.25);
    EXPECT_EQ(back->zfar, 100.5);
}

TEST(View, ReaderRejectsMalformedText)
{
    const std::string good = "# rotation\n0 0 0 1\n# translation\n1 2 3\n# fovy\n0.5\n# znear zfar\n0 100\n";
    struct Case {
        const char* name;
        std::string text;
        bool ok;
    };
    const Case cases[] = {
        { "complete", good, true },
        { "without comments", "0 0 0 1\n1 2 3\n0.5\n0 100", true },
        { "CRLF line ends", "0 0 0 1\r\n1 2 3\r\n0.5\r\n0 100\r\n", true },
        { "empty", "", false },
        { "comments only", "# rotation\n# translation\n", false },
        { "last line missing", "0 0 0 1\n1 2 3\n0.5\n", false },
        { "too few numbers", "0 0 1\n1 2 3\n0.5\n0 100\n", false },
        { "too many numbers", "0 0 0 1\n1 2 3 4\n0.5\n0 100\n", false },
        { "not a number", "0 0 0 1\n1 x 3\n0.5\n0 100\n", false },
        { "decimal comma", "0 0 0 1\n1 2 3\n0,5\n0 100\n", false },
        { "blank value line", "0 0 0 1\n\n1 2 3\n0.5\n0 100\n", false },
        { "overlong line", std::string(300, '1') + "\n1 2 3\n0.5\n0 100\n", false },
    };
    for (const Case& c : cases) {
        ViewPtr v = read_text(c.text);
        EXPECT_EQ(bool(v), c.ok) << c.name;
    }
    EXPECT_EQ(vyk_view_read_text(nullptr), nullptr);
    EXPECT_EQ(vyk_view_write_text(nullptr, nullptr), 0);
}

TEST(View, SaveAndLoadFile)
{
    const vyk_test::ScratchDir scratch("vyk_view_test");
    ASSERT_FALSE(scratch.path().empty());
    const std::filesystem::path dir = scratch.path();
    const std::string path = (dir / "camera.txt").string();
    const VykView v = make_view({ 0, 0.6, 0, 0.8 }, { 1, 2, 3 }, 0.5, 1, 50);
    EXPECT_EQ(vyk_view_save(&v, path.c_str()), 1);
    ViewPtr back(vyk_view_load(path.c_str()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rotation.y, 0.6);
    EXPECT_EQ(back->zfar, 50);
    EXPECT_EQ(vyk_view_load((dir / "missing.txt").string().c_str()), nullptr);
    EXPECT_EQ(vyk_view_save(&v, (dir / "no_such_folder" / "x.txt").string().c_str()), 0);
}
