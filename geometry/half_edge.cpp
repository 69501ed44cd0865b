/*
 * Builds a triangle half-edge structure and answers neighbourhood queries on it. v3d_hds_new fills
 * three half-edges per face and pairs each one with its opposite through find_mate, linking it
 * into its start vertex's circular ring as it goes. It then moves each vertex entry to a border
 * half-edge and numbers the edges. Every other function only reads that result. Neighbour walks in
 * labelling, distances and descent use v3d_hds_ring_first and v3d_hds_ring_next, which add the
 * arriving border half-edge that a vertex's outgoing ring lacks. The breadth-first walks report
 * allocation failure as -1 or null.
 */
#include "geometry/half_edge.h"

#include "libvyk/array.h"
#include "libvyk/debug.h"
#include "libvyk/mem.h"
#include "libvyk/queue.h"
#include "libvyk/vec.h"

#include <cstdint>
#include <new>
#include <vector>

namespace {

// Turning around a vertex stops after this many steps, so a damaged fan cannot loop for ever.
constexpr int kMaxFanSteps = 1000;

// Breadth-first queues take their nodes in blocks of this many.
constexpr int kQueueBlock = 65536;

// Scans entry's circular ring once, so it stops after valence steps. It returns the first match
// even when that match already has a mate; the caller then leaves the new half-edge unpaired.
V3dHalfEdge* find_mate(V3dHalfEdge* entry, int end)
{
    // A half-edge g leaving the start vertex whose face arrives there from `end` holds the
    // opposite half-edge as its previous one.
    V3dHalfEdge* g = entry;
    do {
        if (g->prev->vertex == end)
            return g->prev;
        g = g->ring_next;
    } while (g != entry);
    return nullptr;
}

} // namespace

V3dHds* v3d_hds_new(int vertex_count, int face_count, const int* corners)
{
    // Validation runs before any allocation, so a rejected call allocates nothing.
    if (vertex_count < 0 || face_count < 0 || (face_count > 0 && !corners))
        return nullptr;
    // Computed in 64 bits because three times a large face count overflows int. For example,
    // 800,000,000 faces give 2,400,000,000 half-edges, which is above INT32_MAX, so the call
    // returns null.
    const int64_t halfedge_count = 3 * static_cast<int64_t>(face_count);
    if (halfedge_count > INT32_MAX)
        return nullptr;
    for (int64_t i = 0; i < halfedge_count; ++i)
        if (corners[i] < 0 || corners[i] >= vertex_count)
            return nullptr;

    // The zeroed memory makes every mate, ring_next and vertex entry start as null, which the
    // pairing below reads as "none yet".
    auto* hds = static_cast<V3dHds*>(vyk_mem_calloc(sizeof(V3dHds)));
    if (!hds)
        return nullptr;
    hds->vertex_count = vertex_count;
    hds->face_count = face_count;
    hds->halfedge_count = static_cast<int>(halfedge_count);
    // One extra element keeps every request non-empty, so null always means exhaustion.
    hds->halfedges = static_cast<V3dHalfEdge*>(vyk_mem_calloc(sizeof(V3dHalfEdge) * (halfedge_count + 1)));
    hds->vertices = static_cast<V3dHalfEdge**>(vyk_mem_calloc(sizeof(V3dHalfEdge*) * (vertex_count + 1)));
    hds->faces = static_cast<V3dHalfEdge**>(vyk_mem_calloc(sizeof(V3dHalfEdge*) * (face_count + 1)));
    // A failure in any one of the three allocations releases all of them through v3d_hds_free.
    if (!hds->halfedges || !hds->vertices || !hds->faces) {
        v3d_hds_free(hds);
        return nullptr;
    }

    int edges = 0;
    for (int f = 0; f < face_count; ++f) {
        // Face f owns half-edges 3f to 3f + 2, and next and prev cycle through them modulo 3. For
        // example, corner 2 has next 0 and prev 1.
        V3dHalfEdge* face = hds->halfedges + 3 * f;
        hds->faces[f] = face;
        for (int c = 0; c < 3; ++c) {
            V3dHalfEdge* h = face + c;
            h->next = face + (c + 1) % 3;
            h->prev = face + (c + 2) % 3;
            h->face = f;
            h->corner = 3 * f + c;
            h->vertex = corners[3 * f + c];
            h->edge = -1;
        }
        // This is a separate pass because find_mate reads prev->vertex of half-edges already in
        // the ring, including this face's own. The first pass sets those fields for all three
        // corners before any of them is linked.
        for (int c = 0; c < 3; ++c) {
            V3dHalfEdge* h = face + c;
            V3dHalfEdge*& entry = hds->vertices[h->vertex];
            if (entry) {
                // Looks for the half-edge running from the next corner back to this one. Each pair
                // adds 1 to edges here, once.
                V3dHalfEdge* opposite = find_mate(entry, corners[3 * f + (c + 1) % 3]);
                // A half-edge that already has a mate is not taken again, so on an edge shared by
                // three faces the third half-edge stays on the border.
                if (opposite && !opposite->mate) {
                    opposite->mate = h;
                    h->mate = opposite;
                    ++edges;
                }
                // The new half-edge is spliced in right after entry, which keeps the ring circular
                // without walking it.
                h->ring_next = entry->ring_next;
                entry->ring_next = h;
            } else {
                h->ring_next = h;
                entry = h;
            }
        }
    }

    // A border vertex points at a border half-edge, where fans start.
    for (int v = 0; v < vertex_count; ++v) {
        V3dHalfEdge* entry = hds->vertices[v];
        if (!entry)
            continue;
        // Only the first border half-edge in ring order is kept. A closed fan keeps the half-edge
        // that was linked first.
        V3dHalfEdge* g = entry;
        do {
            if (!g->mate) {
                hds->vertices[v] = g;
                break;
            }
            g = g->ring_next;
        } while (g != entry);
    }

    // Each border half-edge is a whole edge. For example, two triangles sharing one edge give one
    // pair plus four border half-edges, so edge_count is 5.
    for (int i = 0; i < hds->halfedge_count; ++i)
        if (!hds->halfedges[i].mate)
            ++edges;
    hds->edge_count = edges;
    hds->edges
        = static_cast<V3dHalfEdge**>(vyk_mem_calloc(sizeof(V3dHalfEdge*) * (static_cast<size_t>(edges) + 1)));
    if (!hds->edges) {
        v3d_hds_free(hds);
        return nullptr;
    }
    // Edges are numbered in half-edge order. The lower-indexed half-edge of a pair takes the
    // number, gives it to its mate, and is the one stored in edges.
    int number = 0;
    for (int i = 0; i < hds->halfedge_count; ++i) {
        V3dHalfEdge* h = hds->halfedges + i;
        if (h->edge >= 0)
            continue;
        h->edge = number;
        if (h->mate)
            h->mate->edge = number;
        hds->edges[number++] = h;
    }
    return hds;
}

