// Texture atlas: components, feature curves, chart growth and the build that ties them together.
#include "geometry/atlas.h"

#include "geometry/feature_edges.h"
#include "geometry/half_edge.h"
#include "geometry/hds_ring_detail.h"
#include "geometry/mesh.h"
#include "libvyk/array.h"
#include "libvyk/hash.h"
#include "libvyk/heap.h"
#include "libvyk/pool.h"
#include "libvyk/progress.h"
#include "libvyk/vec.h"
#include "libvyk/vec2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr int kHeapCapacity = 65536;
constexpr int kShortCurve = 15; // feature curves of fewer edges are dropped
// Divisor in the compactness measure p*p/(area*kCompactnessNorm) that place computes; a unit
// square (perimeter 4, area 1) scores 16/28.8, about 0.56.
constexpr double kCompactnessNorm = 28.8;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

using HdsPtr = std::unique_ptr<V3dHds, decltype(&v3d_hds_free)>;

// Frees every chart in the list and then the list itself, so a ListPtr owns the charts it holds.
struct ListDeleter {
    void operator()(V3dChartList* list) const
    {
        v3d_chartlist_free_charts(list);
        v3d_chartlist_free(list);
    }
};
using ListPtr = std::unique_ptr<V3dChartList, ListDeleter>;

struct MeshArrayDeleter {
    void operator()(VykPtrArray* meshes) const
    {
        for (int i = 0; i < vyk_ptrarray_count(meshes); ++i)
            v3d_mesh_free(static_cast<V3dMesh*>(vyk_ptrarray_get(meshes, i)));
        vyk_ptrarray_free(meshes);
    }
};
using MeshArrayPtr = std::unique_ptr<VykPtrArray, MeshArrayDeleter>;

VykVec2 sub(const VykVec2& a, const VykVec2& b)
{
    return { a.x - b.x, a.y - b.y };
}

// Twice the signed area of the triangle spanned by a and b; positive when b lies counterclockwise
// of a.
double cross(const VykVec2& a, const VykVec2& b)
{
    return a.x * b.y - a.y * b.x;
}

using v3d_detail::for_outgoing;
using v3d_detail::for_ring;

// ---- chart growth -------------------------------------------------------------------------------

struct Candidate {
    int vertex;
    VykVec2 position;
    double stretch;
    // How much the chart perimeter changes if the vertex joins: the lengths of the new border
    // segments minus the wedge edges that turn interior.
    double perimeter_change;
    double area_change;
    float cost;
    int slot; // kept by the heap
    int far[2]; // far ends of the two border edges the vertex would create
};

// One untaken triangle (t, a, b) whose edge a-b is already a chart edge while neither edge at t
// is; place combines all wedges of one vertex.
struct Wedge {
    VykVec2 position; // of t unfolded across a-b
    double weight;
    double largest_stretch;
    int t, a, b;
    int edge_ta, edge_ab, edge_bt;
};

struct Limits {
    double max_stretch;
    double max_compactness;
    // Zero or less means there is no vertex limit (see grow_chart).
    int max_chart_vertices;
};

// Largest singular value or inverse smallest one of the map from the plane triangle to the 3-D
// one; infinite for a plane triangle without area or a 3-D triangle flattened to a line.
double stretch(const VykVec2& p1, const VykVec2& p2, const VykVec2& p3, const VykVec3& q1, const VykVec3& q2,
    const VykVec3& q3)
{
    // area2 is twice the signed area of the plane triangle; its sign cancels in the squares below,
    // so either winding works.
    const double area2 = cross(sub(p2, p1), sub(p3, p1));
    if (area2 == 0.0 || !std::isfinite(area2))
        return kInfinity;
    const double r = 1.0 / area2;
    // s and t are gradients of the barycentric coordinates, so ss is the derivative of the 3-D
    // point along plane x and st the derivative along plane y with its sign flipped.
    const double s1 = (p2.y - p3.y) * r, s2 = (p3.y - p1.y) * r, s3 = (p1.y - p2.y) * r;
    const double t1 = (p2.x - p3.x) * r, t2 = (p3.x - p1.x) * r, t3 = (p1.x - p2.x) * r;
    const VykVec3 ss = { q1.x * s1 + q2.x * s2 + q3.x * s3, q1.y * s1 + q2.y * s2 + q3.y * s3,
        q1.z * s1 + q2.z * s2 + q3.z * s3 };
    const VykVec3 st = { q1.x * t1 + q2.x * t2 + q3.x * t3, q1.y * t1 + q2.y * t2 + q3.y * t3,
        q1.z * t1 + q2.z * t2 + q3.z * t3 };
    // a, b and c are the entries of the 2x2 metric of ss and st; big and small are the square
    // roots of its two eigenvalues, clamped at zero against rounding.
    const double a = vyk_vec3_dot(&ss, &ss), b = vyk_vec3_dot(&ss, &st), c = vyk_vec3_dot(&st, &st);
    const double root = std::sqrt((a - c) * (a - c) + 4.0 * b * b);
    const double big = std::sqrt(std::max(0.0, (a + c + root) / 2.0));
    const double small = std::sqrt(std::max(0.0, (a + c - root) / 2.0));
    // The unit triangle (0,0),(1,0),(0,1) mapped onto itself gives ss (1,0,0), st (0,-1,0), a = c
    // = 1 and b = 0, so big = small = 1 and the stretch is 1.
    const double result = std::max(big, small > 0.0 ? 1.0 / small : kInfinity);
    return std::isnan(result) ? kInfinity : result;
}

