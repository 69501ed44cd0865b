#include "geometry/rasterizer.h"

#include "libvyk/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Error-free transformations: a + b = s + e and a * b = p + e exactly.
inline void two_sum(double a, double b, double& s, double& e)
{
    s = a + b;
    double bv = s - a;
    double av = s - bv;
    e = (a - av) + (b - bv);
}

inline void two_product(double a, double b, double& p, double& e)
{
    p = a * b;
    e = std::fma(a, b, -p);
}

// Sign of the exact sum of n doubles, by growing a non-overlapping expansion; its last non-zero
// component carries the sign of the sum.
int exact_sum_sign(const double* terms, int n)
{
    double e[24];
    int m = 0;
    for (int t = 0; t < n; ++t) {
        double q = terms[t];
        int k = 0;
        for (int i = 0; i < m; ++i) {
            double s, h;
            two_sum(q, e[i], s, h);
            q = s;
            if (h != 0.0)
                e[k++] = h;
        }
        if (q != 0.0)
            e[k++] = q;
        m = k;
    }
    if (m == 0)
        return 0;
    return e[m - 1] > 0.0 ? 1 : -1;
}

// Sign of l - r for the two products l and r of an orientation, when the double difference lies
// outside the rounding error bound; 0 when it does not decide.
inline int filtered_sign(double l, double r)
{
    const double det = l - r;
    const double bound = 3.3306690738754716e-16 * (std::fabs(l) + std::fabs(r));
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    return 0;
}

// The exact sign of (a - c) x (b - c) from the six products of the expanded form.
[[gnu::noinline]] int exact_orient(const VykVec2& a, const VykVec2& b, const VykVec2& c)
{
    // ax by - ax cy - cx by - ay bx + ay cx + cy bx
    double t[12];
    two_product(a.x, b.y, t[0], t[1]);
    two_product(-a.x, c.y, t[2], t[3]);
    two_product(-c.x, b.y, t[4], t[5]);
    two_product(-a.y, b.x, t[6], t[7]);
    two_product(a.y, c.x, t[8], t[9]);
    two_product(c.y, b.x, t[10], t[11]);
    return exact_sum_sign(t, 12);
}

// Sign of (a - c) x (b - c), exact for finite inputs. The double result decides unless it lies
// within the rounding error bound; then the six products of the expanded form are summed exactly.
inline int orient(const VykVec2& a, const VykVec2& b, const VykVec2& c)
{
    const int sign = filtered_sign((a.x - c.x) * (b.y - c.y), (a.y - c.y) * (b.x - c.x));
    return sign ? sign : exact_orient(a, b, c);
}

struct Triangle {
    double min_x, min_y, max_x, max_y;
    VykVec2 p0, p1, p2;
    VykVec2 e1, e2;
    double ax, ay, bx, by; // P1 - P2 and P0 - P2
    int sign_d; // exact sign of D; 0 covers nothing
};

// Whether the sample lies inside the triangle (on an edge counts), decided exactly: the three
// orientations of orient() with the corner differences of the triangle computed once. dx, dy:
// sample - P2.
inline bool inside(const Triangle& t, const VykVec2& sample, double dx, double dy)
{
    int sign = filtered_sign(t.ax * dy, t.ay * dx);
    if (!sign)
        sign = exact_orient(t.p1, sample, t.p2);
    if (sign * t.sign_d < 0)
        return false;
    sign = filtered_sign(dx * t.by, dy * t.bx);
    if (!sign)
        sign = exact_orient(sample, t.p0, t.p2);
    if (sign * t.sign_d < 0)
        return false;
    sign = filtered_sign((t.p1.x - sample.x) * (t.p0.y - sample.y), (t.p1.y - sample.y) * (t.p0.x - sample.x));
    if (!sign)
        sign = exact_orient(t.p1, t.p0, sample);
    return sign * t.sign_d >= 0;
}

