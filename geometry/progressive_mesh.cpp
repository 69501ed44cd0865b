#include "geometry/progressive_mesh.h"

#include "geometry/mesh.h"
#include "libvyk/chunk.h"
#include "libvyk/heap.h"
#include "libvyk/mem.h"
#include "libvyk/pool.h"
#include "libvyk/progress.h"
#include "libvyk/random.h"
#include "libvyk/stream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace {

// Squared lengths up to this count as zero for normals and corner directions.
constexpr double kTinySquared = 1e-32;
// The farthest vertex is scaled to this distance from the origin before the quadrics are built.
constexpr double kScaledRadius = 10.0;
// Cost of a vertex without neighbours: it goes before everything else.
constexpr double kIsolatedCost = -1e10;
constexpr double kFlipPenalty = 1000000.0;
constexpr double kWideCornerPenalty = 100000.0;
constexpr double kThinFanPenalty = 1000.0;
// A corner whose direction cosine falls below this opens beyond 120 degrees.
constexpr double kWideCornerCosine = -0.5;
constexpr double kTieBreakScale = 1e-12;
constexpr unsigned kNodesPerBlock = 65536;
constexpr int kProgressInterval = 1000;

struct Vec {
    double x, y, z;
};

inline Vec sub(const Vec& a, const Vec& b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}

