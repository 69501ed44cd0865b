// Packing of the atlas: charts turned to their smallest box, scaled by one factor and placed into
// free rectangles, widest first; the factor drops one texel per unit until everything fits.
#include "geometry/atlas.h"

#include "libvyk/progress.h"
#include "libvyk/vec2.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

constexpr int kBorder = 2; // texels kept free around every chart

struct FreeRect {
    int x, y, w, h;
};

struct Need {
    int w, h;
};

int needed(double k, double extent)
{
    return 2 * kBorder + static_cast<int>(std::ceil(k * extent));
}

// Places every chart at scale k; corners receive each chart's texel corner. False when one does
// not fit.
bool place_all(const std::vector<VykVec2>& sizes, int k, int width, int height, std::vector<FreeRect>& free,
    std::vector<Need>& need, std::vector<VykVec2>& corners)
{
    const size_t n = sizes.size();
    // Exact shortcuts: a chart larger than the atlas, or more chart area than atlas area, can
    // never be placed, so the greedy placement would fail at this scale as well.
    int64_t area = 0;
    for (size_t i = 0; i < n; ++i) {
        need[i] = { needed(k, sizes[i].x), needed(k, sizes[i].y) };
        if (need[i].w > width || need[i].h > height)
            return false;
        area += static_cast<int64_t>(need[i].w) * need[i].h;
    }
    if (area > static_cast<int64_t>(width) * height)
        return false;
    free.clear();
    free.push_back({ 0, 0, width, height });
    for (size_t i = 0; i < n; ++i) {
        const int w = need[i].w, h = need[i].h;
        int best = -1;
        int64_t best_area = 0;
        for (size_t r = 0; r < free.size(); ++r) {
            const FreeRect& f = free[r];
            if (f.w < w || f.h < h)
                continue;
            const int64_t a = static_cast<int64_t>(f.w) * f.h;
            if (best < 0 || a < best_area) {
                best = static_cast<int>(r);
                best_area = a;
            }
        }
        if (best < 0)
            return false;
        FreeRect& f = free[static_cast<size_t>(best)];
        corners[i] = { static_cast<double>(f.x), static_cast<double>(f.y) };
        if (f.w == w && f.h == h) {
            f = free.back();
            free.pop_back();
        } else if (f.w == w) {
            f.y += h;
            f.h -= h;
        } else if (f.h == h) {
            f.x += w;
            f.w -= w;
        } else {
            const FreeRect below = { f.x, f.y + h, f.w, f.h - h };
            f = { f.x + w, f.y, f.w - w, h };
            free.push_back(below);
        }
    }
    return true;
}

} // namespace

int v3d_atlas_pack(V3dChartList* list, int width, int height, VykProgress* progress)
{
    if (!list || width <= 0 || height <= 0)
        return 0;
    const int n = list->count;
    for (int i = 0; i < n; ++i)
        v3d_chart_orient(list->charts[i], 1);
    vyk_progress_set(progress, 0.1);

    // One factor for all charts keeps their texel densities equal.
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        VykVec2 lo, hi;
        v3d_chart_bounds(list->charts[i], &lo, &hi);
        s = std::max({ s, hi.x - lo.x, hi.y - lo.y });
    }
    for (int i = 0; i < n; ++i) {
        V3dChart* chart = list->charts[i];
        VykVec2 lo, hi;
        v3d_chart_bounds(chart, &lo, &hi);
        // Charts are moved to the origin even when all are points, so they stay inside the atlas.
        const double f = std::fabs(s) > 1e-8 ? 1.0 / s : 1.0;
        for (int v = 0; v < chart->vertex_count; ++v) {
            chart->positions[v].x = (chart->positions[v].x - lo.x) * f;
            chart->positions[v].y = (chart->positions[v].y - lo.y) * f;
        }
    }
    vyk_progress_set(progress, 0.25);

    std::vector<VykVec2> sizes;
    std::vector<FreeRect> free;
    std::vector<Need> need;
    std::vector<VykVec2> corners;
    try {
        std::vector<std::pair<double, V3dChart*>> order;
        order.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            VykVec2 lo, hi;
            v3d_chart_bounds(list->charts[i], &lo, &hi);
            order.emplace_back(hi.x - lo.x, list->charts[i]);
        }
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        sizes.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            list->charts[i] = order[static_cast<size_t>(i)].second;
            VykVec2 lo, hi;
            v3d_chart_bounds(list->charts[i], &lo, &hi);
            sizes[static_cast<size_t>(i)] = { hi.x - lo.x, hi.y - lo.y };
        }
        need.resize(static_cast<size_t>(n));
        corners.resize(static_cast<size_t>(n));
        free.reserve(static_cast<size_t>(n) + 1);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    vyk_progress_set(progress, 0.5);

    int k = height - 1;
    while (k >= 1 && !place_all(sizes, k, width, height, free, need, corners))
        --k;
    if (k < 1)
        return 0;
    vyk_progress_set(progress, 0.75);

    for (int i = 0; i < n; ++i) {
        V3dChart* chart = list->charts[i];
        const VykVec2 c = corners[static_cast<size_t>(i)];
        for (int v = 0; v < chart->vertex_count; ++v) {
            VykVec2& p = chart->positions[v];
            p = { c.x + kBorder + k * p.x, c.y + kBorder + k * p.y };
        }
    }
    vyk_progress_set(progress, 0.95);
    return 1;
}
