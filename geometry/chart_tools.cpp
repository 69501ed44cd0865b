/*
 * Measures charts, which includes their plane and 3-D areas, border lengths and largest ids and
 * tags, and reshapes them by rotating, cutting along a path, or building a frame for a triangle.
 * The border routines build a half-edge structure from the chart's corners on each call, then
 * treat half-edges without a mate as border. 3-D measures reach caller-given positions through
 * each chart vertex's id, so those arrays must hold an entry for every id. v3d_chart_cut records
 * all corner changes first and only then adds vertices and rewrites corners.
 */
#include "geometry/chart_tools.h"

#include "geometry/chart.h"
#include "geometry/half_edge.h"
#include "libvyk/array.h"
#include "libvyk/vec.h"
#include "libvyk/vec2.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

using HdsPtr = std::unique_ptr<V3dHds, decltype(&v3d_hds_free)>;

// The unique_ptr frees the structure on every return path; a null chart gives an empty pointer,
// which callers test.
HdsPtr chart_hds(const V3dChart* chart)
{
    if (!chart)
        return HdsPtr(nullptr, &v3d_hds_free);
    return HdsPtr(v3d_hds_new(chart->vertex_count, chart->triangle_count, chart->corners), &v3d_hds_free);
}

double triangle_area_3d(const VykVec3& a, const VykVec3& b, const VykVec3& c)
{
    VykVec3 e1, e2, n;
    vyk_vec3_sub(&e1, &b, &a);
    vyk_vec3_sub(&e2, &c, &a);
    vyk_vec3_cross(&n, &e1, &e2);
    // Half the cross product's length, the area of the triangle a, b, c.
    return 0.5 * vyk_vec3_length(&n);
}

// Collinear segments that share more than a point.
bool collinear_overlap(const VykVec2& a1, const VykVec2& a2, const VykVec2& b1, const VykVec2& b2)
{
    VykVec2 d;
    vyk_vec2_sub(&d, &a2, &a1);
    const double len = vyk_vec2_dot(&d, &d);
    if (len == 0.0)
        return false;
    VykVec2 e1, e2;
    vyk_vec2_sub(&e1, &b1, &a1);
    vyk_vec2_sub(&e2, &b2, &a1);
    // Projects b's ends onto a's line as fractions of a: a = (0,0)-(2,0) and b = (1,0)-(3,0) give
    // 0.5 and 1.5, which overlap [0, 1]; b = (3,0)-(4,0) gives 1.5 and 2, which do not.
    const double t1 = vyk_vec2_dot(&e1, &d) / len, t2 = vyk_vec2_dot(&e2, &d) / len;
    return std::max(t1, t2) >= 0.0 && std::min(t1, t2) <= 1.0;
}

} // namespace

double v3d_chart_area_3d(const V3dChart* chart, const VykVec3* vertices)
{
    if (!chart || !vertices)
        return 0.0;
    double area = 0.0;
    for (int t = 0; t < chart->triangle_count; ++t) {
        const int* c = chart->corners + 3 * t;
        // Positions are found through ids, so vertices must have at least v3d_chart_max_id + 1
        // entries.
        area += triangle_area_3d(
            vertices[chart->ids[c[0]]], vertices[chart->ids[c[1]]], vertices[chart->ids[c[2]]]);
    }
    return area;
}

double v3d_chart_area_2d(const V3dChart* chart)
{
    if (!chart)
        return 0.0;
    double area = 0.0;
    for (int t = 0; t < chart->triangle_count; ++t) {
        const int* c = chart->corners + 3 * t;
        VykVec2 e1, e2;
        vyk_vec2_sub(&e1, &chart->positions[c[1]], &chart->positions[c[0]]);
        vyk_vec2_sub(&e2, &chart->positions[c[2]], &chart->positions[c[0]]);
        // Each triangle adds its absolute area, so flipped triangles add rather than cancel:
        // (0,0), (1,0), (0,1) adds 0.5.
        area += 0.5 * std::fabs(vyk_vec2_cross(&e1, &e2));
    }
    return area;
}

double v3d_chart_border_length_3d(const V3dChart* chart, const VykVec3* vertices)
{
    HdsPtr hds = chart_hds(chart);
    // -1 marks a null chart, a failed half-edge build or no positions, which sets it apart from a
    // real length of 0.
    if (!hds || !vertices)
        return -1.0;
    double length = 0.0;
    for (int i = 0; i < hds->halfedge_count; ++i) {
        const V3dHalfEdge* h = hds->halfedges + i;
        // A half-edge without a mate lies on the border; it runs from its vertex to the next
        // half-edge's vertex.
        if (!h->mate)
            length += vyk_vec3_distance(
                &vertices[chart->ids[h->vertex]], &vertices[chart->ids[h->next->vertex]]);
    }
    return length;
}

