/*
 * Holds the calibration pattern's sixteen round marks (plane coordinates, z = 0) and recognises
 * the pattern among detected ellipse centres. vyk_markrows_find peels lines of five collinear
 * centres off a working copy with RANSAC and least-median trimming. vyk_markfinder_search pairs
 * rows that meet at an end. vyk_markrows_identify tells the long side from the short one by cross
 * ratio and picks the corner from where the three close marks lie, yielding nine image–model
 * correspondences along two sides. VykMarkFinder keeps the last search's result between run and
 * its getters; the remaining functions turn correspondences into ellipse pairs or extend them to
 * all marks.
 */
#include "calibration/pattern_model.h"

#include "calibration/calib_error.h"
#include "calibration/lines.h"
#include "calibration/robust.h"

#include "libvyk/array.h"
#include "libvyk/mem.h"
#include "libvyk/vec.h"
#include "libvyk/vec2.h"
#include "libvyk/vec_array.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

// Radius, in pattern units, of every model circle built here, both in the model ellipses and in
// the matched pairs.
constexpr double kMarkRadius = 10.0;

// Marks grouped by corner; the corner mark of group c is kCornerGroups[c][kCornerIndex[c]].
constexpr int kGroupSize[4] = { 3, 4, 5, 4 };
constexpr int kCornerIndex[4] = { 1, 1, 0, 1 };
// The groups hold 3 + 4 + 5 + 4 = 16 marks. The corners in order 0..3 are (125, -85), (125, 85),
// (-125, 85), (-125, -85). Sides 0 and 2 span 170 units and have one 80-unit gap; sides 1 and 3
// span 250 units and have one 160-unit gap; every other gap is 30.
constexpr VykVec2 kCornerGroups[4][5] = {
    { { 95, -85 }, { 125, -85 }, { 125, -55 } },
    { { 95, 85 }, { 125, 85 }, { 125, 55 }, { 125, 25 } },
    { { -125, 85 }, { -95, 85 }, { -65, 85 }, { -125, 55 }, { -125, 25 } },
    { { -125, -55 }, { -125, -85 }, { -95, -85 }, { -65, -85 } },
};

// Side k runs from corner k to corner k + 1.
constexpr VykVec2 kSides[4][5] = {
    { { 125, -85 }, { 125, -55 }, { 125, 25 }, { 125, 55 }, { 125, 85 } },
    { { 125, 85 }, { 95, 85 }, { -65, 85 }, { -95, 85 }, { -125, 85 } },
    { { -125, 85 }, { -125, 55 }, { -125, 25 }, { -125, -55 }, { -125, -85 } },
    { { -125, -85 }, { -95, -85 }, { -65, -85 }, { 95, -85 }, { 125, -85 } },
};

// The row search's confidences: as close to 1 as a double allows below 1, and 1 - 1e-7.
constexpr double kRowConfidence = 0.9999999999999999;
constexpr double kTrimConfidence = 0.9999999;

// Two ideal rows at y = 1 with gaps 3, 3, 16, 3 and 3, 3, 8, 3. These are a long and a short
// side's gaps divided by ten, read from the end with three close marks. Only their ratios and
// cross ratios matter to the callers.
struct ReferenceRows {
    VykVec2 points[2][5];
    VykRow rows[2];
    ReferenceRows()
    {
        const double xs[2][5] = { { 1, 4, 7, 23, 26 }, { 1, 4, 7, 15, 18 } };
        for (int r = 0; r < 2; ++r) {
            for (int i = 0; i < 5; ++i)
                points[r][i] = { xs[r][i], 1.0 };
            rows[r].n = 5;
            rows[r].points = points[r];
            // The points are exactly collinear, so the fitted line passes through all five and the
            // stored mse is that of a perfect row.
            vyk_line2_fit(rows[r].line, 5, points[r]);
            rows[r].mse = vyk_line2_mse(rows[r].line, points[r], 5);
        }
    }
};

