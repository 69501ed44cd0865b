/*
 * Checks the 3×3 matrix routines of libvyk against numpy-made reference rows and hand-worked
 * cases. Reference tests fetch rows with linalg_cases, unpack them with from_values and compare
 * element by element with expect_mat3_near, while hand cases build their inputs with diagonal and
 * rotation. The cases cover inverse, determinant, norm, SVD and SVD-based solving, the refusal of
 * non-finite input, cofactor, skew and frame matrices, Euler angles, the image matrix, quaternion
 * rotation and orthonormalisation.
 */
#include "libvyk/mat3.h"
#include "libvyk/mat4.h"
#include "libvyk/vec.h"

#include "linalg_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Copies the first nine doubles of v in storage order, so v must hold at least nine values; a
// table row is unpacked by pointing v at an offset into it.
VykMat3 from_values(const double* v)
{
    VykMat3 m;
    std::memcpy(m.m, v, sizeof m.m);
    return m;
}

VykMat3 diagonal(double a, double b, double c)
{
    VykMat3 m;
    const VykVec3 d = { a, b, c };
    vyk_mat3_diagonal(&m, &d);
    return m;
}

void expect_mat3_near(const VykMat3& a, const VykMat3& b, double tol)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

// Starts from the identity so the result is the rotation alone; AnglesRoundTrip shows it equals
// rotate_y(-azimuth), rotate_x(-elevation), rotate_z(-roll) applied in that call order.
VykMat3 rotation(double azimuth, double elevation, double roll)
{
    VykMat3 m;
    const VykVec3 angles = { azimuth, elevation, roll };
    vyk_mat3_identity(&m);
    vyk_mat3_rotate_angles(&m, &angles);
    return m;
}

} // namespace

TEST(Mat3, InverseDeterminantSvdAgainstNumpy)
{
    // Each "mat3" row holds the matrix in values 0–8, its inverse in 9–17, the determinant at 18,
    // the three singular values at 19–21 and the norm at 22.
    const auto& cases = linalg_cases("mat3");
    // linalg_cases returns an empty list for a missing file or key, so this stops the test from
    // passing with nothing checked.
    ASSERT_FALSE(cases.empty());
    for (const LinalgCase& c : cases) {
        const VykMat3 m = from_values(c.data()), inverse = from_values(c.data() + 9);
        EXPECT_NEAR(vyk_mat3_det(&m), c[18], 1e-13);
        EXPECT_NEAR(vyk_mat3_norm(&m), c[22], 1e-13);
        // Inversion works in place, so a copy keeps m intact for the SVD below.
        VykMat3 inv = m;
        ASSERT_EQ(vyk_mat3_invert(&inv), 1);
        expect_mat3_near(inv, inverse, 1e-12);

        VykMat3 P, Qt;
        VykVec3 sigma;
        ASSERT_EQ(vyk_mat3_svd(&m, &P, &sigma, &Qt), 1);
        EXPECT_NEAR(sigma.x, c[19], 1e-13);
        EXPECT_NEAR(sigma.y, c[20], 1e-13);
        EXPECT_NEAR(sigma.z, c[21], 1e-13);
        // The factors reproduce M and are orthogonal.
        VykMat3 S, product, PtP, identity;
        vyk_mat3_diagonal(&S, &sigma);
        vyk_mat3_mul(&product, &P, &S);
        // The output is also the left operand here, so this step depends on vyk_mat3_mul giving
        // the right product when they alias.
        vyk_mat3_mul(&product, &product, &Qt);
        expect_mat3_near(product, m, 1e-13);
        VykMat3 Pt = P;
        vyk_mat3_transpose(&Pt);
        vyk_mat3_mul(&PtP, &Pt, &P);
        vyk_mat3_identity(&identity);
        expect_mat3_near(PtP, identity, 1e-14);
    }
}

