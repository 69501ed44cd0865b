#include "libvyk/mat3.h"
#include "libvyk/mat4.h"
#include "libvyk/quat.h"
#include "libvyk/vec.h"

#include "linalg_cases.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

VykQuat quat_at(const double* v)
{
    return { v[0], v[1], v[2], v[3] };
}

// The same rotation: q = ±expected.
void expect_same_rotation(const VykQuat& q, const VykQuat& expected, double tol)
{
    const double s = vyk_quat_dot(&q, &expected) < 0 ? -1.0 : 1.0;
    EXPECT_NEAR(q.x, s * expected.x, tol);
    EXPECT_NEAR(q.y, s * expected.y, tol);
    EXPECT_NEAR(q.z, s * expected.z, tol);
    EXPECT_NEAR(q.w, s * expected.w, tol);
}

VykMat3 rotation_of(const VykQuat& q)
{
    VykMat3 m;
    vyk_mat3_identity(&m);
    vyk_mat3_rotate_quat(&m, &q);
    return m;
}

} // namespace

TEST(Quat, MatrixConversionsAgainstScipy)
{
    const auto& cases = linalg_cases("quat");
    ASSERT_FALSE(cases.empty());
    for (const LinalgCase& c : cases) {
        const VykQuat q = quat_at(c.data());
        const VykMat3 m = rotation_of(q);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(m.m[i], c[4 + i], 1e-14) << "element " << i;
        VykQuat back;
        EXPECT_EQ(vyk_quat_from_mat3(&back, &m), 1);
        expect_same_rotation(back, q, 1e-14);
        VykMat4 m4;
        vyk_mat4_from_mat3(&m4, &m);
        vyk_quat_from_mat4(&back, &m4);
        expect_same_rotation(back, q, 1e-14);
        // Axis and angle against the rotation vector (angle in [0, 2π]).
        VykVec3 axis;
        double angle = -1;
        vyk_quat_to_axis_angle(&q, &axis, &angle);
        const VykVec3 rotvec = { c[13], c[14], c[15] };
        const double length = vyk_vec3_length(&rotvec);
        const double sign = angle > kPi ? -1.0 : 1.0;
        EXPECT_NEAR(sign > 0 ? angle : 2 * kPi - angle, length, 1e-12);
        EXPECT_NEAR(sign * axis.x * length, rotvec.x, 1e-12);
        EXPECT_NEAR(sign * axis.y * length, rotvec.y, 1e-12);
        EXPECT_NEAR(sign * axis.z * length, rotvec.z, 1e-12);
    }
}

TEST(Quat, ProductAgainstScipyComposition)
{
    const auto& cases = linalg_cases("quatmul");
    ASSERT_FALSE(cases.empty());
    for (const LinalgCase& c : cases) {
        const VykQuat a = quat_at(c.data()), b = quat_at(c.data() + 4);
        VykQuat ab;
        vyk_quat_mul(&ab, &a, &b);
        expect_same_rotation(ab, quat_at(c.data() + 8), 1e-14);
        // b is applied first: R(a b) = R(a) R(b).
        VykMat3 ra = rotation_of(a), rb = rotation_of(b), rab = rotation_of(ab), prod;
        vyk_mat3_mul(&prod, &ra, &rb);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(rab.m[i], prod.m[i], 1e-14);
        // Aliasing the output with an input.
        VykQuat alias = a;
        vyk_quat_mul(&alias, &alias, &b);
        EXPECT_TRUE(alias.x == ab.x && alias.y == ab.y && alias.z == ab.z && alias.w == ab.w);
    }
}

TEST(Quat, SlerpAgainstScipy)
{
    const auto& cases = linalg_cases("slerp");
    ASSERT_FALSE(cases.empty());
    for (const LinalgCase& c : cases) {
        const VykQuat a = quat_at(c.data()), b = quat_at(c.data() + 4);
        VykQuat q;
        vyk_quat_slerp(&q, &a, &b, c[8]);
        expect_same_rotation(q, quat_at(c.data() + 9), 1e-12);
        EXPECT_NEAR(vyk_quat_norm(&q), 1, 1e-12);
    }
}