inline Vec cross(const Vec& a, const Vec& b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

inline double dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The unit vector of v, or zero when v is too short to have a direction.
inline Vec unit(const Vec& v)
{
    const double q = dot(v, v);
    if (q <= kTinySquared)
        return { 0.0, 0.0, 0.0 };
    const double s = 1.0 / std::sqrt(q);
    return { v.x * s, v.y * s, v.z * s };
}

inline Vec triangle_normal(const Vec& a, const Vec& b, const Vec& c)
{
    return unit(cross(sub(b, a), sub(c, a)));
}

// Sum of squared distances to planes a x + b y + c z + d = 0, as
// (aa, ab, ac, bb, bc, cc, 2ad, 2bd, 2cd, dd).
struct V3dQuadric {
    double q[10];

    void clear()
    {
        for (double& e : q)
            e = 0.0;
    }

    void from_plane(const Vec& n, double d)
    {
        q[0] = n.x * n.x;
        q[1] = n.x * n.y;
        q[2] = n.x * n.z;
        q[3] = n.y * n.y;
        q[4] = n.y * n.z;
        q[5] = n.z * n.z;
        q[6] = 2.0 * n.x * d;
        q[7] = 2.0 * n.y * d;
        q[8] = 2.0 * n.z * d;
        q[9] = d * d;
    }

    void add(const V3dQuadric& o)
    {
        for (int i = 0; i < 10; ++i)
            q[i] += o.q[i];
    }

    void scale(double s)
    {
        for (double& e : q)
            e *= s;
    }

    double evaluate(const Vec& p) const
    {
        return q[0] * p.x * p.x + 2.0 * q[1] * p.x * p.y + 2.0 * q[2] * p.x * p.z + q[3] * p.y * p.y
            + 2.0 * q[4] * p.y * p.z + q[5] * p.z * p.z + q[6] * p.x + q[7] * p.y + q[8] * p.z + q[9];
    }
};

// Singly linked list node; new entries go to the front.
struct Node {
    void* item;
    Node* next;
};

struct V3dPmFace;

struct V3dPmVertex {
    int index; // before renumbering
    int slot; // in the heap, kept by the heap; 0 once removed
    Vec position; // scaled
    V3dQuadric quadric;
    float weight;
    int triangle_count; // length of the triangle list
    Node* neighbours;
    Node* triangles;
    V3dPmVertex* target; // chosen by the last cost evaluation; null for none
};

struct V3dPmFace {
    V3dPmVertex* v[3];
    Vec normal;

    bool contains(const V3dPmVertex* x) const { return v[0] == x || v[1] == x || v[2] == x; }
};

// The working records of one build; everything is released with it.
class Build
{
public:
    ~Build()
    {
        if (heap_)
            vyk_heap_free(heap_);
        if (nodes_)
            vyk_atoms_free(nodes_);
    }

    V3dVertexMap* run(V3dMesh* mesh, const float* weights, VykProgress* progress);

private:
    bool push_front(Node** list, void* item)
    {
        auto* node = static_cast<Node*>(vyk_atoms_alloc(nodes_));
        if (!node)
            return false;
        node->item = item;
        node->next = *list;
        *list = node;
        return true;
    }

    void remove(Node** list, const void* item)
    {
        for (Node** link = list; *link; link = &(*link)->next)
            if ((*link)->item == item) {
                Node* dead = *link;
                *link = dead->next;
                vyk_atoms_dealloc(nodes_, dead);
                return;
            }
    }

    static bool contains(const Node* list, const void* item)
    {
        for (; list; list = list->next)
            if (list->item == item)
                return true;
        return false;
    }

    void clear(Node** list)
    {
        while (*list) {
            Node* dead = *list;
            *list = dead->next;
            vyk_atoms_dealloc(nodes_, dead);
        }
    }

    bool link(V3dPmVertex* a, V3dPmVertex* b)
    {
        if (!contains(a->neighbours, b) && !push_front(&a->neighbours, b))
            return false;
        if (!contains(b->neighbours, a) && !push_front(&b->neighbours, a))
            return false;
        return true;
    }

    // Number of triangles in a's list that use b.
    static int shared_triangles(const V3dPmVertex* a, const V3dPmVertex* b, int limit)
    {
        int n = 0;
        for (const Node* t = a->triangles; t && n < limit; t = t->next)
            n += static_cast<const V3dPmFace*>(t->item)->contains(b) ? 1 : 0;
        return n;
    }

    bool set_up(const V3dMesh* mesh, const float* weights);
    bool add_boundary_constraints();
    double collapse_cost(const V3dPmVertex* u, const V3dPmVertex* v) const;
    double evaluate(V3dPmVertex* u) const;
    void remove_face(V3dPmFace* f);
    bool collapse(V3dPmVertex* u, V3dPmVertex* v);

    std::vector<V3dPmVertex> vertices_;
    std::vector<V3dPmFace> faces_;
    VykAtoms* nodes_ = nullptr;
    VykHeap* heap_ = nullptr;
    std::vector<V3dPmVertex*> table_; // the neighbours of the vertex being removed; grows as needed
    std::vector<V3dPmFace*> scratch_;
};

bool Build::set_up(const V3dMesh* mesh, const float* weights)
{
    const int nv = mesh->vertex_count;
    const int nt = mesh->triangle_count;
    double farthest = 0.0;
    for (int i = 0; i < nv; ++i) {
        const VykVec3& p = mesh->vertices[i];
        farthest = std::max(farthest, p.x * p.x + p.y * p.y + p.z * p.z);
    }
    // A mesh that lies within 1e-8 of the origin keeps its scale: there is nothing to stretch.
    const double s = std::sqrt(farthest) < 1e-8 ? 1.0 : kScaledRadius / std::sqrt(farthest);

    vertices_.resize(static_cast<size_t>(nv));
    for (int i = 0; i < nv; ++i) {
        V3dPmVertex& r = vertices_[static_cast<size_t>(i)];
        const VykVec3& p = mesh->vertices[i];
        r.index = i;
        r.slot = 0;
        r.position = { s * p.x, s * p.y, s * p.z };
        r.quadric.clear();
        r.weight = weights ? weights[i] : 1.0f;
        r.triangle_count = 0;
        r.neighbours = nullptr;
        r.triangles = nullptr;
        r.target = nullptr;
    }

    faces_.reserve(static_cast<size_t>(nt));
    for (int t = 0; t < nt; ++t) {
        const int* c = mesh->triangles + 3 * static_cast<int64_t>(t);
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2])
            continue;
        faces_.push_back({});
        V3dPmFace& f = faces_.back();
        for (int k = 0; k < 3; ++k)
            f.v[k] = &vertices_[static_cast<size_t>(c[k])];
        const Vec e = cross(sub(f.v[1]->position, f.v[0]->position), sub(f.v[2]->position, f.v[0]->position));
        f.normal = unit(e);
        V3dQuadric plane;
        plane.from_plane(f.normal, -dot(f.normal, f.v[1]->position));
        plane.scale(0.5 * std::sqrt(dot(e, e)));
        for (int k = 0; k < 3; ++k)
            f.v[k]->quadric.add(plane);
        for (int k = 0; k < 3; ++k) {
            V3dPmVertex* x = f.v[k];
            if (!push_front(&x->triangles, &f))
                return false;
            x->triangle_count++;
            for (int j = 1; j <= 2; ++j) {
                V3dPmVertex* y = f.v[(k + j) % 3];
                if (!contains(x->neighbours, y) && !push_front(&x->neighbours, y))
                    return false;
            }
        }
    }
    return true;
}