TEST(Mat3, SolveSvdAgainstLstsq)
{
    // Each "solve3" row holds the matrix in values 0–8, the right-hand side in 9–11 and the
    // expected solution in 12–14.
    const auto& cases = linalg_cases("solve3");
    ASSERT_FALSE(cases.empty());
    for (const LinalgCase& c : cases) {
        const VykMat3 m = from_values(c.data());
        const VykVec3 v = { c[9], c[10], c[11] };
        VykVec3 x;
        vyk_vec3_solve_svd(&x, &m, &v);
        EXPECT_NEAR(x.x, c[12], 1e-11);
        EXPECT_NEAR(x.y, c[13], 1e-11);
        EXPECT_NEAR(x.z, c[14], 1e-11);
    }
}

TEST(Mat3, SolveSvdEdgeCases)
{
    struct Case {
        VykMat3 m;
        VykVec3 v, expected;
    };
    // Singular values at or near zero are dropped instead of inverted: for diag(2, 0, 1) and (2,
    // 5, 3) the 5 is ignored and x = (2/2, 0, 3/1) = (1, 0, 3); in the third case 1e-9 counts as
    // zero, so x.x is 0 rather than 2e9.
    const Case cases[] = {
        { diagonal(2, 0, 1), { 2, 5, 3 }, { 1, 0, 3 } },
        { diagonal(0, 0, 0), { 2, 5, 3 }, { 0, 0, 0 } },
        { diagonal(1e-9, 4, 1), { 2, 8, 3 }, { 0, 2, 3 } },
    };
    for (const Case& c : cases) {
        // Preset to 7 so that a solver leaving x unwritten fails the distance check.
        VykVec3 x = { 7, 7, 7 };
        vyk_vec3_solve_svd(&x, &c.m, &c.v);
        EXPECT_NEAR(vyk_vec3_distance(&x, &c.expected), 0, 1e-14);
    }
    // Non-finite matrices are refused (LAPACK may never return on them); outputs stay defined.
    const VykMat3 bad[]
        = { { { NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN } }, { { INFINITY, 0, 0, 0, 1, 0, 0, 0, 1 } } };
    for (const VykMat3& m : bad) {
        VykMat3 P, Qt;
        VykVec3 sigma, x;
        EXPECT_EQ(vyk_mat3_svd(&m, &P, &sigma, &Qt), 0);
        // P, Qt and sigma start uninitialised, so these spot checks (leading singular value 0,
        // ones at two diagonal places of P and Qt) show the failure path still writes its outputs.
        EXPECT_TRUE(sigma.x == 0 && P.m[0] == 1 && Qt.m[4] == 1);
        const VykVec3 v = { 1, 2, 3 };
        vyk_vec3_solve_svd(&x, &m, &v);
        EXPECT_TRUE(x.x == 0 && x.y == 0 && x.z == 0);
    }
}

TEST(Mat3, SvdOrdersSingularValuesAndPseudoInverseThresholds)
{
    // Singular values come back in descending order whatever their order on the diagonal: (1, 3,
    // 2) gives (3, 2, 1).
    const VykMat3 m = diagonal(1, 3, 2);
    VykMat3 P, Qt;
    VykVec3 sigma;
    ASSERT_EQ(vyk_mat3_svd(&m, &P, &sigma, &Qt), 1);
    EXPECT_NEAR(sigma.x, 3, 1e-15);
    EXPECT_NEAR(sigma.y, 2, 1e-15);
    EXPECT_NEAR(sigma.z, 1, 1e-15);
    VykVec3 s = { 2, 1e-9, 0 };
    // Inputs and outputs are the same objects, so this runs in place; each singular value becomes
    // its reciprocal unless negligible, turning (2, 1e-9, 0) into (0.5, 0, 0) rather than (0.5,
    // 1e9, …).
    vyk_mat3_svd_pseudo_inverse(&P, &s, &Qt, &P, &s, &Qt);
    EXPECT_TRUE(s.x == 0.5 && s.y == 0 && s.z == 0);
}

