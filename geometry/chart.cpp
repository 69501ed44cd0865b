/*
 * Keeps charts in growable arrays, gathers them in chart lists, moves both through chunked
 * streams, and splits a mesh's texture-coordinate triangles into one chart per connected piece.
 * Vertex and triangle arrays of a chart grow in pairs through grow_pair, so that each pair shares
 * one capacity, while a list's pointer array grows through grow. The readers check each count and
 * corner before a chart is handed out, and they free everything they built when any step fails.
 * v3d_chart_split_components builds a half-edge structure, labels components through it, and then
 * fills one new chart per component by adding vertices and triangles.
 */
#include "geometry/chart.h"

#include "geometry/half_edge.h"
#include "geometry/mesh.h"
#include "libvyk/array.h"
#include "libvyk/chunk.h"
#include "libvyk/mem.h"
#include "libvyk/vec2.h"

#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

namespace {

// Capacity taken when a caller passes 0 or less, and the first step when growing an empty block.
constexpr int kDefaultCapacity = 64;

// Grows a block of count elements of size bytes to hold at least need elements, doubling.
template <typename T> bool grow(T*& block, int& capacity, int need)
{
    if (need <= capacity)
        return true;
    // Doubles in 64 bits so the loop cannot overflow: from capacity 64 and need 200, cap goes 128,
    // then 256.
    int64_t cap = capacity > 0 ? capacity : kDefaultCapacity;
    while (cap < need)
        cap *= 2;
    // The bound keeps 3 * index within int, which matters because chart corners are reached as
    // corners[3 * i] with int arithmetic.
    if (cap > INT32_MAX / 3)
        return false;
    void* moved = vyk_mem_realloc(block, sizeof(T) * static_cast<size_t>(cap));
    // On a failed realloc the block and capacity are left as they were, so the caller's data stays
    // usable.
    if (!moved)
        return false;
    block = static_cast<T*>(moved);
    capacity = static_cast<int>(cap);
    return true;
}

// Both arrays of a pair grow together so that they keep one capacity.
template <typename A, typename B> bool grow_pair(A*& a, int a_per, B*& b, int& capacity, int need)
{
    if (need <= capacity)
        return true;
    int64_t cap = capacity > 0 ? capacity : kDefaultCapacity;
    while (cap < need)
        cap *= 2;
    if (cap > INT32_MAX / 3)
        return false;
    // a holds a_per elements per slot, for example 3 corners per triangle beside one tag.
    void* na = vyk_mem_realloc(a, sizeof(A) * a_per * static_cast<size_t>(cap));
    if (!na)
        return false;
    a = static_cast<A*>(na);
    void* nb = vyk_mem_realloc(b, sizeof(B) * static_cast<size_t>(cap));
    if (!nb)
        return false; // a is merely larger than needed; the capacity stays the old one
    b = static_cast<B*>(nb);
    capacity = static_cast<int>(cap);
    return true;
}

// The stream's error state is checked only once, after all n reads, so a failure part-way still
// fills the rest of out before false is returned.
bool read_s32s(VykStream* stream, int* out, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        out[i] = vyk_stream_read_s32(stream);
    return !vyk_stream_error(stream);
}

} // namespace

// The record comes from calloc, so both counts start at 0 and any pointer not yet set is null when
// v3d_chart_free runs on a partial chart.
V3dChart* v3d_chart_new(int vertex_capacity, int triangle_capacity)
{
    if (vertex_capacity <= 0)
        vertex_capacity = kDefaultCapacity;
    if (triangle_capacity <= 0)
        triangle_capacity = kDefaultCapacity;
    // Same bound as in grow, so a chart never starts larger than growth would allow.
    if (vertex_capacity > INT32_MAX / 3 || triangle_capacity > INT32_MAX / 3)
        return nullptr;
    auto* chart = static_cast<V3dChart*>(vyk_mem_calloc(sizeof(V3dChart)));
    if (!chart)
        return nullptr;
    const size_t nv = static_cast<size_t>(vertex_capacity), nt = static_cast<size_t>(triangle_capacity);
    chart->corners = static_cast<int*>(vyk_mem_alloc(sizeof(int) * 3 * nt));
    chart->tags = static_cast<int*>(vyk_mem_alloc(sizeof(int) * nt));
    chart->positions = static_cast<VykVec2*>(vyk_mem_alloc(sizeof(VykVec2) * nv));
    chart->ids = static_cast<int*>(vyk_mem_alloc(sizeof(int) * nv));
    if (!chart->corners || !chart->tags || !chart->positions || !chart->ids) {
        v3d_chart_free(chart);
        return nullptr;
    }
    chart->triangle_capacity = triangle_capacity;
    chart->vertex_capacity = vertex_capacity;
    return chart;
}