void v3d_hds_free(V3dHds* hds)
{
    if (!hds)
        return;
    vyk_mem_free(hds->halfedges);
    vyk_mem_free(hds->vertices);
    vyk_mem_free(hds->faces);
    vyk_mem_free(hds->edges);
    vyk_mem_free(hds);
}

V3dHalfEdge* v3d_hds_ring_first(V3dHdsRing* ring, V3dHalfEdge* h)
{
    if (!ring)
        return nullptr;
    // A null h gives an empty walk, because current is null and the first ring_next returns null.
    ring->start = ring->current = ring->cursor = h;
    ring->neighbour = h ? v3d_hds_end_vertex(h) : -1;
    return h;
}

V3dHalfEdge* v3d_hds_ring_next(V3dHdsRing* ring)
{
    if (!ring || !ring->current)
        return nullptr;
    // If the face of the half-edge just reported has a border half-edge arriving at the vertex,
    // that half-edge comes next, with its start as the neighbour. After that, current differs from
    // cursor, so the following call moves on along the ring.
    if (ring->current == ring->cursor && !ring->cursor->prev->mate) {
        ring->current = ring->cursor->prev;
        ring->neighbour = ring->current->vertex;
        return ring->current;
    }
    ring->cursor = ring->cursor->ring_next;
    // The walk ends back at start, which ring_first already reported.
    if (ring->cursor == ring->start) {
        ring->current = nullptr;
        ring->neighbour = -1;
        return nullptr;
    }
    ring->current = ring->cursor;
    ring->neighbour = v3d_hds_end_vertex(ring->cursor);
    return ring->current;
}

V3dHalfEdge* v3d_hds_find_edge(const V3dHds* hds, int u, int v)
{
    if (!hds || u < 0 || u >= hds->vertex_count || !hds->vertices[u])
        return nullptr;
    V3dHalfEdge* entry = hds->vertices[u];
    V3dHalfEdge* h = entry;
    do {
        if (v3d_hds_end_vertex(h) == v)
            return h;
        // An arriving half-edge is checked only on the border. An interior arriving half-edge has
        // a mate leaving u, and that mate is matched through the ring.
        if (!h->prev->mate && h->prev->vertex == v)
            return h->prev;
        h = h->ring_next;
    } while (h != entry);
    return nullptr;
}

