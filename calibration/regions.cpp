/*
 * Labels a byte matrix into 4-connected regions of equal value, maintains the resulting region
 * sets, and grows single regions by flood fill. Both labellings split each row into maximal runs
 * and join runs of neighbouring rows that share a column and a value with union-find. They then
 * number each root by its first run in raster order, size every run array, and append the runs in
 * raster order, which keeps every region's runs sorted as region.h requires. Filtering, absorbing
 * and merging work on a set afterwards; absorbing and merging read the label matrix, and merging
 * also writes it. Growing drives vyk_image_flood_fill through callbacks that share one state
 * record passed as the user word.
 */
#include "calibration/regions.h"

#include "calibration/int_matrix.h"
#include "libvyk/flood_fill.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/mem.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// A maximal run of equal bytes in one row, as the labelling sees it.
struct LabelRun {
    int row, x0, x1;
};

// Path halving: each step points a node at its grandparent, so later lookups on the same chain get
// shorter; returns the root.
int find_root(std::vector<int>& parent, int i)
{
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

// The smaller index becomes the root, so a set's root is always its smallest run index, which is
// also its first run in raster order.
void unite_roots(std::vector<int>& parent, int a, int b)
{
    a = find_root(parent, a);
    b = find_root(parent, b);
    if (a < b)
        parent[b] = a;
    else if (b < a)
        parent[a] = b;
}

// Equal-value growing from a seed: marks labels and collects the filled pixels as row spans.
struct GrowState {
    const VykByteMatrix* matrix;
    VykIntMatrix* labels;
    VykRegion* region;
    uint8_t seed;
    int row, start, end; // the current run [start, end) of row; empty while start == end
};

// Called when a marked pixel does not extend the current run, and once after the fill ends.
void flush_run(GrowState* g)
{
    if (g->end > g->start)
        vyk_region_add_run(g->region, g->row, g->start, g->end);
}

// Label 0 means not yet taken, so pixels labelled by an earlier growth, and pixels already marked
// by this one, are refused; this keeps the spans added to the region disjoint.
int grow_test(void*, int x, int y, void* user)
{
    const GrowState* g = static_cast<const GrowState*>(user);
    return g->labels->rows[y][x] == 0 && g->matrix->rows[y][x] == g->seed;
}

// Extends the current run when the pixel lies just left or right of it in the same row; otherwise
// flushes it and starts a new one. Example: marks (5,2), (6,2), (4,2) give the run [4,7) of row 2;
// a mark at (5,3) then adds that run and starts [5,6) of row 3.
void grow_mark(void*, int x, int y, void* user)
{
    GrowState* g = static_cast<GrowState*>(user);
    g->labels->rows[y][x] = 1;
    if (y == g->row && x == g->start - 1) {
        g->start = x;
    } else if (y == g->row && x == g->end) {
        g->end = x + 1;
    } else {
        flush_run(g);
        g->row = y;
        g->start = x;
        g->end = x + 1;
    }
}

struct FillState {
    VykRegion* region;
    VykRegionFillTest test;
    VykRegionFillMark mark;
    void* user;
};

// Frees every region in the list, then the list itself; a null list does nothing.
void free_list(VykPtrArray* list)
{
    if (!list)
        return;
    for (int i = 0; i < vyk_ptrarray_count(list); ++i)
        vyk_region_free(static_cast<VykRegion*>(vyk_ptrarray_get(list, i)));
    vyk_ptrarray_free(list);
}

} // namespace

// The list's initial capacity is the height. On a partial failure, vyk_regions_free releases
// whichever of the two parts was made.
VykRegions* vyk_regions_alloc(int width, int height)
{
    VykRegions* set = static_cast<VykRegions*>(vyk_mem_alloc(sizeof(VykRegions)));
    if (!set)
        return nullptr;
    set->labels = vyk_intmat_new(width, height);
    set->regions = vyk_ptrarray_new(height > 0 ? height : 0);
    if (!set->labels || !set->regions) {
        vyk_regions_free(set);
        return nullptr;
    }
    return set;
}