void v3d_chart_free(V3dChart* chart)
{
    if (!chart)
        return;
    vyk_mem_free(chart->corners);
    vyk_mem_free(chart->tags);
    vyk_mem_free(chart->positions);
    vyk_mem_free(chart->ids);
    vyk_mem_free(chart);
}

int v3d_chart_add_vertex(V3dChart* chart, int id, const VykVec2* position)
{
    if (!chart
        || !grow_pair(chart->positions, 1, chart->ids, chart->vertex_capacity, chart->vertex_count + 1))
        return -1;
    // The count rises only after growth succeeded, so a failed add leaves the chart unchanged.
    const int i = chart->vertex_count++;
    chart->positions[i] = position ? *position : VykVec2 { 0.0, 0.0 };
    chart->ids[i] = id;
    return i;
}

int v3d_chart_add_triangle(V3dChart* chart, int tag, int c0, int c1, int c2)
{
    if (!chart
        || !grow_pair(chart->corners, 3, chart->tags, chart->triangle_capacity, chart->triangle_count + 1))
        return -1;
    const int i = chart->triangle_count++;
    chart->corners[3 * i] = c0;
    chart->corners[3 * i + 1] = c1;
    chart->corners[3 * i + 2] = c2;
    chart->tags[i] = tag;
    return i;
}

V3dChart* v3d_chart_duplicate(const V3dChart* chart)
{
    if (!chart)
        return nullptr;
    // The copy gets the source's capacities, not its counts, so it has room for every used entry;
    // only the used entries are copied.
    V3dChart* copy = v3d_chart_new(chart->vertex_capacity, chart->triangle_capacity);
    if (!copy)
        return nullptr;
    const size_t nv = static_cast<size_t>(chart->vertex_count),
                 nt = static_cast<size_t>(chart->triangle_count);
    vyk_mem_copy(copy->corners, chart->corners, sizeof(int) * 3 * nt);
    vyk_mem_copy(copy->tags, chart->tags, sizeof(int) * nt);
    vyk_mem_copy(copy->positions, chart->positions, sizeof(VykVec2) * nv);
    vyk_mem_copy(copy->ids, chart->ids, sizeof(int) * nv);
    copy->vertex_count = chart->vertex_count;
    copy->triangle_count = chart->triangle_count;
    return copy;
}

V3dChart* v3d_chart_from_arrays(int nv, int nt, const VykVec2* positions, const int* corners)
{
    if (nv < 0 || nt < 0)
        return nullptr;
    // Corners are taken as given and are not checked against nv; ids and tags become the running
    // indices.
    V3dChart* chart = v3d_chart_new(nv, nt);
    if (!chart)
        return nullptr;
    for (int v = 0; v < nv; ++v) {
        chart->positions[v] = positions ? positions[v] : VykVec2 { 0.0, 0.0 };
        chart->ids[v] = v;
    }
    for (int t = 0; t < nt; ++t) {
        for (int k = 0; k < 3; ++k)
            chart->corners[3 * t + k] = corners ? corners[3 * t + k] : 0;
        chart->tags[t] = t;
    }
    chart->vertex_count = nv;
    chart->triangle_count = nt;
    return chart;
}

void v3d_chart_bounds(const V3dChart* chart, VykVec2* min, VykVec2* max)
{
    if (!chart || !min || !max)
        return;
    vyk_vec2_bounds(min, max, chart->vertex_count, chart->positions);
}

