#include "calibration/intrinsics.h"

#include "libvyk/image.h"
#include "libvyk/mat3.h"
#include "libvyk/vec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

VykIntrinsics with_radial(double k)
{
    VykIntrinsics in;
    vyk_intrinsics_init(&in);
    in.radial = k;
    return in;
}

double length(const VykVec2& v)
{
    return std::hypot(v.x, v.y);
}

} // namespace

TEST(Intrinsics, DefaultsAndMatrix)
{
    // The record is written field by field; guards on both sides must survive.
    struct {
        double before;
        VykIntrinsics in;
        double after;
    } guarded { 7.0, {}, 9.0 };
    EXPECT_EQ(vyk_intrinsics_init(&guarded.in), &guarded.in);
    EXPECT_EQ(guarded.before, 7.0);
    EXPECT_EQ(guarded.after, 9.0);
    EXPECT_DOUBLE_EQ(vyk_intrinsics_focal(&guarded.in), 35.0);
    EXPECT_DOUBLE_EQ(vyk_intrinsics_focal_pixels(&guarded.in), 3500.0);

    VykMat3 K;
    vyk_intrinsics_k_matrix(&K, &guarded.in);
    const double expected[9] = { 3500, 0, 0, 0, -3500, 0, -0.5, -0.5, -1 };
    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ(K.m[i], expected[i]) << i;

    VykIntrinsics copy;
    EXPECT_EQ(vyk_intrinsics_copy(&copy, &guarded.in), &copy);
    EXPECT_EQ(copy.pixel_size, 0.01);
    EXPECT_EQ(vyk_intrinsics_init(nullptr), nullptr);
    EXPECT_EQ(vyk_intrinsics_focal_pixels(nullptr), 0.0);
}

// A camera point in front of the camera (z < 0) lands where the convention says, with aspect and
// skew in the matrix.
TEST(Intrinsics, MatrixProjectsByTheConvention)
{
    VykIntrinsics in;
    vyk_intrinsics_init(&in);
    in.centre_x = 320;
    in.centre_y = 240;
    in.aspect = 1.25;
    in.skew = 3.0;
    VykMat3 K;
    vyk_intrinsics_k_matrix(&K, &in);
    const VykVec3 X { 0.2, -0.1, -2.0 };
    VykVec3 p;
    vyk_vec3_mul_mat3(&p, &K, &X);
    const double fx = 3500, fy = 3500 * 1.25;
    EXPECT_NEAR(p.x / p.z, 320 - (fx * X.x + 3.0 * X.y) / X.z, 1e-9);
    EXPECT_NEAR(p.y / p.z, 240 + fy * X.y / X.z, 1e-9);

    const VykVec2 centre { 10, 20 };
    vyk_calib_k_matrix_full(&K, 100, 200, &centre, 0.5);
    const double full[9] = { 100, 0, 0, 0.5, -200, 0, -10, -20, -1 };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(K.m[i], full[i]) << i;
    vyk_calib_k_matrix(&K, 100, &centre);
    EXPECT_EQ(K.m[4], -100);
    EXPECT_EQ(K.m[3], 0);
}

TEST(Intrinsics, UndistortCentredCases)
{
    struct Case {
        double k, rd, expected;
    };
    const Case cases[] = {
        { 0.1, 1.0, 0.92169899 }, // one real root
        { -0.1, 1.0, 1.15346731 }, // three real roots: the one on the invertible branch
        { -0.2, 1.2, 1.29099445 }, // beyond the largest reachable radius 0.8607 (times 1.5)
        { 1e-9, 1.0, 1.0 }, // |k| < 1e-8: unchanged
        { 0.5, 0.0, 0.0 },
    };
    for (const Case& c : cases) {
        const VykIntrinsics in = with_radial(c.k);
        // Along a diagonal so that both coordinates take part.
        const VykVec2 d { c.rd * 0.6, c.rd * 0.8 };
        VykVec2 u;
        vyk_intrinsics_undistort_centred(&in, &u, &d);
        EXPECT_NEAR(length(u), c.expected, 1e-8) << c.k << " " << c.rd;
        if (c.rd > 0) {
            EXPECT_NEAR(u.x / length(u), 0.6, 1e-12);
            EXPECT_NEAR(u.y / length(u), 0.8, 1e-12);
        }
    }
    // Within 1e-8 of the centre: returned as it is, even with a large k.
    const VykIntrinsics in = with_radial(3.0);
    const VykVec2 tiny { 5e-9, -5e-9 };
    VykVec2 out;
    vyk_intrinsics_undistort_centred(&in, &out, &tiny);
    EXPECT_EQ(out.x, tiny.x);
    EXPECT_EQ(out.y, tiny.y);
}