// Working state of the charts of one component.
class ChartMaker
{
public:
    ChartMaker(const V3dMesh* mesh, const V3dHds* hds, const Limits& limits, VykProgress* progress)
        : mesh_(mesh)
        , hds_(hds)
        , limits_(limits)
        , progress_(progress)
    {
    }
    ~ChartMaker()
    {
        vyk_heap_free(heap_);
        vyk_hash_free(candidates_);
        if (atoms_)
            vyk_atoms_free(atoms_);
    }

    // Must succeed before grow is called; it sizes the per-face, per-edge and per-vertex arrays
    // for this component's half-edge structure, and returns false when an allocation fails.
    bool init()
    {
        heap_ = vyk_heap_new(kHeapCapacity);
        candidates_ = vyk_hash_new();
        atoms_ = vyk_atoms_new(sizeof(Candidate), 4096 * sizeof(Candidate));
        if (!heap_ || !candidates_ || !atoms_)
            return false;
        taken_.assign(static_cast<size_t>(hds_->face_count), 0);
        chart_edge_.assign(static_cast<size_t>(hds_->edge_count), 0);
        border_slot_.assign(static_cast<size_t>(hds_->edge_count), -1);
        local_.assign(static_cast<size_t>(hds_->vertex_count), -1);
        return true;
    }

    bool is_taken(int face) const { return taken_[static_cast<size_t>(face)] != 0; }

    // Null when cancelled or out of memory.
    V3dChart* grow(int seed, int component_triangles)
    {
        // Charts are grown one after another on the same maker; taken_ carries over from chart to
        // chart, and release resets everything else.
        chart_ = v3d_chart_new(0, 0);
        if (!chart_)
            return nullptr;
        component_triangles_ = component_triangles;
        const bool ok = grow_chart(seed);
        // release reads the chart's triangle tags and vertex ids, so it runs while chart_ still
        // points at the chart. It also runs on failure, which leaves the maker ready for the next
        // seed.
        release();
        V3dChart* chart = chart_;
        chart_ = nullptr;
        if (!ok) {
            v3d_chart_free(chart);
            return nullptr;
        }
        // After growth, every y coordinate of the chart is negated.
        for (int v = 0; v < chart->vertex_count; ++v)
            chart->positions[v].y = -chart->positions[v].y;
        return chart;
    }

private:
    const VykVec3& p3(int v) const { return mesh_->vertices[v]; }
    // Valid only for vertices already in the current chart, where local_ holds a chart index.
    const VykVec2& p2(int v) const { return chart_->positions[local_[static_cast<size_t>(v)]]; }

    bool grow_chart(int seed)
    {
        V3dHalfEdge* h0 = hds_->faces[seed];
        const int v0 = h0->vertex, v1 = h0->next->vertex, v2 = h0->prev->vertex;
        // The seed is laid flat with v1 at the origin and v2 on the positive x axis at its 3-D
        // distance; unfold puts v0 to the left of v1-v2, which gives the seed positive area.
        const VykVec2 q1 = { 0.0, 0.0 }, q2 = { vyk_vec3_distance(&p3(v2), &p3(v1)), 0.0 };
        const VykVec2 q0 = unfold(v0, v1, v2, q1, q2);
        if (!add_vertex(v0, q0) || !add_vertex(v1, q1) || !add_vertex(v2, q2) || !add_triangle(seed))
            return false;
        perimeter_ = vyk_vec2_distance(&q0, &q1) + vyk_vec2_distance(&q1, &q2) + vyk_vec2_distance(&q2, &q0);
        area_ = cross(sub(q1, q0), sub(q2, q0)) / 2.0;
        // Each untaken neighbour across a seed edge offers its opposite vertex as a first
        // candidate.
        for (V3dHalfEdge* h : { h0, h0->next, h0->prev })
            if (h->mate && !is_taken(h->mate->face) && !update(h->mate->prev->vertex))
                return false;

        while (!vyk_heap_is_empty(heap_)) {
            if (vyk_progress_is_cancelled(progress_))
                return false;
            auto* c = static_cast<Candidate*>(vyk_heap_pop(heap_));
            // The record is copied out and returned to the pool, so only the copy is used from
            // here on; the hash no longer maps the vertex.
            vyk_hash_remove(candidates_, static_cast<uint32_t>(c->vertex));
            const Candidate cand = *c;
            vyk_atoms_dealloc(atoms_, c);
            // A candidate whose new border segments would cut the border is dropped; a later
            // update of a neighbour can offer it again.
            if (crosses_border(cand))
                continue;
            if (!join(cand))
                return false;
            vyk_progress_set(progress_, static_cast<double>(chart_->triangle_count) / component_triangles_);
            // The check follows the join, so with a limit of 3 the seed's three vertices still get
            // one joined vertex and the chart stops at 4.
            if (limits_.max_chart_vertices > 0 && chart_->vertex_count >= limits_.max_chart_vertices)
                break;
        }
        return true;
    }