void v3d_chart_orient(V3dChart* chart, int landscape)
{
    if (!chart || chart->vertex_count < 2)
        return;
    // Only hull points are measured, since the extremes of a rotated box always lie on the convex
    // hull.
    VykIntArray* hull = vyk_vec2_convex_hull(chart->vertex_count, chart->positions);
    if (!hull)
        return;
    const int n = vyk_intarray_count(hull);
    const int* index = static_cast<const int*>(hull->data);
    // Steps of pi/256 cover 0 to 127 pi/256; a further quarter turn gives the same box with width
    // and height swapped, so angles below pi/2 are enough.
    constexpr int kSteps = 128;
    double best_area = 0.0, best_angle = 0.0, best_w = 0.0, best_h = 0.0;
    for (int step = 0; step < kSteps; ++step) {
        const double angle = step * M_PI / 256.0;
        const double c = std::cos(angle), s = std::sin(angle);
        double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        for (int i = 0; i < n; ++i) {
            const VykVec2& p = chart->positions[index[i]];
            const double x = c * p.x - s * p.y, y = s * p.x + c * p.y;
            if (i == 0 || x < x0)
                x0 = x;
            if (i == 0 || x > x1)
                x1 = x;
            if (i == 0 || y < y0)
                y0 = y;
            if (i == 0 || y > y1)
                y1 = y;
        }
        const double area = (x1 - x0) * (y1 - y0);
        // A strict comparison keeps the first angle that reaches the smallest area.
        if (step == 0 || area < best_area) {
            best_area = area;
            best_angle = angle;
            best_w = x1 - x0;
            best_h = y1 - y0;
        }
    }
    vyk_intarray_free(hull);
    // Example: best_w 3 and best_h 5 with landscape set gives keep false, so a quarter turn is
    // added and the width becomes 5.
    const bool keep = landscape ? best_w >= best_h : best_h >= best_w;
    const double angle = keep ? best_angle : best_angle + M_PI / 2.0;
    VykVec2 centre = { 0.0, 0.0 };
    for (int v = 0; v < chart->vertex_count; ++v) {
        centre.x += chart->positions[v].x;
        centre.y += chart->positions[v].y;
    }
    // vertex_count is at least 2 here, so the division is safe from zero.
    centre.x /= chart->vertex_count;
    centre.y /= chart->vertex_count;
    const double c = std::cos(angle), s = std::sin(angle);
    for (int v = 0; v < chart->vertex_count; ++v) {
        VykVec2& p = chart->positions[v];
        const double x = p.x - centre.x, y = p.y - centre.y;
        p = { centre.x + c * x - s * y, centre.y + s * x + c * y };
    }
}

int v3d_chart_write(const V3dChart* chart, VykStream* stream)
{
    // Negative counts are refused because they are written as unsigned.
    if (!chart || !stream || chart->vertex_count < 0 || chart->triangle_count < 0)
        return 0;
    VykChunk chunk {};
    if (!vyk_chunk_begin(&chunk, V3D_CHART_CHUNK_TAG, stream))
        return 0;
    int ok = vyk_stream_write_u32(stream, static_cast<uint32_t>(chart->vertex_count))
        && vyk_stream_write_u32(stream, static_cast<uint32_t>(chart->triangle_count));
    for (int v = 0; ok && v < chart->vertex_count; ++v)
        ok = vyk_stream_write_s32(stream, chart->ids[v]);
    for (int v = 0; ok && v < chart->vertex_count; ++v)
        ok = vyk_stream_write_vec2(stream, &chart->positions[v].x);
    for (int t = 0; ok && t < chart->triangle_count; ++t)
        ok = vyk_stream_write_s32(stream, chart->tags[t])
            && vyk_stream_write_s32(stream, chart->corners[3 * t])
            && vyk_stream_write_s32(stream, chart->corners[3 * t + 1])
            && vyk_stream_write_s32(stream, chart->corners[3 * t + 2]);
    // The chunk is closed only when every field was written; an earlier failure returns 0 with the
    // chunk left open.
    return ok && vyk_chunk_end(&chunk, stream) && !vyk_stream_error(stream);
}

V3dChart* v3d_chart_read(VykStream* stream)
{
    if (!stream)
        return nullptr;
    VykChunk chunk {};
    if (!vyk_chunk_expect(&chunk, V3D_CHART_CHUNK_TAG, stream))
        return nullptr;
    const uint32_t nv = vyk_stream_read_u32(stream);
    const uint32_t nt = vyk_stream_read_u32(stream);
    if (vyk_stream_error(stream))
        return nullptr;
    // The size is checked in 64 bits, so the counts are bounded by a chunk that lies wholly in the
    // stream before anything is allocated for them.
    const int64_t expected = 16 + 20 * static_cast<int64_t>(nv) + 16 * static_cast<int64_t>(nt);
    if (expected != static_cast<int64_t>(chunk.size))
        return nullptr;
    // Counts above INT32_MAX / 3 make v3d_chart_new return null, so no oversized allocation is
    // attempted.
    V3dChart* chart = v3d_chart_new(static_cast<int>(nv), static_cast<int>(nt));
    if (!chart)
        return nullptr;
    bool ok = read_s32s(stream, chart->ids, nv);
    for (uint32_t v = 0; ok && v < nv; ++v)
        ok = vyk_stream_read_vec2(stream, &chart->positions[v].x) != 0;
    for (uint32_t t = 0; ok && t < nt; ++t) {
        // The tag's read error is reported by the read_s32s call that follows, which checks the
        // same stream.
        chart->tags[t] = vyk_stream_read_s32(stream);
        ok = read_s32s(stream, chart->corners + 3 * static_cast<size_t>(t), 3);
        for (int k = 0; ok && k < 3; ++k) {
            const int c = chart->corners[3 * static_cast<size_t>(t) + k];
            // A corner must name one of the nv vertices read above; one bad corner rejects the
            // whole chart.
            ok = c >= 0 && static_cast<uint32_t>(c) < nv;
        }
    }
    if (!ok) {
        v3d_chart_free(chart);
        return nullptr;
    }
    // Counts are set only after every check passed, so a chart freed on failure never looks
    // filled.
    chart->vertex_count = static_cast<int>(nv);
    chart->triangle_count = static_cast<int>(nt);
    // Moves the stream to the chunk's end, so the next read starts after this chart.
    vyk_chunk_skip(&chunk, stream);
    return chart;
}