// inside() with the three filters evaluated together and a single decision when they all agree
// (every orientation surely on the inner side, or one surely on the outer side), which is the rule
// for nearly every sample; otherwise inside() decides.
inline bool inside_fast(const Triangle& t, const VykVec2& sample, double dx, double dy)
{
    constexpr double k = 3.3306690738754716e-16;
    const double sd = t.sign_d;
    const double l1 = t.ax * dy, r1 = t.ay * dx;
    const double l2 = dx * t.by, r2 = dy * t.bx;
    const double l3 = (t.p1.x - sample.x) * (t.p0.y - sample.y), r3 = (t.p1.y - sample.y) * (t.p0.x - sample.x);
    const double d1 = (l1 - r1) * sd, d2 = (l2 - r2) * sd, d3 = (l3 - r3) * sd;
    const double b1 = k * (std::fabs(l1) + std::fabs(r1));
    const double b2 = k * (std::fabs(l2) + std::fabs(r2));
    const double b3 = k * (std::fabs(l3) + std::fabs(r3));
    const bool in = (d1 > b1) & (d2 > b2) & (d3 > b3);
    const bool out = (d1 < -b1) | (d2 < -b2) | (d3 < -b3);
    if (in | out)
        return in;
    return inside(t, sample, dx, dy);
}

// The barycentric weights of a sample inside the triangle; dx, dy: sample - P2.
inline void weights_of(const Triangle& t, double dx, double dy, double* w)
{
    w[0] = t.e1.x * dy - t.e1.y * dx;
    w[1] = dx * t.e2.y - dy * t.e2.x;
    w[2] = 1.0 - w[0] - w[1];
}

bool finite(const VykVec2& p);

// Fills t from the corners of triangle v; false (sign_d 0) for one that covers nothing: an index
// outside the points, a corner that is not a number, or no area; also false (sign_d -1) for one
// facing away when drop_back is set.
bool set_up(Triangle& t, int vertex_count, const VykVec2* points, const int* v, bool drop_back = false)
{
    t.sign_d = 0;
    if (v[0] < 0 || v[0] >= vertex_count || v[1] < 0 || v[1] >= vertex_count || v[2] < 0 ||
        v[2] >= vertex_count)
        return false;
    t.p0 = points[v[0]];
    t.p1 = points[v[1]];
    t.p2 = points[v[2]];
    if (!finite(t.p0) || !finite(t.p1) || !finite(t.p2))
        return false;
    t.min_x = std::min({t.p0.x, t.p1.x, t.p2.x});
    t.max_x = std::max({t.p0.x, t.p1.x, t.p2.x});
    t.min_y = std::min({t.p0.y, t.p1.y, t.p2.y});
    t.max_y = std::max({t.p0.y, t.p1.y, t.p2.y});
    double ax = t.p1.x - t.p2.x, ay = t.p1.y - t.p2.y;
    double bx = t.p0.x - t.p2.x, by = t.p0.y - t.p2.y;
    double d = ax * by - ay * bx;
    t.sign_d = orient(t.p1, t.p0, t.p2);
    if (t.sign_d == 0 || d == 0.0) {
        t.sign_d = 0;
        return false;
    }
    if (drop_back && t.sign_d < 0)
        return false;
    t.e1 = {ax / d, ay / d};
    t.e2 = {bx / d, by / d};
    t.ax = ax;
    t.ay = ay;
    t.bx = bx;
    t.by = by;
    return true;
}

struct Raster {
    const std::vector<Triangle>* tris;
    V3dSampleFn sample_fn;
    V3dPixelFn pixel_fn;
    void* context;
    double s; // supersampling factor
    int flags;
    VykProgress* progress;
    std::vector<std::vector<int>> lists; // per-depth working lists, reused across siblings
};

