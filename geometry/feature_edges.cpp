/*
 * Finds feature curves on a mesh over a half-edge structure and cleans them up. edge_angles gives
 * each edge an angle taken from the vertex normals. The other steps read and rewrite, in place,
 * one flag array holding a 0-or-1 entry for each of the hds->edge_count edge ids. Those steps are:
 * hysteresis marking, thinning bands into curves, keeping the straightest pair at junctions,
 * moving curves off triangle corners, dropping short curves, growing, closing one-edge gaps,
 * ranking and thresholding. Walks around a vertex go through for_ring and for_outgoing, and many
 * steps count a vertex's flagged edges with feature_count.
 */
#include "geometry/feature_edges.h"

#include "geometry/half_edge.h"
#include "geometry/hds_ring_detail.h"
#include "geometry/mesh.h"
#include "libvyk/array.h"
#include "libvyk/queue.h"
#include "libvyk/vec.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr int kQueueBlock = 65536;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

using v3d_detail::for_outgoing;
using v3d_detail::for_ring;

// Counts the flagged edges around v by adding the 0-or-1 flag of each edge that for_ring visits. A
// result of 1 marks a curve end, and 3 or more a junction.
int feature_count(const V3dHds* hds, const uint8_t* feature, int v)
{
    int n = 0;
    for_ring(hds, v, [&](V3dHalfEdge* h, int) { n += feature[static_cast<size_t>(h->edge)]; });
    return n;
}

// Angle between the vertex normals of the two vertices opposite each edge; pi on the border.
void edge_angles(const V3dMesh* mesh, const V3dHds* hds, double* angles)
{
    const int nv = mesh->vertex_count, nt = mesh->triangle_count;
    // The per-vertex normal is the sum of the unit normals of its triangles, so each triangle
    // counts the same whatever its size.
    std::vector<VykVec3> normals(static_cast<size_t>(nv), VykVec3 { 0.0, 0.0, 0.0 });
    for (int t = 0; t < nt; ++t) {
        const int* c = mesh->triangles + 3 * t;
        VykVec3 e1, e2, n;
        vyk_vec3_sub(&e1, &mesh->vertices[c[1]], &mesh->vertices[c[0]]);
        vyk_vec3_sub(&e2, &mesh->vertices[c[2]], &mesh->vertices[c[0]]);
        vyk_vec3_cross(&n, &e1, &e2);
        // A triangle without area has no direction and adds nothing.
        const double length = vyk_vec3_length(&n);
        if (!(length > 0.0))
            continue;
        vyk_vec3_scale(&n, 1.0 / length);
        for (int k = 0; k < 3; ++k)
            vyk_vec3_add(&normals[static_cast<size_t>(c[k])], &normals[static_cast<size_t>(c[k])], &n);
    }
    for (VykVec3& n : normals) {
        const double sq = vyk_vec3_length_sq(&n);
        // A normal that cancels out, or belongs to a vertex without triangles, becomes zero. Its
        // dot product with any other normal is then 0, which gives an angle of pi / 2.
        if (sq <= 1e-16)
            n = { 0.0, 0.0, 0.0 };
        else
            vyk_vec3_scale(&n, 1.0 / std::sqrt(sq));
    }
    for (int e = 0; e < hds->edge_count; ++e) {
        const V3dHalfEdge* h = hds->edges[e];
        // An edge without a mate lies on the border.
        if (!h->mate) {
            angles[static_cast<size_t>(e)] = M_PI;
            continue;
        }
        const VykVec3& a = normals[static_cast<size_t>(h->prev->vertex)];
        const VykVec3& b = normals[static_cast<size_t>(h->mate->prev->vertex)];
        // Rounding can carry the dot product of unit vectors just past 1.
        angles[static_cast<size_t>(e)] = std::acos(std::clamp(vyk_vec3_dot(&a, &b), -1.0, 1.0));
    }
}

