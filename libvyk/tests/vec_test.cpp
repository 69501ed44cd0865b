#include "libvyk/mat4.h"
#include "libvyk/vec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;

void expect_vec3(const VykVec3& v, double x, double y, double z, double tol = 0.0)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

} // namespace

TEST(Vec3, NormalizeAndDehomogenizeFallbacks)
{
    struct Case {
        void (*op)(VykVec3*);
        VykVec3 in, expected;
    };
    const Case cases[] = {
        { vyk_vec3_normalize, { 0, 0, 5e-9 }, { 0, 0, 1 } },
        { vyk_vec3_normalize, { 0, 0, -5e-9 }, { 0, 0, 1 } },
        { vyk_vec3_normalize, { 3, 0, 4 }, { 0.6, 0, 0.8 } },
        { vyk_vec3_dehomogenize, { 4, 2, 0 }, { 0, 0, 1 } },
        { vyk_vec3_dehomogenize, { 4, 2, 2 }, { 2, 1, 1 } },
        { vyk_vec3_dehomogenize, { 4, 2, -9e-9 }, { 0, 0, 1 } },
        { vyk_vec3_dehomogenize_xy, { 4, 2, 2 }, { 2, 1, 2 } },
        { vyk_vec3_dehomogenize_xy, { 4, 2, 1e-9 }, { 0, 0, 1 } },
    };
    for (const Case& c : cases) {
        VykVec3 v = c.in;
        c.op(&v);
        expect_vec3(v, c.expected.x, c.expected.y, c.expected.z, 1e-15);
    }
}

TEST(Vec4, NormalizeAndDehomogenizeFallbacks)
{
    VykVec4 v = { 1, 2, 3, 0 };
    EXPECT_EQ(vyk_vec4_dehomogenize(&v), 0);
    EXPECT_TRUE(v.x == 0 && v.y == 0 && v.z == 0 && v.w == 1);
    v = { 2, 4, 6, 2 };
    EXPECT_EQ(vyk_vec4_dehomogenize(&v), 1);
    EXPECT_TRUE(v.x == 1 && v.y == 2 && v.z == 3 && v.w == 1);
    v = { 2, 4, 6, 2 };
    vyk_vec4_dehomogenize_xyz(&v);
    EXPECT_TRUE(v.x == 1 && v.y == 2 && v.z == 3 && v.w == 2);
    v = { 2, 4, 6, 5e-9 };
    vyk_vec4_dehomogenize_xyz(&v);
    EXPECT_TRUE(v.x == 0 && v.y == 0 && v.z == 0 && v.w == 1);
    v = { 0, 0, 5e-9, 0 };
    vyk_vec4_normalize(&v);
    EXPECT_TRUE(v.x == 0 && v.y == 0 && v.z == 0 && v.w == 1);
    v = { 1, 1, 1, 1 };
    vyk_vec4_normalize(&v);
    EXPECT_DOUBLE_EQ(v.w, 0.5);
}

TEST(Vec3, AnglesRoundTripAndClampedElevation)
{
    struct Case {
        VykVec3 v;
        double azimuth, elevation;
    };
    const Case cases[] = {
        { { 0, 0, 1 }, 0, kPi / 2 },
        { { 0, -1, 0 }, -kPi / 2, 0 },
        { { -1, 0, 0 }, kPi, 0 },
        // A unit vector rounded just past the pole must not give NaN.
        { { 0, 0, 1.0000000000000002 }, 0, kPi / 2 },
        { { 0, 0, -1.0000000000000002 }, 0, -kPi / 2 },
    };
    for (const Case& c : cases) {
        double a = -1, e = -1;
        vyk_vec3_to_angles(&c.v, &a, &e);
        EXPECT_NEAR(a, c.azimuth, 1e-12) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_NEAR(e, c.elevation, 1e-12);
    }
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> az(-3.1, 3.1), el(-1.5, 1.5);
    for (int i = 0; i < 100; ++i) {
        const double a0 = az(rng), e0 = el(rng);
        VykVec3 v;
        vyk_vec3_from_angles(&v, a0, e0);
        EXPECT_NEAR(vyk_vec3_length(&v), 1.0, 1e-14);
        double a, e;
        vyk_vec3_to_angles(&v, &a, &e);
        EXPECT_NEAR(a, a0, 1e-9);
        EXPECT_NEAR(e, e0, 1e-9);
    }
}

TEST(Vec3, EqualEpsIsInclusive)
{
    const VykVec3 a = { 1, 2, 3 }, b = { 1.5, 2, 2.5 }, c = { 1, 2, 3 };
    EXPECT_EQ(vyk_vec3_equal_eps(&a, &c, 0.0), 1);
    EXPECT_EQ(vyk_vec3_equal_eps(&a, &b, 0.0), 0);
    EXPECT_EQ(vyk_vec3_equal_eps(&a, &b, 0.5), 1);
    EXPECT_EQ(vyk_vec3_equal_eps(&a, &b, 0.49), 0);
}