// Edges that only one triangle uses get a plane through the edge, perpendicular to the triangle,
// so that collapses do not pull the border inwards.
bool Build::add_boundary_constraints()
{
    static constexpr int kEdges[3][2] = { { 0, 1 }, { 1, 2 }, { 0, 2 } };
    for (V3dPmFace& f : faces_)
        for (const auto& e : kEdges) {
            V3dPmVertex* a = f.v[e[0]];
            V3dPmVertex* b = f.v[e[1]];
            if (shared_triangles(a, b, 2) >= 2)
                continue;
            const Vec ab = sub(b->position, a->position);
            const Vec m = unit(cross(f.normal, ab));
            V3dQuadric plane;
            plane.from_plane(m, -dot(m, b->position));
            plane.scale(dot(ab, ab));
            a->quadric.add(plane);
            b->quadric.add(plane);
        }
    return true;
}

double Build::collapse_cost(const V3dPmVertex* u, const V3dPmVertex* v) const
{
    double penalty = 0.0;
    for (const Node* t = u->triangles; t; t = t->next) {
        const auto* f = static_cast<const V3dPmFace*>(t->item);
        const V3dPmVertex* c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = f->v[k] == u ? v : f->v[k];
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) {
            // The triangle vanishes; its third vertex loses a triangle.
            const V3dPmVertex* w = c[0] != v ? c[0] : (c[1] != v ? c[1] : c[2]);
            if (w->triangle_count < 4)
                penalty += kThinFanPenalty;
            continue;
        }
        const Vec n = triangle_normal(c[0]->position, c[1]->position, c[2]->position);
        const double turn = dot(n, f->normal);
        if (turn < 0.0)
            return penalty + kFlipPenalty - 1000.0 * turn;
        // Corner k looks along edge k to the next corner and back along edge k + 2 to the previous
        // one; unit(-e) is exactly -unit(e), so each edge direction is computed once.
        const Vec e[3] = { unit(sub(c[1]->position, c[0]->position)),
            unit(sub(c[2]->position, c[1]->position)), unit(sub(c[0]->position, c[2]->position)) };
        for (int k = 0; k < 3; ++k) {
            const double g = -dot(e[k], e[(k + 2) % 3]);
            if (g < kWideCornerCosine)
                return penalty + kWideCornerPenalty - 1000.0 * g;
        }
    }
    penalty += vyk_rand() * kTieBreakScale;
    V3dQuadric q = u->quadric;
    q.add(v->quadric);
    return q.evaluate(v->position) * u->weight + penalty;
}