double v3d_chart_border_length_2d(const V3dChart* chart)
{
    HdsPtr hds = chart_hds(chart);
    if (!hds)
        return -1.0;
    double length = 0.0;
    for (int i = 0; i < hds->halfedge_count; ++i) {
        const V3dHalfEdge* h = hds->halfedges + i;
        if (!h->mate)
            length += vyk_vec2_distance(&chart->positions[h->vertex], &chart->positions[h->next->vertex]);
    }
    return length;
}

int v3d_chart_max_id(const V3dChart* chart)
{
    if (!chart || chart->vertex_count <= 0)
        return -1;
    // -1 for a missing or empty chart; otherwise the largest id, which sizes the arrays that ids
    // index.
    return *std::max_element(chart->ids, chart->ids + chart->vertex_count);
}

int v3d_chart_max_tag(const V3dChart* chart)
{
    if (!chart || chart->triangle_count <= 0)
        return -1;
    return *std::max_element(chart->tags, chart->tags + chart->triangle_count);
}

int v3d_chart_border_overlaps(const V3dChart* chart)
{
    HdsPtr hds = chart_hds(chart);
    if (!hds)
        return -1;
    std::vector<const V3dHalfEdge*> border;
    try {
        for (int i = 0; i < hds->halfedge_count; ++i)
            if (!hds->halfedges[i].mate)
                border.push_back(hds->halfedges + i);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const VykVec2* p = chart->positions;
    for (size_t i = 0; i < border.size(); ++i) {
        const int a1 = border[i]->vertex, a2 = border[i]->next->vertex;
        for (size_t j = i + 1; j < border.size(); ++j) {
            const int b1 = border[j]->vertex, b2 = border[j]->next->vertex;
            // Edges that share an endpoint are skipped, as adjacent border edges always meet
            // there.
            if (a1 == b1 || a1 == b2 || a2 == b1 || a2 == b2)
                continue;
            const int meet = vyk_vec2_segment_intersect(nullptr, &p[a1], &p[a2], &p[b1], &p[b2]);
            // A result of 1 counts at once; a result of 2 counts only when the projection test
            // finds more than a shared point.
            if (meet == 1 || (meet == 2 && collinear_overlap(p[a1], p[a2], p[b1], p[b2])))
                return 1;
        }
    }
    return 0;
}

int v3d_chart_align(V3dChart* chart, const VykVec2* direction)
{
    if (!chart || !direction || chart->vertex_count < 2 || vyk_vec2_length(direction) < 1e-8)
        return 0;
    VykIntArray* hull = vyk_vec2_convex_hull(chart->vertex_count, chart->positions);
    if (!hull)
        return 0;
    const int n = vyk_intarray_count(hull);
    const int* index = static_cast<const int*>(hull->data);
    int best_a = -1, best_b = -1;
    double best = 0.0;
    // The farthest pair of hull points, found over all pairs, fixes the chart's direction.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const double d = vyk_vec2_distance_sq(&chart->positions[index[i]], &chart->positions[index[j]]);
            if (d > best) {
                best = d;
                best_a = index[i];
                best_b = index[j];
            }
        }
    vyk_intarray_free(hull);
    if (best_a < 0 || std::sqrt(best) < 1e-8)
        return 0;
    const VykVec2 a = chart->positions[best_a], b = chart->positions[best_b];
    // Example: direction (1, 0) with a = (0, 0) and b = (0, 2) gives 0 - pi/2, a quarter turn
    // clockwise.
    const double angle = std::atan2(direction->y, direction->x) - std::atan2(b.y - a.y, b.x - a.x);
    VykVec2 centre = { 0.0, 0.0 };
    for (int v = 0; v < chart->vertex_count; ++v)
        vyk_vec2_add(&centre, &centre, &chart->positions[v]);
    // Rotating about the centroid leaves the centroid where it was.
    vyk_vec2_scale(&centre, 1.0 / chart->vertex_count);
    const double c = std::cos(angle), s = std::sin(angle);
    for (int v = 0; v < chart->vertex_count; ++v) {
        VykVec2& p = chart->positions[v];
        const double x = p.x - centre.x, y = p.y - centre.y;
        p = { centre.x + c * x - s * y, centre.y + s * x + c * y };
    }
    return 1;
}

