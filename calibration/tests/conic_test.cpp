#include "calibration/conic.h"

#include "libvyk/random.h"
#include "libvyk/stream.h"
#include "libvyk/stream_memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Difference of two axis angles, which are equal modulo pi.
double angle_gap(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), M_PI);
    return std::fmin(d, M_PI - d);
}

std::vector<VykVec2> points_on(const VykEllipse& e, int n, double t0 = 0.0, double span = 2 * M_PI)
{
    std::vector<VykVec2> p(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        vyk_ellipse_point_at(&p[i], &e, t0 + span * i / n);
    return p;
}

// Distance to the curve by dense sampling, polished by golden-section search around the best sample.
double sampled_distance(const VykEllipse& e, const VykVec2& q)
{
    auto dist = [&](double t) {
        VykVec2 p;
        vyk_ellipse_point_at(&p, &e, t);
        return std::hypot(p.x - q.x, p.y - q.y);
    };
    const int n = 20000;
    double best_t = 0.0, best = dist(0.0);
    for (int i = 1; i < n; ++i) {
        const double t = 2 * M_PI * i / n;
        if (dist(t) < best) {
            best = dist(t);
            best_t = t;
        }
    }
    double lo = best_t - 2 * M_PI / n, hi = best_t + 2 * M_PI / n;
    for (int k = 0; k < 100; ++k) {
        const double m1 = lo + (hi - lo) * 0.381966, m2 = hi - (hi - lo) * 0.381966;
        if (dist(m1) < dist(m2))
            hi = m2;
        else
            lo = m1;
    }
    return std::fmin(best, dist(0.5 * (lo + hi)));
}

} // namespace

// Exact points of random ellipses, full turns and arcs: the fit recovers the generating ellipse and
// agrees with scikit-image's EllipseModel to the latter's accuracy.
TEST(Conic, FitMatchesReference)
{
    std::ifstream in(std::string(VYK_TEST_DATA) + "/ellipse_fit.txt");
    ASSERT_TRUE(in.good());
    int cases = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        int n = 0;
        s >> n;
        std::vector<VykVec2> points(static_cast<size_t>(n));
        for (VykVec2& p : points)
            s >> p.x >> p.y;
        double truth[5], reference[5];
        for (double& v : truth)
            s >> v;
        for (double& v : reference)
            s >> v;
        ASSERT_TRUE(s) << line;
        VykEllipse e;
        ASSERT_EQ(vyk_ellipse_fit(&e, n, points.data()), 1) << line;
        const double a = truth[2];
        EXPECT_NEAR(e.centre.x, truth[0], 1e-6 * a);
        EXPECT_NEAR(e.centre.y, truth[1], 1e-6 * a);
        EXPECT_NEAR(e.axes.x, truth[2], 1e-6 * a);
        EXPECT_NEAR(e.axes.y, truth[3], 1e-6 * a);
        EXPECT_LT(angle_gap(e.angle, truth[4]), 1e-6);
        EXPECT_GE(e.angle, 0.0);
        EXPECT_LT(e.angle, M_PI);
        EXPECT_GE(e.axes.x, e.axes.y);
        EXPECT_NEAR(e.centre.x, reference[0], 1e-3 * a);
        EXPECT_NEAR(e.centre.y, reference[1], 1e-3 * a);
        EXPECT_NEAR(e.axes.x, reference[2], 1e-3 * a);
        EXPECT_NEAR(e.axes.y, reference[3], 1e-3 * a);
        EXPECT_LT(angle_gap(e.angle, reference[4]), 1e-2);
        ++cases;
    }
    EXPECT_GE(cases, 10);
}