TEST(Mat3, InversionTolerance)
{
    struct Case {
        VykMat3 m;
        int result;
    };
    // The accepted 1e-15 and refused 1e-18 bracket the determinant cutoff of vyk_mat3_invert; the
    // pivoting case has a zero first element, and in the rank-2 case the second group of three
    // values is twice the first.
    const Case cases[] = {
        { diagonal(1e-5, 1e-5, 1e-5), 1 }, // determinant 1e-15
        { diagonal(1e-6, 1e-6, 1e-6), 0 }, // determinant 1e-18
        { { { 0, 0, 2, 0, 3, 0, 4, 0, 0 } }, 1 }, // needs pivoting
        { { { 1, 2, 3, 2, 4, 6, 0, 1, 1 } }, 0 }, // rank 2
    };
    for (const Case& c : cases) {
        VykMat3 inv = c.m;
        EXPECT_EQ(vyk_mat3_invert(&inv), c.result);
        // A refused inversion is not multiplied back, since the test makes no claim about what it
        // leaves in inv.
        if (c.result) {
            VykMat3 product, identity;
            vyk_mat3_mul(&product, &c.m, &inv);
            vyk_mat3_identity(&identity);
            expect_mat3_near(product, identity, 1e-12);
        }
    }
}

TEST(Mat3, CofactorSkewAndFrame)
{
    // A rotation has determinant 1 and its inverse is its transpose, so det · inverse transposed
    // is the matrix itself and its cofactor matrix must equal it.
    VykMat3 r = rotation(0.4, -0.3, 2.0), c = r;
    vyk_mat3_cofactor(&c);
    expect_mat3_near(c, r, 1e-15);
    // For a general matrix the cofactor matrix is det · inverse transposed.
    VykMat3 g = { { 2, 1, 0, -1, 3, 2, 4, 0, 1 } }, inv = g;
    ASSERT_EQ(vyk_mat3_invert(&inv), 1);
    vyk_mat3_transpose(&inv);
    vyk_mat3_scale(&inv, vyk_mat3_det(&g), &inv);
    vyk_mat3_cofactor(&g);
    expect_mat3_near(g, inv, 1e-13);

    VykMat3 s;
    const VykVec3 a = { 1, 2, 3 }, b = { 4, 5, 6 };
    vyk_mat3_skew(&s, &a);
    VykVec3 x;
    // S·b must equal the cross product a × b = (2·6 − 3·5, 3·4 − 1·6, 1·5 − 2·4) = (−3, 6, −3).
    vyk_vec3_mul_mat3(&x, &s, &b);
    EXPECT_TRUE(x.x == -3 && x.y == 6 && x.z == -3);

    VykMat3 f;
    const VykVec3 ex = { 1, 0, 0 }, ey = { 0, 1, 0 };
    // The first vector lands in row 1 and the second in row 2, while row 0 holds their cross
    // product, here (1, 0, 0) × (0, 1, 0) = (0, 0, 1).
    vyk_mat3_frame(&f, &ex, &ey, 0);
    VykVec3 row;
    vyk_mat3_get_row(&f, 1, &row);
    EXPECT_TRUE(row.x == 1 && row.y == 0 && row.z == 0);
    vyk_mat3_get_row(&f, 0, &row);
    EXPECT_TRUE(row.x == 0 && row.y == 0 && row.z == 1);
    vyk_mat3_get_row(&f, 2, &row);
    EXPECT_TRUE(row.x == 0 && row.y == 1 && row.z == 0);
}

TEST(Mat3, AnglesRoundTrip)
{
    VykVec3 out;
    VykMat3 identity;
    vyk_mat3_identity(&identity);
    // The identity must give exactly zero angles, not just near-zero ones.
    vyk_mat3_to_angles(&identity, &out);
    EXPECT_TRUE(out.x == 0 && out.y == 0 && out.z == 0);
    // A grid over azimuth [0, 2π), elevation (-π/2, π/2) and roll [0, 2π).
    for (double a = 0.05; a < 2 * kPi; a += 0.61) {
        // Azimuth takes 11 values and roll 9, both beyond π, so comparing straight to a and r
        // needs azimuth and roll reported in [0, 2π); elevation runs from −1.5 to 1.5 in seven
        // steps, staying clear of ±π/2.
        for (double e = -1.5; e < 1.55; e += 0.5) {
            for (double r = 0.1; r < 2 * kPi; r += 0.73) {
                const VykMat3 m = rotation(a, e, r);
                vyk_mat3_to_angles(&m, &out);
                EXPECT_NEAR(out.x, a, 1e-9) << a << " " << e << " " << r;
                EXPECT_NEAR(out.y, e, 1e-9) << a << " " << e << " " << r;
                EXPECT_NEAR(out.z, r, 1e-9) << a << " " << e << " " << r;
            }
        }
    }
    // Rotation by the explicit product Ry(-a) Rx(-b) Rz(-c).
    VykMat3 product;
    vyk_mat3_identity(&product);
    vyk_mat3_rotate_y(&product, -1.0);
    vyk_mat3_rotate_x(&product, -0.5);
    vyk_mat3_rotate_z(&product, -2.0);
    expect_mat3_near(product, rotation(1.0, 0.5, 2.0), 1e-15);
}