void mark_by_hysteresis(const V3dHds* hds, const double* angles, double hard, double soft, uint8_t* feature)
{
    enum : uint8_t { kHard = 1, kSoft = 2 };
    // Per vertex, bit kHard is set when a hard edge touches it and bit kSoft when an accepted soft
    // edge does.
    std::vector<uint8_t> mark(static_cast<size_t>(hds->vertex_count), 0);
    const int ne = hds->edge_count;
    auto ends = [&](int e, int& u, int& v) {
        u = hds->edges[e]->vertex;
        v = v3d_hds_end_vertex(hds->edges[e]);
    };
    // Pass 1: every edge steeper than hard becomes a feature and marks both its ends hard.
    for (int e = 0; e < ne; ++e) {
        if (angles[static_cast<size_t>(e)] > hard) {
            feature[static_cast<size_t>(e)] = 1;
            int u, v;
            ends(e, u, v);
            mark[static_cast<size_t>(u)] |= kHard;
            mark[static_cast<size_t>(v)] |= kHard;
        }
    }
    // Pass 2: an edge with soft < angle <= hard joins only when one of its ends already touches a
    // hard edge. It adds only the soft bit, so soft edges never pull in further soft edges. NaN
    // angles fail both tests.
    for (int e = 0; e < ne; ++e) {
        const double a = angles[static_cast<size_t>(e)];
        if (!(a > soft && a <= hard))
            continue;
        int u, v;
        ends(e, u, v);
        if ((mark[static_cast<size_t>(u)] | mark[static_cast<size_t>(v)]) & kHard) {
            feature[static_cast<size_t>(e)] = 1;
            mark[static_cast<size_t>(u)] |= kSoft;
            mark[static_cast<size_t>(v)] |= kSoft;
        }
    }
    // Pass 3: any still-unflagged edge whose two ends both carry a mark is added whatever its
    // angle, which fills gaps between marked vertices. Marks do not change in this pass, so edge
    // order does not matter.
    for (int e = 0; e < ne; ++e) {
        int u, v;
        ends(e, u, v);
        if (!feature[static_cast<size_t>(e)] && mark[static_cast<size_t>(u)] && mark[static_cast<size_t>(v)])
            feature[static_cast<size_t>(e)] = 1;
    }
}

// True when the triangle of h has at least one unflagged edge, that is, when it is not fully
// flagged.
bool triangle_has_plain_edge(const V3dHalfEdge* h, const uint8_t* feature)
{
    return !feature[static_cast<size_t>(h->edge)] || !feature[static_cast<size_t>(h->next->edge)]
        || !feature[static_cast<size_t>(h->prev->edge)];
}

