#include "calibration/region.h"

#include "libvyk/image_draw.h"
#include "libvyk/mem.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kStep[9][2]
    = { { 1, 0 }, { 1, 1 }, { 0, 1 }, { -1, 1 }, { -1, 0 }, { -1, -1 }, { 0, -1 }, { 1, -1 }, { 0, 0 } };

VykRun* runs_of(const VykRegion* region)
{
    return region && region->runs ? static_cast<VykRun*>(region->runs->data) : nullptr;
}

int count_of(const VykRegion* region)
{
    return region && region->runs ? region->runs->count : 0;
}

// Binary search for row r: the number of its runs and, when there are some, the index of the
// first; otherwise the index where a run of row r belongs.
int vyk_runs_find_row(const VykRegion* region, int r, int* index)
{
    const VykRun* runs = runs_of(region);
    const int n = count_of(region);
    const VykRun* first
        = std::lower_bound(runs, runs + n, r, [](const VykRun& a, int row) { return a.row < row; });
    const VykRun* last
        = std::upper_bound(first, runs + n, r, [](int row, const VykRun& a) { return row < a.row; });
    *index = static_cast<int>(first - runs);
    return static_cast<int>(last - first);
}

// Joins touching or overlapping runs of the row that starts at index first.
void vyk_runs_merge_row(VykRegion* region, int first)
{
    VykRun* runs = runs_of(region);
    int i = first;
    while (i + 1 < region->runs->count && runs[i + 1].row == runs[i].row) {
        if (runs[i].x1 >= runs[i + 1].x0) {
            runs[i].x1 = std::max(runs[i].x1, runs[i + 1].x1);
            vyk_array_remove(region->runs, i + 1, nullptr);
        } else {
            ++i;
        }
    }
}

int first_of_row(const VykRegion* region, int row)
{
    int index;
    return vyk_runs_find_row(region, row, &index) > 0 ? index : -1;
}

// Inserts at the x0-sorted place of its row without merging and counts its pixels.
void vyk_region_insert_run(VykRegion* region, int row, int x0, int x1)
{
    int index;
    const int c = vyk_runs_find_row(region, row, &index);
    const VykRun* runs = runs_of(region);
    int at = index + c;
    for (int i = index; i < index + c; ++i)
        if (runs[i].x0 >= x0) {
            at = i;
            break;
        }
    const VykRun run { row, x0, x1 };
    vyk_array_insert(region->runs, &run, at);
    region->size += x1 - x0;
}

void trace(VykContour* contour, VykPixelPredicate predicate, void* user, int64_t max_steps)
{
    int x = contour->start_x, y = contour->start_y;
    // The leftmost pixel of the start's row segment; the scan stops at the predicate's edge.
    while (predicate(x, y, user))
        --x;
    ++x;
    contour->start_x = x;
    contour->start_y = y;
    VykArray* codes = contour->codes;
    if (!predicate(x, y, user)) {
        const int zero = 0;
        vyk_array_append(codes, &zero);
        return;
    }
    int d = 1;
    for (int64_t step = 0; step < max_steps; ++step) {
        int n[2];
        const int e = vyk_chain_next(d, x, y, n, predicate, user);
        if (x == contour->start_x && y == contour->start_y && codes->count > 0
            && e == *static_cast<int*>(vyk_array_at(codes, 0))) {
            contour->closed = 1;
            return;
        }
        if (!vyk_array_append(codes, &e))
            return;
        x = n[0];
        y = n[1];
        d = e;
    }
}

VykContour* contour_alloc(int x, int y, int closed)
{
    VykContour* c = static_cast<VykContour*>(vyk_mem_alloc(sizeof(VykContour)));
    if (!c)
        return nullptr;
    c->start_x = x;
    c->start_y = y;
    c->closed = closed;
    c->codes = vyk_array_new(sizeof(int), 20);
    if (!c->codes) {
        vyk_mem_free(c);
        return nullptr;
    }
    return c;
}

} // namespace

VykRegion* vyk_region_new(void)
{
    VykRegion* r = static_cast<VykRegion*>(vyk_mem_alloc(sizeof(VykRegion)));
    if (!r)
        return nullptr;
    r->size = 0;
    r->runs = vyk_array_new(sizeof(VykRun), 10);
    return r;
}

