#include "libvyk/vec2.h"

#include "libvyk/debug.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Lengths, divisors and side values below this count as zero.
constexpr double kTiny = 1e-8;

// Truncation toward zero that stays defined for coordinates beyond the int range (and NaN).
int truncate_to_int(double v)
{
    // NaN fails both comparisons and maps to INT_MIN; 3e9 gives INT_MAX, -2.7 gives -2.
    if (!(v > -2147483648.0))
        return INT_MIN;
    if (!(v < 2147483647.0))
        return INT_MAX;
    return static_cast<int>(v);
}

// Both values count as off the line and lie on the same side of it.
bool same_side(double r1, double r2)
{
    // A value within kTiny of zero counts as touching the line, so the pair is not on one side.
    return std::fabs(r1) > kTiny && std::fabs(r2) > kTiny && (r1 > 0) == (r2 > 0);
}

} // namespace

void vyk_vec2_normalize(VykVec2* v)
{
    const double l = vyk_vec2_length(v);
    if (l < kTiny) {
        *v = { 0.0, 1.0 };
        return;
    }
    const double r = 1.0 / l;
    v->x *= r;
    v->y *= r;
}

void vyk_vec2_dehomogenize(VykVec2* v)
{
    // (6, 3) becomes (2, 1).
    if (std::fabs(v->y) < kTiny) {
        *v = { 0.0, 1.0 };
        return;
    }
    *v = { v->x / v->y, 1.0 };
}

void vyk_vec2_div_x_by_y(VykVec2* v)
{
    if (std::fabs(v->y) < kTiny) {
        *v = { 0.0, 1.0 };
        return;
    }
    // Only x is divided: (6, 3) becomes (2, 3).
    v->x /= v->y;
}

VykVec2* vyk_vec2_solve(VykVec2* out, double a, double b, double c, double d, double e, double f)
{
    // a = 1, b = 0, c = 0, d = 2, e = 3, f = 4 gives D = 2 and (3, 2).
    const double D = a * d - b * c;
    *out = { (d * e - b * f) / D, (a * f - c * e) / D };
    return out;
}

void vyk_vec2_print(const VykVec2* v)
{
    vyk_trace("%g %g\n", v->x, v->y);
}

VykVec2* vyk_vec2_hermite(
    VykVec2* out, const VykVec2* p0, const VykVec2* t0, const VykVec2* t1, const VykVec2* p1, double t)
{
    const double t2 = t * t, t3 = t2 * t;
    // Same basis as the 3-D version: t = 0 gives p0, t = 1 gives p1.
    const double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = t3 - t2, h11 = 3 * t2 - 2 * t3;
    *out = { h00 * p0->x + h10 * t0->x + h01 * t1->x + h11 * p1->x,
        h00 * p0->y + h10 * t0->y + h01 * t1->y + h11 * p1->y };
    return out;
}

void vyk_vec2_bounds(VykVec2* min, VykVec2* max, int n, const VykVec2* points)
{
    if (n <= 0) {
        *min = { 0.0, 0.0 };
        *max = { 0.0, 0.0 };
        return;
    }
    VykVec2 lo = points[0], hi = points[0];
    for (int i = 1; i < n; ++i) {
        vyk_vec2_min(&lo, &lo, &points[i]);
        vyk_vec2_max(&hi, &hi, &points[i]);
    }
    *min = lo;
    *max = hi;
}

VykIntArray* vyk_vec2_convex_hull(int n, const VykVec2* points)
{
    // Capacity is at least 1, so n <= 0 still yields an empty array rather than null.
    VykIntArray* hull = vyk_intarray_new(n > 0 ? n : 1);
    if (!hull || n <= 0 || !points)
        return hull;
    int first = 0;
    for (int i = 1; i < n; ++i) {
        // The strict comparison keeps the first of equally low points.
        if (points[i].y < points[first].y)
            first = i;
    }
    // The reference direction points back along the last hull edge; the next hull point makes the
    // largest angle with it (smallest cosine).
    VykVec2 reference = { 1.0, 0.0 };
    int current = first;
    for (;;) {
        if (!vyk_intarray_append(hull, current)) {
            vyk_intarray_free(hull);
            return nullptr;
        }
        // At most n indices are stored, which stops the walk even if it would otherwise cycle.
        if (vyk_intarray_count(hull) >= n)
            break;
        int best = -1;
        double best_cos = 0.0;
        for (int i = 0; i < n; ++i) {
            if (i == current)
                continue;
            VykVec2 d;
            vyk_vec2_sub(&d, &points[i], &points[current]);
            const double l = vyk_vec2_length(&d);
            // Points within kTiny of current are skipped; the negated test also skips NaN lengths.
            if (!(l > kTiny))
                continue;
            const double c = vyk_vec2_dot(&d, &reference) / l;
            // With <= a tie in cosine goes to the later index.
            if (best < 0 || c <= best_cos) {
                best = i;
                best_cos = c;
            }
        }
        // The walk ends on returning to the start, or when every other point coincides with
        // current.
        if (best < 0 || best == first)
            break;
        // From best back to current, i.e. back along the edge just added.
        vyk_vec2_sub(&reference, &points[current], &points[best]);
        vyk_vec2_normalize(&reference);
        current = best;
    }
    return hull;
}