// Thins feature bands into curves one triangle at a time. False when memory runs out.
bool thin(const V3dHds* hds, uint8_t* feature)
{
    // The queue holds half-edge indices relative to hds->halfedges, so it remembers which side of
    // an edge is being worked on.
    std::unique_ptr<VykIntQueue, decltype(&vyk_intqueue_free)> queue(
        vyk_intqueue_new(kQueueBlock), &vyk_intqueue_free);
    if (!queue)
        return false;
    V3dHalfEdge* base = hds->halfedges;
    auto index = [&](const V3dHalfEdge* h) { return static_cast<int>(h - base); };
    for (;;) {
        // Seed with every flagged edge that borders, on either side, a triangle having an
        // unflagged edge; these are the edges on the rim of a band.
        for (int e = 0; e < hds->edge_count; ++e) {
            const V3dHalfEdge* h = hds->edges[e];
            if (feature[static_cast<size_t>(e)]
                && (triangle_has_plain_edge(h, feature)
                    || (h->mate && triangle_has_plain_edge(h->mate, feature))))
                if (!vyk_intqueue_push(queue.get(), index(h)))
                    return false;
        }
        int queued = 0;
        // Clears the edge of h and queues the other two edges of in's triangle, which may have
        // just become rim edges.
        auto clear_and_queue = [&](V3dHalfEdge* h, V3dHalfEdge* in) {
            feature[static_cast<size_t>(h->edge)] = 0;
            queued += 2;
            return vyk_intqueue_push(queue.get(), index(in->next))
                && vyk_intqueue_push(queue.get(), index(in->prev));
        };
        while (!vyk_intqueue_is_empty(queue.get())) {
            V3dHalfEdge* h = base + vyk_intqueue_pop(queue.get());
            if (!feature[static_cast<size_t>(h->edge)])
                continue;
            const int i = feature_count(hds, feature, h->vertex);
            const int j = feature_count(hds, feature, v3d_hds_end_vertex(h));
            bool ok = true;
            // An end with fewer than two flagged edges makes h a spur. A spur is removed only when
            // its other end is a junction of three or more, so plain curve ends and isolated edges
            // stay.
            if (i < 2 || j < 2) {
                if (i >= 3)
                    ok = clear_and_queue(h, h);
                else if (h->mate && j >= 3)
                    ok = clear_and_queue(h, h->mate);
            } else {
                // Both ends carry a curve here. h is dropped only when the triangle on one of its
                // sides is fully flagged, which opens that triangle.
                V3dHalfEdge* m = h->mate;
                if (feature[static_cast<size_t>(h->next->edge)]
                    && feature[static_cast<size_t>(h->prev->edge)])
                    ok = clear_and_queue(h, h);
                else if (m && feature[static_cast<size_t>(m->next->edge)]
                    && feature[static_cast<size_t>(m->prev->edge)])
                    ok = clear_and_queue(h, m);
            }
            if (!ok)
                return false;
        }
        // queued counts only the pushes made by clearing. The full scan is repeated until a round
        // clears nothing.
        if (queued == 0)
            return true;
    }
}

// Where more than two feature edges meet, keeps the straightest pair.
void resolve_junctions(const VykVec3* positions, const V3dHds* hds, uint8_t* feature)
{
    std::vector<std::pair<int, VykVec3>> edges;
    // Edges cleared at one vertex are already gone when later vertices are visited, so the result
    // depends on vertex order.
    for (int v = 0; v < hds->vertex_count; ++v) {
        edges.clear();
        for_ring(hds, v, [&](V3dHalfEdge* h, int neighbour) {
            if (!feature[static_cast<size_t>(h->edge)])
                return;
            VykVec3 d;
            vyk_vec3_sub(&d, &positions[neighbour], &positions[v]);
            vyk_vec3_normalize(&d);
            edges.emplace_back(h->edge, d);
        });
        if (edges.size() <= 2)
            continue;
        // The most opposed pair, the one with the smallest dot product, is the straightest, and
        // the first pair wins a tie. Example: directions at 0, 90 and 180 degrees give dots 0, -1
        // and 0, so the 0/180 pair stays and the 90 degree edge is cleared.
        size_t best_i = 0, best_j = 1;
        double best = kInfinity;
        for (size_t i = 0; i < edges.size(); ++i)
            for (size_t j = i + 1; j < edges.size(); ++j) {
                const double d = vyk_vec3_dot(&edges[i].second, &edges[j].second);
                if (d < best) {
                    best = d;
                    best_i = i;
                    best_j = j;
                }
            }
        for (size_t i = 0; i < edges.size(); ++i)
            if (i != best_i && i != best_j)
                feature[static_cast<size_t>(edges[i].first)] = 0;
    }
}

// A curve turning inside one triangle is moved to the triangle's third edge, and again across it.
void cut_corners(const V3dHds* hds, uint8_t* feature)
{
    for (int t = 0; t < hds->face_count; ++t) {
        // Each walk starts at triangle t and follows the moved curve into the next triangle,
        // across the edge it now uses.
        int face = t;
        while (face >= 0) {
            V3dHalfEdge* h[3] = { hds->faces[face], hds->faces[face]->next, hds->faces[face]->prev };
            int count = 0, plain = -1;
            bool border = false;
            // plain ends as the last unflagged edge found; when count is 2 it is the only one.
            for (int k = 0; k < 3; ++k) {
                if (feature[static_cast<size_t>(h[k]->edge)])
                    ++count;
                else
                    plain = k;
                border = border || !h[k]->mate;
            }
            // A triangle with a border edge is left as it is, which also guarantees that h[plain]
            // has a mate to step across.
            if (count != 2 || border)
                break;
            // The corner between the two feature edges lies opposite the plain edge.
            if (feature_count(hds, feature, h[plain]->prev->vertex) > 2)
                break;
            // Toggling clears the two feature edges and flags the plain one, so the curve skips
            // the corner, which is then left with no flagged edge.
            for (int k = 0; k < 3; ++k)
                feature[static_cast<size_t>(h[k]->edge)] ^= 1;
            // In the next triangle the newly flagged edge may meet another flagged edge, giving a
            // count of 2 again and another move.
            face = h[plain]->mate->face;
        }
    }
}