const ReferenceRows& reference_rows()
{
    // Built once on first call; C++11 makes that initialisation thread-safe.
    static const ReferenceRows rows;
    return rows;
}

int corner_of(int c)
{
    // Wraps any index modulo 4 on two's-complement ints, e.g. -1 → 3 and 5 → 1. This lets
    // vyk_markrows_identify pass k - 1 for the side before corner 0.
    return c & 3;
}

} // namespace

// ---- pattern model ----------------------------------------------------------------------------

int vyk_pattern_corner_count(void)
{
    return 4;
}

void vyk_pattern_corner_point(VykVec2* out, int c)
{
    if (!out)
        return;
    c = corner_of(c);
    *out = kCornerGroups[c][kCornerIndex[c]];
}

// Writes the last m of side k's five marks with z = 0. m = 5 runs from corner k to corner k + 1; m
// = 4 leaves out corner k and starts at the mark after it; m above 5 is clamped.
void vyk_pattern_side_marks(int k, VykVec3* out, int m)
{
    if (!out || m <= 0)
        return;
    if (m > 5)
        m = 5;
    const VykVec2* side = kSides[corner_of(k)];
    for (int i = 0; i < m; ++i) {
        const VykVec2& p = side[5 - m + i];
        out[i] = { p.x, p.y, 0.0 };
    }
}

// Fills all sixteen marks group by group, in the order of kCornerGroups; vyk_pattern_init_marks
// and both model arrays share this order.
int vyk_pattern_marks(VykVec2 out[16])
{
    int j = 0;
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < kGroupSize[c]; ++i)
            out[j++] = kCornerGroups[c][i];
    return kGroupSize[3];
}

const VykVec3* vyk_pattern_init_marks(void)
{
    struct Table {
        VykVec3 marks[16];
        Table()
        {
            VykVec2 flat[16];
            vyk_pattern_marks(flat);
            for (int i = 0; i < 16; ++i)
                marks[i] = { flat[i].x, flat[i].y, 0.0 };
        }
    };
    // Built once and kept for the program's life; callers get a pointer to sixteen marks and must
    // not free it.
    static const Table table;
    return table.marks;
}

VykArray* vyk_pattern_model_points(void)
{
    VykArray* array = vyk_vec2array_new(16);
    if (!array)
        return nullptr;
    VykVec2 marks[16];
    vyk_pattern_marks(marks);
    for (const VykVec2& p : marks)
        vyk_vec2array_append(array, &p);
    return array;
}

VykArray* vyk_pattern_model_ellipses(void)
{
    VykArray* array = vyk_array_new(sizeof(VykEllipse), 16);
    if (!array)
        return nullptr;
    VykVec2 marks[16];
    vyk_pattern_marks(marks);
    for (const VykVec2& p : marks) {
        const VykEllipse e { { kMarkRadius, kMarkRadius }, p, 0.0 };
        vyk_array_append(array, &e);
    }
    return array;
}

const VykRow* vyk_pattern_reference_row(int which)
{
    // Zero selects the long reference row, any other value the short one.
    return &reference_rows().rows[which ? 1 : 0];
}

// Returns the first index within squared distance 1e-9 (about 3.2e-5 units), so this is an
// equality test on model points; -1 on null input or no match.
int vyk_vec3_find(const VykVec3* array, int n, const VykVec3* point)
{
    if (!array || !point)
        return -1;
    for (int i = 0; i < n; ++i)
        if (vyk_vec3_distance_sq(&array[i], point) < 1e-9)
            return i;
    return -1;
}

// ---- mark rows --------------------------------------------------------------------------------