TEST(Conic, FitNeedsFivePointsOfAnEllipse)
{
    const VykEllipse circle { { 10, 10 }, { 3, 4 }, 0 };
    const std::vector<VykVec2> six = points_on(circle, 6);
    VykEllipse e;
    ASSERT_EQ(vyk_ellipse_fit(&e, 6, six.data()), 1);
    EXPECT_NEAR(e.centre.x, 3, 1e-9);
    EXPECT_NEAR(e.centre.y, 4, 1e-9);
    EXPECT_NEAR(e.axes.x, 10, 1e-9);
    EXPECT_NEAR(e.axes.y, 10, 1e-9);

    const VykEllipse tilted { { 7, 3 }, { -2, 5 }, 0.7 };
    const std::vector<VykVec2> five = points_on(tilted, 5, 0.3);
    EXPECT_EQ(vyk_ellipse_fit(&e, 4, five.data()), 0);
    EXPECT_EQ(vyk_ellipse_fit(&e, 0, nullptr), 0);
    ASSERT_EQ(vyk_ellipse_fit(&e, 5, five.data()), 1);
    EXPECT_NEAR(e.axes.x, 7, 1e-8);
    EXPECT_NEAR(e.angle, 0.7, 1e-8);

    double c5[5], c6[6];
    EXPECT_EQ(vyk_conic_fit5(4, five.data(), c5), 0);
    EXPECT_EQ(vyk_conic_fit6(4, five.data(), c6), 0);
    ASSERT_EQ(vyk_conic_fit6(5, five.data(), c6), 1);
    for (const VykVec2& p : five)
        EXPECT_NEAR(vyk_conic_eval(c6, &p), 0.0, 1e-10);

    // Coinciding points and points of a hyperbola (x y = 1) give no ellipse.
    const std::vector<VykVec2> same(6, VykVec2 { 1, 1 });
    EXPECT_EQ(vyk_ellipse_fit(&e, 6, same.data()), 0);
    std::vector<VykVec2> hyperbola;
    for (double x : { 0.5, 1.0, 2.0, 3.0, -1.0, -2.5, -4.0 })
        hyperbola.push_back({ x, 1.0 / x });
    EXPECT_EQ(vyk_ellipse_fit(&e, static_cast<int>(hyperbola.size()), hyperbola.data()), 0);
}

// The conversion accepts real ellipses only, whatever the overall sign of the coefficients.
TEST(Conic, ConversionRejectsConicsWithoutRealEllipse)
{
    struct Case {
        double c[6];
        int real;
    };
    const Case cases[] = {
        { { 1, 0, 1, 0, 0, -1 }, 1 }, // unit circle
        { { -1, 0, -1, 0, 0, 1 }, 1 }, // the same, negated
        { { 1, 0, 1, 0, 0, 1 }, 0 }, // x^2 + y^2 = -1: imaginary
        { { -2, 0.5, -1, 0.3, 0.1, -4 }, 0 }, // negative definite with no real points
        { { 1, 0, 1, -2, -4, 5 }, 0 }, // (x - 1)^2 + (y - 2)^2 = 0: a single point
        { { 1, 0, -1, 0, 0, -1 }, 0 }, // hyperbola
        { { 1, 2, 1, 0, 0, -1 }, 0 }, // parallel lines
    };
    for (const Case& c : cases) {
        VykEllipse e;
        EXPECT_EQ(vyk_conic_to_ellipse(&e, c.c), c.real) << c.c[0] << " " << c.c[5];
    }
}

// The angle is the direction of the longer axis in [0, pi) for any orientation and either sign of
// the conic, including orientations next to 0 and pi.
TEST(Conic, AngleIsDirectionOfLongAxis)
{
    for (double angle : { 0.0, 1e-9, 0.3, M_PI / 2, 2.0, M_PI - 1e-9, 3.5, -0.4 }) {
        const VykEllipse e { { 9, 4 }, { 12, -7 }, angle };
        VykMat3 M;
        vyk_ellipse_to_mat3(&M, &e);
        double conic[6];
        vyk_conic_from_mat3(conic, &M);
        for (double sign : { 1.0, -1.0 }) {
            double c[6];
            for (int k = 0; k < 6; ++k)
                c[k] = sign * conic[k];
            VykEllipse r;
            ASSERT_EQ(vyk_conic_to_ellipse(&r, c), 1) << angle;
            EXPECT_NEAR(r.axes.x, 9, 1e-9);
            EXPECT_NEAR(r.axes.y, 4, 1e-9);
            EXPECT_NEAR(r.centre.x, 12, 1e-9);
            EXPECT_NEAR(r.centre.y, -7, 1e-9);
            EXPECT_LT(angle_gap(r.angle, angle), 1e-9) << angle;
            EXPECT_GE(r.angle, 0.0);
            EXPECT_LT(r.angle, M_PI);
        }
    }
}

