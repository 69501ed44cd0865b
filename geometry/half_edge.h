// Half-edge connectivity of a triangle list.
//
// v3d_hds_new builds, for every triangle corner, a half-edge from that corner to the next one,
// pairs it with the opposite half-edge of the neighbouring triangle (its mate), links all
// half-edges leaving a vertex into a circular ring and numbers the edges. Face f owns half-edges
// 3f, 3f + 1 and 3f + 2, in corner order. A half-edge without mate lies on the border; an edge
// used by three or more triangles keeps the first two paired and leaves the others on the border.
// Mates are found by scanning the start vertex's ring, so building costs the sum of the squared
// valences.
//
// Ownership: v3d_hds_new returns a structure the caller frees with v3d_hds_free; the arrays
// returned by v3d_hds_border_vertices and v3d_hds_descend belong to the caller as well
// (vyk_intarray_free, vyk_ptrarray_free). Half-edge pointers stay valid while the structure lives.
//
// Threads: no locks and no global state; a structure is used by one thread at a time, and
// several threads may read one structure at once.
#pragma once

#include "libvyk/math_types.h"

struct VykArray;
struct VykPtrArray;
typedef VykArray VykIntArray;

struct V3dHalfEdge {
    V3dHalfEdge* ring_next; // next half-edge leaving the same vertex (circular)
    V3dHalfEdge* mate; // the opposite half-edge on the neighbouring face; null on the border
    V3dHalfEdge* next; // next half-edge of the face
    V3dHalfEdge* prev; // previous half-edge of the face
    int face;
    int corner; // 3 face + corner
    int vertex; // start vertex
    int edge; // index into V3dHds::edges
};

struct V3dHds {
    int vertex_count;
    int face_count;
    int edge_count;
    int halfedge_count; // 3 per face
    V3dHalfEdge* halfedges;
    V3dHalfEdge** vertices; // per vertex one outgoing half-edge, a border one when there is any;
                            // null for a vertex that no face uses
    V3dHalfEdge** faces; // per face its first half-edge
    V3dHalfEdge** edges; // per edge one of its half-edges
};

// Walks the neighbours of one vertex (see v3d_hds_ring_first).
struct V3dHdsRing {
    V3dHalfEdge* start;
    V3dHalfEdge* current;
    int neighbour; // the vertex across the current half-edge; -1 at the end
    V3dHalfEdge* cursor; // the ring position
};

// corners holds three vertex indices per face. Null when a count is negative, a corner lies
// outside 0..vertex_count - 1, corners is null while faces are asked for, or memory runs out.
V3dHds* v3d_hds_new(int vertex_count, int face_count, const int* corners);
void v3d_hds_free(V3dHds* hds);

// End vertex of a half-edge.
inline int v3d_hds_end_vertex(const V3dHalfEdge* h)
{
    return h->next->vertex;
}

// Starts at a half-edge h leaving vertex v and returns it (neighbour: h's end vertex). Each
// v3d_hds_ring_next returns the next half-edge or null at the end: after a half-edge whose face
// has a border edge arriving at v, that arriving half-edge (neighbour: its start); otherwise the
// next half-edge of v's ring (neighbour: its end) until the ring is back at h. Around a closed fan
// every neighbour is reported once; at a border the vertex across the arriving border edge too.
V3dHalfEdge* v3d_hds_ring_first(V3dHdsRing* ring, V3dHalfEdge* h);
V3dHalfEdge* v3d_hds_ring_next(V3dHdsRing* ring);

// The half-edge joining u and v in either direction among the half-edges leaving u (and their
// arriving border half-edges); null when there is none.
V3dHalfEdge* v3d_hds_find_edge(const V3dHds* hds, int u, int v);
// Number of half-edges leaving v; 0 for a vertex out of range.
int v3d_hds_valence(const V3dHds* hds, int v);
// Start vertex of every half-edge without mate, face by face (capacity 1024); null for null.
VykIntArray* v3d_hds_border_vertices(const V3dHds* hds);
// 1 when every edge has two half-edges.
int v3d_hds_is_closed(const V3dHds* hds);
// flags receives one int per vertex: 1 when its neighbourhood is not a closed fan (a vertex
// without half-edges, a border half-edge, or a fan that does not close within 1000 steps).
// Returns the number of such vertices; -1 for null arguments.
int v3d_hds_check_manifold(const V3dHds* hds, int* flags);
// Breadth-first walk over ring neighbours from start: every reached vertex whose label differs
// gets label; the start itself only when a neighbour reaches it back. Returns the number of
// labels changed; -1 for bad arguments or when memory runs out.
int v3d_hds_label(const V3dHds* hds, int* labels, int start, int label);
// Edge-length distances in breadth-first layers from the seeds (distance 0, predecessor -1): a
// vertex first reached from layer i takes its reacher's distance plus the edge length and may be
// improved only by other reachers of that layer. Vertex k sits at positions[index ? index[k] : k].
// Unreached vertices keep 1e10 and predecessor -1. distances and predecessors hold one value per
// vertex. Returns the number of layers, -1 for bad arguments or when memory runs out.
int v3d_hds_distances(const V3dHds* hds, const VykVec3* positions, const int* index, const int* seeds,
    int seed_count, double* distances, int* predecessors);
// From vertex v, repeatedly steps to the ring neighbour with the smallest positive value while
// that value is smaller than the current one; returns the half-edges passed (capacity 1024).
VykPtrArray* v3d_hds_descend(const V3dHds* hds, const double* values, int v);
// Writes the structure to the trace output.
void v3d_hds_dump(const V3dHds* hds);