// Sets u's target to its cheapest neighbour (the first of equal ones) and returns the cost.
double Build::evaluate(V3dPmVertex* u) const
{
    u->target = nullptr;
    if (!u->neighbours)
        return kIsolatedCost;
    double best = std::numeric_limits<double>::infinity();
    for (const Node* n = u->neighbours; n; n = n->next) {
        auto* v = static_cast<V3dPmVertex*>(n->item);
        const double cost = collapse_cost(u, v);
        // The first neighbour is always taken, so a NaN cost cannot leave a linked vertex without
        // a target.
        if (!u->target || cost < best) {
            best = cost;
            u->target = v;
        }
    }
    return best;
}

void Build::remove_face(V3dPmFace* f)
{
    for (V3dPmVertex* x : f->v) {
        remove(&x->triangles, f);
        x->triangle_count--;
    }
    static constexpr int kPairs[3][2] = { { 0, 1 }, { 1, 2 }, { 0, 2 } };
    for (const auto& p : kPairs) {
        V3dPmVertex* a = f->v[p[0]];
        V3dPmVertex* b = f->v[p[1]];
        if (shared_triangles(a, b, 1) == 0) {
            remove(&a->neighbours, b);
            remove(&b->neighbours, a);
        }
    }
}

bool Build::collapse(V3dPmVertex* u, V3dPmVertex* v)
{
    table_.clear();
    for (const Node* n = u->neighbours; n; n = n->next)
        table_.push_back(static_cast<V3dPmVertex*>(n->item));

    scratch_.clear();
    for (const Node* t = u->triangles; t; t = t->next)
        scratch_.push_back(static_cast<V3dPmFace*>(t->item));
    for (V3dPmFace* f : scratch_)
        if (f->contains(v))
            remove_face(f);
    for (V3dPmFace* f : scratch_) {
        if (f->contains(v))
            continue; // removed above
        for (V3dPmVertex*& x : f->v)
            if (x == u)
                x = v;
        remove(&u->triangles, f);
        u->triangle_count--;
        if (!push_front(&v->triangles, f))
            return false;
        v->triangle_count++;
        // The links between u and the triangle's vertices go with u below.
        if (!link(f->v[0], f->v[1]) || !link(f->v[1], f->v[2]) || !link(f->v[0], f->v[2]))
            return false;
        // Once per moved triangle: a vertex that took over many triangles weighs their planes more.
        v->quadric.add(u->quadric);
        f->normal = triangle_normal(f->v[0]->position, f->v[1]->position, f->v[2]->position);
    }

    for (V3dPmVertex* x : table_)
        remove(&x->neighbours, u);
    clear(&u->neighbours);
    clear(&u->triangles);
    u->triangle_count = 0;

    for (V3dPmVertex* x : table_) {
        const double cost = evaluate(x);
        vyk_heap_update(heap_, x->slot, static_cast<float>(cost));
    }
    return true;
}

