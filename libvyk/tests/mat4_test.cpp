/*
 * Checks the 4×4 matrix routines against numpy reference rows and worked cases: inverse,
 * determinant, norm, adjugate, the inversion cutoff, the order in which composed transforms act,
 * axis and quaternion rotations, aliased multiplication, perspective and viewport,
 * orthonormalisation, look-at and row and column access. Matrices are stored column-major with
 * translation in elements 12–14, so element i sits at row i % 4 and column i / 4, and the element
 * checks below rely on that layout.
 */
#include "libvyk/mat4.h"
#include "libvyk/vec.h"

#include "linalg_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Copies sixteen doubles in storage order; v must hold at least that many.
VykMat4 from_values(const double* v)
{
    VykMat4 m;
    std::memcpy(m.m, v, sizeof m.m);
    return m;
}

VykMat4 diagonal(double a, double b, double c, double d)
{
    VykMat4 m;
    const VykVec4 h = { a, b, c, d };
    vyk_mat4_diagonal(&m, &h);
    return m;
}

void expect_mat4_near(const VykMat4& a, const VykMat4& b, double tol)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

} // namespace

TEST(Mat4, InverseDeterminantNormAgainstNumpy)
{
    // Each "mat4" row holds the matrix in values 0–15, its inverse in 16–31, the determinant at 32
    // and the norm at 33.
    const auto& cases = linalg_cases("mat4");
    ASSERT_FALSE(cases.empty());
    for (const LinalgCase& c : cases) {
        const VykMat4 m = from_values(c.data()), inverse = from_values(c.data() + 16);
        // The bound grows with |det| because large determinants carry larger absolute rounding,
        // with 1e-13 as a floor near zero.
        EXPECT_NEAR(vyk_mat4_det(&m), c[32], 1e-12 * std::fabs(c[32]) + 1e-13);
        EXPECT_NEAR(vyk_mat4_norm(&m), c[33], 1e-13);
        VykMat4 inv = m;
        ASSERT_EQ(vyk_mat4_invert(&inv), 1);
        expect_mat4_near(inv, inverse, 1e-12);
        // The adjugate is det · inverse.
        VykMat4 adj = m, scaled;
        vyk_mat4_adjugate(&adj);
        // Scales the reference inverse by the reference determinant, so the adjugate is checked
        // without going through vyk_mat4_invert.
        vyk_mat4_scale(&scaled, c[32], &inverse);
        expect_mat4_near(adj, scaled, 1e-11);
    }
}

TEST(Mat4, InversionTolerance)
{
    struct Case {
        VykMat4 m;
        int result;
    };
    // Elements 1, 4, 11 and 14 are (1,0), (0,1), (3,2) and (2,3): a permutation swapping rows 0↔1
    // and 2↔3 whose element 0 is zero, so inversion must pivot.
    VykMat4 permutation = {};
    permutation.m[1] = permutation.m[4] = permutation.m[11] = permutation.m[14] = 1; // zero first element
    // Element 2 is (2,0), and zeroing element 10 clears the only entry of column 2, leaving rank
    // 3.
    VykMat4 singular = diagonal(1, 2, 3, 4);
    singular.m[2] = 1;
    singular.m[10] = 0;
    // Accepted 1e-6 and refused 1e-9 bracket the cutoff; the last case passes although two pivots
    // are 1e-5, smaller than the 0.001 entries of the refused case, so acceptance cannot rest on
    // each pivot's size alone.
    const Case cases[] = {
        { diagonal(0.01, 0.01, 0.01, 1), 1 }, // determinant 1e-6
        { diagonal(0.001, 0.001, 0.001, 1), 0 }, // determinant 1e-9
        { permutation, 1 }, { singular, 0 },
        { diagonal(1e5, 1e-5, 1e-5, 1), 1 }, // determinant 1e-5, reached through the large pivot first
    };
    for (const Case& c : cases) {
        VykMat4 inv = c.m;
        EXPECT_EQ(vyk_mat4_invert(&inv), c.result);
        if (c.result) {
            VykMat4 product, identity;
            vyk_mat4_mul(&product, &c.m, &inv);
            vyk_mat4_identity(&identity);
            expect_mat4_near(product, identity, 1e-12);
        }
    }
}

TEST(Mat4, LastTransformActsFirst)
{
    VykMat4 m;
    vyk_mat4_identity(&m);
    // The rotation is composed on the right, so it acts on points before the translation: (1, 0,
    // 0) turns to (0, 1, 0), then moves by (1, 2, 3) to (1, 3, 3), and the translation column
    // stays as written.
    vyk_mat4_translate(&m, 1, 2, 3);
    vyk_mat4_rotate_z(&m, kPi / 2);
    const VykVec3 p = { 1, 0, 0 };
    VykVec3 q;
    vyk_vec3_transform(&q, &m, &p);
    EXPECT_NEAR(q.x, 1, 1e-15);
    EXPECT_NEAR(q.y, 3, 1e-15);
    EXPECT_NEAR(q.z, 3, 1e-15);
    // Translation sits in elements 12 to 14.
    EXPECT_EQ(m.m[12], 1);
    EXPECT_EQ(m.m[13], 2);
    EXPECT_EQ(m.m[14], 3);
}

