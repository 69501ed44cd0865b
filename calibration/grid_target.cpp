/*
 * Finds a regular grid of marks among ellipse centres, and turns one photograph of a 13 x 9 grid
 * into a first intrinsics estimate. vyk_grid_find flips and normalises the centres. For each
 * centre it grows a row and a crossing column with vyk_grid_row, pairs them with unit-grid nodes
 * through vyk_grid_pairs_from_rows, and fits a homography. It then matches every node with
 * vyk_grid_match_all and keeps the least-median fit with the fewest outliers.
 * vyk_calib_estimate_intrinsics feeds it the ellipse centres, refines the grid-to-pixel homography
 * against the inlier pairs and reads the focal length from it. Matrices are stored by columns: m[3
 * c + r] is row r of column c.
 */
#include "calibration/grid_target.h"

#include "calibration/calib_error.h"
#include "calibration/linear_estimation.h"
#include "calibration/pattern_features.h"
#include "calibration/refine.h"
#include "calibration/robust.h"
#include "libvyk/array.h"
#include "libvyk/debug.h"
#include "libvyk/image.h"
#include "libvyk/mat3.h"
#include "libvyk/mem.h"
#include "libvyk/progress.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// The frame height of the vertical flip applied to the centres before recognition.
constexpr double kFlipHeight = 768.0;

struct RowFree {
    void operator()(VykRow* r) const { vyk_row_free(r); }
};
using RowPtr = std::unique_ptr<VykRow, RowFree>;
struct MemFree {
    void operator()(double* p) const { vyk_mem_free(p); }
};
using PairsPtr = std::unique_ptr<double, MemFree>;

// Four doubles per pair. There is room for at least one pair even when count is zero or negative,
// so the allocation never asks for zero bytes.
double* new_pairs(int count)
{
    return static_cast<double*>(
        vyk_mem_alloc(sizeof(double) * 4 * static_cast<size_t>(count > 0 ? count : 1)));
}

// The unit-grid node (i, j); the last node stops one step short of +1. With rows 9 and cols 13,
// node(0, 0) is (-1, -1) and node(8, 12) is (-1 + 24 / 13, -1 + 16 / 9), about (0.846, 0.778).
VykVec2 node(int i, int j, int rows, int cols)
{
    return { -1.0 + j * 2.0 / cols, -1.0 + i * 2.0 / rows };
}

// Splits a by-columns matrix into its three columns; from_columns below does the reverse.
void columns_of(VykVec3 out[3], const VykMat3& M)
{
    for (int c = 0; c < 3; ++c)
        out[c] = { M.m[3 * c], M.m[3 * c + 1], M.m[3 * c + 2] };
}

VykMat3 from_columns(const VykVec3 in[3])
{
    VykMat3 M;
    for (int c = 0; c < 3; ++c) {
        M.m[3 * c] = in[c].x;
        M.m[3 * c + 1] = in[c].y;
        M.m[3 * c + 2] = in[c].z;
    }
    return M;
}

// Applies the homography and divides by the third coordinate. A point whose w lies within 1e-8 of
// zero comes out as the origin instead of a huge or non-finite value.
VykVec2 map(const VykMat3& M, const VykVec2& p)
{
    const double x = M.m[0] * p.x + M.m[3] * p.y + M.m[6];
    const double y = M.m[1] * p.x + M.m[4] * p.y + M.m[7];
    const double w = M.m[2] * p.x + M.m[5] * p.y + M.m[8];
    if (std::fabs(w) < 1e-8)
        return { 0, 0 };
    return { x / w, y / w };
}

} // namespace

void vyk_grid_points(int rows, int cols, VykVec2* points)
{
    if (!points || rows <= 0 || cols <= 0)
        return;
    // Row by row: node (i, j) lands at index i * cols + j, and vyk_grid_match_all pairs grid[k]
    // with mapped[k] in this same order.
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            points[i * cols + j] = node(i, j, rows, cols);
}

int vyk_vec3_compare_z(const void* a, const void* b)
{
    return static_cast<const VykVec3*>(a)->z < static_cast<const VykVec3*>(b)->z ? -1 : 1;
}

