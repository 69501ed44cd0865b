#include "calibration/grid_target.h"

#include "libvyk/image.h"
#include "libvyk/mem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

struct PairsFree {
    void operator()(double* p) const { vyk_mem_free(p); }
};
using PairsPtr = std::unique_ptr<double, PairsFree>;
struct RowFree {
    void operator()(VykRow* r) const { vyk_row_free(r); }
};
using RowPtr = std::unique_ptr<VykRow, RowFree>;

// A camera of focal length f (pixels) at the centre of a width x height picture looking at the
// plane z = 0 from distance 600 after a tilt about x and a turn about y.
struct View {
    double f = 1200, cx = 512, cy = 384;
    double R[9]; // row by row
    double t[3] = { 5, -8, 600 };

    View(double tilt, double turn)
    {
        const double a = tilt, b = turn;
        const double Rx[9] = { 1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a) };
        const double Ry[9] = { std::cos(b), 0, std::sin(b), 0, 1, 0, -std::sin(b), 0, std::cos(b) };
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                R[3 * r + c] = 0;
                for (int k = 0; k < 3; ++k)
                    R[3 * r + c] += Rx[3 * r + k] * Ry[3 * k + c];
            }
    }

    VykVec2 project(double X, double Y) const
    {
        const double x = R[0] * X + R[1] * Y + t[0], y = R[3] * X + R[4] * Y + t[1],
                     z = R[6] * X + R[7] * Y + t[2];
        return { f * x / z + cx, f * y / z + cy };
    }

    // The plane point seen at pixel (u, v).
    VykVec2 back(double u, double v) const
    {
        // Solve [r1 r2 t] (X, Y, 1) ~ ((u - cx) / f, (v - cy) / f, 1).
        const double d[3] = { (u - cx) / f, (v - cy) / f, 1 };
        const double M[9] = { R[0], R[1], t[0], R[3], R[4], t[1], R[6], R[7], t[2] };
        const double det = M[0] * (M[4] * M[8] - M[5] * M[7]) - M[1] * (M[3] * M[8] - M[5] * M[6])
            + M[2] * (M[3] * M[7] - M[4] * M[6]);
        auto solve = [&](int col) {
            double A[9];
            for (int k = 0; k < 9; ++k)
                A[k] = M[k];
            for (int r = 0; r < 3; ++r)
                A[3 * r + col] = d[r];
            return (A[0] * (A[4] * A[8] - A[5] * A[7]) - A[1] * (A[3] * A[8] - A[5] * A[6])
                       + A[2] * (A[3] * A[7] - A[4] * A[6]))
                / det;
        };
        const double X = solve(0), Y = solve(1), W = solve(2);
        return { X / W, Y / W };
    }
};

constexpr int kCols = 13, kRows = 9;
constexpr double kSpacing = 20;

std::vector<VykVec2> grid_centres(const View& view)
{
    std::vector<VykVec2> out;
    for (int i = 0; i < kRows; ++i)
        for (int j = 0; j < kCols; ++j)
            out.push_back(view.project(kSpacing * (j - 6), kSpacing * (i - 4)));
    return out;
}

VykVec2 map(const VykMat3& M, double x, double y)
{
    const double u = M.m[0] * x + M.m[3] * y + M.m[6], v = M.m[1] * x + M.m[4] * y + M.m[7],
                 w = M.m[2] * x + M.m[5] * y + M.m[8];
    return { u / w, v / w };
}

TEST(GridTarget, UnitGridAndRows)
{
    std::vector<VykVec2> g(8);
    vyk_grid_points(2, 4, g.data());
    EXPECT_EQ(g[0].x, -1.0);
    EXPECT_EQ(g[0].y, -1.0);
    EXPECT_EQ(g[7].x, 0.5);
    EXPECT_EQ(g[7].y, 0.0);
    // A line of six marks with a seventh slightly off it and marks of the next row farther away.
    const std::vector<VykVec2> points = { { 3, 0.4 }, { 0, 0 }, { 0, 3 }, { 1, 0 }, { 2, 0 }, { 1, 3 },
        { 4, 0 }, { 5, 0 }, { 2, 3.1 }, { 3, 3 } };
    const VykVec2 p0 { 0, 0 }, p1 { 1, 0 };
    RowPtr row(vyk_grid_row(&p0, &p1, static_cast<int>(points.size()), points.data()));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->n, 6);
    EXPECT_EQ(vyk_grid_row(&p0, &p1, 2, points.data()), nullptr);
    // Crossing rows give cols + rows - 1 pairs, the crossing once.
    const std::vector<VykVec2> column_points = { { 2, -2 }, { 2, -1 }, { 2, 0 }, { 2, 1 } };
    RowPtr column(vyk_row_new(4, column_points.data()));
    int count = 0;
    double* raw = nullptr;
    ASSERT_EQ(vyk_grid_pairs_from_rows(row.get(), &count, &raw, 2, 2, column.get()), 1);
    PairsPtr pairs(raw);
    EXPECT_EQ(count, 6 + 4 - 1);
    for (int k = 0; k < count; ++k) {
        // Node row 2 of 4 is y = 0; node column 2 of 6 is x = -1/3.
        const double* p = pairs.get() + 4 * k;
        EXPECT_TRUE(std::fabs(p[1]) < 1e-12 || std::fabs(p[0] + 1.0 / 3) < 1e-12) << k;
    }
    EXPECT_EQ(vyk_grid_pairs_from_rows(row.get(), &count, &raw, 6, 2, column.get()), 0);
}