// Points of a rotated, shifted ellipse lie on the conic of its matrix, and the conic matrix form
// survives a round trip.
TEST(Conic, MatrixFormsDescribeTheEllipse)
{
    const VykEllipse e { { 6, 2.5 }, { -3, 8 }, 1.1 };
    VykMat3 M;
    vyk_ellipse_to_mat3(&M, &e);
    double conic[6];
    vyk_conic_from_mat3(conic, &M);
    for (const VykVec2& p : points_on(e, 12))
        EXPECT_NEAR(vyk_conic_eval(conic, &p), 0.0, 1e-12);
    const VykVec2 centre = e.centre;
    EXPECT_GT(std::fabs(vyk_conic_eval(conic, &centre)), 1e-3);

    VykMat3 N;
    vyk_conic_to_mat3(&N, conic);
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(std::fabs(N.m[k]), std::fabs(M.m[k]), 1e-12);
}

TEST(Conic, DistanceMatchesDenseSampling)
{
    const VykEllipse shapes[] = {
        { { 5, 2 }, { 0, 0 }, 0 },
        { { 30, 29 }, { 4, -2 }, 0.4 },
        { { 80, 8 }, { -100, 50 }, 2.3 },
        { { 10, 10 }, { 1, 1 }, 0 },
    };
    vyk_srand(7);
    for (const VykEllipse& e : shapes) {
        std::vector<VykVec2> queries = { e.centre };
        for (double t : { 0.3, 2.0, M_PI }) {
            VykVec2 on;
            vyk_ellipse_point_at(&on, &e, t);
            queries.push_back(on);
        }
        for (int i = 0; i < 100; ++i) {
            const double r = (vyk_rand() / 32767.0) * 2.5 * e.axes.x;
            const double t = (vyk_rand() / 32767.0) * 2 * M_PI;
            queries.push_back({ e.centre.x + r * std::cos(t), e.centre.y + r * std::sin(t) });
        }
        for (const VykVec2& q : queries) {
            const double d = vyk_ellipse_distance(&e, &q);
            EXPECT_NEAR(d, sampled_distance(e, q), 1e-6 * e.axes.x) << q.x << " " << q.y;
            EXPECT_NEAR(vyk_ellipse_distance_sq(&e, &q), d * d, 1e-9 * e.axes.x * e.axes.x);
        }
    }
    const VykEllipse e { { 5, 2 }, { 0, 0 }, 0 };
    for (VykVec2 q : { VykVec2 { 0, 4 }, VykVec2 { 7, 0 } })
        EXPECT_NEAR(vyk_ellipse_distance(&e, &q), 2.0, 1e-12);
}