// Run-based union-find labelling. Growing every region from its first pixel (vyk_region_grow)
// gives the same set, but the runs here are collected once in raster order, so each region's run
// array is built by appending and no pixel is visited twice.
VykRegions* vyk_regions_new(const VykByteMatrix* matrix)
{
    // A zero width or height yields a set with no regions.
    if (!matrix || matrix->width < 0 || matrix->height < 0)
        return nullptr;
    const int w = matrix->width, h = matrix->height;
    VykRegions* set = vyk_regions_alloc(w, h);
    if (!set)
        return nullptr;
    std::vector<LabelRun> runs;
    std::vector<int> parent;
    std::vector<int> row_start(static_cast<size_t>(h) + 1, 0);
    // Counted first, so the run table is allocated once instead of growing by copies.
    size_t run_count = 0;
    // One run per non-empty row plus one per change of byte: the row 7 7 3 3 7 has 1 + 2 = 3 runs.
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = matrix->rows[y];
        run_count += w > 0;
        for (int x = 1; x < w; ++x)
            run_count += row[x] != row[x - 1];
    }
    runs.reserve(run_count);
    for (int y = 0; y < h; ++y) {
        row_start[y] = static_cast<int>(runs.size());
        const uint8_t* row = matrix->rows[y];
        // Runs end up in raster order, and row_start[y] is the index of row y's first run, with
        // row_start[h] marking the end.
        for (int x = 0; x < w;) {
            int e = x + 1;
            while (e < w && row[e] == row[x])
                ++e;
            runs.push_back(LabelRun { y, x, e });
            x = e;
        }
    }
    row_start[h] = static_cast<int>(runs.size());
    parent.resize(runs.size());
    for (size_t i = 0; i < parent.size(); ++i)
        parent[i] = static_cast<int>(i);
    // Runs of neighbouring rows join when they share a column and a value.
    for (int y = 1; y < h; ++y) {
        // Two pointers: a skips the runs above that end at or before b's first column. Since b's
        // runs move right, a never has to move back. Only column overlap joins runs, so the runs
        // [2,5) above and [5,8) below, which touch only diagonally, stay apart. Comparing first
        // bytes is enough because each run holds a single value.
        int a = row_start[y - 1];
        const int a_end = row_start[y];
        const uint8_t* above = matrix->rows[y - 1];
        const uint8_t* here = matrix->rows[y];
        for (int b = row_start[y]; b < row_start[y + 1]; ++b) {
            while (a < a_end && runs[a].x1 <= runs[b].x0)
                ++a;
            for (int k = a; k < a_end && runs[k].x0 < runs[b].x1; ++k)
                if (above[runs[k].x0] == here[runs[b].x0])
                    unite_roots(parent, k, b);
        }
    }
    // Regions are numbered in the raster order of their first run; each run array is made at its
    // final size, so no array grows by copies.
    std::vector<int> index_of(runs.size(), -1);
    std::vector<int> region_of(runs.size());
    std::vector<int> run_total;
    // i goes in raster order, so a set is numbered when its first run is met; run_total gives each
    // region's run capacity.
    for (size_t i = 0; i < runs.size(); ++i) {
        const int root = find_root(parent, static_cast<int>(i));
        if (index_of[root] < 0) {
            index_of[root] = static_cast<int>(run_total.size());
            run_total.push_back(0);
        }
        region_of[i] = index_of[root];
        ++run_total[region_of[i]];
    }
    // A region not yet appended is freed on its own, because vyk_regions_free only releases the
    // regions in the list.
    for (size_t r = 0; r < run_total.size(); ++r) {
        VykRegion* region = static_cast<VykRegion*>(vyk_mem_alloc(sizeof(VykRegion)));
        if (region) {
            region->size = 0;
            region->runs = vyk_array_new(sizeof(VykRun), std::max(run_total[r], 10));
        }
        if (!region || !region->runs || !vyk_ptrarray_append(set->regions, region)) {
            vyk_region_free(region);
            vyk_regions_free(set);
            return nullptr;
        }
    }
    // Two runs of one region never touch in a row, since equal bytes side by side form a single
    // run, so plain appends need no merging. Labels here are the index + 1.
    for (size_t i = 0; i < runs.size(); ++i) {
        const int index = region_of[i];
        VykRegion* region = static_cast<VykRegion*>(vyk_ptrarray_get(set->regions, index));
        const VykRun run { runs[i].row, runs[i].x0, runs[i].x1 };
        vyk_array_append(region->runs, &run);
        region->size += run.x1 - run.x0;
        std::fill(set->labels->rows[run.row] + run.x0, set->labels->rows[run.row] + run.x1, index + 1);
    }
    return set;
}