VykRow* vyk_grid_row(const VykVec2* p0, const VykVec2* p1, int n, const VykVec2* points)
{
    if (!p0 || !p1 || !points || n < 3)
        return nullptr;
    // Each sorted record's third component holds the squared line value of its point, so the sort
    // and the limit test compare squares and need no square roots.
    double line[3];
    vyk_line2_through(line, p0, p1);
    std::vector<VykVec3> sorted(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double d = vyk_line2_eval(line, &points[i]);
        sorted[i] = { points[i].x, points[i].y, d * d };
    }
    // Stable, so points at equal distance keep their input order.
    std::stable_sort(
        sorted.begin(), sorted.end(), [](const VykVec3& a, const VykVec3& b) { return a.z < b.z; });
    // Example: p0 and p1 lying 10 apart give half 5 and limit 25, so a point whose squared line
    // value is 36 ends the row.
    const double half = std::hypot(p1->x - p0->x, p1->y - p0->y) / 2;
    const double limit = half * half;
    // Sorted by distance: the first point beyond the limit ends the row.
    int k = n;
    // The check starts at the third nearest point, so the two nearest are always kept; a row can
    // therefore hold just 2 points even though n must be at least 3.
    for (int m = 3; m <= n; ++m)
        if (sorted[m - 1].z > limit) {
            k = m - 1;
            break;
        }
    std::vector<VykVec2> chosen(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i)
        chosen[i] = { sorted[i].x, sorted[i].y };
    return vyk_row_new(k, chosen.data());
}

int vyk_grid_pairs_from_rows(
    const VykRow* row, int* count, double** pairs, int j, int i, const VykRow* column)
{
    if (count)
        *count = 0;
    if (pairs)
        *pairs = nullptr;
    if (!row || !column || !count || !pairs || i < 0 || i >= column->n || j < 0 || j >= row->n)
        return 0;
    // The column's length sets the grid's row count, and the row's length sets its column count.
    // The crossing belongs to both lines, so it is paired once, in the row loop, and the column
    // loop skips r == i. A 13-point row and a 9-point column give 13 + 9 - 1 = 21 pairs.
    const int rows = column->n, cols = row->n;
    double* out = new_pairs(rows + cols - 1);
    if (!out)
        return 0;
    int k = 0;
    for (int c = 0; c < cols; ++c, ++k) {
        const VykVec2 g = node(i, c, rows, cols);
        out[4 * k] = g.x;
        out[4 * k + 1] = g.y;
        out[4 * k + 2] = row->points[c].x;
        out[4 * k + 3] = row->points[c].y;
    }
    for (int r = 0; r < rows; ++r) {
        if (r == i)
            continue;
        const VykVec2 g = node(r, j, rows, cols);
        out[4 * k] = g.x;
        out[4 * k + 1] = g.y;
        out[4 * k + 2] = column->points[r].x;
        out[4 * k + 3] = column->points[r].y;
        ++k;
    }
    *count = k;
    *pairs = out;
    return 1;
}

int vyk_grid_match_all(
    int* count, double** pairs, const VykMat3* H, int n, const VykVec2* points, int rows, int cols)
{
    if (count)
        *count = 0;
    if (pairs)
        *pairs = nullptr;
    if (!count || !pairs || !H || !points || n <= 0 || rows <= 0 || cols <= 0)
        return 0;
    const int nodes = rows * cols;
    std::vector<VykVec2> grid(static_cast<size_t>(nodes)), mapped(static_cast<size_t>(nodes));
    vyk_grid_points(rows, cols, grid.data());
    vyk_calib_map_points(nodes, grid.data(), H, mapped.data());
    double* out = new_pairs(nodes);
    if (!out)
        return 0;
    // Each node takes its nearest point on its own, so one point can serve several nodes; nothing
    // here rejects such repeats. There is exactly one pair per node, in node order.
    for (int k = 0; k < nodes; ++k) {
        const VykVec2& p = points[vyk_points2_nearest(&mapped[k], n, points)];
        out[4 * k] = grid[k].x;
        out[4 * k + 1] = grid[k].y;
        out[4 * k + 2] = p.x;
        out[4 * k + 3] = p.y;
    }
    *count = nodes;
    *pairs = out;
    return 1;
}