// Two exact routes to the distance, the quartic of the centred conic and the foot-point iteration
// of vyk_ellipse_distance, agree; near the curve too, where the calibration's measures look.
TEST(Conic, DistanceRoutesAgree)
{
    const VykEllipse shapes[] = {
        { { 30, 12 }, { 5, -3 }, 0.7 },
        { { 12, 30 }, { 0, 0 }, 2.9 },
        { { 9, 8.99 }, { 100, 40 }, 1.3 },
        { { 40, 4 }, { -20, 10 }, 0.1 },
    };
    vyk_srand(5);
    for (const VykEllipse& e : shapes) {
        double A, B, C;
        vyk_ellipse_quadratic(&e, &A, &B, &C);
        for (int i = 0; i < 200; ++i) {
            const double t = (vyk_rand() / 32767.0) * 2 * M_PI;
            // Half the queries within a pixel of the curve, the rest anywhere out to twice its size.
            const double off = i % 2 ? (vyk_rand() / 32767.0 - 0.5) * 2.0 : (vyk_rand() / 32767.0 - 0.5) * 2.0 * e.axes.x;
            VykVec2 on;
            vyk_ellipse_point_at(&on, &e, t);
            const VykVec2 q { on.x + off * std::cos(t + 0.3), on.y + off * std::sin(t + 0.3) };
            const VykVec2 local { q.x - e.centre.x, q.y - e.centre.y };
            EXPECT_NEAR(vyk_ellipse_distance(&e, &q), vyk_conic_distance(&local, A, B, C), 1e-9 * e.axes.x)
                << q.x << " " << q.y;
        }
    }
}

// Queries whose distances are known exactly, on ellipses from a thousandth of a pixel to a million
// pixels across and from round to a thousand times longer than wide, measured by both routes (the
// conic route from the centred form). Large fits, as of a region along a photograph's frame, are
// where a quartic of the centred form loses its roots.
TEST(Conic, DistanceKnownAtEverySizeAndShape)
{
    const VykEllipse shapes[] = {
        { { 5, 2 }, { 0, 0 }, 0 },
        { { 12, 30 }, { 3, -7 }, 2.9 },
        { { 10, 10 }, { 1, 1 }, 0 },
        { { 1e-3, 4e-4 }, { 2e-3, 1e-3 }, 0.8 },
        { { 300, 299.9 }, { 150, 200 }, 1.1 },
        { { 718.06, 342.26 }, { 589.27, 432.99 }, 0.0725 },
        { { 2072.0, 508.7 }, { 1972.2, -0.43 }, 2.83 },
        { { 1e6, 3e5 }, { -5e5, 2e5 }, 0.3 },
        { { 400, 0.5 }, { 640, 480 }, 1.9 },
        { { 1000, 1 }, { 0, 0 }, M_PI / 2 },
        { { 0.02, 1e-5 }, { 0, 0 }, 0.2 },
    };
    for (const VykEllipse& e : shapes) {
        const double a = e.axes.x, b = e.axes.y, large = std::fmax(a, b), small = std::fmin(a, b);
        const double c = std::cos(e.angle), s = std::sin(e.angle);
        auto at_local = [&](double x, double y) {
            return VykVec2 { e.centre.x + c * x - s * y, e.centre.y + s * x + c * y };
        };
        // Along the long axis (local x when a >= b) and the short one.
        auto along = [&](double t, bool long_axis) {
            return (a >= b) == long_axis ? at_local(t, 0) : at_local(0, t);
        };
        struct Case {
            VykVec2 q;
            double d;
            const char* what;
        };
        std::vector<Case> cases = {
            { e.centre, small, "centre" },
            { along(-(large + 3 * small), true), 3 * small, "long axis outside" },
            { along(large - 0.5 * small * small / large, true), 0.5 * small * small / large,
                "long axis near end" },
            { along(0.5 * small, false), 0.5 * small, "short axis inside" },
            { along(-2 * small, false), small, "short axis outside" },
        };
        if (large > small) {
            // Inside on the long axis, short of the centre of curvature at its end: the foot points
            // leave the axis.
            const double x = 0.3 * (large - small * small / large);
            cases.push_back({ along(x, true), small * std::sqrt(1 - x * x / (large * large - small * small)),
                "long axis inside" });
        }
        // Along the curve's normals: outwards the foot point stays at any distance, inwards as long
        // as the distance stays within the smallest radius of curvature.
        const double curvature = small * small / large;
        for (double t : { 0.05, 0.7, 1.6, 2.5, 4.0, 5.5 }) {
            const double x = a * std::cos(t), y = b * std::sin(t);
            const double nx = b * std::cos(t), ny = a * std::sin(t), n = std::hypot(nx, ny);
            cases.push_back({ at_local(x, y), 0.0, "on the curve" });
            for (double d : { 1e-7 * small, 0.1 * small, 6.4, large, 50 * large })
                cases.push_back({ at_local(x + d * nx / n, y + d * ny / n), d, "outside along the normal" });
            for (double d : { 0.3 * curvature, 0.999 * curvature })
                cases.push_back({ at_local(x - d * nx / n, y - d * ny / n), d, "inside along the normal" });
        }
        double A, B, C;
        vyk_ellipse_quadratic(&e, &A, &B, &C);
        const double tolerance = 1e-9 * (large + std::fabs(e.centre.x) + std::fabs(e.centre.y));
        for (const Case& k : cases) {
            const VykVec2 local { k.q.x - e.centre.x, k.q.y - e.centre.y };
            EXPECT_NEAR(vyk_ellipse_distance(&e, &k.q), k.d, tolerance) << a << " x " << b << ": " << k.what;
            EXPECT_NEAR(vyk_conic_distance(&local, A, B, C), k.d, tolerance)
                << a << " x " << b << ": " << k.what;
        }
    }
}