namespace {

// Appends the runs of equal binary value (byte >= threshold) of one row.
void threshold_runs(const uint8_t* row, int w, int y, int threshold, std::vector<LabelRun>& runs)
{
    // An empty row adds no runs; every other row adds at least one, closed at w.
    if (w <= 0)
        return;
    int start = 0;
    bool value = row[0] >= threshold;
    int x = 1;
#if defined(__SSE2__)
    // Sixteen bytes at a time while they all keep the current value.
    const __m128i level = _mm_set1_epi8(static_cast<char>(threshold));
    // No byte can reach a threshold above 255, so the whole row is a single run of value false.
    const bool never = threshold > 255;
    for (;;) {
        if (never) {
            x = w;
            break;
        }
        while (x + 16 <= w) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            // max(v, level) == v exactly where v >= level.
            const int reached = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, level), v));
            // The set bits mark the bytes whose value differs from the current run's, and ctz
            // finds the first of them. Example: with value false and bytes reaching the threshold
            // at lanes 5 and 9, reached is 0x220 and x advances by 5.
            const int changed = value ? ~reached & 0xffff : reached;
            if (changed) {
                x += __builtin_ctz(static_cast<unsigned>(changed));
                break;
            }
            x += 16;
        }
        // Fewer than 16 bytes remain, so they are checked one at a time; after a lane hit this
        // loop stops at once.
        if (x + 16 > w) {
            while (x < w && (row[x] >= threshold) == value)
                ++x;
        }
        if (x >= w)
            break;
        // The byte at x is known to hold the new value, so the scan resumes at x + 1.
        runs.push_back(LabelRun { y, start, x });
        start = x;
        value = !value;
        ++x;
    }
#else
    for (; x < w; ++x)
        if ((row[x] >= threshold) != value) {
            runs.push_back(LabelRun { y, start, x });
            start = x;
            value = !value;
        }
#endif
    runs.push_back(LabelRun { y, start, w });
}

} // namespace