int vyk_grid_find(int* count, double** pairs, VykMat3* H, VykMat3* normalisation, int n,
    const VykVec2* centres, int cols, int rows, double tolerance)
{
    if (count)
        *count = 0;
    if (pairs)
        *pairs = nullptr;
    if (!count || !pairs || !H || !normalisation || !centres || n < 3 || cols < 2 || rows < 2)
        return 0;
    // The copy is flipped to y = 768 - y and handed to vyk_points2_normalize. N, which is the flip
    // applied after T, later carries the pair image points back to the caller's pixels.
    std::vector<VykVec2> points(centres, centres + n);
    for (VykVec2& p : points)
        p.y = kFlipHeight - p.y;
    VykMat3 T;
    vyk_points2_normalize(&T, n, points.data());
    // Stored by columns, this gives x' = x and y' = 768 - y.
    const VykMat3 flip { { 1, 0, 0, 0, -1, 0, 0, kFlipHeight, 1 } }; // its own inverse
    VykMat3 N;
    vyk_mat3_mul(&N, &flip, &T);

    // Fewest outliers so far. Because the test below is strict, a tie keeps the earlier centre.
    int best = n;
    VykMat3 best_H {};
    std::vector<double> best_pairs;
    std::vector<int> order(static_cast<size_t>(n));
    // Every centre is tried as a crossing. order sorts all points by distance from it, so order[0]
    // is normally the centre itself and order[1] its nearest neighbour, which seeds the first row.
    for (int c = 0; c < n; ++c) {
        const VykVec2& centre = points[c];
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const double da = std::hypot(points[a].x - centre.x, points[a].y - centre.y);
            const double db = std::hypot(points[b].x - centre.x, points[b].y - centre.y);
            return da < db;
        });
        RowPtr first(vyk_grid_row(&centre, &points[order[1]], n, points.data()));
        if (!first || (first->n != cols && first->n != rows))
            continue;
        RowPtr second;
        int ia = -1, ib = -1;
        // Lines toward the next up to three nearest neighbours are tried as the second row. The
        // first one that crosses the first row within tolerance is kept, with ia and ib the
        // crossing's index in each line.
        for (int m = 2; m <= 4 && m < n; ++m) {
            RowPtr candidate(vyk_grid_row(&centre, &points[order[m]], n, points.data()));
            if (candidate && vyk_rows_intersect(&ia, &ib, first.get(), candidate.get(), tolerance)) {
                second = std::move(candidate);
                break;
            }
        }
        if (!second)
            continue;
        const VykRow* row = nullptr;
        const VykRow* column = nullptr;
        int j = 0, i = 0;
        // The lengths decide which line is the grid row and which is the column; when rows ==
        // cols, the first branch always wins.
        if (first->n == cols && second->n == rows) {
            row = first.get(), column = second.get(), j = ia, i = ib;
        } else if (first->n == rows && second->n == cols) {
            row = second.get(), column = first.get(), j = ib, i = ia;
        } else {
            continue;
        }
        int crossing_count = 0;
        double* crossing_raw = nullptr;
        if (!vyk_grid_pairs_from_rows(row, &crossing_count, &crossing_raw, j, i, column))
            continue;
        PairsPtr crossing(crossing_raw);
        double h[9];
        if (!vyk_homography_fit(h, crossing_count, crossing.get()))
            continue;
        VykMat3 H0;
        vyk_homography_to_mat3(&H0, h);
        int match_count = 0;
        double* matches_raw = nullptr;
        if (!vyk_grid_match_all(&match_count, &matches_raw, &H0, n, points.data(), rows, cols))
            continue;
        PairsPtr matches(matches_raw);
        // A least-median-of-squares fit, then a plain refit on the leading inliers pairs of
        // matches. Fewer than 4 inliers cannot fix a homography, so such a candidate is dropped.
        VykLmeds lmeds(0.999, 0.1, 0);
        VykHomographyModel model;
        const int outliers = lmeds.run(match_count, matches.get(), model);
        const int inliers = match_count - outliers;
        VykHomographyModel refit;
        if (inliers < 4 || !refit.fitAll(inliers, matches.get()))
            continue;
        if (outliers < best) {
            best = outliers;
            best_H = refit.H;
            best_pairs.assign(matches.get(), matches.get() + 4 * inliers);
        }
    }
    // Rejects the result when even the best candidate had more outliers than half the centres:
    // with 117 centres, up to 58 outliers pass.
    if (best > n / 2 || best_pairs.empty())
        return 0;
    const int kept = static_cast<int>(best_pairs.size() / 4);
    double* out = new_pairs(kept);
    if (!out)
        return 0;
    VykMat3 NH;
    vyk_mat3_mul(&NH, &N, &best_H);
    double distance = 0.0;
    // Image points leave in the caller's pixels through N, while grid nodes stay in unit-grid
    // coordinates; H itself is returned in the normalised frame. distance sums the pixel gap
    // between each image point and its node mapped through N H, and is traced as an average.
    for (int k = 0; k < kept; ++k) {
        const double* p = &best_pairs[4 * k];
        const VykVec2 image = map(N, { p[2], p[3] });
        const VykVec2 predicted = map(NH, { p[0], p[1] });
        out[4 * k] = p[0];
        out[4 * k + 1] = p[1];
        out[4 * k + 2] = image.x;
        out[4 * k + 3] = image.y;
        distance += std::hypot(predicted.x - image.x, predicted.y - image.y);
    }
    vyk_trace("average distance in pixels: %f\n", distance / kept);
    *count = kept;
    *pairs = out;
    *H = best_H;
    *normalisation = N;
    return 1;
}