VykRegion* vyk_region_clone(const VykRegion* region)
{
    if (!region)
        return nullptr;
    VykRegion* r = static_cast<VykRegion*>(vyk_mem_alloc(sizeof(VykRegion)));
    if (!r)
        return nullptr;
    r->size = region->size;
    r->runs = region->runs ? vyk_array_clone(region->runs) : nullptr;
    return r;
}

void vyk_region_free(VykRegion* region)
{
    if (!region)
        return;
    vyk_array_free(region->runs);
    vyk_mem_free(region);
}

int vyk_region_size(const VykRegion* region)
{
    return region ? region->size : 0;
}

int vyk_region_run_count(const VykRegion* region)
{
    return count_of(region);
}

VykRun* vyk_region_run(const VykRegion* region, int index)
{
    if (index < 0 || index >= count_of(region))
        return nullptr;
    return runs_of(region) + index;
}

int vyk_region_add_run(VykRegion* region, int row, int x0, int x1)
{
    if (!region || !region->runs)
        return x1 - x0;
    int index;
    const int c = vyk_runs_find_row(region, row, &index);
    vyk_region_insert_run(region, row, x0, x1);
    if (c > 0)
        vyk_runs_merge_row(region, index);
    return x1 - x0;
}

int vyk_region_remove_run(VykRegion* region, int row, int x0, int x1)
{
    if (!region || !region->runs)
        return region ? region->size : 0;
    int index;
    const int c = vyk_runs_find_row(region, row, &index);
    int removed = 0;
    for (int i = index; i < index + c; ++i) {
        VykRun* run = runs_of(region) + i;
        const int a = run->x0, b = run->x1;
        if (a < x0 && b > x1) {
            run->x1 = x0;
            const VykRun right { row, x1, b };
            vyk_array_insert(region->runs, &right, i + 1);
            removed += x1 - x0;
            break;
        }
        if (x0 <= a && b <= x1) {
            run->x1 = run->x0;
            removed += b - a;
        } else if (x0 <= a && a < x1 && x1 < b) {
            run->x0 = x1;
            removed += x1 - a;
        } else if (a < x0 && x0 < b && b <= x1) {
            run->x1 = x0;
            removed += b - x0;
        }
    }
    if (c > 0)
        vyk_runs_merge_row(region, index);
    region->size -= removed;
    return region->size;
}

void vyk_region_add_pixel(VykRegion* region, int x, int y)
{
    if (!region || !region->runs)
        return;
    int index;
    const int c = vyk_runs_find_row(region, y, &index);
    VykRun* runs = runs_of(region);
    bool extended = false;
    for (int i = index; i < index + c; ++i) {
        if (runs[i].x0 <= x && x < runs[i].x1)
            return;
        if (runs[i].x0 - 1 == x) {
            runs[i].x0 -= 1;
            extended = true;
            break;
        }
        if (runs[i].x1 == x) {
            runs[i].x1 += 1;
            extended = true;
            break;
        }
    }
    if (extended)
        region->size += 1;
    else
        vyk_region_insert_run(region, y, x, x + 1);
    vyk_runs_merge_row(region, first_of_row(region, y));
}

void vyk_region_remove_pixel(VykRegion* region, int x, int y)
{
    if (!region || !region->runs)
        return;
    int index;
    const int c = vyk_runs_find_row(region, y, &index);
    for (int i = index; i < index + c; ++i) {
        VykRun* run = runs_of(region) + i;
        if (run->x0 < x && x < run->x1 - 1) {
            const VykRun right { y, x + 1, run->x1 };
            run->x1 = x;
            vyk_array_insert(region->runs, &right, i + 1);
            region->size -= 1;
            return;
        }
        if (run->x0 <= x && x < run->x1) {
            if (run->x0 == x)
                run->x0 += 1;
            else
                run->x1 -= 1;
            region->size -= 1;
            vyk_runs_merge_row(region, index);
            return;
        }
    }
}

void vyk_region_unite(VykRegion* region, const VykRegion* other)
{
    if (!region || !other || region == other)
        return;
    for (int i = 0; i < count_of(other); ++i) {
        const VykRun run = runs_of(other)[i];
        vyk_region_add_run(region, run.row, run.x0, run.x1);
    }
}