    // Position of t when its triangle (t, a, b) is laid against the plane edge a-b.
    VykVec2 unfold(int t, int a, int b, const VykVec2& a2, const VykVec2& b2) const
    {
        VykVec3 e, ta, foot;
        vyk_vec3_sub(&e, &p3(b), &p3(a));
        const double ee = vyk_vec3_length_sq(&e);
        if (ee < 1e-8)
            return a2;
        vyk_vec3_sub(&ta, &p3(t), &p3(a));
        // c is how far along a-b the foot of t lies, and h is its distance from that line; the
        // plane point keeps both and lies left of a2-b2. With a (0,0,0), b (2,0,0), t (1,1,0), a2
        // (0,0) and b2 (2,0), c is 0.5, h is 1 and the result is (1,1).
        const double c = vyk_vec3_dot(&ta, &e) / ee;
        foot = e;
        vyk_vec3_scale(&foot, c);
        const double h = vyk_vec3_distance(&ta, &foot);
        VykVec2 n = { -(b2.y - a2.y), b2.x - a2.x };
        vyk_vec2_normalize(&n);
        return { a2.x + c * (b2.x - a2.x) + h * n.x, a2.y + c * (b2.y - a2.y) + h * n.y };
    }

    bool add_vertex(int v, const VykVec2& position)
    {
        const int i = v3d_chart_add_vertex(chart_, v, &position);
        // The index is stored even when negative, so a failed add leaves the vertex with no valid
        // index.
        local_[static_cast<size_t>(v)] = i;
        return i >= 0;
    }

    bool add_triangle(int face)
    {
        V3dHalfEdge* h = hds_->faces[face];
        if (v3d_chart_add_triangle(chart_, face, local_[static_cast<size_t>(h->vertex)],
                local_[static_cast<size_t>(h->next->vertex)], local_[static_cast<size_t>(h->prev->vertex)])
            < 0)
            return false;
        taken_[static_cast<size_t>(face)] = 1;
        // Each edge of the new triangle toggles. An edge already on the border is shared with the
        // chart and turns interior; any other edge becomes border. chart_edge_ stays set in both
        // cases, so interior edges remain chart edges.
        for (V3dHalfEdge* s : { h, h->next, h->prev }) {
            const int e = s->edge;
            int& slot = border_slot_[static_cast<size_t>(e)];
            if (slot >= 0) {
                // Removal swaps in the last entry: border [e5, e7, e9] losing e5 at slot 0 becomes
                // [e9, e7], with e9 now at slot 0. slot is a reference into border_slot_, so it is
                // cleared last; when the edge is itself the last entry it still ends at -1.
                const int last = border_.back();
                border_[static_cast<size_t>(slot)] = last;
                border_slot_[static_cast<size_t>(last)] = slot;
                border_.pop_back();
                slot = -1;
            } else {
                slot = static_cast<int>(border_.size());
                border_.push_back(e);
                chart_edge_[static_cast<size_t>(e)] = 1;
            }
        }
        return true;
    }

    // Tests the two segments from the candidate's position to its far ends against every border
    // edge that does not touch that far end. A result of 1 from the intersection test rejects the
    // candidate. The cost of the test grows with the border length.
    bool crosses_border(const Candidate& c) const
    {
        for (int k = 0; k < 2; ++k) {
            const int far = c.far[k];
            const VykVec2& q = p2(far);
            for (int e : border_) {
                const V3dHalfEdge* h = hds_->edges[e];
                const int u = h->vertex, w = v3d_hds_end_vertex(h);
                if (u == far || w == far)
                    continue;
                if (vyk_vec2_segment_intersect(nullptr, &c.position, &q, &p2(u), &p2(w)) == 1)
                    return true;
            }
        }
        return false;
    }