// Both routes against dense sampling of the curve on fits the size of a photograph's frame, with
// queries spread about the curve (where the robust fits judge points) and out to twice its size.
TEST(Conic, DistanceOfLargeEllipsesMatchesDenseSampling)
{
    const VykEllipse shapes[] = {
        { { 718.06, 342.26 }, { 589.27, 432.99 }, 0.0725 },
        { { 2072.0, 508.7 }, { 1972.2, -0.43 }, 2.83 },
        { { 640, 630 }, { 0, 0 }, 0.4 },
        { { 900, 15 }, { 300, 700 }, 1.2 },
    };
    vyk_srand(3);
    for (const VykEllipse& e : shapes) {
        double A, B, C;
        vyk_ellipse_quadratic(&e, &A, &B, &C);
        for (int i = 0; i < 60; ++i) {
            const double t = (vyk_rand() / 32767.0) * 2 * M_PI, turn = (vyk_rand() / 32767.0) * 2 * M_PI;
            const double off
                = i % 2 ? (vyk_rand() / 32767.0) * 20.0 : (vyk_rand() / 32767.0) * 2.0 * e.axes.x;
            VykVec2 on;
            vyk_ellipse_point_at(&on, &e, t);
            const VykVec2 q { on.x + off * std::cos(turn), on.y + off * std::sin(turn) };
            const VykVec2 local { q.x - e.centre.x, q.y - e.centre.y };
            const double reference = sampled_distance(e, q);
            EXPECT_NEAR(vyk_conic_distance(&local, A, B, C), reference, 1e-6 * e.axes.x) << q.x << " " << q.y;
            EXPECT_NEAR(vyk_ellipse_distance(&e, &q), reference, 1e-6 * e.axes.x) << q.x << " " << q.y;
        }
    }
}

TEST(Conic, ContainsIsClosed)
{
    const VykEllipse e { { 4, 2 }, { 1, 1 }, 0 };
    const VykVec2 on { 5, 1 }, in { 1, 2.9 }, out { 1, 3.1 };
    EXPECT_EQ(vyk_ellipse_contains(&e, &on), 1);
    EXPECT_EQ(vyk_ellipse_contains(&e, &in), 1);
    EXPECT_EQ(vyk_ellipse_contains(&e, &out), 0);
}