V3dVertexMap* Build::run(V3dMesh* mesh, const float* weights, VykProgress* progress)
{
    const int nv = mesh->vertex_count;
    const int nt = mesh->triangle_count;
    const int64_t corners = 3 * static_cast<int64_t>(nt);
    for (int64_t k = 0; k < corners; ++k)
        if (mesh->triangles[k] < 0 || mesh->triangles[k] >= nv)
            return nullptr;

    V3dVertexMap* map = v3d_vertexmap_new(nv);
    if (!map)
        return nullptr;
    std::vector<int> new_index;
    std::vector<VykVec3> reordered;
    std::vector<int> renumbered;
    try {
        nodes_ = vyk_atoms_new(sizeof(Node), kNodesPerBlock * sizeof(Node));
        heap_ = vyk_heap_new(nv + 1);
        if (!nodes_ || !heap_ || !set_up(mesh, weights) || !add_boundary_constraints())
            throw std::bad_alloc();

        for (V3dPmVertex& r : vertices_) {
            const double cost = evaluate(&r);
            if (!vyk_heap_push(heap_, &r, static_cast<float>(cost), &r.slot))
                throw std::bad_alloc();
        }

        new_index.resize(static_cast<size_t>(nv));
        while (!vyk_heap_is_empty(heap_)) {
            auto* u = static_cast<V3dPmVertex*>(vyk_heap_pop(heap_));
            u->slot = 0;
            const int c = vyk_heap_count(heap_);
            new_index[static_cast<size_t>(u->index)] = c;
            V3dPmVertex* v = u->target && u->target->slot > 0 ? u->target : nullptr;
            map->map[c] = v ? v->index : -1;
            if (v) {
                if (!collapse(u, v))
                    throw std::bad_alloc();
            } else {
                // Only a vertex without neighbours comes here; drop whatever it still holds.
                for (const Node* n = u->neighbours; n; n = n->next)
                    remove(&static_cast<V3dPmVertex*>(n->item)->neighbours, u);
                clear(&u->neighbours);
            }
            if (c % kProgressInterval == 0) {
                vyk_progress_set(progress, (nv - c + 1.0) / nv);
                if (vyk_progress_is_cancelled(progress)) {
                    v3d_vertexmap_free(map);
                    return nullptr;
                }
            }
        }

        reordered.resize(static_cast<size_t>(nv));
        renumbered.resize(static_cast<size_t>(corners));
    } catch (const std::bad_alloc&) {
        v3d_vertexmap_free(map);
        return nullptr;
    }

    for (int i = 0; i < nv; ++i) {
        const int target = map->map[i];
        map->map[i] = target < 0 ? 0 : new_index[static_cast<size_t>(target)];
        reordered[static_cast<size_t>(new_index[static_cast<size_t>(i)])] = mesh->vertices[i];
    }
    for (int64_t k = 0; k < corners; ++k)
        renumbered[static_cast<size_t>(k)] = new_index[static_cast<size_t>(mesh->triangles[k])];

    // The arrays shrink to the counts. An empty array keeps its block: there is nothing to reorder.
    if (nv > 0) {
        auto* block = static_cast<VykVec3*>(vyk_mem_alloc(sizeof(VykVec3) * static_cast<size_t>(nv)));
        if (!block) {
            v3d_vertexmap_free(map);
            return nullptr;
        }
        std::copy(reordered.begin(), reordered.end(), block);
        vyk_mem_free(mesh->vertices);
        mesh->vertices = block;
        mesh->vertex_capacity = nv;
    }
    if (corners > 0) {
        // Renumbered in place first, so that a shrink that finds no memory still leaves the mesh whole.
        std::copy(renumbered.begin(), renumbered.end(), mesh->triangles);
        auto* block = static_cast<int*>(vyk_mem_alloc(sizeof(int) * static_cast<size_t>(corners)));
        if (block) {
            std::copy(renumbered.begin(), renumbered.end(), block);
            vyk_mem_free(mesh->triangles);
            mesh->triangles = block;
            mesh->triangle_capacity = nt;
        }
    }
    return map;
}

} // namespace

V3dVertexMap* v3d_pm_build(V3dMesh* mesh, const float* weights, VykProgress* progress)
{
    if (!mesh || mesh->vertex_count < 0 || mesh->triangle_count < 0)
        return nullptr;
    Build build;
    return build.run(mesh, weights, progress);
}