    bool join(const Candidate& c)
    {
        const int t = c.vertex;
        if (!add_vertex(t, c.position))
            return false;
        bool ok = true;
        // The vertex's wedges join the chart: every untaken triangle around t whose edge opposite
        // t is already a chart edge. Once one add fails, ok stops any further adds.
        for_outgoing(hds_, t, [&](V3dHalfEdge* s) {
            if (ok && !is_taken(s->face) && chart_edge_[static_cast<size_t>(s->next->edge)])
                ok = add_triangle(s->face);
        });
        if (!ok)
            return false;
        area_ += c.area_change;
        perimeter_ += c.perimeter_change;
        // Joining changes the border around t, so every neighbour outside the chart is evaluated
        // again.
        for_ring(hds_, t, [&](V3dHalfEdge*, int n) {
            if (ok && local_[static_cast<size_t>(n)] < 0)
                ok = update(n);
        });
        return ok;
    }

    // Re-evaluates the candidate of vertex t. False only when memory runs out.
    bool update(int t)
    {
        if (local_[static_cast<size_t>(t)] >= 0)
            return true;
        wedges_.clear();
        // A triangle around t is a wedge only if it is untaken, its edge opposite t is a chart
        // edge and neither edge at t is; one edge at t already in the chart rules the triangle
        // out.
        for_outgoing(hds_, t, [&](V3dHalfEdge* s) {
            if (is_taken(s->face) || !chart_edge_[static_cast<size_t>(s->next->edge)]
                || chart_edge_[static_cast<size_t>(s->edge)]
                || chart_edge_[static_cast<size_t>(s->prev->edge)])
                return;
            Wedge w {};
            w.t = t;
            w.a = s->next->vertex;
            w.b = s->prev->vertex;
            w.edge_ta = s->edge;
            w.edge_ab = s->next->edge;
            w.edge_bt = s->prev->edge;
            wedges_.push_back(w);
        });
        auto* existing = static_cast<Candidate*>(vyk_hash_lookup(candidates_, static_cast<uint32_t>(t)));
        Candidate c {};
        c.vertex = t;
        // No wedges, or a refused placement, withdraws any candidate the vertex already had.
        if (wedges_.empty() || !place(c)) {
            if (existing) {
                vyk_heap_remove(heap_, existing->slot);
                vyk_hash_remove(candidates_, static_cast<uint32_t>(t));
                vyk_atoms_dealloc(atoms_, existing);
            }
            return true;
        }
        // An existing record is overwritten in place, keeping its heap slot, and its key is
        // updated.
        if (existing) {
            const int slot = existing->slot;
            *existing = c;
            existing->slot = slot;
            vyk_heap_update(heap_, slot, c.cost);
            return true;
        }
        auto* fresh = static_cast<Candidate*>(vyk_atoms_alloc(atoms_));
        if (!fresh)
            return false;
        *fresh = c;
        // On a failed push the fresh record goes back to the pool, and the whole growth fails.
        if (!vyk_heap_push(heap_, fresh, c.cost, &fresh->slot)) {
            vyk_atoms_dealloc(atoms_, fresh);
            return false;
        }
        vyk_hash_insert(candidates_, static_cast<uint32_t>(t), fresh);
        return true;
    }