void vyk_region_subtract(VykRegion* region, const VykRegion* other)
{
    if (!region || !other)
        return;
    // Removing a region from itself must not read runs that the removal is changing.
    VykRegion* copy = region == other ? vyk_region_clone(other) : nullptr;
    const VykRegion* source = copy ? copy : other;
    for (int i = 0; i < count_of(source); ++i) {
        const VykRun run = runs_of(source)[i];
        vyk_region_remove_run(region, run.row, run.x0, run.x1);
    }
    vyk_region_free(copy);
}

int vyk_region_contains(const VykRegion* region, int x, int y)
{
    if (!region || region->size == 0)
        return 0;
    int index;
    const int c = vyk_runs_find_row(region, y, &index);
    const VykRun* runs = runs_of(region);
    for (int i = index; i < index + c; ++i)
        if (runs[i].x0 <= x && x < runs[i].x1)
            return 1;
    return 0;
}

int vyk_region_adjacent(const VykRegion* a, const VykRegion* b)
{
    if (!a || !b)
        return 0;
    const VykRegion* visited = b;
    const VykRegion* searched = a;
    if (count_of(a) < count_of(b))
        std::swap(visited, searched);
    const VykRun* runs = runs_of(searched);
    for (int i = 0; i < count_of(visited); ++i) {
        const VykRun s = runs_of(visited)[i];
        for (int dr = -1; dr <= 1; ++dr) {
            int index;
            const int c = vyk_runs_find_row(searched, s.row + dr, &index);
            for (int j = index; j < index + c; ++j) {
                const VykRun& t = runs[j];
                if (dr == 0 ? (s.x1 == t.x0 || s.x0 == t.x1) : (s.x1 >= t.x0 && s.x0 < t.x1))
                    return 1;
            }
        }
    }
    return 0;
}

int vyk_region_centroid(const VykRegion* region, VykVec2* out)
{
    if (!region || region->size == 0)
        return 0;
    double sx = 0, sy = 0;
    for (int i = 0; i < count_of(region); ++i) {
        const VykRun& r = runs_of(region)[i];
        // Sum of the column indices x0 to x1 - 1, in 64 bits so wide images cannot overflow.
        const int64_t x0 = r.x0, x1 = r.x1;
        sx += static_cast<double>((x1 * (x1 - 1) - x0 * (x0 - 1)) / 2);
        sy += static_cast<double>(static_cast<int64_t>(r.row) * (x1 - x0));
    }
    if (out) {
        out->x = sx / region->size;
        out->y = sy / region->size;
    }
    return 1;
}

int vyk_region_start_pixel(const VykRegion* region, VykVec2* out)
{
    if (!region || region->size == 0)
        return 0;
    int row = 1073741824, x = 1073741824;
    for (int i = 0; i < count_of(region); ++i)
        row = std::min(row, runs_of(region)[i].row);
    for (int i = 0; i < count_of(region); ++i)
        if (runs_of(region)[i].row == row)
            x = std::min(x, runs_of(region)[i].x0);
    if (out) {
        out->x = x;
        out->y = row;
    }
    return 1;
}

void vyk_region_foreach_pixel(const VykRegion* region, VykPixelVisit visit, void* user)
{
    if (!visit)
        return;
    for (int i = 0; i < count_of(region); ++i) {
        const VykRun r = runs_of(region)[i];
        for (int x = r.x0; x < r.x1; ++x)
            visit(x, r.row, user);
    }
}

void vyk_region_draw(const VykRegion* region, VykImage* image, uint32_t value, uint32_t mask)
{
    for (int i = 0; i < count_of(region); ++i) {
        const VykRun r = runs_of(region)[i];
        for (int x = r.x0; x < r.x1; ++x)
            vyk_image_put_pixel(image, x, r.row, value, mask);
    }
}

void vyk_region_fill_labels(const VykRegion* region, VykIntMatrix* labels, int value)
{
    if (!labels)
        return;
    for (int i = 0; i < count_of(region); ++i) {
        const VykRun r = runs_of(region)[i];
        if (r.row < 0 || r.row >= labels->height)
            continue;
        const int x0 = std::max(r.x0, 0), x1 = std::min(r.x1, labels->width);
        std::fill(labels->rows[r.row] + std::min(x0, x1), labels->rows[r.row] + x1, value);
    }
}