TEST(Vec3, TriangleNormalFacesCounterClockwiseViewer)
{
    const VykVec3 p1 = { 0, 0, 0 }, p2 = { 1, 0, 0 }, p3 = { 0, 1, 0 };
    VykVec3 n;
    vyk_vec3_triangle_normal(&n, &p1, &p2, &p3);
    expect_vec3(n, 0, 0, 1);
    vyk_vec3_triangle_normal(&n, &p1, &p3, &p2);
    expect_vec3(n, 0, 0, -1);
    vyk_vec3_triangle_normal(&n, &p1, &p2, &p2);
    expect_vec3(n, 0, 0, 1);
}

TEST(Vec3, OutputMayAliasInputs)
{
    VykVec3 a = { 1, 2, 3 };
    const VykVec3 b = { 4, 5, 6 };
    vyk_vec3_cross(&a, &a, &b);
    expect_vec3(a, -3, 6, -3);
    VykMat4 m;
    vyk_mat4_identity(&m);
    vyk_mat4_rotate_z(&m, kPi / 2);
    vyk_mat4_translate(&m, 1, 0, 0);
    VykVec3 p = { 1, 0, 0 };
    vyk_vec3_transform(&p, &m, &p);
    expect_vec3(p, 0, 2, 0, 1e-15);
}

TEST(Vec3, HermiteAndLerp)
{
    const VykVec3 p0 = { 0, 0, 0 }, p1 = { 2, 4, 6 }, zero = { 0, 0, 0 };
    VykVec3 out;
    vyk_vec3_hermite(&out, &p0, &zero, &zero, &p1, 0.5);
    expect_vec3(out, 1, 2, 3, 1e-15);
    vyk_vec3_lerp(&out, &p0, &p1, 0.25);
    expect_vec3(out, 0.5, 1, 1.5);
    const VykVec4 a = { 1, 1, 1, 1 }, m = { 0, 0, 0, 8 }, b = { 3, 3, 3, 3 };
    VykVec4 o;
    vyk_vec4_hermite(&o, &a, &m, &m, &b, 1.0);
    EXPECT_EQ(o.w, 3);
}

TEST(Vec4, MulXyzLeavesW)
{
    const VykVec4 a = { 1, 2, 3, 4 }, b = { 5, 6, 7, 8 };
    VykVec4 out = { 0, 0, 0, -9 };
    vyk_vec4_mul_xyz(&out, &a, &b);
    EXPECT_TRUE(out.x == 5 && out.y == 12 && out.z == 21 && out.w == -9);
}

TEST(Vec3, BoundsCentroidAndTransformedBox)
{
    VykVec3 lo = { 9, 9, 9 }, hi = { 9, 9, 9 };
    vyk_vec3_bounds(&lo, &hi, 0, nullptr);
    expect_vec3(lo, 0, 0, 0);
    expect_vec3(hi, 0, 0, 0);
    const VykVec3 pts[] = { { 1, 5, -2 }, { 3, -1, 4 }, { 2, 2, 2 } };
    vyk_vec3_bounds(&lo, &hi, 1, pts);
    expect_vec3(lo, 1, 5, -2);
    expect_vec3(hi, 1, 5, -2);
    vyk_vec3_bounds(&lo, &hi, 3, pts);
    expect_vec3(lo, 1, -1, -2);
    expect_vec3(hi, 3, 5, 4);
    VykVec3 c;
    vyk_vec3_centroid(&c, 3, pts);
    expect_vec3(c, 2, 2, 4.0 / 3, 1e-15);

    VykMat4 m;
    vyk_mat4_identity(&m);
    VykVec3 bl = lo, bh = hi;
    vyk_vec3_transform_box(&bl, &bh, &m);
    expect_vec3(bl, 1, -1, -2);
    expect_vec3(bh, 3, 5, 4);
    // Against the eight corners transformed one by one.
    vyk_mat4_translate(&m, 1, 2, 3);
    vyk_mat4_rotate_x(&m, 0.3);
    vyk_mat4_rotate_z(&m, -1.1);
    vyk_vec3_transform_box(&bl, &bh, &m);
    VykVec3 corners[8];
    for (int k = 0; k < 8; ++k) {
        const VykVec3 p = { (k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z };
        vyk_vec3_transform(&corners[k], &m, &p);
    }
    VykVec3 rl, rh;
    vyk_vec3_bounds(&rl, &rh, 8, corners);
    expect_vec3(bl, rl.x, rl.y, rl.z, 1e-12);
    expect_vec3(bh, rh.x, rh.y, rh.z, 1e-12);
}

TEST(Vec3, MulFactoredAppliesAFirst)
{
    const VykMat3 A = { { 0, 1, 0, -1, 0, 0, 0, 0, 1 } }; // quarter turn about z
    const VykMat3 B = { { 1, 0, 0, 0, 1, 0, 5, 0, 1 } }; // shear of x by z
    const VykVec3 s = { 2, 3, 4 }, v = { 1, 0, 1 };
    VykVec3 out;
    vyk_vec3_mul_factored(&out, &A, &s, &B, &v);
    // A v = (0, 1, 1); scaled (0, 3, 4); B gives (20, 3, 4).
    expect_vec3(out, 20, 3, 4);
}