    // Fills position, stretch, changes, far ends and cost; false when the placement is refused.
    bool place(Candidate& c)
    {
        const VykVec3& t3 = p3(c.vertex);
        // Each wedge proposes the spot where t lands when its triangle is unfolded across its
        // chart edge a-b.
        for (Wedge& w : wedges_)
            w.position = unfold(w.t, w.a, w.b, p2(w.a), p2(w.b));
        if (wedges_.size() == 1) {
            c.position = wedges_[0].position;
        } else {
            double sum = 0.0;
            VykVec2 mean = { 0.0, 0.0 };
            for (Wedge& w : wedges_) {
                // A wedge's weight is the inverse of the worst stretch its spot causes in the
                // other wedges, floored at 1. Spots that stretch the others by 2 and by 1 weigh
                // 0.5 and 1, giving (0.5 P1 + P2) / 1.5.
                w.largest_stretch = 1.0;
                for (const Wedge& o : wedges_)
                    if (&o != &w)
                        w.largest_stretch = std::max(
                            w.largest_stretch, stretch(w.position, p2(o.a), p2(o.b), t3, p3(o.a), p3(o.b)));
                // An unbounded stretch gives the wedge no weight rather than a NaN.
                w.weight = std::isfinite(w.largest_stretch) ? 1.0 / w.largest_stretch : 0.0;
                sum += w.weight;
                mean.x += w.weight * w.position.x;
                mean.y += w.weight * w.position.y;
            }
            if (!(sum > 0.0))
                return false;
            c.position = { mean.x / sum, mean.y / sum };
        }
        c.stretch = 1.0;
        for (const Wedge& w : wedges_)
            c.stretch = std::max(c.stretch, stretch(c.position, p2(w.a), p2(w.b), t3, p3(w.a), p3(w.b)));
        // Written as a negated <= so that a NaN stretch is refused too; the 1e-8 absorbs rounding
        // at the limit.
        if (!(c.stretch <= limits_.max_stretch + 1e-8))
            return false;

        double perimeter = 0.0, area = 0.0;
        int open_edges[8], open_far[8], open = 0;
        // toggle keeps the edges at t that occur in an odd number of wedges, since an edge shared
        // by neighbouring wedges is entered and then removed again. More than eight open edges
        // refuses the vertex.
        auto toggle = [&](int edge, int far) {
            for (int i = 0; i < open; ++i)
                if (open_edges[i] == edge) {
                    open_edges[i] = open_edges[open - 1];
                    open_far[i] = open_far[open - 1];
                    --open;
                    return true;
                }
            if (open == 8)
                return false;
            open_edges[open] = edge;
            open_far[open++] = far;
            return true;
        };
        for (const Wedge& w : wedges_) {
            const VykVec2 &a = p2(w.a), &b = p2(w.b);
            // Each chart edge a-b under a wedge stops being border, so its length leaves the
            // perimeter.
            if (chart_edge_[static_cast<size_t>(w.edge_ab)])
                perimeter -= vyk_vec2_distance(&a, &b);
            if (!toggle(w.edge_ta, w.a) || !toggle(w.edge_bt, w.b))
                return false;
            const double wedge_area = cross(sub(a, c.position), sub(b, c.position)) / 2.0;
            // Every wedge must keep positive area with t at the chosen spot, so none of the new
            // triangles is folded over.
            if (!(wedge_area > 0.0))
                return false;
            area += wedge_area;
        }
        // Exactly two open edges means the wedges form one contiguous fan. A fan of three wedges
        // toggles six times and four of those cancel; the two outer edges become the new border,
        // and their far vertices are kept for crosses_border.
        if (open != 2)
            return false;
        c.far[0] = open_far[0];
        c.far[1] = open_far[1];
        perimeter
            += vyk_vec2_distance(&c.position, &p2(c.far[0])) + vyk_vec2_distance(&c.position, &p2(c.far[1]));
        c.perimeter_change = perimeter;
        c.area_change = area;
        const double p = perimeter_ + perimeter;
        // Compactness of the chart after the join; the negated <= again refuses NaN.
        const double compactness = p * p / ((area_ + area) * kCompactnessNorm);
        if (!(compactness <= limits_.max_compactness))
            return false;
        c.cost = static_cast<float>(compactness + c.stretch);
        return true;
    }

    // Empties the candidates and the per-chart flags for the next chart.
    void release()
    {
        // Candidates are dropped, and the per-edge and per-vertex flags are reset only where the
        // chart touched them, so the reset costs the chart's size rather than the component's.
        // taken_ is kept.
        while (!vyk_heap_is_empty(heap_)) {
            auto* c = static_cast<Candidate*>(vyk_heap_pop(heap_));
            vyk_hash_remove(candidates_, static_cast<uint32_t>(c->vertex));
            vyk_atoms_dealloc(atoms_, c);
        }
        for (int e : border_)
            border_slot_[static_cast<size_t>(e)] = -1;
        border_.clear();
        // Clearing all three edges of every chart triangle covers interior and border edges alike.
        for (int i = 0; i < chart_->triangle_count; ++i) {
            V3dHalfEdge* h = hds_->faces[chart_->tags[i]];
            for (const V3dHalfEdge* s : { h, h->next, h->prev })
                chart_edge_[static_cast<size_t>(s->edge)] = 0;
        }
        for (int v = 0; v < chart_->vertex_count; ++v)
            local_[static_cast<size_t>(chart_->ids[v])] = -1;
    }

    const V3dMesh* mesh_;
    const V3dHds* hds_;
    Limits limits_;
    VykProgress* progress_;
    // Holds Candidate pointers keyed by cost; each record keeps its slot so it can be updated or
    // removed.
    VykHeap* heap_ = nullptr;
    VykHashTable* candidates_ = nullptr; // vertex -> Candidate
    // Pool that the Candidate records come from and return to.
    VykAtoms* atoms_ = nullptr;
    std::vector<uint8_t> taken_; // per face, across all charts of the component
    std::vector<uint8_t> chart_edge_; // per edge, inside or on the border of the current chart
    std::vector<int> border_slot_; // per edge its index in border_, -1 when not on the border
    std::vector<int> border_;
    std::vector<int> local_; // per vertex its index in the current chart, -1 outside
    std::vector<Wedge> wedges_;
    V3dChart* chart_ = nullptr;
    double perimeter_ = 0.0, area_ = 0.0;
    int component_triangles_ = 1;
};

