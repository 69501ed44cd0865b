#include "calibration/numeric.h"

#include "libvyk/matrix.h"
#include "libvyk/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> fixture_lines(const char* name)
{
    std::ifstream in(std::string(VYK_TEST_DATA) + "/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

std::vector<double> read_doubles(std::istringstream& in, int count)
{
    std::vector<double> v(static_cast<size_t>(count));
    for (double& x : v)
        in >> x;
    return v;
}

} // namespace

TEST(Roots, QuadraticCases)
{
    struct Case {
        double a, b, c;
        int result, count;
        double r0, r1;
    };
    const Case cases[] = {
        { 1, -3, 2, 1, 2, 2, 1 }, { 0, 2, -4, 1, 1, 2, 0 },
        { 1, 0, 1, 0, 0, 0, 1 }, // complex: real part, imaginary part
        { 2, 0, -8, 1, 2, 2, -2 }, // b = 0: the + root first
        { 1, 2, 0, 1, 2, -2, 0 }, // a zero root comes from the product c / (a r0)
        { 0, 0, 5, 0, 0, 7, 7 }, // no equation left: no root and out untouched
    };
    for (const Case& c : cases) {
        int count = -1;
        double out[2] = { 7, 7 };
        EXPECT_EQ(vyk_solve_quadratic(c.a, c.b, c.c, &count, out), c.result)
            << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(count, c.count);
        EXPECT_DOUBLE_EQ(out[0], c.r0);
        if (c.count != 1) {
            EXPECT_DOUBLE_EQ(out[1], c.r1);
        }
    }
}

TEST(Roots, CubicAndQuarticKeepTheirRootOrder)
{
    struct Case {
        double coeffs[5]; // highest power first; a quartic of a = 0 is the cubic of the rest
        bool quartic;
        std::vector<double> roots;
    };
    const Case cases[] = {
        { { 1, -6, 11, -6 }, false, { 1, 3, 2 } },
        { { 1, 0, 0, -8 }, false, { 2 } },
        { { 1, -3, 3, -1 }, false, { 1, 1, 1 } }, // triple root: no 0/0 in the angle
        { { 2, -4, 2, 0 }, false, { 0, 1, 1 } }, // double root at the edge of the cosine's range
        { { 0, 1, -3, 2 }, false, { 2, 1 } },
        { { 1, -10, 35, -50, 24 }, true, { 4, 1, 3, 2 } },
        { { 0, 1, -6, 11, -6 }, true, { 1, 3, 2 } },
        { { 2, -20, 70, -100, 48 }, true, { 4, 1, 3, 2 } }, // a != 1
        { { 1, 0, 1, 0, 1 }, true, {} }, // no real root
        { { 1, 0, -5, 0, 4 }, true, { 2, -2, 1, -1 } },
        { { 1, 0, -4, 0, 0 }, true, { 2, -2, 0, 0 } }, // the double root 0 is kept
    };
    for (const Case& c : cases) {
        int count = -1;
        double out[4] = {};
        const double* k = c.coeffs;
        if (c.quartic)
            vyk_solve_quartic(k[0], k[1], k[2], k[3], k[4], &count, out);
        else
            vyk_solve_cubic(k[0], k[1], k[2], k[3], &count, out);
        ASSERT_EQ(count, static_cast<int>(c.roots.size())) << k[0] << " " << k[1] << " " << k[2];
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(out[i], c.roots[static_cast<size_t>(i)], 1e-6) << i;
    }
}

// Real roots of random polynomials against numpy.roots.
TEST(Roots, MatchReferenceOnRandomPolynomials)
{
    const auto lines = fixture_lines("roots.txt");
    ASSERT_GT(lines.size(), 60u);
    for (const std::string& line : lines) {
        std::istringstream in(line);
        int degree = 0, nreal = 0;
        in >> degree;
        const std::vector<double> k = read_doubles(in, degree + 1);
        in >> nreal;
        const std::vector<double> expected = read_doubles(in, nreal);

        int count = -1;
        double out[4] = {};
        if (degree == 2) {
            const int real = vyk_solve_quadratic(k[0], k[1], k[2], &count, out);
            EXPECT_EQ(real, nreal > 0 ? 1 : 0) << line;
        } else if (degree == 3) {
            vyk_solve_cubic(k[0], k[1], k[2], k[3], &count, out);
        } else {
            vyk_solve_quartic(k[0], k[1], k[2], k[3], k[4], &count, out);
        }
        ASSERT_EQ(count, nreal) << line;
        // Sorted in a vector: std::sort over the fixed array trips GCC's bounds check.
        std::vector<double> roots(out, out + count);
        std::sort(roots.begin(), roots.end());
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(roots[static_cast<size_t>(i)], expected[static_cast<size_t>(i)],
                1e-7 * (1 + std::fabs(expected[static_cast<size_t>(i)])))
                << line;
    }
}

TEST(LeastSquares, MatchesReferenceAlsoWithMoreUnknownsThanEquations)
{
    const auto lines = fixture_lines("lstsq.txt");
    ASSERT_EQ(lines.size(), 6u);
    for (const std::string& line : lines) {
        std::istringstream in(line);
        int m = 0, n = 0;
        in >> m >> n;
        const std::vector<double> a = read_doubles(in, m * n);
        const std::vector<double> b = read_doubles(in, m);
        const std::vector<double> x = read_doubles(in, n);

        VykMatrix* A = vyk_matrix_new(m, n);
        VykMatrix* B = vyk_vector_new(m);
        ASSERT_TRUE(A && B);
        vyk_matrix_set(A, a.data(), 0);
        vyk_vector_set(B, b.data());
        ASSERT_EQ(vyk_least_squares(A, B), 1) << line;
        ASSERT_GE(B->rows, n);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(B->data[i], x[static_cast<size_t>(i)], 1e-10) << line;
        vyk_matrix_free(A);
        vyk_matrix_free(B);
    }
}

TEST(LeastSquares, RefusesMismatchedRightHandSide)
{
    VykMatrix* A = vyk_matrix_new(4, 2);
    VykMatrix* B = vyk_vector_new(3);
    vyk_matrix_identity(A);
    vyk_vector_zero(B);
    EXPECT_EQ(vyk_least_squares(A, B), 0);
    EXPECT_EQ(B->rows, 3);
    EXPECT_EQ(vyk_least_squares(nullptr, B), 0);
    vyk_matrix_free(A);
    vyk_matrix_free(B);
}

TEST(LeastSquares, RawTransposedSolve)
{
    // A^T x = b for A = [[1, 0], [0, 2], [0, 0]] (3 x 2): the minimum-norm x is (1, 1, 0) for b = (1, 2).
    double a[6] = { 1, 0, 0, 0, 2, 0 };
    double b[3] = { 1, 2, 99 };
    const VykLinearSystem system { 3, 2, a, b, 1 };
    ASSERT_EQ(vyk_least_squares_raw(&system), 1);
    EXPECT_NEAR(b[0], 1, 1e-12);
    EXPECT_NEAR(b[1], 1, 1e-12);
    EXPECT_NEAR(b[2], 0, 1e-12);
    EXPECT_EQ(vyk_least_squares_raw(nullptr), 0);
}

namespace {

double objective(double x, void* user)
{
    switch (*static_cast<int*>(user)) {
    case 0:
        return (x - 2.0) * (x - 2.0) + 1.0;
    case 1:
        return std::sin(x);
    case 2:
        return x * x * x * x - 3.0 * x * x * x + 2.0;
    case 3:
        return std::fabs(x - 1.3);
    case 4:
        return std::exp(x) - 2.0 * x;
    case 5:
        return x;
    default:
        return std::cos(3.0 * x) + 0.1 * x;
    }
}

} // namespace

// scipy's fminbound runs the same method; it takes sqrt(2.2e-16) as its relative precision where
// we find 2^-26.5 by halving, so the two stop within the tolerance of each other.
TEST(Brent, MatchesReferenceMinimiser)
{
    const auto lines = fixture_lines("fmin.txt");
    ASSERT_EQ(lines.size(), 14u);
    for (const std::string& line : lines) {
        std::istringstream in(line);
        int index = 0;
        double a, b, tol, expected;
        in >> index >> a >> b >> tol >> expected;
        const double x = vyk_fmin(a, b, objective, &index, tol);
        EXPECT_NEAR(x, expected, 3 * tol + 1e-7 * std::fabs(expected)) << line;
        EXPECT_EQ(vyk_minimize_brent(objective, &index, b, a, tol), x);
    }
}

TEST(Random, UniformDividesAsFloatingPoint)
{
    vyk_srand(1);
    const int first = vyk_rand();
    const int second = vyk_rand();
    vyk_srand(1);
    EXPECT_DOUBLE_EQ(vyk_random_uniform(2.0), (first / 16384.0 - 1.0) * 2.0);
    EXPECT_DOUBLE_EQ(vyk_random_uniform(1.0), second / 16384.0 - 1.0);
}

TEST(Random, NormalCachesTheSecondDeviateOfAPair)
{
    // Drain a possibly cached deviate, then find a seed whose first pair lies in the unit disc.
    vyk_random_normal(1.0);
    vyk_random_normal(1.0);
    unsigned seed = 1;
    double u = 0, v = 0;
    for (;; ++seed) {
        vyk_srand(seed);
        u = vyk_rand() / 16384.0 - 1.0;
        v = vyk_rand() / 16384.0 - 1.0;
        const double s = u * u + v * v;
        if (s > 0 && s < 1)
            break;
    }
    const double s = u * u + v * v;
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    vyk_srand(seed);
    EXPECT_DOUBLE_EQ(vyk_random_normal(2.0), 2.0 * v * f);
    EXPECT_DOUBLE_EQ(vyk_random_normal(3.0), 3.0 * u * f);
    // The pair consumed two values of the generator, no more.
    vyk_srand(seed);
    vyk_rand();
    vyk_rand();
    const int third = vyk_rand();
    vyk_srand(seed);
    vyk_random_normal(1.0);
    vyk_random_normal(1.0);
    EXPECT_EQ(vyk_rand(), third);
}

TEST(Random, NormalHasTheRequestedSpread)
{
    vyk_srand(7);
    const int n = 20000;
    double sum = 0, sum2 = 0;
    for (int i = 0; i < n; ++i) {
        const double x = vyk_random_normal(2.5);
        sum += x;
        sum2 += x * x;
    }
    const double mean = sum / n;
    EXPECT_NEAR(mean, 0.0, 0.06);
    EXPECT_NEAR(std::sqrt(sum2 / n - mean * mean), 2.5, 0.06);
}

TEST(Gaussian, PeakAndOneSigma)
{
    for (double sigma : { 0.5, 1.0, 30.0 }) {
        EXPECT_EQ(vyk_gaussian(sigma, 0.0), 1.0);
        EXPECT_NEAR(vyk_gaussian(sigma, sigma), std::exp(-0.5), 1e-15);
    }
}