TEST(Mat4, RotationsAreCounterClockwiseAndMatchAxisForm)
{
    struct Case {
        void (*rotate)(VykMat4*, double);
        VykVec3 axis, from, to;
    };
    // Quarter turns are counterclockwise seen from the positive axis: about x, y goes to z; about
    // y, z goes to x; about z, x goes to y.
    const Case cases[] = {
        { vyk_mat4_rotate_x, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } },
        { vyk_mat4_rotate_y, { 0, 1, 0 }, { 0, 0, 1 }, { 1, 0, 0 } },
        { vyk_mat4_rotate_z, { 0, 0, 1 }, { 1, 0, 0 }, { 0, 1, 0 } },
    };
    for (const Case& c : cases) {
        VykMat4 a, b;
        vyk_mat4_identity(&a);
        c.rotate(&a, kPi / 2);
        VykVec3 q;
        vyk_vec3_transform(&q, &a, &c.from);
        EXPECT_NEAR(vyk_vec3_distance(&q, &c.to), 0, 1e-15);
        vyk_mat4_identity(&a);
        c.rotate(&a, 0.7);
        vyk_mat4_identity(&b);
        vyk_mat4_rotate_axis(&b, &c.axis, 0.7);
        expect_mat4_near(a, b, 1e-15);
        // The same as the quaternion (n sin(a/2), cos(a/2)), and scaled quaternions normalise.
        const VykQuat quat = { 3 * c.axis.x * std::sin(0.35), 3 * c.axis.y * std::sin(0.35),
            3 * c.axis.z * std::sin(0.35), 3 * std::cos(0.35) };
        vyk_mat4_identity(&b);
        // The factor 3 makes the quaternion non-unit, so matching a shows vyk_mat4_rotate_quat
        // normalises it; 0.35 is half of the 0.7 used above.
        vyk_mat4_rotate_quat(&b, &quat);
        expect_mat4_near(a, b, 1e-15);
    }
    VykMat4 m = diagonal(2, 3, 4, 1), before = m;
    const VykQuat zero = { 0, 0, 0, 0 };
    // A zero quaternion cannot be normalised and must leave the matrix bit-for-bit unchanged.
    vyk_mat4_rotate_quat(&m, &zero);
    expect_mat4_near(m, before, 0);
}

TEST(Mat4, MultiplicationMayAliasAllArguments)
{
    const double v[16] = { 1, 2, 0, 0, 0, 1, 3, 0, 4, 0, 1, 0, 1, 1, 1, 1 };
    VykMat4 m = from_values(v), expected;
    vyk_mat4_mul(&expected, &m, &m);
    // All three arguments are the same matrix, and the result must equal the separately computed
    // product exactly.
    vyk_mat4_mul(&m, &m, &m);
    expect_mat4_near(m, expected, 0);
    // Row 0 of m·m: (1, 0, 4, 1) times the columns of m.
    EXPECT_EQ(expected.m[0], 1 * 1 + 0 * 2 + 4 * 0 + 1 * 0);
    // Column 2 of m is elements 8–11, (4, 0, 1, 0), so element 8 of m·m is 1·4 + 0·0 + 4·1 + 1·0 =
    // 8.
    EXPECT_EQ(expected.m[8], 1 * 4 + 0 * 0 + 4 * 1 + 1 * 0);
}

TEST(Mat4, PerspectiveAndViewport)
{
    VykMat4 p;
    // The values match the usual OpenGL form with near 1, far 3 and aspect 2: 1/tan(π/4) = 1 at
    // element 5, 1/2 at 0, −(3+1)/(3−1) = −2 at 10, −2·3·1/(3−1) = −3 at 14, −1 at 11 and 0 at 15.
    vyk_mat4_perspective(&p, kPi / 2, 1, 3, 2);
    EXPECT_NEAR(p.m[0], 0.5, 1e-15);
    EXPECT_NEAR(p.m[5], 1, 1e-15);
    EXPECT_NEAR(p.m[10], -2, 1e-15);
    EXPECT_NEAR(p.m[14], -3, 1e-15);
    EXPECT_EQ(p.m[11], -1);
    EXPECT_EQ(p.m[15], 0);
    // A near distance of 0 reduces those terms to −3/3 = −1 and 0.
    vyk_mat4_perspective(&p, kPi / 2, 0, 3, 2);
    EXPECT_NEAR(p.m[0], 0.5, 1e-15);
    EXPECT_EQ(p.m[10], -1);
    EXPECT_EQ(p.m[14], 0);

    VykMat4 v;
    // Maps x from [−1, 1] to [0, 640] and y from [1, −1] to [0, 480], passing z through: x' =
    // 320(x + 1) and y' = 240(1 − y).
    vyk_mat4_viewport(&v, 640, 480);
    struct Case {
        VykVec3 ndc, pixel;
    };
    const Case cases[] = { { { -1, 1, 0.5 }, { 0, 0, 0.5 } }, { { 1, -1, -0.5 }, { 640, 480, -0.5 } },
        { { 0, 0, 0 }, { 320, 240, 0 } } };
    for (const Case& c : cases) {
        VykVec3 q;
        vyk_vec3_transform(&q, &v, &c.ndc);
        EXPECT_NEAR(vyk_vec3_distance(&q, &c.pixel), 0, 1e-12);
    }
}