VykPtrArray* vyk_markrows_find(int n, const VykVec2* centres, VykRansac* ransac)
{
    // An empty array comes back on bad input; null only when the array itself cannot be made. The
    // caller frees each row with vyk_row_free and then the array.
    VykPtrArray* rows = vyk_ptrarray_new(8);
    if (!rows || n <= 0 || !centres || !ransac)
        return rows;
    // The estimators reorder points, so they work on a copy; the live window is work[cursor,
    // cursor + count).
    std::vector<VykVec2> work(centres, centres + n);
    VykLineModel line;
    int cursor = 0, count = n;
    while (count > 0) {
        VykVec2* stretch = work.data() + cursor;
        double* data = &stretch->x;
        // The code takes the first count minus the returned number of window points as the line's
        // inliers.
        int k = count - ransac->run(count, data, line);
        // Fewer than five points on the best line ends the search; every row has exactly five
        // marks.
        if (k < 5)
            break;
        vyk_points2_sort_along(k, stretch);
        int removed = 1;
        // Each pass asks least median of squares for the surplus share, e.g. k = 7 gives 2/7. It
        // stops at five points or when a pass removes nothing, and the row then takes the first
        // five.
        while (k > 5 && removed > 0) {
            VykLmeds lmeds(kTrimConfidence, static_cast<double>(k - 5) / k, 0);
            removed = lmeds.run(k, data, line);
            k -= removed;
        }
        VykRow* row = vyk_row_new(5, stretch);
        if (!row || !vyk_ptrarray_append(rows, row)) {
            vyk_row_free(row);
            break;
        }
        // The row's two ends stay in the working set (every corner mark belongs to two rows),
        // the three inner marks leave it. The ends come from the row's own sorted points: the
        // least-median passes may have reordered the stretch.
        stretch[3] = row->points[0];
        stretch[4] = row->points[4];
        // The window shrinks by three per row, so the loop ends. With 16 centres it holds 13, then
        // 10, 7, 4.
        cursor += 3;
        count -= 3;
    }
    return rows;
}

int vyk_markrow_compare(const void* a, const void* b)
{
    const VykRow* ra = *static_cast<const VykRow* const*>(a);
    const VykRow* rb = *static_cast<const VykRow* const*>(b);
    // Larger error sorts first, so after qsort the best-fitting rows sit at the end, where the
    // pair search starts.
    if (ra->mse > rb->mse)
        return -1;
    if (ra->mse < rb->mse)
        return 1;
    return 0;
}

double vyk_markrow_cross_ratio(const VykRow* row)
{
    if (!row || row->n < 4)
        return 0.0;
    const VykVec2* p = row->points;
    const int n = row->n;
    // Uses the first two and last two points, so a row read in either direction is compared with
    // the same four marks.
    return vyk_cross_ratio(&p[0], &p[1], &p[n - 2], &p[n - 1]);
}

int vyk_markrow_corner_dense(const VykRow* row, int i)
{
    if (!row || row->n < 4)
        return 0;
    const VykVec2* p = row->points;
    const double g12 = vyk_vec2_distance_sq(&p[1], &p[2]);
    const double g23 = vyk_vec2_distance_sq(&p[2], &p[3]);
    // Gives 1 when the three close marks lie at end i. For gaps 3, 3, 16, 3, g12 = 9 and g23 =
    // 256, so i = 0 gives 1 and i = 4 gives 0. Any i other than 0 is taken as the far end.
    return (i == 0 && g23 >= g12) || (i != 0 && g23 < g12);
}

int vyk_markrow_copy(const VykRow* row, int corner, int count, VykVec2* out)
{
    if (!row || !out || count <= 0 || count > row->n)
        return 0;
    const int n = row->n;
    // Any corner other than 0 is treated as the last index.
    const bool reversed = corner == 0;
    // With all points the copy ends at the corner; with fewer it starts next to the corner.
    for (int i = 0; i < count; ++i) {
        int index;
        if (count == n)
            index = reversed ? n - 1 - i : i;
        else
            index = reversed ? n - count + i : count - 1 - i;
        out[i] = row->points[index];
    }
    return count;
}