int vyk_vec2_segment_intersect(
    VykVec2* out, const VykVec2* a1, const VykVec2* a2, const VykVec2* b1, const VykVec2* b2)
{
    // Line through a1, a2: L(p) = k + (a1.x - a2.x) p.y + (a2.y - a1.y) p.x.
    const double ax = a1->x - a2->x, ay = a2->y - a1->y;
    // k makes L vanish at a1 and at a2.
    const double k = a2->x * a1->y - a1->x * a2->y;
    // Both ends of b strictly on one side of line a means no crossing.
    if (same_side(k + ax * b1->y + ay * b1->x, k + ax * b2->y + ay * b2->x))
        return 0;
    // Line through b1, b2: M(p) = c + (b2.y - b1.y) p.x + (b1.x - b2.x) p.y.
    const double by = b2->y - b1->y, bx = b1->x - b2->x;
    const double c = b1->y * b2->x - b1->x * b2->y;
    if (same_side(c + by * a1->x + bx * a1->y, c + by * a2->x + bx * a2->y))
        return 0;
    // D is the determinant of the two line equations and vanishes when they are parallel.
    const double D = ay * bx - ax * by;
    if (std::fabs(D) < kTiny)
        return 2;
    if (out)
        *out = { (ax * c - k * bx) / D, (k * by - ay * c) / D };
    return 1;
}

void vyk_vec2_sort_by_y(VykVec2* points, int first, int last)
{
    while (first < last) {
        // Hoare partition around the middle element's y; afterwards every index up to j holds y <=
        // pivot and every index from i holds y >= pivot.
        const double pivot = points[first + (last - first) / 2].y;
        int i = first, j = last;
        while (i <= j) {
            while (points[i].y < pivot)
                ++i;
            while (points[j].y > pivot)
                --j;
            if (i <= j) {
                std::swap(points[i], points[j]);
                ++i;
                --j;
            }
        }
        // Recursion covers the left part while the loop continues on the right part.
        if (first < j)
            vyk_vec2_sort_by_y(points, first, j);
        first = i;
    }
}

int vyk_polygon_scan(int n, const VykVec2* points, const VykRect* clip, VykPolygonScanFunc span, void* user)
{
    // Invalid arguments report no pixels.
    if (n <= 0 || !points || !clip || !span)
        return 0;
    double ymin = points[0].y, ymax = points[0].y;
    for (int i = 1; i < n; ++i) {
        ymin = std::min(ymin, points[i].y);
        ymax = std::max(ymax, points[i].y);
    }
    std::vector<int> crossings;
    crossings.reserve(2 * static_cast<size_t>(n));
    // 64-bit row and column counters: the inclusive clip corner may be INT_MAX.
    const int64_t row_first = std::max<int64_t>(clip->y0, int64_t(truncate_to_int(ymin)) - 1);
    // One row of margin on each side covers truncation toward zero of negative coordinates, then
    // the clip rows limit the range.
    const int64_t row_last = std::min<int64_t>(clip->y1, int64_t(truncate_to_int(ymax)) + 1);
    int64_t calls = 0;
    for (int64_t row = row_first; row <= row_last; ++row) {
        const double y = static_cast<double>(row);
        crossings.clear();
        for (int j = 0; j < n; ++j) {
            const VykVec2& s = points[j == 0 ? n - 1 : j - 1];
            const VykVec2& e = points[j];
            // Each edge counts for rows from its lower end up to but not including its upper end,
            // so a vertex shared by an upward and a downward edge is counted only once.
            const bool up = s.y <= y && y < e.y;
            const bool down = e.y <= y && y < s.y;
            if (!up && !down)
                continue;
            // Both ends are added for an almost horizontal edge, which keeps the count even
            // without dividing by a near-zero height.
            if (std::fabs(e.y - s.y) <= kTiny) {
                crossings.push_back(truncate_to_int(s.x));
                crossings.push_back(truncate_to_int(e.x));
            } else if (up) {
                // Interpolates x from the lower end: s = (0, 0), e = (4, 8), row 2 gives 1.
                crossings.push_back(truncate_to_int(s.x + (y - s.y) * (e.x - s.x) / (e.y - s.y)));
            } else {
                crossings.push_back(truncate_to_int(e.x + (y - e.y) * (s.x - e.x) / (s.y - e.y)));
            }
        }
        // Sorted crossings pair up as entry and exit: (0, 1), (2, 3) and so on.
        std::sort(crossings.begin(), crossings.end());
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const int64_t x_last = std::min<int64_t>(crossings[k + 1], clip->x1);
            // 64-bit x lets x <= x_last finish when the clip's x1 is INT_MAX.
            for (int64_t x = std::max<int64_t>(crossings[k], clip->x0); x <= x_last; ++x) {
                span(static_cast<int>(x), static_cast<int>(row), user);
                ++calls;
            }
        }
    }
    // The count saturates at INT_MAX.
    return calls > INT_MAX ? INT_MAX : static_cast<int>(calls);
}