// Drops feature curves of fewer than min_edges edges. False when memory runs out.
bool drop_short_curves(const V3dHds* hds, uint8_t* feature, int min_edges)
{
    const int ne = hds->edge_count;
    std::vector<uint8_t> visited(static_cast<size_t>(ne));
    // Unflagged edges start as visited, so the search only ever collects flagged edges.
    for (int e = 0; e < ne; ++e)
        visited[static_cast<size_t>(e)] = !feature[static_cast<size_t>(e)];
    std::unique_ptr<VykIntQueue, decltype(&vyk_intqueue_free)> queue(
        vyk_intqueue_new(kQueueBlock), &vyk_intqueue_free);
    if (!queue)
        return false;
    std::vector<int> collected;
    // Each unvisited flagged edge starts a search over vertices. Every flagged edge reached
    // through a shared vertex joins collected, so a curve here is a connected group of flagged
    // edges, branches included.
    for (int e = 0; e < ne; ++e) {
        if (visited[static_cast<size_t>(e)])
            continue;
        const V3dHalfEdge* h = hds->edges[e];
        visited[static_cast<size_t>(e)] = 1;
        visited[static_cast<size_t>(h->next->edge)] = 1;
        collected.assign(1, e);
        if (!vyk_intqueue_push(queue.get(), h->vertex)
            || !vyk_intqueue_push(queue.get(), v3d_hds_end_vertex(h)))
            return false;
        bool ok = true;
        while (ok && !vyk_intqueue_is_empty(queue.get())) {
            const int v = vyk_intqueue_pop(queue.get());
            for_outgoing(hds, v, [&](V3dHalfEdge* s) {
                if (!ok || visited[static_cast<size_t>(s->edge)])
                    return;
                visited[static_cast<size_t>(s->edge)] = 1;
                collected.push_back(s->edge);
                ok = vyk_intqueue_push(queue.get(), v3d_hds_end_vertex(s)) != 0;
            });
        }
        if (!ok)
            return false;
        // Example: with min_edges 3, a group of two connected edges is cleared and a group of
        // three is kept.
        if (static_cast<int>(collected.size()) < min_edges)
            for (int c : collected)
                feature[static_cast<size_t>(c)] = 0;
    }
    return true;
}

// Layers of triangles around the feature edges: 0 next to them, -2 never reached.
int feature_distances(const V3dHds* hds, const uint8_t* feature, int* distance)
{
    // -2 means not reached. -1 means queued for the next layer but not yet given a layer number.
    std::fill(distance, distance + hds->face_count, -2);
    int layers = 0;
    std::vector<V3dHalfEdge*> layer, next;
    for (int e = 0; e < hds->edge_count; ++e) {
        if (!feature[static_cast<size_t>(e)])
            continue;
        // Layer 0 holds both half-edges of each flagged edge.
        layer.push_back(hds->edges[e]);
        if (hds->edges[e]->mate)
            layer.push_back(hds->edges[e]->mate);
    }
    for (int n = 0; !layer.empty(); ++n) {
        layers = n + 1;
        next.clear();
        for (V3dHalfEdge* h : layer) {
            // Every triangle around either end of a layer half-edge gets layer number n unless it
            // already has one. Distance therefore counts rings of vertex fans, not steps across
            // edges.
            for (int v : { h->vertex, h->next->vertex }) {
                for_outgoing(hds, v, [&](V3dHalfEdge* s) {
                    int& d = distance[static_cast<size_t>(s->face)];
                    if (d < 0)
                        d = n;
                    // s->next is the edge of s's triangle opposite v. The triangle across it, if
                    // unreached, seeds the next layer and is marked -1 so it is pushed only once.
                    V3dHalfEdge* across = s->next->mate;
                    if (across && distance[static_cast<size_t>(across->face)] == -2) {
                        distance[static_cast<size_t>(across->face)] = -1;
                        next.push_back(across);
                    }
                });
            }
        }
        layer.swap(next);
    }
    // The number of layers run; 0 when no edge is flagged.
    return layers;
}

} // namespace