// Lays p0, h, m, q on an auxiliary line through p0 with the reference gaps scaled so the first
// equals |p1 − p0|. For reference gaps 3, 3, 16 and a = 10, these sit at 0, 10, 20, about 73.3.
// The point T where h–p1 meets q–p3 projects m onto the row, giving a prediction for p2. Parallel
// lines (|z| ≤ 1e-8) or a degenerate reference give 0.
int vyk_markrow_predict_check(const VykRow* row, const VykRow* reference, double tolerance)
{
    if (!row || !reference || row->n != 5 || reference->n != 5)
        return 0;
    const VykVec2* p = row->points;
    const VykVec2* r = reference->points;
    const double a = vyk_vec2_distance(&p[1], &p[0]);
    const double b = vyk_vec2_distance(&r[0], &r[1]);
    const double c = vyk_vec2_distance(&r[1], &r[2]);
    const double e = vyk_vec2_distance(&r[2], &r[3]);
    if (b < 1e-8)
        return 0;
    const VykVec2 n { row->line[0], row->line[1] };
    const VykVec2 h { p[0].x + a * n.x, p[0].y + a * n.y };
    const VykVec2 m { h.x + a * c / b * n.x, h.y + a * c / b * n.y };
    const VykVec2 q { m.x + a * e / b * n.x, m.y + a * e / b * n.y };
    double l1[3], l2[3], l3[3];
    vyk_line2_through(l1, &h, &p[1]);
    vyk_line2_through(l2, &q, &p[3]);
    VykVec3 T;
    vyk_line2_intersect(&T, l1, l2);
    if (std::fabs(T.z) <= 1e-8)
        return 0;
    const VykVec2 centre { T.x / T.z, T.y / T.z };
    vyk_line2_through(l3, &centre, &m);
    VykVec3 X;
    vyk_line2_intersect(&X, l3, row->line);
    if (std::fabs(X.z) <= 1e-8)
        return 0;
    const VykVec2 predicted { X.x / X.z, X.y / X.z };
    return vyk_vec2_distance_sq(&predicted, &p[2]) < tolerance * tolerance;
}

int vyk_markrows_identify(const VykRow* row1, const VykRow* row2, int i1, int i2, VykVec2 corners[3],
    double tolerance, VykVec3 model[9], VykVec2 image[9])
{
    (void)tolerance;
    if (!row1 || !row2 || row1->n != 5 || row2->n != 5)
        return 0;
    const double rL = vyk_markrow_cross_ratio(vyk_pattern_reference_row(0));
    const double rS = vyk_markrow_cross_ratio(vyk_pattern_reference_row(1));
    const double f1 = vyk_markrow_cross_ratio(row1);
    const double f2 = vyk_markrow_cross_ratio(row2);
    const VykRow* longRow = row1;
    const VykRow* shortRow = row2;
    int iL = i1, iS = i2;
    // Each row must be nearer a different reference cross ratio; two long rows, two short rows or
    // a tie return 0.
    if (std::fabs(f1 - rL) < std::fabs(f1 - rS)) {
        if (!(std::fabs(f2 - rS) < std::fabs(f2 - rL)))
            return 0;
    } else if (std::fabs(f1 - rL) > std::fabs(f1 - rS) && std::fabs(f2 - rS) > std::fabs(f2 - rL)) {
        longRow = row2;
        shortRow = row1;
        iL = i2;
        iS = i1;
    } else {
        return 0;
    }
    const bool longDense = vyk_markrow_corner_dense(longRow, iL);
    const bool shortDense = vyk_markrow_corner_dense(shortRow, iS);
    int k;
    const VykRow *first, *second;
    int iFirst, iSecond;
    // Corner k is where side k − 1 ends and side k begins. For example, long and short both dense
    // can only be corner 2, between long side 1 and short side 2.
    if (longDense && shortDense) {
        k = 2;
        first = longRow, iFirst = iL, second = shortRow, iSecond = iS;
    } else if (longDense) {
        k = 3;
        first = shortRow, iFirst = iS, second = longRow, iSecond = iL;
    } else if (shortDense) {
        k = 1;
        first = shortRow, iFirst = iS, second = longRow, iSecond = iL;
    } else {
        k = 0;
        first = longRow, iFirst = iL, second = shortRow, iSecond = iS;
    }
    // Model: side k − 1 in full, then side k without its first corner. Image: the first row ends
    // at the shared corner, then the second row starts next to it. So index 0 is corner k − 1,
    // index 4 is corner k and index 8 is corner k + 1.
    vyk_pattern_side_marks(k - 1, model, 5);
    vyk_pattern_side_marks(k, model + 5, 4);
    vyk_markrow_copy(first, iFirst, 5, image);
    vyk_markrow_copy(second, iSecond, 4, image + 5);
    corners[0] = image[0];
    corners[1] = longRow->points[iL];
    corners[2] = image[8];
    // 1..4 on success, so 0 always means not recognised.
    return k + 1;
}