VykRegions* vyk_regions_threshold_filtered(const VykByteMatrix* matrix, int threshold, unsigned minimum)
{
    if (!matrix || matrix->width < 0 || matrix->height < 0)
        return nullptr;
    const int w = matrix->width, h = matrix->height;
    VykRegions* set = static_cast<VykRegions*>(vyk_mem_alloc(sizeof(VykRegions)));
    if (!set)
        return nullptr;
    set->labels = nullptr;
    set->regions = vyk_ptrarray_new(16);
    if (!set->regions) {
        vyk_regions_free(set);
        return nullptr;
    }
    std::vector<LabelRun> runs;
    // A capacity guess of eight runs per row; the vector still grows past it.
    runs.reserve(static_cast<size_t>(h) * 8);
    std::vector<int> row_start(static_cast<size_t>(h) + 1, 0);
    for (int y = 0; y < h; ++y) {
        row_start[y] = static_cast<int>(runs.size());
        threshold_runs(matrix->rows[y], w, y, threshold, runs);
    }
    row_start[h] = static_cast<int>(runs.size());
    // A run's value: runs alternate along a row, starting with the value of its first byte.
    auto value_of = [&](int i) {
        const LabelRun& r = runs[i];
        return matrix->rows[r.row][r.x0] >= threshold;
    };
    std::vector<int> parent(runs.size());
    for (size_t i = 0; i < parent.size(); ++i)
        parent[i] = static_cast<int>(i);
    // The same join as in vyk_regions_new, but comparing binary values rather than bytes.
    for (int y = 1; y < h; ++y) {
        int a = row_start[y - 1];
        const int a_end = row_start[y];
        for (int b = row_start[y]; b < row_start[y + 1]; ++b) {
            while (a < a_end && runs[a].x1 <= runs[b].x0)
                ++a;
            const bool vb = value_of(b);
            for (int k = a; k < a_end && runs[k].x0 < runs[b].x1; ++k)
                if (value_of(k) == vb)
                    unite_roots(parent, k, b);
        }
    }
    // Regions in the raster order of their first run, with size and centroid sums accumulated
    // run by run as vyk_region_centroid does.
    struct Tally {
        int size = 0, runs = 0;
        double sx = 0.0, sy = 0.0;
    };
    std::vector<int> index_of(runs.size(), -1);
    std::vector<int> region_of(runs.size());
    std::vector<Tally> tally;
    for (size_t i = 0; i < runs.size(); ++i) {
        const int root = find_root(parent, static_cast<int>(i));
        if (index_of[root] < 0) {
            index_of[root] = static_cast<int>(tally.size());
            tally.emplace_back();
        }
        const int r = region_of[i] = index_of[root];
        const int64_t x0 = runs[i].x0, x1 = runs[i].x1;
        Tally& t = tally[r];
        t.size += runs[i].x1 - runs[i].x0;
        t.runs += 1;
        // This adds the sum of x over [x0, x1) as x1(x1-1)/2 - x0(x0-1)/2. Example: [3,6) gives 15
        // - 3 = 12 = 3 + 4 + 5. The products are taken in 64 bits.
        t.sx += static_cast<double>((x1 * (x1 - 1) - x0 * (x0 - 1)) / 2);
        t.sy += static_cast<double>(static_cast<int64_t>(runs[i].row) * (x1 - x0));
    }
    // The filter's tests: the minimum size, and the truncated centroid inside the region.
    std::vector<int> kept_index(tally.size(), -1);
    int kept = 0;
    for (size_t r = 0; r < tally.size(); ++r) {
        const Tally& t = tally[r];
        // The casts truncate toward zero, as vyk_regions_filter does. Only row cy's runs are
        // searched, through row_start, for one of region r covering cx.
        if (static_cast<unsigned>(t.size) < minimum || t.size == 0)
            continue;
        const int cx = static_cast<int>(t.sx / t.size), cy = static_cast<int>(t.sy / t.size);
        bool inside = false;
        if (cy >= 0 && cy < h)
            for (int i = row_start[cy]; i < row_start[cy + 1] && !inside; ++i)
                inside = region_of[i] == static_cast<int>(r) && runs[i].x0 <= cx && cx < runs[i].x1;
        if (inside)
            kept_index[r] = kept++;
    }
    // Kept regions keep their raster order, so made[k] is the k-th entry appended to the list.
    std::vector<VykRegion*> made(static_cast<size_t>(kept), nullptr);
    for (size_t r = 0; r < tally.size(); ++r) {
        if (kept_index[r] < 0)
            continue;
        VykRegion* region = static_cast<VykRegion*>(vyk_mem_alloc(sizeof(VykRegion)));
        if (region) {
            region->size = 0;
            region->runs = vyk_array_new(sizeof(VykRun), std::max(tally[r].runs, 10));
        }
        if (!region || !region->runs || !vyk_ptrarray_append(set->regions, region)) {
            vyk_region_free(region);
            vyk_regions_free(set);
            return nullptr;
        }
        made[kept_index[r]] = region;
    }
    // Appending in raster order keeps each region's runs sorted.
    for (size_t i = 0; i < runs.size(); ++i) {
        const int k = kept_index[region_of[i]];
        if (k < 0)
            continue;
        VykRegion* region = made[k];
        const VykRun run { runs[i].row, runs[i].x0, runs[i].x1 };
        vyk_array_append(region->runs, &run);
        region->size += run.x1 - run.x0;
    }
    return set;
}

void vyk_regions_free(VykRegions* set)
{
    if (!set)
        return;
    vyk_intmat_free(set->labels);
    free_list(set->regions);
    vyk_mem_free(set);
}

VykRegion* vyk_regions_get(const VykRegions* set, int index)
{
    return static_cast<VykRegion*>(vyk_ptrarray_get(set->regions, index));
}

// Compacts the list in place: kept regions keep their relative order. Setting count drops the tail
// slots, whose regions were already moved down or freed. The label matrix is left unchanged.
void vyk_regions_filter(VykRegions* set, unsigned minimum)
{
    if (!set || !set->regions)
        return;
    // Kept regions move down in one pass: removing them one at a time would shift the rest of the
    // list each time, which is quadratic on a noisy photograph of hundreds of thousands of regions.
    const int n = vyk_ptrarray_count(set->regions);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        VykRegion* region = vyk_regions_get(set, i);
        bool drop = static_cast<unsigned>(region->size) < minimum;
        if (!drop) {
            VykVec2 c;
            drop = !vyk_region_centroid(region, &c)
                || !vyk_region_contains(region, static_cast<int>(c.x), static_cast<int>(c.y));
        }
        if (drop)
            vyk_region_free(region);
        else
            vyk_ptrarray_set(set->regions, kept++, region);
    }
    set->regions->count = kept;
}