bool finite(const VykVec2& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

void scan(Raster& r, int64_t x0, int64_t y0, int64_t x1, int64_t y1, const std::vector<int>& list)
{
    const std::vector<Triangle>& tris = *r.tris;
    bool have_pixel = false;
    int64_t px_cur = 0, py_cur = 0;
    for (int64_t y = y0; y <= y1; ++y) {
        for (int64_t x = x0; x <= x1; ++x) {
            VykVec2 sample{(static_cast<double>(x) + 0.5) / r.s, (static_cast<double>(y) + 0.5) / r.s};
            if (r.pixel_fn) {
                int64_t px = static_cast<int64_t>(sample.x);
                int64_t py = static_cast<int64_t>(sample.y);
                if (have_pixel && (px != px_cur || py != py_cur))
                    r.pixel_fn(static_cast<int>(px_cur), static_cast<int>(py_cur), r.context);
                px_cur = px;
                py_cur = py;
                have_pixel = true;
            }
            for (int index : list) {
                const Triangle& t = tris[index];
                // A sample outside the bounds lies outside the triangle: one of the exact tests
                // below would refuse it.
                if (sample.x < t.min_x || sample.x > t.max_x || sample.y < t.min_y || sample.y > t.max_y ||
                    t.sign_d == 0)
                    continue;
                const double dx = sample.x - t.p2.x, dy = sample.y - t.p2.y;
                if (!inside_fast(t, sample, dx, dy))
                    continue;
                double w[3];
                weights_of(t, dx, dy, w);
                r.sample_fn(index, &sample, w, r.context);
                if (r.flags & V3D_RASTER_FIRST_ONLY)
                    break;
            }
        }
    }
    if (have_pixel)
        r.pixel_fn(static_cast<int>(px_cur), static_cast<int>(py_cur), r.context);
}

int node(Raster& r, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int depth)
{
    const std::vector<int>& list = r.lists[static_cast<size_t>(depth)];
    if (!list.empty()) {
        if (x1 - x0 > 4 || y1 - y0 > 4) {
            if (r.lists.size() <= static_cast<size_t>(depth) + 1)
                r.lists.emplace_back();
            int64_t xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
            const int64_t quads[4][4] = {{x0, y0, xm, ym}, {xm + 1, y0, x1, ym}, {x0, ym + 1, xm, y1},
                                         {xm + 1, ym + 1, x1, y1}};
            for (const auto& q : quads) {
                double qx0 = (static_cast<double>(q[0]) - 0.5) / r.s;
                double qy0 = (static_cast<double>(q[1]) - 0.5) / r.s;
                double qx1 = (static_cast<double>(q[2]) + 0.5) / r.s;
                double qy1 = (static_cast<double>(q[3]) + 0.5) / r.s;
                // The parent's list may move when lists grows; index it afresh.
                const std::vector<int>& parent = r.lists[static_cast<size_t>(depth)];
                std::vector<int>& child = r.lists[static_cast<size_t>(depth) + 1];
                child.clear();
                for (int index : parent) {
                    const Triangle& t = (*r.tris)[index];
                    if (t.sign_d < 0 && !(r.flags & V3D_RASTER_KEEP_BACK))
                        continue;
                    if (t.max_x >= qx0 && t.min_x <= qx1 && t.max_y >= qy0 && t.min_y <= qy1)
                        child.push_back(index);
                }
                if (child.empty())
                    continue;
                if (!node(r, q[0], q[1], q[2], q[3], depth + 1))
                    return 0;
            }
        } else {
            scan(r, x0, y0, x1, y1, list);
        }
    }
    if (depth == 2) {
        if (vyk_progress_is_cancelled(r.progress))
            return 0;
        vyk_progress_advance(r.progress, 0.0625);
    }
    return 1;
}

// Sample coordinate of sample index i: (i + 0.5) / s, the division left out for s = 1 (where it
// changes nothing).
template <bool Unit> inline double sample_at(int64_t i, double s)
{
    return Unit ? static_cast<double>(i) + 0.5 : (static_cast<double>(i) + 0.5) / s;
}

// The samples of the region scan triangle by triangle: a triangle reaches every leaf its bounds
// overlap, so it meets the same samples there, and it is left out when facing away exactly where
// the scan's first split would leave it out.
template <bool Unit>
int by_triangle(Raster& r, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int vertex_count, int triangle_count,
                const VykVec2* points, const int* triangles)
{
    const bool cull = (x1 - x0 > 4 || y1 - y0 > 4) && !(r.flags & V3D_RASTER_KEEP_BACK);
    const int64_t n = triangle_count;
    constexpr int kPieces = 16;
    int64_t k = 0;
    Triangle t;
    for (int piece = 0; piece < kPieces; ++piece) {
        if (vyk_progress_is_cancelled(r.progress))
            return 0;
        const int64_t end = n * (piece + 1) / kPieces;
        for (; k < end; ++k) {
            const int index = static_cast<int>(k);
            if (!set_up(t, vertex_count, points, triangles + 3 * k, cull))
                continue;
            // Sample indices i with (i + 0.5) / s within the bounds, widened over the rounding and
            // limited to the region; the bounds test below decides as the scan does.
            const double lo_x = std::max(std::floor(t.min_x * r.s - 0.5), static_cast<double>(x0));
            const double hi_x = std::min(std::ceil(t.max_x * r.s - 0.5), static_cast<double>(x1));
            const double lo_y = std::max(std::floor(t.min_y * r.s - 0.5), static_cast<double>(y0));
            const double hi_y = std::min(std::ceil(t.max_y * r.s - 0.5), static_cast<double>(y1));
            if (!(lo_x <= hi_x && lo_y <= hi_y))
                continue;
            const int64_t sx0 = static_cast<int64_t>(lo_x), sx1 = static_cast<int64_t>(hi_x);
            const int64_t sy0 = static_cast<int64_t>(lo_y), sy1 = static_cast<int64_t>(hi_y);
            for (int64_t y = sy0; y <= sy1; ++y) {
                VykVec2 sample{0.0, sample_at<Unit>(y, r.s)};
                if (sample.y < t.min_y || sample.y > t.max_y)
                    continue;
                const double dy = sample.y - t.p2.y;
                // The inside samples of a row are one run (the test is exact and the triangle convex).
                bool in_run = false;
                for (int64_t x = sx0; x <= sx1; ++x) {
                    sample.x = sample_at<Unit>(x, r.s);
                    if (sample.x < t.min_x || sample.x > t.max_x)
                        continue;
                    const double dx = sample.x - t.p2.x;
                    if (!inside_fast(t, sample, dx, dy)) {
                        if (in_run)
                            break;
                        continue;
                    }
                    in_run = true;
                    double w[3];
                    weights_of(t, dx, dy, w);
                    r.sample_fn(index, &sample, w, r.context);
                }
            }
        }
        vyk_progress_advance(r.progress, 1.0 / kPieces);
    }
    return 1;
}

} // namespace