// The charts of one connected mesh; null when cancelled or out of memory.
V3dChartList* make_charts(
    const V3dMesh* mesh, double hard, double soft, const Limits& limits, VykProgress* progress)
{
    HdsPtr hds(v3d_mesh_hds(mesh), &v3d_hds_free);
    if (!hds)
        return nullptr;
    ListPtr list(v3d_chartlist_new(0));
    if (!list)
        return nullptr;
    // Each failing feature-edge step below ends with null; the angle and feature arrays are freed
    // at the end of the block.
    const int nt = mesh->triangle_count;
    std::vector<int> distance(static_cast<size_t>(nt));
    {
        std::vector<double> angles(static_cast<size_t>(hds->edge_count));
        std::vector<uint8_t> feature(static_cast<size_t>(hds->edge_count), 0);
        if (!v3d_edges_angles(mesh, hds.get(), angles.data()))
            return nullptr;
        v3d_edges_hysteresis(hds.get(), angles.data(), hard, soft, feature.data());
        if (!v3d_edges_thin(hds.get(), feature.data()))
            return nullptr;
        v3d_edges_resolve_junctions(hds.get(), mesh->vertices, feature.data());
        v3d_edges_cut_corners(hds.get(), feature.data());
        if (!v3d_edges_drop_short(hds.get(), feature.data(), kShortCurve)
            || v3d_edges_triangle_distances(hds.get(), feature.data(), distance.data()) < 0)
            return nullptr;
    }

    ChartMaker maker(mesh, hds.get(), limits, progress);
    if (!maker.init())
        return nullptr;
    int in_charts = 0;
    // Each chart's progress runs from the fraction of triangles already charted up to 1; a chart
    // that the list refuses is freed here.
    auto grow = [&](int seed) {
        vyk_progress_push(progress, static_cast<double>(in_charts) / nt, 1.0);
        V3dChart* chart = maker.grow(seed, nt);
        vyk_progress_pop(progress);
        if (!chart)
            return false;
        in_charts += chart->triangle_count;
        if (v3d_chartlist_append(list.get(), chart) < 0) {
            v3d_chart_free(chart);
            return false;
        }
        return true;
    };
    int seed = 0;
    // The first seed is the triangle with the largest distance, the lowest index on ties.
    for (int t = 1; t < nt; ++t)
        if (distance[static_cast<size_t>(t)] > distance[static_cast<size_t>(seed)])
            seed = t;
    // Later seeds: for every triangle in order, the triangle across its first edge; the one with
    // the largest distance that is not in a chart yet, the first found on ties. Triangles only
    // ever join charts, so one ordered pass over these candidates finds every next seed.
    std::vector<std::pair<int, int>> across; // (-distance, triangle whose first edge it lies across)
    across.reserve(static_cast<size_t>(nt));
    for (int t = 0; t < nt; ++t) {
        const V3dHalfEdge* mate = hds->faces[t]->mate;
        // A triangle with no mate across its first edge, or whose mate has a negative distance,
        // offers no seed.
        if (mate && distance[static_cast<size_t>(mate->face)] >= 0)
            across.emplace_back(-distance[static_cast<size_t>(mate->face)], t);
    }
    // Sorting the pairs puts the largest distance first, then the lower triangle index.
    std::sort(across.begin(), across.end());
    size_t next = 0;
    while (seed >= 0) {
        if (!grow(seed))
            return nullptr;
        seed = -1;
        // next never moves back, so each entry is examined once across all seeds.
        for (; next < across.size(); ++next) {
            const int face = hds->faces[across[next].second]->mate->face;
            if (!maker.is_taken(face)) {
                seed = face;
                break;
            }
        }
    }
    // Any triangle that no seed reached starts a chart of its own, in index order.
    for (int t = 0; t < nt; ++t)
        if (!maker.is_taken(t) && !grow(t))
            return nullptr;
    // Ownership of the list and its charts passes to the caller.
    return list.release();
}

} // namespace