int v3d_hds_valence(const V3dHds* hds, int v)
{
    if (!hds || v < 0 || v >= hds->vertex_count || !hds->vertices[v])
        return 0;
    // Counts outgoing half-edges only. At a border vertex the ring iterator reports one more
    // neighbour than this count.
    int n = 0;
    const V3dHalfEdge* entry = hds->vertices[v];
    const V3dHalfEdge* h = entry;
    do {
        ++n;
        h = h->ring_next;
    } while (h != entry);
    return n;
}

VykIntArray* v3d_hds_border_vertices(const V3dHds* hds)
{
    if (!hds)
        return nullptr;
    VykIntArray* border = vyk_intarray_new(1024);
    if (!border)
        return nullptr;
    for (int i = 0; i < hds->halfedge_count; ++i) {
        // A vertex appears once for every border half-edge that starts there, so it can repeat.
        if (!hds->halfedges[i].mate && !vyk_intarray_append(border, hds->halfedges[i].vertex)) {
            vyk_intarray_free(border);
            return nullptr;
        }
    }
    return border;
}

int v3d_hds_is_closed(const V3dHds* hds)
{
    if (!hds)
        return 0;
    for (int i = 0; i < hds->halfedge_count; ++i)
        if (!hds->halfedges[i].mate)
            return 0;
    return 1;
}

int v3d_hds_check_manifold(const V3dHds* hds, int* flags)
{
    if (!hds || !flags)
        return -1;
    int failing = 0;
    for (int v = 0; v < hds->vertex_count; ++v) {
        const V3dHalfEdge* entry = hds->vertices[v];
        bool bad = !entry;
        const V3dHalfEdge* h = entry;
        while (!bad) {
            if (!h->mate) {
                bad = true;
                break;
            }
            // Turning one way must close the fan or end at a border...
            const V3dHalfEdge* t = h;
            bool closed = false;
            // Turns through prev->mate until an arriving border half-edge or the entry is met. A
            // fan still open after kMaxFanSteps counts as not closed.
            for (int step = 0; step < kMaxFanSteps && !closed; ++step) {
                const V3dHalfEdge* arriving = t->prev;
                if (!arriving->mate)
                    closed = true;
                else if ((t = arriving->mate) == entry)
                    closed = true;
            }
            // ...and the other way must close it with mates all round.
            t = h;
            bool closed_back = false;
            // Turns the other way through mate->next. Stopping at a border leaves closed_back
            // false.
            for (int step = 0; step < kMaxFanSteps && !closed_back; ++step) {
                if (!t->mate)
                    break;
                t = t->mate->next;
                closed_back = t == entry;
            }
            bad = !closed || !closed_back;
            h = h->ring_next;
            if (h == entry)
                break;
        }
        flags[v] = bad ? 1 : 0;
        failing += bad;
    }
    return failing;
}

int v3d_hds_label(const V3dHds* hds, int* labels, int start, int label)
{
    if (!hds || !labels || start < 0 || start >= hds->vertex_count)
        return -1;
    VykIntQueue* queue = vyk_intqueue_new(kQueueBlock);
    if (!queue)
        return -1;
    int changes = 0;
    bool ok = vyk_intqueue_push(queue, start) != 0;
    while (ok && !vyk_intqueue_is_empty(queue)) {
        const int v = vyk_intqueue_pop(queue);
        V3dHdsRing ring;
        for (V3dHalfEdge* h = v3d_hds_ring_first(&ring, hds->vertices[v]); h; h = v3d_hds_ring_next(&ring)) {
            const int n = ring.neighbour;
            // Each vertex is labelled before it is pushed, so it is queued at most once per call.
            // A vertex with no half-edges yields no neighbours.
            if (labels[n] == label)
                continue;
            labels[n] = label;
            ++changes;
            if (!vyk_intqueue_push(queue, n)) {
                ok = false;
                break;
            }
        }
    }
    vyk_intqueue_free(queue);
    // When a push fails, the labels already written stay, and -1 is returned.
    return ok ? changes : -1;
}