V3dChartList* v3d_chartlist_new(int capacity)
{
    if (capacity <= 0)
        capacity = kDefaultCapacity;
    auto* list = static_cast<V3dChartList*>(vyk_mem_calloc(sizeof(V3dChartList)));
    if (!list)
        return nullptr;
    list->charts = static_cast<V3dChart**>(vyk_mem_alloc(sizeof(V3dChart*) * static_cast<size_t>(capacity)));
    if (!list->charts) {
        vyk_mem_free(list);
        return nullptr;
    }
    list->capacity = capacity;
    return list;
}

void v3d_chartlist_free(V3dChartList* list)
{
    if (!list)
        return;
    vyk_mem_free(list->charts);
    vyk_mem_free(list);
}

// The pointer array is kept and only emptied, so the list can be reused or freed afterwards.
void v3d_chartlist_free_charts(V3dChartList* list)
{
    if (!list)
        return;
    for (int i = 0; i < list->count; ++i)
        v3d_chart_free(list->charts[i]);
    list->count = 0;
}

int v3d_chartlist_append(V3dChartList* list, V3dChart* chart)
{
    if (!list || !chart || !grow(list->charts, list->capacity, list->count + 1))
        return -1;
    list->charts[list->count] = chart;
    // Returns the slot that was filled, then counts it.
    return list->count++;
}

V3dChart* v3d_chartlist_remove(V3dChartList* list, int i)
{
    if (!list || i < 0 || i >= list->count)
        return nullptr;
    V3dChart* chart = list->charts[i];
    // Later entries move down one slot, keeping the order of the remaining charts.
    vyk_mem_remove_item(
        static_cast<size_t>(list->count), list->charts, sizeof(V3dChart*), static_cast<size_t>(i));
    --list->count;
    return chart;
}

int v3d_chartlist_merge(V3dChartList* list, V3dChartList* other, int id_offset, int tag_offset)
{
    // Merging a list into itself is refused, because its charts would be appended again while it
    // is read.
    if (!list || !other || list == other)
        return 0;
    // Growing comes first, so a failure returns before any offset is applied and other stays as it
    // was.
    if (!grow(list->charts, list->capacity, list->count + other->count))
        return 0;
    for (int i = 0; i < other->count; ++i) {
        V3dChart* chart = other->charts[i];
        for (int v = 0; v < chart->vertex_count; ++v)
            chart->ids[v] += id_offset;
        for (int t = 0; t < chart->triangle_count; ++t)
            chart->tags[t] += tag_offset;
        list->charts[list->count++] = chart;
    }
    // Only other's record and array are freed; its charts now belong to list.
    v3d_chartlist_free(other);
    return 1;
}

int v3d_chartlist_write(const V3dChartList* list, VykStream* stream)
{
    if (!list || !stream)
        return 0;
    VykChunk chunk {};
    if (!vyk_chunk_begin(&chunk, V3D_CHARTLIST_CHUNK_TAG, stream))
        return 0;
    for (int i = 0; i < list->count; ++i)
        if (!v3d_chart_write(list->charts[i], stream))
            return 0;
    return vyk_chunk_end(&chunk, stream) && !vyk_stream_error(stream);
}