TEST(Quat, SquadAndControlPointsAgainstScipy)
{
    const auto& cases = linalg_cases("squad");
    ASSERT_FALSE(cases.empty());
    for (const LinalgCase& c : cases) {
        const VykQuat k0 = quat_at(c.data()), k1 = quat_at(c.data() + 4), k2 = quat_at(c.data() + 8),
                      k3 = quat_at(c.data() + 12);
        VykQuat c0, c1, q;
        vyk_quat_squad_control(&c0, &k0, &k1, &k2);
        vyk_quat_squad_control(&c1, &k1, &k2, &k3);
        expect_same_rotation(c0, quat_at(c.data() + 17), 1e-12);
        expect_same_rotation(c1, quat_at(c.data() + 21), 1e-12);
        vyk_quat_squad(&q, &k1, &c0, &c1, &k2, c[16]);
        expect_same_rotation(q, quat_at(c.data() + 25), 1e-12);
    }
}

TEST(Quat, SlerpEnds)
{
    const VykQuat a = { 0, 0, std::sin(0.2), std::cos(0.2) }, b = { std::sin(0.5), 0, 0, -std::cos(0.5) };
    VykQuat q;
    vyk_quat_slerp(&q, &a, &b, 0);
    EXPECT_NEAR(vyk_quat_dot(&q, &a), 1, 1e-15);
    // a · b < 0: the shorter arc ends at -b.
    vyk_quat_slerp(&q, &a, &b, 1);
    EXPECT_NEAR(vyk_quat_dot(&q, &b), -1, 1e-15);
    // Exactly opposite: the perpendicular branch gives p = (-a.y, a.x, -a.w, a.z) at t = 1.
    VykQuat minus_a = a;
    vyk_quat_negate(&minus_a);
    vyk_quat_slerp(&q, &a, &minus_a, 1);
    EXPECT_NEAR(q.x, -a.y, 1e-15);
    EXPECT_NEAR(q.y, a.x, 1e-15);
    EXPECT_NEAR(q.z, -a.w, 1e-15);
    EXPECT_NEAR(q.w, a.z, 1e-15);
    // Equal ends use the linear weights and give a itself.
    vyk_quat_slerp(&q, &a, &a, 0.3);
    EXPECT_NEAR(vyk_quat_dot(&q, &a), 1, 1e-15);
    // A dot product rounded past 1 must not give NaN.
    const VykQuat big = { 0, 0, 0, 1.0000000000000002 };
    vyk_quat_slerp(&q, &big, &big, 0.5);
    EXPECT_FALSE(std::isnan(q.w));
    // Squad at its ends.
    vyk_quat_squad(&q, &a, &b, &a, &b, 0);
    EXPECT_NEAR(vyk_quat_dot(&q, &a), 1, 1e-15);
}

TEST(Quat, AxisAngleConversions)
{
    VykQuat q;
    const VykVec3 z2 = { 0, 0, 2 }, zero = { 0, 0, 0 };
    vyk_quat_from_axis_angle(&q, &z2, kPi);
    EXPECT_NEAR(q.z, 1, 1e-15);
    EXPECT_NEAR(q.w, std::cos(kPi / 2), 1e-15);
    vyk_quat_from_axis_angle(&q, &zero, 1.0);
    EXPECT_TRUE(q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1);
    VykVec3 axis = { 9, 9, 9 };
    double angle = 9;
    vyk_quat_identity(&q);
    vyk_quat_to_axis_angle(&q, &axis, &angle);
    EXPECT_TRUE(axis.x == 1 && axis.y == 0 && axis.z == 0 && angle == 0);
    // Nothing is written without an angle output.
    axis = { 9, 9, 9 };
    vyk_quat_to_axis_angle(&q, &axis, nullptr);
    EXPECT_EQ(axis.x, 9);
    // A scalar part rounded just past 1 gives angle 0, not NaN.
    const VykQuat almost = { 2e-8, 0, 0, 1.0000000000000002 };
    vyk_quat_to_axis_angle(&almost, &axis, &angle);
    EXPECT_EQ(angle, 0);
}

TEST(Quat, MatrixBranches)
{
    struct Case {
        VykMat3 m;
        VykQuat expected;
    };
    const double h = std::sqrt(0.5);
    const Case cases[] = {
        { { { 1, 0, 0, 0, 1, 0, 0, 0, 1 } }, { 0, 0, 0, 1 } }, // trace branch
        { { { 0, 1, 0, -1, 0, 0, 0, 0, 1 } }, { 0, 0, h, h } }, // Rz(π/2)
        { { { 1, 0, 0, 0, -1, 0, 0, 0, -1 } }, { 1, 0, 0, 0 } }, // largest diagonal, i = 0
        { { { -1, 0, 0, 0, 1, 0, 0, 0, -1 } }, { 0, 1, 0, 0 } }, // i = 1
        { { { -1, 0, 0, 0, -1, 0, 0, 0, 1 } }, { 0, 0, 1, 0 } }, // i = 2
    };
    for (const Case& c : cases) {
        VykQuat q;
        EXPECT_EQ(vyk_quat_from_mat3(&q, &c.m), 1);
        EXPECT_NEAR(q.x, c.expected.x, 1e-15);
        EXPECT_NEAR(q.y, c.expected.y, 1e-15);
        EXPECT_NEAR(q.z, c.expected.z, 1e-15);
        EXPECT_NEAR(q.w, c.expected.w, 1e-15);
    }
}