TEST(Mat4, OrthonormalizeSeries)
{
    VykMat4 m;
    const VykVec3 axis = { 0.6, 0, 0.8 };
    vyk_mat4_identity(&m);
    vyk_mat4_rotate_axis(&m, &axis, 1.2);
    vyk_mat4_scale_axes(&m, 1.01, 1.01, 1.01);
    VykMat4 once = m;
    // With 1 the uniformly scaled rotation about the unit axis (0.6, 0, 0.8) must stay exactly as
    // it was; only the call with 10 below brings each column to unit length.
    vyk_mat4_orthonormalize(&once, 1);
    expect_mat4_near(once, m, 0);
    vyk_mat4_orthonormalize(&m, 10);
    for (int c = 0; c < 3; ++c) {
        VykVec3 col;
        vyk_mat4_get_column_vec3(&m, c, &col);
        EXPECT_NEAR(vyk_vec3_length(&col), 1, 1e-12);
    }
}

TEST(Mat4, LookAtAxes)
{
    // Eye on -y looking at the origin: side +x, view +y, up +z, so a point in front lands on +y.
    VykMat4 m;
    const VykVec3 eye = { 0, -5, 0 }, target = { 0, 0, 0 };
    vyk_mat4_look_at(&m, &eye, &target, 0);
    struct Case {
        VykVec3 world, camera;
    };
    // The origin is 5 units ahead of the eye, so it lands at (0, 5, 0), while offsets from the eye
    // along x and z keep their values.
    const Case cases[]
        = { { { 0, 0, 0 }, { 0, 5, 0 } }, { { 1, -5, 0 }, { 1, 0, 0 } }, { { 0, -5, 2 }, { 0, 0, 2 } } };
    for (const Case& c : cases) {
        VykVec3 q;
        vyk_vec3_transform(&q, &m, &c.world);
        EXPECT_NEAR(vyk_vec3_distance(&q, &c.camera), 0, 1e-12);
    }
    // Looking straight down: both side and up fall back to (0, 0, 1).
    const VykVec3 above = { 0, 0, 5 };
    vyk_mat4_look_at(&m, &above, &target, 0);
    // Elements 8 and 10 are rows 0 and 2 of column 2.
    EXPECT_EQ(m.m[8], 1);
    EXPECT_EQ(m.m[10], 1);
}

TEST(Mat4, RowAndColumnAccess)
{
    VykMat4 m;
    vyk_mat4_zero(&m);
    const VykVec3 p = { 1, 2, 3 };
    // Writing a row from a 3-vector also sets its fourth entry to 1, as element 15 shows.
    vyk_mat4_set_row_vec3(&m, 3, &p);
    EXPECT_EQ(m.m[3], 1);
    EXPECT_EQ(m.m[15], 1);
    // A column write puts 0 in the fourth entry, overwriting the 2 the row write left at element
    // 7, so row 3 then reads (1, 0, 3, 1).
    vyk_mat4_set_column_vec3(&m, 1, &p);
    EXPECT_EQ(m.m[4], 1);
    EXPECT_EQ(m.m[7], 0);
    VykVec4 r;
    vyk_mat4_get_row(&m, 3, &r);
    EXPECT_TRUE(r.x == 1 && r.y == 0 && r.z == 3 && r.w == 1);
    vyk_mat4_transpose(&m);
    // After the transpose, column 3 holds what row 3 held.
    vyk_mat4_get_column(&m, 3, &r);
    EXPECT_TRUE(r.x == 1 && r.y == 0 && r.z == 3 && r.w == 1);
    VykMat4 o;
    vyk_mat4_zero(&o);
    const VykVec4 u = { 1, 2, 0, 0 }, v = { 0, 0, 3, 4 };
    // Adds u vᵀ, so element (1, 2) is 2·3 = 6 and element (0, 3) is 1·4 = 4.
    vyk_mat4_add_outer(&o, &u, &v);
    EXPECT_EQ(o.m[4 * 2 + 1], 6);
    EXPECT_EQ(o.m[4 * 3 + 0], 4);
}