int vyk_markfinder_search(int n, const VykVec2* centres, VykVec2 corners[3], double tolerance,
    VykVec3 model[9], VykVec2 image[9], int* segment_count, VykVec2** segments, int iteration_cap)
{
    if (segment_count)
        *segment_count = 0;
    if (segments)
        *segments = nullptr;
    // Rows may stray from the line by twice the detection tolerance.
    VykRansac ransac(2.0 * tolerance, kRowConfidence, iteration_cap);
    VykPtrArray* rows = vyk_markrows_find(n, centres, &ransac);
    if (!rows)
        return 0;
    const int len = vyk_ptrarray_count(rows);
    // With exactly two rows no sort is done, so they stay in discovery order.
    if (len > 2)
        std::qsort(rows->items, static_cast<size_t>(len), sizeof(void*), vyk_markrow_compare);
    int code = 0;
    // Only the better half of the rows start a pair, e.g. len = 5 tries d = 4 and 3. One row gives
    // no pair, and the first identified pair ends both loops.
    for (int d = len - 1; d >= len - len / 2 && !code; --d) {
        const auto* a = static_cast<const VykRow*>(vyk_ptrarray_get(rows, d));
        for (int i = d - 1; i >= 0 && !code; --i) {
            const auto* b = static_cast<const VykRow*>(vyk_ptrarray_get(rows, i));
            int ia = -1, ib = -1;
            if (!vyk_rows_intersect(&ia, &ib, a, b, tolerance))
                continue;
            // Rows may only meet at their ends, where corner marks lie.
            if ((ia != 0 && ia != a->n - 1) || (ib != 0 && ib != b->n - 1))
                continue;
            code = vyk_markrows_identify(a, b, ia, ib, corners, tolerance, model, image);
        }
    }
    // Each row becomes a segment of its first and last point; the block is the caller's, freed
    // with vyk_mem_free.
    if (len > 0 && segment_count && segments) {
        auto* block = static_cast<VykVec2*>(vyk_mem_alloc(sizeof(VykVec2) * 2 * static_cast<size_t>(len)));
        if (block) {
            for (int i = 0; i < len; ++i) {
                const auto* row = static_cast<const VykRow*>(vyk_ptrarray_get(rows, i));
                block[2 * i] = row->points[0];
                block[2 * i + 1] = row->points[row->n - 1];
            }
            *segments = block;
            *segment_count = len;
        }
    }
    for (int i = 0; i < len; ++i)
        vyk_row_free(static_cast<VykRow*>(vyk_ptrarray_get(rows, i)));
    vyk_ptrarray_free(rows);
    return code;
}

// ---- finder -----------------------------------------------------------------------------------

VykMarkFinder::VykMarkFinder(double tolerance, int iteration_cap)
    : tolerance(tolerance)
    , iteration_cap(iteration_cap)
    , corner_image {}
    , code(0)
    , segment_count(0)
    , segment_points(nullptr)
    , pair_count(0)
    , model {}
    , image {}
{
}