int v3d_chart_cut(V3dChart* chart, const VykVec3* vertices, int from, int to)
{
    if (!chart || !vertices || from < 0 || to < 0 || from >= chart->vertex_count || to >= chart->vertex_count)
        return -1;
    HdsPtr hds = chart_hds(chart);
    if (!hds)
        return -1;
    auto on_border = [&](int v) { return hds->vertices[v] && !hds->vertices[v]->mate; };
    // Both ends must be distinct border vertices, tested through the half-edge each vertex keeps
    // having no mate; otherwise nothing is cut and 0 is returned.
    if (from == to || !on_border(from) || !on_border(to))
        return 0;
    const int nv = chart->vertex_count;
    std::vector<int> path;
    std::vector<std::pair<int, int>> changes; // (corner index, path position)
    try {
        std::vector<double> distance(static_cast<size_t>(nv));
        std::vector<int> predecessor(static_cast<size_t>(nv));
        // Distances come from the 3-D positions reached through ids, with from as the only source.
        if (v3d_hds_distances(hds.get(), vertices, chart->ids, &from, 1, distance.data(), predecessor.data())
            < 0)
            return -1;
        for (int v = to; v >= 0; v = predecessor[static_cast<size_t>(v)]) {
            path.push_back(v);
            // The size check stops the walk after nv steps even if the predecessors form a loop.
            if (v == from || path.size() > static_cast<size_t>(nv))
                break;
        }
        // A walk that ends away from from means to was not reached, so nothing is cut.
        if (path.back() != from)
            return 0;
        std::reverse(path.begin(), path.end());

        // The half-edges running along the path; each must have a mate on the other side.
        const size_t k = path.size() - 1;
        std::vector<V3dHalfEdge*> along(k);
        std::vector<uint8_t> on_path(static_cast<size_t>(hds->edge_count), 0);
        for (size_t i = 0; i < k; ++i) {
            V3dHalfEdge* h = v3d_hds_find_edge(hds.get(), path[i], path[i + 1]);
            // The found half-edge may run the other way; its mate starts at path[i] instead.
            if (h && h->vertex != path[i])
                h = h->mate;
            // A border edge on the path has no side to split, so the cut is refused before
            // anything changes.
            if (!h || !h->mate)
                return 0;
            along[i] = h;
            on_path[static_cast<size_t>(h->edge)] = 1;
        }
        // The left side of the path at each of its vertices: the faces met turning away from the
        // path edge on the left until the next path edge or the border.
        for (size_t i = 0; i <= k; ++i) {
            int steps = 0;
            if (i == 0) {
                // At the start vertex, each step turns across the previous edge of the face; steps
                // bounds the walk by the face count.
                for (V3dHalfEdge* cur = along[0]; cur && steps++ <= hds->face_count;) {
                    changes.emplace_back(cur->corner, static_cast<int>(i));
                    V3dHalfEdge* crossing = cur->prev;
                    cur = on_path[static_cast<size_t>(crossing->edge)] ? nullptr : crossing->mate;
                }
            } else {
                for (V3dHalfEdge* cur = along[i - 1]->next; cur && steps++ <= hds->face_count;) {
                    changes.emplace_back(cur->corner, static_cast<int>(i));
                    cur = on_path[static_cast<size_t>(cur->edge)] || !cur->mate ? nullptr : cur->mate->next;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Copies of the path vertices go after the existing ones, so copy i is first_copy + i.
    const int first_copy = chart->vertex_count;
    for (size_t i = 0; i < path.size(); ++i) {
        const VykVec2 position = chart->positions[path[i]];
        if (v3d_chart_add_vertex(chart, chart->ids[path[i]], &position) < 0) {
            // Restoring the count drops copies already added, so the vertex count is as before the
            // cut.
            chart->vertex_count = first_copy;
            return -1;
        }
    }
    for (const auto& [corner, i] : changes)
        chart->corners[corner] = first_copy + i;
    return static_cast<int>(path.size());
}

int v3d_triangle_frame(VykMat4* out, const VykVec3* p0, const VykVec3* p1, const VykVec3* p2)
{
    if (!out)
        return 0;
    for (int i = 0; i < 16; ++i)
        out->m[i] = i % 5 == 0 ? 1.0 : 0.0;
    if (!p0 || !p1 || !p2)
        return 0;
    VykVec3 x, t, y, z;
    vyk_vec3_sub(&x, p2, p0);
    const double a = vyk_vec3_length(&x);
    if (a < 1e-8)
        return 0;
    vyk_vec3_scale(&x, 1.0 / a);
    vyk_vec3_sub(&t, p1, p0);
    const double c = vyk_vec3_dot(&t, &x);
    // Removes the x part of p1 - p0, so y is at right angles to x in the triangle's plane.
    y = { t.x - c * x.x, t.y - c * x.y, t.z - c * x.z };
    const double h = vyk_vec3_length(&y);
    if (h < 1e-8)
        return 0;
    vyk_vec3_scale(&y, 1.0 / h);
    vyk_vec3_cross(&z, &x, &y);
    const VykVec3* axes[4] = { &x, &y, &z, p0 };
    for (int col = 0; col < 4; ++col) {
        // Columns hold x, y, z and the origin p0: p0 = (0,0,0), p1 = (1,1,0) and p2 = (2,0,0) give
        // the identity.
        out->m[4 * col] = axes[col]->x;
        out->m[4 * col + 1] = axes[col]->y;
        out->m[4 * col + 2] = axes[col]->z;
    }
    return 1;
}