int v3d_edges_angles(const V3dMesh* mesh, const V3dHds* hds, double* angles)
{
    // angles must hold hds->edge_count values. The vertex counts must match because normals are
    // indexed by mesh vertex but read through half-edge vertex ids.
    if (!mesh || !hds || !angles || hds->vertex_count != mesh->vertex_count)
        return 0;
    try {
        edge_angles(mesh, hds, angles);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

void v3d_edges_hysteresis(const V3dHds* hds, const double* angles, double hard, double soft, uint8_t* flags)
{
    if (!hds || !angles || !flags)
        return;
    // Zeroed first because the passes only ever set flags.
    std::fill(flags, flags + hds->edge_count, 0);
    mark_by_hysteresis(hds, angles, hard, soft, flags);
}

int v3d_edges_thin(const V3dHds* hds, uint8_t* flags)
{
    // 1 when thinning finished. 0 for null arguments or when a queue push fails, in which case
    // flags may already be partly thinned.
    return hds && flags && thin(hds, flags) ? 1 : 0;
}

void v3d_edges_resolve_junctions(const V3dHds* hds, const VykVec3* positions, uint8_t* flags)
{
    if (hds && positions && flags)
        resolve_junctions(positions, hds, flags);
}

void v3d_edges_cut_corners(const V3dHds* hds, uint8_t* flags)
{
    if (hds && flags)
        cut_corners(hds, flags);
}

int v3d_edges_drop_short(const V3dHds* hds, uint8_t* flags, int min_edges)
{
    if (!hds || !flags)
        return 0;
    try {
        return drop_short_curves(hds, flags, min_edges) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int v3d_edges_triangle_distances(const V3dHds* hds, const uint8_t* flags, int* distances)
{
    if (!hds || !flags || !distances)
        return -1;
    try {
        return feature_distances(hds, flags, distances);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// Index of the largest of n values, the first one on ties; -1 when there are no values.
int v3d_edges_max(int n, const double* values)
{
    if (!values || n <= 0)
        return -1;
    int best = 0;
    for (int e = 1; e < n; ++e)
        if (values[e] > values[best])
            best = e;
    return best;
}

namespace {

// Only edges without a mate, the border edges, compete. The result is -1 when there are none, and
// strict comparison keeps the first edge on ties.
int border_extreme(const V3dHds* hds, const double* values, bool largest)
{
    if (!hds || !values)
        return -1;
    int best = -1;
    for (int e = 0; e < hds->edge_count; ++e) {
        if (hds->edges[e]->mate)
            continue;
        if (best < 0 || (largest ? values[e] > values[best] : values[e] < values[best]))
            best = e;
    }
    return best;
}

} // namespace

int v3d_edges_border_max(const V3dHds* hds, const double* values)
{
    return border_extreme(hds, values, true);
}

int v3d_edges_border_min(const V3dHds* hds, const double* values)
{
    return border_extreme(hds, values, false);
}

// Sets each flag to value > threshold and returns how many were set. For n <= 0 nothing is written
// and 0 is returned.
int v3d_edges_threshold(int n, const double* values, double threshold, uint8_t* flags)
{
    if (!values || !flags)
        return 0;
    int count = 0;
    for (int e = 0; e < n; ++e) {
        flags[e] = values[e] > threshold ? 1 : 0;
        count += flags[e];
    }
    return count;
}

int v3d_edges_mark_top(int n, const double* values, double fraction, uint8_t* flags)
{
    if (!values || !flags || n <= 0)
        return 0;
    // k = round(fraction * n), with the fraction clamped to [0, 1]. Example: n = 10 and fraction
    // 0.25 give 2.5, which lround takes to 3.
    const int k = static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * n));
    try {
        std::vector<int> order(static_cast<size_t>(n));
        for (int e = 0; e < n; ++e)
            order[static_cast<size_t>(e)] = e;
        // Stable sort by falling value, so among equal values the lower index is marked first.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return values[a] > values[b]; });
        // flags is cleared only after order was built, so a failed allocation leaves it untouched.
        std::fill(flags, flags + n, 0);
        for (int i = 0; i < k; ++i)
            flags[order[static_cast<size_t>(i)]] = 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return k;
}

int v3d_edges_grow(const V3dHds* hds, uint8_t* flags, int times)
{
    if (!hds || !flags)
        return 0;
    int added = 0;
    try {
        std::vector<uint8_t> before(static_cast<size_t>(hds->edge_count));
        for (int round = 0; round < times; ++round) {
            // Each round grows from the flags it started with, so a round adds one ring.
            std::copy(flags, flags + hds->edge_count, before.begin());
            // Every triangle that had any flagged edge at the start of the round gets all three of
            // its edges flagged. times <= 0 changes nothing.
            for (int f = 0; f < hds->face_count; ++f) {
                const V3dHalfEdge* h = hds->faces[f];
                const int e[3] = { h->edge, h->next->edge, h->prev->edge };
                if (!before[static_cast<size_t>(e[0])] && !before[static_cast<size_t>(e[1])]
                    && !before[static_cast<size_t>(e[2])])
                    continue;
                for (int k : e)
                    if (!flags[k]) {
                        // added counts only edges that were 0 before, over all rounds.
                        flags[k] = 1;
                        ++added;
                    }
            }
        }
    } catch (const std::bad_alloc&) {
        return added;
    }
    return added;
}

int v3d_edges_close_gaps(const V3dHds* hds, uint8_t* flags)
{
    if (!hds || !flags)
        return 0;
    int added = 0;
    try {
        // Curve ends are taken before any gap is closed, so one end closes at most one gap.
        std::vector<uint8_t> end(static_cast<size_t>(hds->vertex_count));
        for (int v = 0; v < hds->vertex_count; ++v)
            end[static_cast<size_t>(v)] = feature_count(hds, flags, v) == 1;
        // Only a gap of exactly one edge closes: an unflagged edge joining two curve ends.
        // Example: curves ending at u and w, with u-w an edge, get that edge flagged, and both
        // vertices stop being ends.
        for (int e = 0; e < hds->edge_count; ++e) {
            const V3dHalfEdge* h = hds->edges[e];
            const int u = h->vertex, w = v3d_hds_end_vertex(h);
            if (flags[e] || !end[static_cast<size_t>(u)] || !end[static_cast<size_t>(w)])
                continue;
            flags[e] = 1;
            end[static_cast<size_t>(u)] = end[static_cast<size_t>(w)] = 0;
            ++added;
        }
    } catch (const std::bad_alloc&) {
        return added;
    }
    return added;
}

VykIntArray* v3d_edges_curve_ends(const V3dHds* hds, const uint8_t* flags)
{
    if (!hds || !flags)
        return nullptr;
    // The caller owns the returned array. On a failed append it is freed here and nullptr is
    // returned.
    VykIntArray* ends = vyk_intarray_new(1024);
    if (!ends)
        return nullptr;
    // Curve ends are the vertices with exactly one flagged edge around them.
    for (int v = 0; v < hds->vertex_count; ++v)
        if (feature_count(hds, flags, v) == 1 && !vyk_intarray_append(ends, v)) {
            vyk_intarray_free(ends);
            return nullptr;
        }
    return ends;
}