VykMarkFinder::~VykMarkFinder()
{
    vyk_mem_free(segment_points);
}

int VykMarkFinder::run(int n, const VykVec2* centres)
{
    // Dropping the previous segments first keeps the getters about this run only; pair_count is 9
    // whether or not the search succeeds.
    vyk_mem_free(segment_points);
    segment_points = nullptr;
    segment_count = 0;
    code = vyk_markfinder_search(
        n, centres, corner_image, tolerance, model, image, &segment_count, &segment_points, iteration_cap);
    pair_count = 9;
    return code;
}

int VykMarkFinder::cornerImagePoints(VykVec2 out[3]) const
{
    std::memcpy(out, corner_image, sizeof(corner_image));
    // Copies the corners even after a failed run (zeros before any success); the return says
    // whether they are valid.
    return code != 0;
}

int VykMarkFinder::cornerModelPoints(VykVec3 out[3]) const
{
    if (!code)
        return 0;
    for (int i = 0; i < 3; ++i) {
        VykVec2 p;
        // code is k + 1, so this asks for corners k − 1, k, k + 1. For code 1 these are 3, 0, 1
        // after wrapping, matching the image corners' order.
        vyk_pattern_corner_point(&p, i + code - 2);
        out[i] = { p.x, p.y, 0.0 };
    }
    return 1;
}

int VykMarkFinder::imagePoints(VykVec2 out[9]) const
{
    if (!code)
        return 0;
    std::memcpy(out, image, sizeof(image));
    return 1;
}

int VykMarkFinder::modelPoints(VykVec3 out[9]) const
{
    if (!code)
        return 0;
    std::memcpy(out, model, sizeof(model));
    return 1;
}

// count and out must not be null; the copy belongs to the caller (vyk_mem_free) and outlives the
// finder.
void VykMarkFinder::segments(int* count, VykVec2** out) const
{
    *count = 0;
    *out = nullptr;
    if (segment_count <= 0)
        return;
    const size_t bytes = sizeof(VykVec2) * 2 * static_cast<size_t>(segment_count);
    auto* block = static_cast<VykVec2*>(vyk_mem_alloc(bytes));
    if (!block)
        return;
    std::memcpy(block, segment_points, bytes);
    *out = block;
    *count = segment_count;
}

VykMarkFinderHandle* vyk_markfinder_new(double tolerance, int iteration_cap)
{
    // Both allocations are non-throwing; a failure gives null and leaks neither.
    auto* handle = new (std::nothrow) VykMarkFinderHandle { nullptr };
    if (!handle)
        return nullptr;
    handle->finder = new (std::nothrow) VykMarkFinder(tolerance, iteration_cap);
    if (!handle->finder) {
        delete handle;
        return nullptr;
    }
    return handle;
}

void vyk_markfinder_free(VykMarkFinderHandle* handle)
{
    if (!handle)
        return;
    delete handle->finder;
    delete handle;
}

int vyk_markfinder_run(VykMarkFinderHandle* handle, int n, const VykVec2* centres)
{
    // Every wrapper returns 0 for a null handle, and the getters also for a null output.
    return handle ? handle->finder->run(n, centres) : 0;
}

int vyk_markfinder_corner_image_points(const VykMarkFinderHandle* handle, VykVec2 out[3])
{
    return handle && out ? handle->finder->cornerImagePoints(out) : 0;
}

int vyk_markfinder_corner_model_points(const VykMarkFinderHandle* handle, VykVec3 out[3])
{
    return handle && out ? handle->finder->cornerModelPoints(out) : 0;
}

int vyk_markfinder_image_points(const VykMarkFinderHandle* handle, VykVec2 out[9])
{
    return handle && out ? handle->finder->imagePoints(out) : 0;
}