V3dChartList* v3d_chartlist_read(VykStream* stream)
{
    if (!stream)
        return nullptr;
    VykChunk chunk {};
    if (!vyk_chunk_expect(&chunk, V3D_CHARTLIST_CHUNK_TAG, stream))
        return nullptr;
    V3dChartList* list = v3d_chartlist_new(0);
    if (!list)
        return nullptr;
    bool ok = true;
    // Children with other tags are skipped, so a list can carry extra chunks.
    while (ok && vyk_chunk_next(&chunk, stream)) {
        if (chunk.tag != V3D_CHART_CHUNK_TAG)
            continue;
        V3dChart* chart = v3d_chart_read(stream);
        // A chart that cannot be appended is freed here, because the list does not yet own it.
        ok = chart && v3d_chartlist_append(list, chart) >= 0;
        if (!ok)
            v3d_chart_free(chart);
    }
    // A cursor short of the end marks a damaged child.
    if (!ok || chunk.cursor != chunk.end || !vyk_chunk_skip(&chunk, stream)) {
        // Charts appended before the failure are freed along with the list, so nothing is left
        // allocated.
        v3d_chartlist_free_charts(list);
        v3d_chartlist_free(list);
        return nullptr;
    }
    return list;
}

int v3d_chartlist_check_mesh(const V3dChartList* list, const V3dMesh* mesh)
{
    if (!list || !mesh)
        return 0;
    for (int i = 0; i < list->count; ++i) {
        const V3dChart* chart = list->charts[i];
        for (int v = 0; v < chart->vertex_count; ++v)
            if (chart->ids[v] < 0 || chart->ids[v] >= mesh->vertex_count)
                return 0;
        for (int t = 0; t < chart->triangle_count; ++t)
            if (chart->tags[t] < 0 || chart->tags[t] >= mesh->triangle_count)
                return 0;
    }
    return 1;
}

V3dChartList* v3d_chart_split_components(const V3dMesh* mesh)
{
    if (!mesh || !mesh->texcoord_triangles || mesh->texcoord_count <= 0)
        return nullptr;
    V3dHds* hds = v3d_mesh_texcoord_hds(mesh);
    if (!hds)
        return nullptr;
    V3dChartList* list = v3d_chartlist_new(0);
    bool ok = list != nullptr;
    // The vectors may throw bad_alloc; catching it here lets the half-edge structure and any
    // partial list be freed below.
    try {
        const int nt = mesh->triangle_count;
        std::vector<int> labels(static_cast<size_t>(mesh->texcoord_count), -1);
        // One chart-local index per texture coordinate; a texture coordinate lies in exactly one
        // component, so one table serves every chart.
        std::vector<int> local(static_cast<size_t>(mesh->texcoord_count), -1);
        std::vector<int> component_of_triangle(static_cast<size_t>(nt), -1);
        int components = 0;
        // Components in the order of their first triangle; a texture coordinate takes its
        // component's chart-local index at its first use.
        for (int t = 0; ok && t < nt; ++t) {
            const int first = mesh->texcoord_triangles[3 * t];
            // A triangle whose first texture coordinate is still unlabelled starts a new
            // component, numbered in order of first triangle.
            if (labels[static_cast<size_t>(first)] < 0) {
                labels[static_cast<size_t>(first)] = components;
                // v3d_hds_label gets the label array and the seed with its number; the code below
                // reads each later triangle's component from the label of its first texture
                // coordinate.
                if (v3d_hds_label(hds, labels.data(), first, components) < 0)
                    ok = false;
                V3dChart* chart = ok ? v3d_chart_new(0, 0) : nullptr;
                ok = chart && v3d_chartlist_append(list, chart) >= 0;
                if (!ok)
                    v3d_chart_free(chart);
                // components counts up even on failure, but the break below ends the loop before
                // it is used again.
                ++components;
            }
            if (!ok)
                break;
            // Charts are appended in component order, so a component number is also the chart's
            // index in the list.
            V3dChart* chart = list->charts[labels[static_cast<size_t>(first)]];
            int c[3];
            for (int k = 0; ok && k < 3; ++k) {
                const int tc = mesh->texcoord_triangles[3 * t + k];
                if (local[static_cast<size_t>(tc)] < 0)
                    local[static_cast<size_t>(tc)]
                        = v3d_chart_add_vertex(chart, mesh->triangles[3 * t + k], &mesh->texcoords[tc]);
                c[k] = local[static_cast<size_t>(tc)];
                ok = c[k] >= 0;
            }
            // The tag is the mesh triangle index t, so each chart triangle can be traced back to
            // the mesh.
            ok = ok && v3d_chart_add_triangle(chart, t, c[0], c[1], c[2]) >= 0;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    v3d_hds_free(hds);
    if (!ok && list) {
        v3d_chartlist_free_charts(list);
        v3d_chartlist_free(list);
        return nullptr;
    }
    return list;
}