void vyk_region_grey_stats(
    const VykRegion* region, const VykByteMatrix* matrix, double* mean, double* variance)
{
    // 64-bit sums: 32 bits overflow for regions above 66,051 bright pixels.
    uint64_t s = 0, q = 0;
    if (matrix)
        for (int i = 0; i < count_of(region); ++i) {
            const VykRun r = runs_of(region)[i];
            for (int x = r.x0; x < r.x1; ++x) {
                const uint64_t v = matrix->rows[r.row][x];
                s += v;
                q += v * v;
            }
        }
    const double n = region ? region->size : 0;
    const double m = n > 0 ? s / n : 0;
    if (mean)
        *mean = m;
    if (variance)
        *variance = n > 0 ? (q - static_cast<double>(s) * s / n) / n : 0;
}

void vyk_chain_step(int* point, int code)
{
    if (!point || code < 0 || code > 7)
        return;
    point[0] += kStep[code][0];
    point[1] += kStep[code][1];
}

int vyk_chain_probe(int code, int x, int y, int* out, VykPixelPredicate predicate, void* user)
{
    out[0] = x;
    out[1] = y;
    vyk_chain_step(out, code);
    return predicate(out[0], out[1], user);
}

int vyk_chain_next(int previous, int x, int y, int* out, VykPixelPredicate predicate, void* user)
{
    int s = previous + ((previous & 1) ? 2 : 1);
    if (s > 7)
        s -= 8;
    for (int tries = 0; tries < 8; ++tries) {
        if (vyk_chain_probe(s, x, y, out, predicate, user))
            return s;
        if (tries < 7 && --s < 0)
            s += 8;
    }
    return 8;
}

void vyk_contour_trace(VykContour* contour, VykPixelPredicate predicate, void* user)
{
    if (!contour || !contour->codes || !predicate)
        return;
    trace(contour, predicate, user, INT64_MAX);
}

int vyk_contour_region_test(int x, int y, void* user)
{
    return vyk_region_contains(static_cast<const VykRegion*>(user), x, y);
}

int vyk_contour_label_test(int x, int y, void* user)
{
    const VykLabelArea* area = static_cast<const VykLabelArea*>(user);
    if (!area || !area->labels || x < 0 || y < 0 || x >= area->labels->width || y >= area->labels->height)
        return 0;
    return area->labels->rows[y][x] == area->label;
}

namespace {

// vyk_region_contains through a table of each row's first run: the walk asks about every
// neighbour of every boundary pixel, and a search of the whole run list each time costs more than
// the walk.
struct RowIndex {
    const VykRun* runs;
    int first_row;
    std::vector<int> start; // runs of row first_row + i: start[i] .. start[i + 1] - 1
};

// False when the runs are not in row order (the table would not give what a search gives).
bool make_row_index(RowIndex* index, const VykRegion* region)
{
    const VykRun* runs = runs_of(region);
    const int n = count_of(region);
    if (n == 0 || region->size == 0)
        return false;
    for (int i = 1; i < n; ++i)
        if (runs[i].row < runs[i - 1].row)
            return false;
    const int64_t rows = static_cast<int64_t>(runs[n - 1].row) - runs[0].row + 1;
    if (rows > 4 * static_cast<int64_t>(n) + 1024)
        return false;
    index->runs = runs;
    index->first_row = runs[0].row;
    index->start.assign(static_cast<size_t>(rows) + 1, n);
    for (int i = n - 1; i >= 0; --i)
        index->start[static_cast<size_t>(runs[i].row - index->first_row)] = i;
    // Rows without runs start where the next row does.
    for (int64_t r = rows - 1; r >= 0; --r)
        index->start[static_cast<size_t>(r)]
            = std::min(index->start[static_cast<size_t>(r)], index->start[static_cast<size_t>(r) + 1]);
    return true;
}

int row_index_test(int x, int y, void* user)
{
    const RowIndex* index = static_cast<const RowIndex*>(user);
    const int64_t r = static_cast<int64_t>(y) - index->first_row;
    if (r < 0 || r + 1 >= static_cast<int64_t>(index->start.size()))
        return 0;
    for (int i = index->start[static_cast<size_t>(r)]; i < index->start[static_cast<size_t>(r) + 1]; ++i)
        if (index->runs[i].x0 <= x && x < index->runs[i].x1)
            return 1;
    return 0;
}

} // namespace