// Four samples are the axis ends +a, +b, -a, -b; two numbers per point are drawn also without noise.
TEST(Conic, SampleOrderAndRandomDraws)
{
    const VykEllipse e { { 4, 2 }, { 10, 20 }, M_PI / 2 };
    vyk_srand(11);
    VykVec2 p[4];
    vyk_ellipse_sample(4, p, &e, 0.0);
    const int after = vyk_rand();
    const VykVec2 expected[4] = { { 10, 24 }, { 8, 20 }, { 10, 16 }, { 12, 20 } };
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(p[i].x, expected[i].x, 1e-12);
        EXPECT_NEAR(p[i].y, expected[i].y, 1e-12);
    }
    vyk_srand(11);
    for (int i = 0; i < 8; ++i)
        vyk_rand();
    EXPECT_EQ(after, vyk_rand());

    vyk_srand(11);
    vyk_ellipse_sample(4, p, &e, 0.5);
    for (int i = 0; i < 4; ++i) {
        EXPECT_LE(std::fabs(p[i].x - expected[i].x), 0.5);
        EXPECT_LE(std::fabs(p[i].y - expected[i].y), 0.5);
    }
}

TEST(Conic, TransferError)
{
    const VykEllipse circle { { 10, 10 }, { 0, 0 }, 0 };
    const VykMat3 identity { { 1, 0, 0, 0, 1, 0, 0, 0, 1 } };
    EXPECT_NEAR(vyk_ellipse_transfer_error(&identity, &circle, &circle), 0.0, 1e-20);
    // A homography that scales by two maps the circle onto one of radius 20: every sample is 10 away.
    const VykMat3 twice { { 2, 0, 0, 0, 2, 0, 0, 0, 1 } };
    const VykEllipse small { { 10, 10 }, { 0, 0 }, 0 };
    EXPECT_NEAR(vyk_ellipse_transfer_error(&twice, &small, &circle), 100.0, 1e-9);

    // The mean of the squared distances of the 16 samples of vyk_ellipse_sample, signed by side,
    // and nothing drawn from the random sequence.
    const VykMat3 H { { 1.1, 0.05, 1e-4, -0.02, 0.9, -2e-4, 3, -4, 1 } };
    const VykEllipse model { { 10, 10 }, { 20, -15 }, 0 };
    const VykEllipse image { { 11.5, 8.25 }, { 25, -17 }, 0.4 };
    vyk_srand(3);
    VykVec2 samples[16];
    vyk_ellipse_sample(16, samples, &model, 0.0);
    vyk_srand(3);
    double d[16];
    vyk_ellipse_transfer_distances(&H, &model, &image, d);
    const double error = vyk_ellipse_transfer_error(&H, &model, &image);
    const int next = vyk_rand();
    vyk_srand(3);
    EXPECT_EQ(next, vyk_rand());
    double sum = 0.0;
    for (int i = 0; i < 16; ++i) {
        const VykVec2& p = samples[i];
        const double w = H.m[2] * p.x + H.m[5] * p.y + H.m[8];
        const VykVec2 q { (H.m[0] * p.x + H.m[3] * p.y + H.m[6]) / w, (H.m[1] * p.x + H.m[4] * p.y + H.m[7]) / w };
        EXPECT_NEAR(std::fabs(d[i]), vyk_ellipse_distance(&image, &q), 1e-12);
        EXPECT_EQ(d[i] < 0.0, vyk_ellipse_contains(&image, &q) == 1) << i;
        sum += d[i] * d[i];
    }
    EXPECT_NEAR(error, sum / 16, 1e-12);
}

TEST(Conic, BinaryFormRoundTrip)
{
    const VykEllipse e { { 6.5, 2.25 }, { -3.125, 8 }, 1.1 };
    for (int order : { 1, 0 }) {
        VykStream* s = vyk_memstream_new(nullptr, 0);
        vyk_stream_set_byte_order(s, order);
        ASSERT_EQ(vyk_ellipse_write(&e, s), 1);
        EXPECT_EQ(vyk_memstream_get_size(s), 40);
        vyk_stream_seek(s, 0, 0);
        VykEllipse r {};
        ASSERT_EQ(vyk_ellipse_read(&r, s), 1);
        EXPECT_EQ(0, std::memcmp(&r, &e, sizeof e));
        EXPECT_EQ(vyk_ellipse_read(&r, s), 0); // nothing left
        vyk_memstream_free(s);
    }
}
