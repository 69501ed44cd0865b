// Progressive meshes: vertices ordered by quadric-error collapses, and the mesh cut to any count.
//
// v3d_pm_build removes the vertices of a mesh one at a time, always the one whose collapse into a
// neighbour costs least (the sum of both quadrics of plane distances evaluated at the neighbour,
// times the vertex's weight, with penalties for triangles that would turn over, open a corner
// beyond 120 degrees or vanish next to a vertex of fewer than four triangles). A collapse that
// would tear or fold the surface (give an edge more than two triangles, lay a triangle onto another
// or pinch two borders together) waits: the vertex takes its cheapest collapse that keeps the
// surface whole, and only when none is left anywhere (a tetrahedron, a ring at its last few
// vertices) do such collapses go ahead, cheapest first. So every cut of a closed manifold keeps its
// topology down to a handful of vertices, and an open surface keeps its border. It renumbers the
// vertices so that the vertex removed last is 0 and the one removed first has the highest number,
// and returns the collapse record as a V3dVertexMap: map[0] = 0 and, for i > 0, map[i] < i is
// the vertex into which vertex i collapsed (0 for a vertex that had no neighbour left). Ties among
// equal costs are broken by a pseudo-random sequence of the build's own, the same in every build,
// and the vertices are taken in the order in which the triangles first use them: the map and the
// order depend on the positions, the weights and the triangles alone, neither on what the calling
// thread did before (its vyk_rand sequence is neither read nor moved) nor on how the input numbers
// its vertices. A mesh renumbered by a build gives the same map and order again. v3d_pm_extract_mesh
// keeps vertices 0 to n - 1 and redirects every other vertex along the map to the kept vertex it
// finally collapsed into.
//
// The vertex-map chunk (tag V3D_VERTEXMAP_CHUNK_TAG) holds the count and the entries as signed
// 32-bit values; its size is 12 + 4 count.
//
// Ownership: maps from v3d_pm_build, v3d_vertexmap_new and v3d_vertexmap_read, and meshes from
// v3d_pm_extract_mesh, belong to the caller (v3d_vertexmap_free, v3d_mesh_free).
//
// Threads: the pipeline runs one build at a time; the build's working records belong to the
// call, so it also tolerates being called from several threads on different meshes. The set-up
// and the first costs run on the calling thread's parallel jobs (so a build is not to be started
// from a parallel job); the map and the order do not depend on the number of workers. Extraction,
// resolving, reading and writing are re-entrant.
#pragma once

#include <cstdint>

struct V3dMesh;
struct VykProgress;
struct VykStream;

constexpr uint32_t V3D_VERTEXMAP_CHUNK_TAG = 0x40400020u;

struct V3dVertexMap {
    int count;
    int* map; // count entries (vyk_mem block)
};

// Orders the vertices of mesh by collapse cost. weights is null (all 1.0) or one value per vertex;
// a weight of 10000 keeps a vertex far longer than its flat neighbours of weight 1. On success the
// mesh's vertex array holds the vertices in their new order and every triangle corner is
// renumbered (same triangles, same corner order, texture coordinates untouched). Null, with the
// mesh unchanged, for a null mesh, a triangle corner outside the vertices, cancellation (polled
// each time the number of vertices left is a multiple of 1000) or exhausted memory. Triangles that
// name one vertex twice are renumbered but take no part in the collapses.
V3dVertexMap* v3d_pm_build(V3dMesh* mesh, const float* weights, VykProgress* progress);
// The mesh at max(n, 3) vertices: each triangle's corners resolved through the map, triangles with
// two equal corners (or a corner the map does not cover) dropped, the vertices that kept triangles
// use numbered in the order of first use. Null for a null mesh or map or when memory runs out.
V3dMesh* v3d_pm_extract_mesh(const V3dMesh* mesh, const V3dVertexMap* map, int n);

// A zero-filled map; null for a negative count or when memory runs out.
V3dVertexMap* v3d_vertexmap_new(int count);
// Null is ignored.
void v3d_vertexmap_free(V3dVertexMap* map);
// The vertex that stands for vertex i while only vertices 0 to n - 1 remain; -1 for a null map
// or i >= count. The map must satisfy map[i] < i for i > 0 (every map built or read does).
int v3d_vertexmap_resolve(const V3dVertexMap* map, int i, int n);
// 1 when the whole chunk was written and the stream reports no error; 0 otherwise or for null.
int v3d_vertexmap_write(const V3dVertexMap* map, VykStream* stream);
// Null for a missing or foreign chunk, a negative count, a size other than 12 + 4 count, an entry
// that breaks map[0] = 0 and 0 <= map[i] < i, a read error or exhausted memory.
V3dVertexMap* v3d_vertexmap_read(VykStream* stream);