V3dMesh* v3d_pm_extract_mesh(const V3dMesh* mesh, const V3dVertexMap* map, int n)
{
    if (!mesh || !map)
        return nullptr;
    const int m = std::max(n, 3);
    const int nv = mesh->vertex_count;
    std::vector<int> new_index;
    std::vector<int> used; // resolved vertex of each new index
    std::vector<int> kept; // new corner indices
    try {
        new_index.assign(static_cast<size_t>(std::max(nv, 0)), -1);
        for (int t = 0; t < mesh->triangle_count; ++t) {
            int r[3];
            bool keep = true;
            for (int k = 0; k < 3 && keep; ++k) {
                const int corner = mesh->triangles[3 * static_cast<int64_t>(t) + k];
                r[k] = corner >= 0 && corner < nv ? v3d_vertexmap_resolve(map, corner, m) : -1;
                keep = r[k] >= 0 && r[k] < nv;
            }
            if (!keep || r[0] == r[1] || r[1] == r[2] || r[0] == r[2])
                continue;
            for (int k = 0; k < 3; ++k) {
                int& id = new_index[static_cast<size_t>(r[k])];
                if (id < 0) {
                    id = static_cast<int>(used.size());
                    used.push_back(r[k]);
                }
                kept.push_back(id);
            }
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    const int vertex_count = static_cast<int>(used.size());
    const int triangle_count = static_cast<int>(kept.size() / 3);
    V3dMesh* result = v3d_mesh_new(vertex_count, 0, triangle_count);
    if (!result)
        return nullptr;
    for (int i = 0; i < vertex_count; ++i)
        result->vertices[i] = mesh->vertices[used[static_cast<size_t>(i)]];
    std::copy(kept.begin(), kept.end(), result->triangles);
    result->vertex_count = vertex_count;
    result->triangle_count = triangle_count;
    return result;
}

V3dVertexMap* v3d_vertexmap_new(int count)
{
    if (count < 0)
        return nullptr;
    auto* map = static_cast<V3dVertexMap*>(vyk_mem_calloc(sizeof(V3dVertexMap)));
    if (!map)
        return nullptr;
    map->map = static_cast<int*>(vyk_mem_calloc(sizeof(int) * static_cast<size_t>(std::max(count, 1))));
    if (!map->map) {
        vyk_mem_free(map);
        return nullptr;
    }
    map->count = count;
    return map;
}

void v3d_vertexmap_free(V3dVertexMap* map)
{
    if (!map)
        return;
    vyk_mem_free(map->map);
    vyk_mem_free(map);
}

int v3d_vertexmap_resolve(const V3dVertexMap* map, int i, int n)
{
    if (!map || i >= map->count)
        return -1;
    while (i > 0 && i >= n)
        i = map->map[i];
    return i;
}

int v3d_vertexmap_write(const V3dVertexMap* map, VykStream* stream)
{
    if (!map || !stream)
        return 0;
    VykChunk chunk {};
    if (!vyk_chunk_begin(&chunk, V3D_VERTEXMAP_CHUNK_TAG, stream)
        || !vyk_stream_write_s32(stream, map->count))
        return 0;
    for (int i = 0; i < map->count; ++i)
        if (!vyk_stream_write_s32(stream, map->map[i]))
            return 0;
    return vyk_chunk_end(&chunk, stream) && !vyk_stream_error(stream) ? 1 : 0;
}

V3dVertexMap* v3d_vertexmap_read(VykStream* stream)
{
    if (!stream)
        return nullptr;
    VykChunk chunk {};
    if (!vyk_chunk_expect(&chunk, V3D_VERTEXMAP_CHUNK_TAG, stream))
        return nullptr;
    const int32_t count = vyk_stream_read_s32(stream);
    // The chunk was checked to lie inside the stream's data, so its size bounds the allocation.
    if (vyk_stream_error(stream) || count < 0
        || static_cast<int64_t>(chunk.size) != 12 + 4 * static_cast<int64_t>(count))
        return nullptr;
    V3dVertexMap* map = v3d_vertexmap_new(count);
    if (!map)
        return nullptr;
    for (int i = 0; i < count; ++i)
        map->map[i] = vyk_stream_read_s32(stream);
    // Each entry must point to a lower vertex, so that resolving always ends inside the map.
    bool ok = !vyk_stream_error(stream) && (count == 0 || map->map[0] == 0);
    for (int i = 1; ok && i < count; ++i)
        ok = map->map[i] >= 0 && map->map[i] < i;
    if (!ok) {
        v3d_vertexmap_free(map);
        return nullptr;
    }
    return map;
}