// Splits the mesh into one new mesh per connected component that has triangles. The caller owns
// the array and its meshes; any failure frees what was built and returns null.
VykPtrArray* v3d_mesh_split_components(const V3dMesh* mesh)
{
    if (!mesh)
        return nullptr;
    HdsPtr hds(v3d_mesh_hds(mesh), &v3d_hds_free);
    if (!hds)
        return nullptr;
    MeshArrayPtr result(vyk_ptrarray_new(4));
    if (!result)
        return nullptr;
    const int nv = mesh->vertex_count, nt = mesh->triangle_count;
    const bool textured = mesh->texcoord_triangles && mesh->texcoord_count > 0;
    try {
        // Each unlabelled vertex, in index order, starts the next component number, which
        // v3d_hds_label spreads.
        std::vector<int> label(static_cast<size_t>(nv), -1);
        int components = 0;
        for (int v = 0; v < nv; ++v) {
            if (label[static_cast<size_t>(v)] >= 0)
                continue;
            label[static_cast<size_t>(v)] = components;
            if (v3d_hds_label(hds.get(), label.data(), v, components) < 0)
                return nullptr;
            ++components;
        }
        std::vector<int> triangles_of(static_cast<size_t>(components), 0);
        for (int t = 0; t < nt; ++t)
            ++triangles_of[static_cast<size_t>(label[static_cast<size_t>(mesh->triangles[3 * t])])];
        bool unused = false;
        // A vertex with no half-edge belongs to no triangle, and any such vertex keeps the mesh
        // from being returned whole.
        for (int v = 0; v < nv; ++v)
            unused = unused || !hds->vertices[v];
        // A single component that uses every vertex is returned as a plain duplicate.
        if (components == 1 && !unused) {
            V3dMesh* copy = v3d_mesh_duplicate(mesh);
            if (!copy || !vyk_ptrarray_append(result.get(), copy)) {
                v3d_mesh_free(copy);
                return nullptr;
            }
            return result.release();
        }
        // Texture indices are checked before they index the per-coordinate arrays below.
        if (textured)
            for (int64_t i = 0; i < 3 * static_cast<int64_t>(nt); ++i)
                if (mesh->texcoord_triangles[i] < 0 || mesh->texcoord_triangles[i] >= mesh->texcoord_count)
                    return nullptr;
        std::vector<int> vertices_of(static_cast<size_t>(components), 0);
        for (int v = 0; v < nv; ++v)
            ++vertices_of[static_cast<size_t>(label[static_cast<size_t>(v)])];
        std::vector<V3dMesh*> part_of(static_cast<size_t>(components), nullptr);
        for (int c = 0; c < components; ++c) {
            const int n = vertices_of[static_cast<size_t>(c)], m = triangles_of[static_cast<size_t>(c)];
            // A component with no triangles gets no mesh; its vertices keep index -1 and are
            // dropped.
            if (m == 0)
                continue;
            V3dMesh* part = v3d_mesh_new(n, textured ? n : 0, m);
            if (!part || !vyk_ptrarray_append(result.get(), part)) {
                v3d_mesh_free(part);
                return nullptr;
            }
            part_of[static_cast<size_t>(c)] = part;
        }
        std::vector<int> index(static_cast<size_t>(nv), -1);
        for (int v = 0; v < nv; ++v)
            if (V3dMesh* part = part_of[static_cast<size_t>(label[static_cast<size_t>(v)])])
                if ((index[static_cast<size_t>(v)] = v3d_mesh_add_vertex(part, &mesh->vertices[v])) < 0)
                    return nullptr;
        // Texture coordinates are renumbered per component; one that two components share
        // appears in both.
        std::vector<int> tc_index(textured ? static_cast<size_t>(mesh->texcoord_count) : 0, -1);
        // tc_owner names the component that last copied each coordinate, so repeated use within a
        // component reuses the copied index.
        std::vector<int> tc_owner(tc_index.size(), -1);
        for (int t = 0; t < nt; ++t) {
            const int* tri = mesh->triangles + 3 * t;
            const int c = label[static_cast<size_t>(tri[0])];
            V3dMesh* part = part_of[static_cast<size_t>(c)];
            int tc[3] = { 0, 0, 0 };
            for (int k = 0; textured && k < 3; ++k) {
                const size_t source = static_cast<size_t>(mesh->texcoord_triangles[3 * t + k]);
                if (tc_owner[source] != c) {
                    tc_owner[source] = c;
                    tc_index[source] = v3d_mesh_add_texcoord(part, &mesh->texcoords[source]);
                    if (tc_index[source] < 0)
                        return nullptr;
                }
                tc[k] = tc_index[source];
            }
            if (v3d_mesh_add_triangle(part, index[static_cast<size_t>(tri[0])],
                    index[static_cast<size_t>(tri[1])], index[static_cast<size_t>(tri[2])], tc[0], tc[1],
                    tc[2])
                < 0)
                return nullptr;
        }
    } catch (const std::bad_alloc&) {
        // An allocation failure in the vectors gives null, and result frees any parts already
        // made.
        return nullptr;
    }
    return result.release();
}