int vyk_markfinder_model_points(const VykMarkFinderHandle* handle, VykVec3 out[9])
{
    return handle && out ? handle->finder->modelPoints(out) : 0;
}

// ---- pairs ------------------------------------------------------------------------------------

int vyk_calib_match_ellipses(int n, VykEllipse* image_out, VykEllipse* model_out, const VykVec2* image,
    const VykVec3* model, int m, const VykEllipse* features)
{
    if (n <= 0 || !image_out || !model_out || !image || !model || !features)
        return 0;
    int written = 0;
    // Pairs go in image-point order. Every feature whose centre is within squared distance 1e-7 of
    // image[j] is paired, so duplicates each count, up to n pairs; both outputs need room for n.
    for (int j = 0; j < n && written < n; ++j) {
        for (int i = 0; i < m && written < n; ++i) {
            if (vyk_vec2_distance_sq(&features[i].centre, &image[j]) >= 1e-7)
                continue;
            image_out[written] = features[i];
            // The model side is a circle of kMarkRadius at the mark's plane position.
            model_out[written] = { { kMarkRadius, kMarkRadius }, { model[j].x, model[j].y }, 0.0 };
            ++written;
        }
    }
    return written;
}

int vyk_calib_extend_pairs(int* count, VykVec2** image_out, VykVec3** model_out, const VykMat3* K,
    const VykMat3* R, const VykVec3* t, int m, const VykVec2* features, int n, const VykVec2* image,
    const VykVec3* model, double tolerance)
{
    // At least nine features are required; image and model may be null, in which case every mark
    // is found by projection.
    if (!count || !image_out || !model_out || !K || !R || !t || !features || m <= 8)
        return 0;
    const VykVec3* marks = vyk_pattern_init_marks();
    // A projected mark takes the nearest feature only within ten tolerances, e.g. 10 pixels for
    // tolerance 1.
    const double reach = 10.0 * tolerance;
    std::vector<double> data;
    data.reserve(16 * 4);
    for (int k = 0; k < 16; ++k) {
        const VykVec3& X = marks[k];
        const int j = image && model ? vyk_vec3_find(model, n, &X) : -1;
        VykVec2 p;
        if (j >= 0) {
            p = image[j];
        } else {
            VykVec2 projected;
            vyk_calib_project(&projected, &X, K, R, t);
            const int i = vyk_points2_nearest(&projected, m, features);
            if (i < 0 || !(vyk_vec2_distance(&features[i], &projected) < reach))
                continue;
            p = features[i];
        }
        // Each candidate is one row of four doubles: image x, y then pattern X, Y.
        data.insert(data.end(), { p.x, p.y, X.x, X.y });
    }
    const int total = static_cast<int>(data.size() / 4);
    if (total == 0)
        return 0;
    VykHomographyModel5 homography;
    int inliers;
    {
        VykRansac ransac(tolerance, 0.999999999, 400);
        // The first `inliers` rows of data are read back as the homography's inliers.
        inliers = total - ransac.run(total, data.data(), homography);
    }
    if (inliers <= 0)
        return 0;
    // Both blocks go to the caller, who frees them with vyk_mem_free; on failure nothing is
    // written to count or the outputs.
    auto* newImage = static_cast<VykVec2*>(vyk_mem_alloc(sizeof(VykVec2) * static_cast<size_t>(inliers)));
    auto* newModel = static_cast<VykVec3*>(vyk_mem_alloc(sizeof(VykVec3) * static_cast<size_t>(inliers)));
    if (!newImage || !newModel) {
        vyk_mem_free(newImage);
        vyk_mem_free(newModel);
        return 0;
    }
    for (int i = 0; i < inliers; ++i) {
        const double* d = &data[4 * static_cast<size_t>(i)];
        newImage[i] = { d[0], d[1] };
        newModel[i] = { d[2], d[3], 0.0 };
    }
    *count = inliers;
    *image_out = newImage;
    *model_out = newModel;
    return 1;
}