int vyk_calib_estimate_intrinsics(VykIntrinsics* intrinsics, const VykImage* image, VykProgress* progress)
{
    if (!intrinsics || !image || image->width <= 0 || image->height <= 0)
        return 0;
    vyk_progress_set(progress, 0.1);
    // The tolerance scales with the smaller image side: a 1024 x 768 image gives 3.
    const double tolerance = std::min(image->width, image->height) / 256.0;
    std::unique_ptr<VykArray, void (*)(VykArray*)> ellipses(
        vyk_calib_ellipses_at(image, 0.2, tolerance), vyk_array_free);
    const int n = ellipses ? vyk_array_count(ellipses.get()) : 0;
    if (n == 0)
        return 0;
    vyk_progress_set(progress, 0.3);
    std::vector<VykVec2> centres(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        centres[k] = static_cast<const VykEllipse*>(vyk_array_at(ellipses.get(), k))->centre;
    int count = 0;
    double* raw = nullptr;
    VykMat3 H, N;
    // 13 columns by 9 rows; 0.00001 is the crossing tolerance that reaches vyk_rows_intersect.
    if (!vyk_grid_find(&count, &raw, &H, &N, n, centres.data(), 13, 9, 0.00001))
        return 0;
    PairsPtr pairs(raw);
    vyk_progress_set(progress, 0.5);
    // The pairs hold pixels, so the refinement starts from the grid-to-pixel homography.
    VykMat3 start;
    vyk_mat3_mul(&start, &N, &H);
    VykVec3 columns[3], refined[3];
    columns_of(columns, start);
    vyk_homography_refine(refined, count, pairs.get(), columns);
    const VykMat3 Hr = from_columns(refined);
    vyk_progress_set(progress, 0.9);
    // The focal routines want the homography in coordinates centred on the principal point.
    const double cx = image->width / 2.0, cy = image->height / 2.0;
    // Stored by columns, this subtracts (cx, cy) after Hr, so Hc maps grid nodes to coordinates
    // about the image centre.
    const VykMat3 centring { { 1, 0, 0, 0, 1, 0, -cx, -cy, 1 } };
    VykMat3 Hc;
    vyk_mat3_mul(&Hc, &centring, &Hr);
    VykVec2 focals { 0, 0 };
    const int found = vyk_homography_focals(&focals, &Hc);
    vyk_trace("\nH iterative:\n");
    vyk_trace("iterative a: %f, b: %f\n", focals.x, focals.y);
    vyk_trace("det H_i: %f\n", vyk_mat3_det(&Hr));
    // The negated test also rejects a NaN focal; only focals.x is used.
    if (!found || !(focals.x > 0))
        return 0;
    // The focal is stored in pixel_size units: focals.x of 1200 pixels gives focal 12 with pixel
    // size 0.01. The principal point sits at the image centre, with square pixels, no skew and no
    // radial distortion.
    intrinsics->pixel_size = 0.01;
    intrinsics->focal = focals.x * 0.01;
    intrinsics->centre_x = cx;
    intrinsics->centre_y = cy;
    intrinsics->aspect = 1.0;
    intrinsics->skew = 0.0;
    intrinsics->radial = 0.0;
    vyk_progress_set(progress, 1.0);
    return 1;
}