int v3d_hds_distances(const V3dHds* hds, const VykVec3* positions, const int* index, const int* seeds,
    int seed_count, double* distances, int* predecessors)
{
    if (!hds || !positions || !distances || !predecessors || seed_count < 0 || (seed_count > 0 && !seeds))
        return -1;
    const int n = hds->vertex_count;
    std::vector<int> layer_of;
    std::vector<int> frontier, reached;
    try {
        // Allocation failures throw std::bad_alloc, which is turned into -1.
        layer_of.assign(static_cast<size_t>(n), -1);
        frontier.reserve(static_cast<size_t>(seed_count));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (int v = 0; v < n; ++v) {
        distances[v] = 1e10;
        predecessors[v] = -1;
    }
    for (int s = 0; s < seed_count; ++s) {
        const int v = seeds[s];
        // Seeds that are out of range or repeated are skipped, so each seed vertex enters the
        // frontier once.
        if (v < 0 || v >= n || layer_of[v] == 0)
            continue;
        distances[v] = 0.0;
        layer_of[v] = 0;
        frontier.push_back(v);
    }
    auto position = [&](int v) -> const VykVec3* { return positions + (index ? index[v] : v); };
    int layers = 0;
    try {
        while (!frontier.empty()) {
            ++layers;
            reached.clear();
            // A vertex's layer is fixed when it is first reached. Only reachers in that same layer
            // can lower its distance. For example, if w is reached in layer 1 from seed a at 5.0
            // and from seed b at 3.0, it keeps 3.0 and predecessor b in either order.
            for (int v : frontier) {
                V3dHdsRing ring;
                for (V3dHalfEdge* h = v3d_hds_ring_first(&ring, hds->vertices[v]); h;
                     h = v3d_hds_ring_next(&ring)) {
                    const int w = ring.neighbour;
                    const double d = distances[v] + vyk_vec3_distance(position(v), position(w));
                    if (layer_of[w] < 0) {
                        layer_of[w] = layers;
                        distances[w] = d;
                        predecessors[w] = v;
                        reached.push_back(w);
                    } else if (layer_of[w] == layers && d < distances[w]) {
                        distances[w] = d;
                        predecessors[w] = v;
                    }
                }
            }
            // The final pass, which reaches nothing, is counted too. One seed with no neighbours
            // returns 1, and no valid seed returns 0.
            frontier.swap(reached);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return layers;
}

VykPtrArray* v3d_hds_descend(const V3dHds* hds, const double* values, int v)
{
    if (!hds || !values || v < 0 || v >= hds->vertex_count)
        return nullptr;
    VykPtrArray* path = vyk_ptrarray_new(1024);
    if (!path)
        return nullptr;
    // Values strictly decrease along the path, so it visits every vertex at most once.
    for (;;) {
        V3dHalfEdge* best = nullptr;
        int best_vertex = -1;
        V3dHdsRing ring;
        for (V3dHalfEdge* h = v3d_hds_ring_first(&ring, hds->vertices[v]); h; h = v3d_hds_ring_next(&ring)) {
            const double value = values[ring.neighbour];
            // Values of zero or below are never chosen, so they act as barriers. On equal values
            // the first in ring order wins.
            if (value > 0.0 && (best_vertex < 0 || value < values[best_vertex])) {
                best = h;
                best_vertex = ring.neighbour;
            }
        }
        if (!best || !(values[best_vertex] < values[v]))
            break;
        if (!vyk_ptrarray_append(path, best)) {
            vyk_ptrarray_free(path);
            return nullptr;
        }
        v = best_vertex;
    }
    return path;
}

void v3d_hds_dump(const V3dHds* hds)
{
    if (!hds)
        return;
    vyk_trace("V3dHds dump: %d vertices, %d faces, %d edges\n", hds->vertex_count, hds->face_count,
        hds->edge_count);
    vyk_trace("    vertex rings:\n");
    for (int v = 0; v < hds->vertex_count; ++v) {
        vyk_trace("        %5d:", v);
        const V3dHalfEdge* entry = hds->vertices[v];
        for (const V3dHalfEdge* h = entry; h;) {
            // Each ring line lists the face of every half-edge leaving the vertex.
            vyk_trace("    %d", h->face);
            h = h->ring_next;
            if (h == entry)
                break;
        }
        vyk_trace("\n");
    }
    vyk_trace("    faces:    vertex(face)...\n");
    for (int f = 0; f < hds->face_count; ++f) {
        vyk_trace("        %5d:", f);
        for (int c = 0; c < 3; ++c) {
            const V3dHalfEdge* h = hds->faces[f] + c;
            // Each half-edge prints its start vertex and the face across it, or -1 on the border.
            vyk_trace("    %d(%d)", h->vertex, h->mate ? h->mate->face : -1);
        }
        vyk_trace("\n");
    }
    vyk_trace("    edges:  v1/v2    face/mate\n");
    for (int e = 0; e < hds->edge_count; ++e) {
        const V3dHalfEdge* h = hds->edges[e];
        vyk_trace("        %5d:    %d/%d    %d/%d\n", e, h->vertex, v3d_hds_end_vertex(h), h->face,
            h->mate ? h->mate->face : -1);
    }
    vyk_trace("\n\n");
}