TEST(GridTarget, SyntheticGridIsMatched)
{
    struct Case {
        double tilt, turn;
        int outliers;
    } const cases[] = { { 0.0, 0.0, 0 }, { 0.25, -0.15, 0 }, { -0.2, 0.3, 12 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tilt << " " << c.turn << " " << c.outliers);
        const View view(c.tilt, c.turn);
        std::vector<VykVec2> centres = grid_centres(view);
        std::mt19937 rng(7);
        // Centres found in a photograph are never exact; least median of squares expects noise.
        std::normal_distribution<double> noise(0, 0.15);
        for (VykVec2& p : centres)
            p = { p.x + noise(rng), p.y + noise(rng) };
        std::uniform_real_distribution<double> u(0, 1024), v(0, 768);
        for (int k = 0; k < c.outliers; ++k)
            centres.push_back({ u(rng), v(rng) });
        int count = 0;
        double* raw = nullptr;
        VykMat3 H, N;
        ASSERT_EQ(vyk_grid_find(&count, &raw, &H, &N, static_cast<int>(centres.size()), centres.data(), kCols,
                      kRows, 0.00001),
            1);
        PairsPtr pairs(raw);
        // The least-median filter keeps the matches within one robust standard deviation.
        EXPECT_GE(count, kCols * kRows / 2);
        EXPECT_LE(count, kCols * kRows);
        VykMat3 NH {};
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                for (int k = 0; k < 3; ++k)
                    NH.m[3 * col + r] += N.m[3 * k + r] * H.m[3 * col + k];
        for (int k = 0; k < count; ++k) {
            const double* p = pairs.get() + 4 * k;
            const VykVec2 predicted = map(NH, p[0], p[1]);
            EXPECT_NEAR(predicted.x, p[2], 1.0) << k;
            EXPECT_NEAR(predicted.y, p[3], 1.0) << k;
        }
        // Every node of the grid lands on a mark of its own, none on a stray centre.
        std::vector<VykVec2> nodes(kCols * kRows);
        vyk_grid_points(kRows, kCols, nodes.data());
        std::vector<int> hit(centres.size(), 0);
        for (const VykVec2& g : nodes) {
            const VykVec2 q = map(NH, g.x, g.y);
            size_t nearest = 0;
            for (size_t m = 1; m < centres.size(); ++m)
                if (std::hypot(centres[m].x - q.x, centres[m].y - q.y)
                    < std::hypot(centres[nearest].x - q.x, centres[nearest].y - q.y))
                    nearest = m;
            EXPECT_LT(std::hypot(centres[nearest].x - q.x, centres[nearest].y - q.y), 1.0);
            EXPECT_LT(nearest, static_cast<size_t>(kCols * kRows));
            ++hit[nearest];
        }
        for (int m = 0; m < kCols * kRows; ++m)
            EXPECT_EQ(hit[m], 1) << m;
    }
}

TEST(GridTarget, NoCrossingMeansNoGrid)
{
    // One full row of 13 marks and a few stray marks: no full column crosses it.
    std::vector<VykVec2> centres;
    for (int j = 0; j < kCols; ++j)
        centres.push_back({ 100.0 + 40 * j, 300 });
    const VykVec2 stray[] = { { 130, 420 }, { 400, 500 }, { 700, 120 }, { 260, 90 } };
    for (const VykVec2& p : stray)
        centres.push_back(p);
    int count = 5;
    double* pairs = reinterpret_cast<double*>(8);
    VykMat3 H, N;
    EXPECT_EQ(vyk_grid_find(&count, &pairs, &H, &N, static_cast<int>(centres.size()), centres.data(), kCols,
                  kRows, 0.00001),
        0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(pairs, nullptr);
}

TEST(GridTarget, IntrinsicsFromRenderedGrid)
{
    const View view(0.35, -0.3);
    std::unique_ptr<VykImage, void (*)(VykImage*)> image(
        vyk_image_new(VYK_PIXEL_GRAY8, 1024, 768), vyk_image_free);
    ASSERT_TRUE(image);
    // Black discs of radius 6 on white paper, 2 x 2 supersampled.
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            int ink = 0;
            for (int s = 0; s < 4; ++s) {
                const VykVec2 q = view.back(x + 0.25 + 0.5 * (s % 2), y + 0.25 + 0.5 * (s / 2));
                const double gx = std::round(q.x / kSpacing), gy = std::round(q.y / kSpacing);
                const bool on_grid = std::fabs(gx) <= 6 && std::fabs(gy) <= 4;
                ink += on_grid && std::hypot(q.x - gx * kSpacing, q.y - gy * kSpacing) < 6;
            }
            image->pixels[y * 1024 + x] = static_cast<uint8_t>(235 - 50 * ink);
        }
    VykIntrinsics intrinsics {};
    ASSERT_EQ(vyk_calib_estimate_intrinsics(&intrinsics, image.get(), nullptr), 1);
    EXPECT_NEAR(intrinsics.focal, view.f * 0.01, 0.05 * view.f * 0.01);
    EXPECT_EQ(intrinsics.pixel_size, 0.01);
    EXPECT_EQ(intrinsics.centre_x, 512);
    EXPECT_EQ(intrinsics.centre_y, 384);
    EXPECT_EQ(intrinsics.aspect, 1.0);
    // A blank picture has no grid.
    std::fill(image->pixels, image->pixels + 1024 * 768, 200);
    EXPECT_EQ(vyk_calib_estimate_intrinsics(&intrinsics, image.get(), nullptr), 0);
}

} // namespace