TEST(Mat3, AnglesOfVerticalThirdColumn)
{
    struct Case {
        double rx_angle, elevation;
    };
    // Rx(-π/2) has the third column (0, 1, 0); Rx(π/2) has (0, -1, 0).
    for (const Case& c : { Case { -kPi / 2, kPi / 2 }, Case { kPi / 2, -kPi / 2 } }) {
        VykMat3 m;
        vyk_mat3_identity(&m);
        vyk_mat3_rotate_x(&m, c.rx_angle);
        VykVec3 out;
        // With the third column vertical, azimuth and roll are not separable; azimuth is fixed at
        // exactly 0, roll must be a number, and the three angles must rebuild m.
        vyk_mat3_to_angles(&m, &out);
        EXPECT_EQ(out.x, 0);
        EXPECT_NEAR(out.y, c.elevation, 1e-15);
        EXPECT_FALSE(std::isnan(out.z));
        // The angles rebuild the matrix.
        expect_mat3_near(rotation(out.x, out.y, out.z), m, 1e-12);
    }
}

TEST(Mat3, ImageMatrixMapsNormalisedCoordinatesToPixels)
{
    VykMat3 m;
    // Both axes are scaled by half the height, 240, with y flipped: x' = 320 + 240x and y' = 240 −
    // 240y, so (1, 1) maps to (560, 0) and (−1, −1) to (80, 480).
    vyk_mat3_image_matrix(&m, 640, 480);
    struct Case {
        VykVec3 in, out;
    };
    const Case cases[] = { { { 0, 0, 1 }, { 320, 240, 1 } }, { { 1, 1, 1 }, { 560, 0, 1 } },
        { { -1, -1, 1 }, { 80, 480, 1 } } };
    for (const Case& c : cases) {
        VykVec3 p;
        vyk_vec3_mul_mat3(&p, &m, &c.in);
        EXPECT_NEAR(vyk_vec3_distance(&p, &c.out), 0, 1e-12);
    }
}

TEST(Mat3, QuaternionRotationAndOrthonormalize)
{
    // The quaternion is stored with w last: (0, 0, sin 45°, cos 45°) is a quarter turn about z,
    // taking x to y.
    const VykQuat q = { 0, 0, std::sqrt(0.5), std::sqrt(0.5) };
    const VykVec3 x = { 1, 0, 0 };
    VykVec3 y;
    vyk_vec3_rotate_quat(&y, &q, &x);
    EXPECT_NEAR(y.x, 0, 1e-15);
    EXPECT_NEAR(y.y, 1, 1e-15);
    VykMat3 m = rotation(0.3, 0.2, 0.1);
    // Axis scales about one percent apart make m non-orthogonal; vyk_mat3_orthonormalize with 10
    // must bring MᵀM back to the identity within 1e-9.
    vyk_mat3_scale_axes(&m, 1.02, 0.99, 1.01);
    vyk_mat3_orthonormalize(&m, 10);
    VykMat3 mt = m, mtm, identity;
    vyk_mat3_transpose(&mt);
    vyk_mat3_mul(&mtm, &mt, &m);
    vyk_mat3_identity(&identity);
    expect_mat3_near(mtm, identity, 1e-9);
}