// Splits the mesh, charts each component, packs all the charts and then rewrites mesh with texture
// coordinates taken from the charts. It returns the chart list for the caller to own, or null on
// failure or cancellation, in which case mesh is left unchanged.
V3dChartList* v3d_atlas_build(V3dMesh* mesh, double hard_angle, double soft_angle, double max_stretch,
    double max_compactness, int max_chart_vertices, int width, int height, VykProgress* progress)
{
    if (!mesh)
        return nullptr;
    MeshArrayPtr parts(v3d_mesh_split_components(mesh));
    if (!parts)
        return nullptr;
    const int count = vyk_ptrarray_count(parts.get());
    int64_t total_vertices = 0, total_triangles = 0;
    for (int i = 0; i < count; ++i) {
        const auto* part = static_cast<const V3dMesh*>(vyk_ptrarray_get(parts.get(), i));
        total_vertices += part->vertex_count;
        total_triangles += part->triangle_count;
    }
    ListPtr result(v3d_chartlist_new(0));
    if (!result)
        return nullptr;
    const Limits limits = { max_stretch, max_compactness, max_chart_vertices };
    try {
        int vertex_offset = 0, triangle_offset = 0;
        for (int i = 0; i < count; ++i) {
            const auto* part = static_cast<const V3dMesh*>(vyk_ptrarray_get(parts.get(), i));
            const double t = static_cast<double>(total_triangles);
            // Charting takes 95% of the progress, split by triangle count: parts of 300 and 100
            // triangles get 0 to 0.7125 and 0.7125 to 0.95.
            vyk_progress_push(
                progress, 0.95 * triangle_offset / t, 0.95 * (triangle_offset + part->triangle_count) / t);
            V3dChartList* charts = make_charts(part, hard_angle, soft_angle, limits, progress);
            vyk_progress_pop(progress);
            if (!charts)
                return nullptr;
            if (vyk_progress_is_cancelled(progress)
                || !v3d_chartlist_merge(result.get(), charts, vertex_offset, triangle_offset)) {
                v3d_chartlist_free_charts(charts);
                v3d_chartlist_free(charts);
                return nullptr;
            }
            vertex_offset += part->vertex_count;
            triangle_offset += part->triangle_count;
        }
        if (vyk_progress_is_cancelled(progress))
            return nullptr;
        vyk_progress_push(progress, 0.95, 1.0);
        // Packing takes the last 5% of the progress; a result of 0 fails the build.
        const int packed = v3d_atlas_pack(result.get(), width, height, progress);
        vyk_progress_pop(progress);
        if (!packed)
            return nullptr;

        int64_t texcoords = 0;
        for (int i = 0; i < result->count; ++i)
            texcoords += result->charts[i]->vertex_count;
        if (texcoords > INT32_MAX / 3)
            return nullptr;
        // The texture capacity is at least 1 even when the charts have no vertices.
        std::unique_ptr<V3dMesh, decltype(&v3d_mesh_free)> joined(
            v3d_mesh_new(static_cast<int>(total_vertices), std::max<int>(1, static_cast<int>(texcoords)),
                static_cast<int>(total_triangles)),
            &v3d_mesh_free);
        if (!joined)
            return nullptr;
        int base = 0;
        for (int i = 0; i < count; ++i) {
            const auto* part = static_cast<const V3dMesh*>(vyk_ptrarray_get(parts.get(), i));
            for (int v = 0; v < part->vertex_count; ++v)
                if (v3d_mesh_add_vertex(joined.get(), &part->vertices[v]) < 0)
                    return nullptr;
            for (int t = 0; t < part->triangle_count; ++t) {
                const int* tri = part->triangles + 3 * t;
                if (v3d_mesh_add_triangle(joined.get(), base + tri[0], base + tri[1], base + tri[2], 0, 0, 0)
                    < 0)
                    return nullptr;
            }
            base += part->vertex_count;
        }
        for (int i = 0; i < result->count; ++i) {
            const V3dChart* chart = result->charts[i];
            // Each chart's vertices become consecutive texture coordinates starting at first, so a
            // corner with local index 2 in a chart starting at 40 becomes 42.
            const int first = joined->texcoord_count;
            for (int v = 0; v < chart->vertex_count; ++v)
                if (v3d_mesh_add_texcoord(joined.get(), &chart->positions[v]) < 0)
                    return nullptr;
            for (int t = 0; t < chart->triangle_count; ++t)
                for (int k = 0; k < 3; ++k)
                    joined->texcoord_triangles[3 * chart->tags[t] + k] = first + chart->corners[3 * t + k];
        }
        // mesh takes over the joined mesh; this is the only step that changes the caller's mesh.
        v3d_mesh_assign(mesh, joined.release());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return result.release();
}