void vyk_regions_absorb_small(VykRegions* set, unsigned minimum)
{
    if (!set || !set->labels || !set->regions || vyk_ptrarray_count(set->regions) == 0)
        return;
    VykIntMatrix* labels = set->labels;
    std::unique_ptr<VykIntMatrix, void (*)(VykIntMatrix*)> distance(
        vyk_intmat_new(labels->width, labels->height), vyk_intmat_free);
    if (!distance)
        return;
    const int count = vyk_ptrarray_count(set->regions);
    for (int y = 0; y < labels->height; ++y)
        for (int x = 0; x < labels->width; ++x) {
            const int label = labels->rows[y][x];
            // A label that names no region counts as a region that stays.
            const bool small = label >= 0 && label < count
                && static_cast<unsigned>(vyk_regions_get(set, label)->size) < minimum;
            // Pixels of regions that stay are the sources at distance 0. Pixels of small regions
            // start at a large distance, so the propagation can overwrite their labels from nearby
            // pixels.
            distance->rows[y][x] = small ? 2147483646 : 0;
        }
    vyk_intmat_propagate_labels(labels, distance.get());
    distance.reset();

    // Rebuilds the list from the labels: each distinct label becomes a new region in the order its
    // first pixel appears in raster order. Label values themselves are kept, so they need not
    // equal the new list positions. If an allocation fails, the new list is dropped and the old
    // one stays, over labels already propagated.
    VykPtrArray* list = vyk_ptrarray_new(labels->height > 0 ? labels->height : 0);
    if (!list)
        return;
    std::unordered_map<int, int> index_of;
    for (int y = 0; y < labels->height; ++y) {
        const int32_t* row = labels->rows[y];
        for (int x = 0; x < labels->width;) {
            int e = x + 1;
            while (e < labels->width && row[e] == row[x])
                ++e;
            auto found = index_of.find(row[x]);
            if (found == index_of.end()) {
                VykRegion* region = vyk_region_new();
                if (!region || !vyk_ptrarray_append(list, region)) {
                    vyk_region_free(region);
                    free_list(list);
                    return;
                }
                found = index_of.emplace(row[x], vyk_ptrarray_count(list) - 1).first;
            }
            vyk_region_add_run(static_cast<VykRegion*>(vyk_ptrarray_get(list, found->second)), y, x, e);
            x = e;
        }
    }
    free_list(set->regions);
    set->regions = list;
}

// Region i is compared with every later region k. When k is merged away, k is not advanced,
// because the removal shifts the next region into that slot. Regions skipped before a grew are not
// tested again for this i.
void vyk_regions_merge_similar(
    VykRegions* set, int minimum, VykArray* statistics, VykRegionsMergeFunc callback, void* user)
{
    if (!set || !set->regions || !statistics || statistics->element_size != static_cast<int>(sizeof(VykVec2)))
        return;
    if (vyk_ptrarray_count(set->regions) < 2 || statistics->count < vyk_ptrarray_count(set->regions))
        return;
    for (int i = 0; i < vyk_ptrarray_count(set->regions) - 1; ++i) {
        VykRegion* a = vyk_regions_get(set, i);
        for (int k = i + 1; k < vyk_ptrarray_count(set->regions);) {
            VykRegion* b = vyk_regions_get(set, k);
            if (!vyk_region_adjacent(a, b)) {
                ++k;
                continue;
            }
            VykVec2* sa = static_cast<VykVec2*>(vyk_array_at(statistics, i));
            const VykVec2 sb = *static_cast<VykVec2*>(vyk_array_at(statistics, k));
            const double na = a->size, nb = b->size, n = na + nb;
            const double denominator = na * sa->y + nb * sb.y;
            const double diff = sa->x - sb.x;
            // Similarity test: n·(mean difference)² / (na·va + nb·vb) < 1. Example: 100 pixels
            // each, means 10 and 11, both variances 1 give 200/200 = 1, not similar; with
            // variances 2 it gives 200/400 = 0.5, so the regions merge.
            const bool similar = denominator != 0 && n * diff * diff / denominator < 1;
            if (!(b->size <= minimum || similar || a->size <= minimum)) {
                ++k;
                continue;
            }
            // Pooled mean and variance: the variance is the combined mean of squares minus the
            // squared mean.
            const double mean = (na * sa->x + nb * sb.x) / n;
            const double variance
                = (na * (sa->y + sa->x * sa->x) + nb * (sb.y + sb.x * sb.x)) / n - mean * mean;
            sa->x = mean;
            sa->y = variance;
            // This writes i itself as the label, and runs while b still exists. The callback sees
            // the set with b still at index k. Statistics and regions are removed at the same k,
            // so the two stay aligned; later regions' labels are not renumbered.
            vyk_region_fill_labels(b, set->labels, i);
            if (callback)
                callback(set, i, k, user);
            vyk_region_unite(a, b);
            vyk_array_remove(statistics, k, nullptr);
            vyk_ptrarray_remove(set->regions, k);
            vyk_region_free(b);
        }
    }
}