int v3d_rasterize(int vertex_count, int triangle_count, const VykVec2* points, const int* triangles,
                  const VykRect* clip, V3dSampleFn sample_fn, V3dPixelFn pixel_fn, void* context,
                  int context_size, int supersampling, int flags, VykProgress* progress)
{
    (void)context_size; // each job of a parallel split would get its own copy; nothing splits here
    if (vertex_count <= 0 || triangle_count <= 0 || !points || !triangles || !clip || !sample_fn)
        return 1;
    const int s = supersampling > 0 ? supersampling : 1;

    // Region: the points' bounds rounded outwards, limited to clip (both ends included).
    double lo_x = INFINITY, lo_y = INFINITY, hi_x = -INFINITY, hi_y = -INFINITY;
    for (int i = 0; i < vertex_count; ++i) {
        if (!finite(points[i]))
            continue;
        lo_x = std::min(lo_x, points[i].x);
        lo_y = std::min(lo_y, points[i].y);
        hi_x = std::max(hi_x, points[i].x);
        hi_y = std::max(hi_y, points[i].y);
    }
    if (lo_x > hi_x)
        return 1;
    const double cx0 = std::min(clip->x0, clip->x1), cx1 = std::max(clip->x0, clip->x1);
    const double cy0 = std::min(clip->y0, clip->y1), cy1 = std::max(clip->y0, clip->y1);
    const double rx0 = std::max(std::floor(lo_x), cx0), rx1 = std::min(std::ceil(hi_x), cx1);
    const double ry0 = std::max(std::floor(lo_y), cy0), ry1 = std::min(std::ceil(hi_y), cy1);
    if (rx0 > rx1 || ry0 > ry1)
        return 1;

    // Every sample of the region's last pixel column and row is scanned, also with s > 1.
    const int64_t x0 = static_cast<int64_t>(rx0) * s, x1 = static_cast<int64_t>(rx1) * s + s - 1;
    const int64_t y0 = static_cast<int64_t>(ry0) * s, y1 = static_cast<int64_t>(ry1) * s + s - 1;
    if ((flags & V3D_RASTER_BY_TRIANGLE) && !pixel_fn && !(flags & V3D_RASTER_FIRST_ONLY)) {
        Raster r{nullptr, sample_fn, pixel_fn, context, static_cast<double>(s), flags, progress, {}};
        return s == 1 ? by_triangle<true>(r, x0, y0, x1, y1, vertex_count, triangle_count, points, triangles)
                      : by_triangle<false>(r, x0, y0, x1, y1, vertex_count, triangle_count, points, triangles);
    }

    std::vector<Triangle> tris(static_cast<size_t>(triangle_count));
    Raster r{&tris, sample_fn, pixel_fn, context, static_cast<double>(s), flags, progress, {}};
    r.lists.emplace_back();
    std::vector<int>& root = r.lists[0];
    root.reserve(static_cast<size_t>(triangle_count));
    for (int i = 0; i < triangle_count; ++i)
        if (set_up(tris[static_cast<size_t>(i)], vertex_count, points, triangles + 3 * static_cast<size_t>(i)))
            root.push_back(i);
    return node(r, x0, y0, x1, y1, 0);
}