// Undistortion inverts distortion for random coefficients and points on the invertible branch.
TEST(Intrinsics, UndistortInvertsDistort)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> k_dist(-0.3, 0.3), unit(-1.0, 1.0);
    for (int i = 0; i < 2000; ++i) {
        VykIntrinsics in = with_radial(k_dist(rng));
        in.centre_x = 400 * unit(rng);
        in.centre_y = 300 * unit(rng);
        // Keep |p| below the turning radius sqrt(-1 / (3k)) for k < 0.
        const double limit = in.radial < 0 ? 0.95 * std::sqrt(-1.0 / (3.0 * in.radial)) : 3.0;
        const double r = limit * std::fabs(unit(rng)), a = 3.2 * unit(rng);
        const VykVec2 p { in.centre_x + r * std::cos(a), in.centre_y + r * std::sin(a) };
        VykVec2 d, back;
        vyk_intrinsics_distort(&in, &d, &p);
        vyk_intrinsics_undistort(&in, &back, &d);
        ASSERT_NEAR(back.x, p.x, 1e-9) << in.radial << " " << r;
        ASSERT_NEAR(back.y, p.y, 1e-9) << in.radial << " " << r;
        // In place, as every output may alias its input.
        vyk_intrinsics_undistort(&in, &d, &d);
        ASSERT_EQ(d.x, back.x);
    }
}

TEST(Intrinsics, FieldOfViewAndCubeRoot)
{
    EXPECT_DOUBLE_EQ(vyk_calib_fov_from_focal(1000, 2000), M_PI / 2);
    EXPECT_DOUBLE_EQ(vyk_calib_focal_from_fov(M_PI / 2, 2000), 1000);
    for (double f : { 300.0, 3500.0, 12000.0 })
        EXPECT_NEAR(vyk_calib_focal_from_fov(vyk_calib_fov_from_focal(f, 1600), 1600), f, 1e-9 * f);

    const double cases[][2] = { { 0, 0 }, { 27, 3 }, { -27, -3 }, { 1e-30, 1e-10 }, { -0.125, -0.5 } };
    for (const auto& c : cases)
        EXPECT_NEAR(vyk_calib_cbrt(c[0]), c[1], 1e-15 * (1 + std::fabs(c[1]))) << c[0];
}

TEST(Intrinsics, DrawFocalWritesTheTopLeftCorner)
{
    VykImage* image = vyk_image_new(VYK_PIXEL_GRAY8, 200, 40);
    ASSERT_NE(image, nullptr);
    for (int i = 0; i < 200 * 40; ++i)
        image->pixels[i] = 0;
    const double focal = 35.0;
    EXPECT_EQ(vyk_intrinsics_draw_focal(&focal, image), 1);
    int lit_top = 0, lit_below = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            (y < 8 ? lit_top : lit_below) += image->pixels[y * 200 + x] != 0;
    EXPECT_GT(lit_top, 20);
    EXPECT_EQ(lit_below, 0); // font 0 is 8 pixels high, drawn from the top
    EXPECT_EQ(vyk_intrinsics_draw_focal(nullptr, image), 0);
    vyk_image_free(image);
}