void vyk_region_grow(VykRegion* region, int x, int y, const VykByteMatrix* matrix, VykIntMatrix* labels)
{
    if (!region || !matrix || x < 0 || y < 0 || x >= matrix->width || y >= matrix->height)
        return;
    std::unique_ptr<VykIntMatrix, void (*)(VykIntMatrix*)> own(nullptr, vyk_intmat_free);
    if (!labels) {
        own.reset(vyk_intmat_new(matrix->width, matrix->height));
        if (!own)
            return;
        vyk_intmat_zero(own.get());
        labels = own.get();
    }
    // A label matrix smaller than the picture is refused.
    if (labels->width < matrix->width || labels->height < matrix->height)
        return;
    // The fill addresses pixels through the callbacks' coordinates only; the header gives it the
    // size, and its pixel addresses stay inside the matrix's rows.
    VykImage* image
        = vyk_image_new_wrap(VYK_PIXEL_GRAY8, matrix->width, matrix->height, matrix->rows[0], nullptr);
    if (!image)
        return;
    // The run starts empty at [x, x). The seed is marked first, meets x == end and becomes [x,
    // x+1).
    GrowState g { matrix, labels, region, matrix->rows[y][x], y, x, x };
    vyk_image_flood_fill(image, x, y, grow_test, grow_mark, &g);
    // Adds the last run, which no later mark flushed.
    flush_run(&g);
    vyk_image_free(image);
}

int vyk_region_fill_test(void* pixel, int x, int y, void* user)
{
    const FillState* f = static_cast<const FillState*>(user);
    // Refusing pixels already in the region stops the fill at them and never adds a span twice.
    return !vyk_region_contains(f->region, x, y) && f->test(pixel, x, y, f->user);
}

void vyk_region_fill_mark(void* pixel, int x, int y, void* user)
{
    FillState* f = static_cast<FillState*>(user);
    // The pixel joins the region before the caller's mark sees it.
    vyk_region_add_pixel(f->region, x, y);
    if (f->mark)
        f->mark(pixel, x, y, f->user);
}

int vyk_region_fill(VykRegion* region, int x, int y, VykImage* image, VykRegionFillTest test,
    VykRegionFillMark mark, void* user)
{
    if (!region || !image || !test)
        return 0;
    FillState f { region, test, mark, user };
    return vyk_image_flood_fill(image, x, y, vyk_region_fill_test, vyk_region_fill_mark, &f);
}

int vyk_colour_region_test(void* pixel, int, int, void* user)
{
    const VykColourStats* s = static_cast<const VykColourStats*>(user);
    // With nothing accepted yet, the seed pixel passes.
    if (s->count == 0)
        return 1;
    const uint8_t* p = static_cast<const uint8_t*>(pixel);
    for (int k = 0; k < 3; ++k)
        if (std::llabs(p[k] - s->sum[k] / s->count) >= s->threshold)
            return 0;
    return 1;
}

void vyk_colour_region_add(void* pixel, int, int, void* user)
{
    VykColourStats* s = static_cast<VykColourStats*>(user);
    const uint8_t* p = static_cast<const uint8_t*>(pixel);
    for (int k = 0; k < 3; ++k)
        s->sum[k] += p[k];
    s->count += 1;
}

void vyk_region_grow_colour(VykRegion* region, int x, int y, const VykImage* image, int threshold)
{
    if (!region || !image)
        return;
    // The conversion makes each pixel three bytes, as the colour callbacks read them. Because the
    // mean changes during the fill, which pixels pass depends on the fill's visiting order.
    VykImage* rgb = vyk_image_convert(image, VYK_PIXEL_RGB24);
    if (!rgb)
        return;
    VykColourStats stats { 0, { 0, 0, 0 }, threshold };
    vyk_region_fill(region, x, y, rgb, vyk_colour_region_test, vyk_colour_region_add, &stats);
    vyk_image_free(rgb);
}