TEST(Quat, InverseDividesByNormNotItsSquare)
{
    VykQuat q = { 0, 0, 0, 2 };
    EXPECT_EQ(vyk_quat_inverse(&q), 1);
    EXPECT_EQ(q.w, 1); // conjugate / |q|, not conjugate / |q|²
    q = { 1e-9, 0, 0, 0 };
    EXPECT_EQ(vyk_quat_inverse(&q), 0);
    EXPECT_EQ(q.w, 1);
    q = { 0, 3, 0, 4 };
    EXPECT_EQ(vyk_quat_normalize(&q), 1);
    EXPECT_DOUBLE_EQ(q.y, 0.6);
    q = { 0, 0, 5e-9, 0 };
    EXPECT_EQ(vyk_quat_normalize(&q), 0);
    EXPECT_EQ(q.w, 1);
}

TEST(Quat, LogExpRoundTrip)
{
    const VykVec3 axis = { 1, -2, 0.5 };
    for (double angle : { 0.3, 1.5, 3.0, 5.0 }) {
        VykQuat q, r;
        vyk_quat_from_axis_angle(&q, &axis, angle);
        r = q;
        EXPECT_EQ(vyk_quat_log(&r), 1);
        EXPECT_EQ(r.w, 0);
        EXPECT_NEAR(vyk_quat_norm(&r), angle / 2, 1e-14);
        EXPECT_EQ(vyk_quat_exp(&r), 1);
        expect_same_rotation(r, q, 1e-14);
        EXPECT_NEAR(vyk_quat_dot(&r, &q), 1, 1e-14);
    }
    VykQuat tiny = { 1e-9, 0, 0, 1 };
    EXPECT_EQ(vyk_quat_log(&tiny), 0);
    EXPECT_TRUE(tiny.x == 0 && tiny.w == 0);
    EXPECT_EQ(vyk_quat_exp(&tiny), 0);
    EXPECT_EQ(tiny.w, 1);
    // log(inverse(a) b) of a = b is zero.
    VykQuat a, d;
    vyk_quat_from_axis_angle(&a, &axis, 0.7);
    EXPECT_EQ(vyk_quat_log_diff(&d, &a, &a), 0);
}

TEST(Quat, Trackball)
{
    VykQuat q;
    const VykVec2 origin = { 0, 0 }, right = { 0.1, 0 }, far = { 0.8, 0 };
    vyk_quat_trackball(&q, &origin, &origin);
    EXPECT_TRUE(q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1);
    // A drag to the right turns +z towards +x: a positive rotation about +y.
    vyk_quat_trackball(&q, &origin, &right);
    const VykVec3 z = { 0, 0, 1 };
    VykVec3 moved;
    vyk_vec3_rotate_quat(&moved, &q, &z);
    EXPECT_GT(moved.x, 0);
    EXPECT_NEAR(moved.y, 0, 1e-15);
    // Lifted points (0, 0, 0.8) and (0.8, 0, 0.4): t = 0.625 · √0.8.
    vyk_quat_trackball(&q, &origin, &far);
    VykVec3 axis;
    double angle;
    vyk_quat_to_axis_angle(&q, &axis, &angle);
    EXPECT_NEAR(angle, 2 * std::asin(0.625 * std::sqrt(0.8)), 1e-12);
    EXPECT_NEAR(axis.y, 1, 1e-12);
    // Sphere and sheet meet at r/√2; exactly there the sheet is used.
    EXPECT_NEAR(vyk_trackball_height(2, 0, 0), 2, 0);
    EXPECT_NEAR(vyk_trackball_height(2, 2 * 0.7071067811865476, 0), 2 * 0.70710678, 1e-8);
    EXPECT_NEAR(vyk_trackball_height(1, 3, 4), 0.5 / 5, 1e-15);
}