VykContour* vyk_contour_new(const VykRegion* region)
{
    VykVec2 start;
    if (!vyk_region_start_pixel(region, &start))
        return nullptr;
    VykContour* c = contour_alloc(static_cast<int>(start.x), static_cast<int>(start.y), 1);
    if (!c)
        return nullptr;
    // A boundary walk passes each pixel at most four times; the bound only guards against a
    // region whose runs break the ordering rules.
    const int64_t steps = 4 * static_cast<int64_t>(region->size) + 16;
    RowIndex index;
    if (make_row_index(&index, region))
        trace(c, row_index_test, &index, steps);
    else
        trace(c, vyk_contour_region_test, const_cast<VykRegion*>(region), steps);
    return c;
}

VykContour* vyk_contour_new_label(const int* start, const VykIntMatrix* labels)
{
    if (!start || !labels || start[0] < 0 || start[1] < 0 || start[0] >= labels->width
        || start[1] >= labels->height)
        return nullptr;
    VykContour* c = contour_alloc(start[0], start[1], 0);
    if (!c)
        return nullptr;
    VykLabelArea area { labels, labels->rows[start[1]][start[0]] };
    trace(c, vyk_contour_label_test, &area,
        4 * static_cast<int64_t>(labels->width) * static_cast<int64_t>(labels->height) + 16);
    return c;
}

void vyk_contour_free(VykContour* contour)
{
    if (!contour)
        return;
    vyk_array_free(contour->codes);
    vyk_mem_free(contour);
}

int vyk_contour_length(const VykContour* contour)
{
    return contour && contour->codes ? contour->codes->count : 0;
}

void vyk_contour_start(const VykContour* contour, int* out)
{
    if (!contour || !out)
        return;
    out[0] = contour->start_x;
    out[1] = contour->start_y;
}

VykArray* vyk_contour_points(const VykContour* contour)
{
    if (!contour)
        return nullptr;
    const int n = vyk_contour_length(contour);
    VykArray* points = vyk_array_new(2 * sizeof(int), n);
    if (!points || n == 0)
        return points;
    int p[2] = { contour->start_x, contour->start_y };
    const int* codes = static_cast<const int*>(contour->codes->data);
    for (int i = 0; i < n; ++i) {
        vyk_array_append(points, p);
        vyk_chain_step(p, codes[i]);
    }
    return points;
}

int vyk_contour_mean(const VykContour* contour, VykVec2* out)
{
    VykVec2 mean { 0, 0 };
    VykArray* points = vyk_contour_points(contour);
    const int n = points ? points->count : 0;
    for (int i = 0; i < n; ++i) {
        const int* p = static_cast<const int*>(vyk_array_at(points, i));
        mean.x += p[0];
        mean.y += p[1];
    }
    vyk_array_free(points);
    if (n > 0) {
        mean.x /= n;
        mean.y /= n;
    }
    if (out)
        *out = mean;
    return n > 0;
}

int vyk_contour_encloses(const VykContour* contour, const int* point)
{
    if (!contour || !point || !contour->closed)
        return 0;
    VykArray* points = vyk_contour_points(contour);
    const int n = points ? points->count : 0;
    const int* p = n ? static_cast<const int*>(points->data) : nullptr;
    int winding = 0;
    bool on = false;
    for (int i = 0; i < n && !on; ++i) {
        const int* a = p + 2 * i;
        const int* b = p + 2 * ((i + 1) % n);
        if (a[0] == point[0] && a[1] == point[1]) {
            on = true;
            break;
        }
        // Winding number of the closed polygon through the contour points.
        const int64_t cross = static_cast<int64_t>(b[0] - a[0]) * (point[1] - a[1])
            - static_cast<int64_t>(point[0] - a[0]) * (b[1] - a[1]);
        if (a[1] <= point[1]) {
            if (b[1] > point[1] && cross > 0)
                ++winding;
        } else if (b[1] <= point[1] && cross < 0) {
            --winding;
        }
    }
    vyk_array_free(points);
    return on || winding != 0;
}
