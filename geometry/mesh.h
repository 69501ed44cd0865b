// Triangle meshes of the geometry kernel.
//
// A V3dMesh holds vertex positions, optional texture coordinates and triangles as three vertex
// indices each; a mesh with texture coordinates also holds three texture-coordinate indices per
// triangle. Arrays grow by doubling (at least to 64); a failed growth leaves the mesh as it was and
// the append reports -1. The mesh owns its four arrays (vyk_mem blocks), and whoever creates a
// mesh (v3d_mesh_new, _duplicate, _read, _select_vertices, marching cubes) frees it with
// v3d_mesh_free. The structures of v3d_mesh_hds and v3d_mesh_texcoord_hds belong to the caller.
//
// Triangle orientation: the face normal (v1 - v0) x (v2 - v0) points out of the object.
//
// The mesh chunk (tag V3D_MESH_CHUNK_TAG) is a plain body: vertex count V, texcoord count T and
// triangle count F (signed 32-bit), V positions (3 doubles), F vertex triples (3 signed 32-bit),
// and, only when T > 0, T texture coordinates (2 doubles) and F texcoord triples.
//
// Threads: no locks and no global state; a mesh is used by one thread at a time.
#pragma once

#include "libvyk/math_types.h"

#include <cstdint>

struct VykImage;
struct VykStream;
struct VykView;
struct V3dHds;

constexpr uint32_t V3D_MESH_CHUNK_TAG = 0x40400010u;

struct V3dMesh {
    int vertex_capacity;
    int vertex_count;
    VykVec3* vertices;
    int texcoord_capacity; // 0 when the mesh has no texture coordinates
    int texcoord_count;
    VykVec2* texcoords; // null when the mesh has none
    int triangle_capacity;
    int triangle_count;
    int* triangles; // 3 vertex indices per triangle
    int* texcoord_triangles; // 3 texcoord indices per triangle (triangle capacity); null without texcoords
};

// Capacities below 32 vertices and 16 triangles are raised to those; a texcoord capacity of 0 or
// less gives a mesh without texture coordinates. Arrays start zero-filled. Null when memory runs
// out.
V3dMesh* v3d_mesh_new(int vertex_capacity, int texcoord_capacity, int triangle_capacity);
void v3d_mesh_free(V3dMesh* mesh);
// Deep copy with the same capacities and counts; null for null or when memory runs out.
V3dMesh* v3d_mesh_duplicate(const V3dMesh* mesh);
// target drops its arrays and takes over source's whole record; source is freed. Nothing happens
// when both are the same or either is null.
void v3d_mesh_assign(V3dMesh* target, V3dMesh* source);

// Set the capacity to n (at least 64), cutting the count to it; 0 and the mesh unchanged when
// memory runs out. Reserving texture coordinates creates the texcoord triples when missing.
int v3d_mesh_reserve_vertices(V3dMesh* mesh, int n);
int v3d_mesh_reserve_texcoords(V3dMesh* mesh, int n);
int v3d_mesh_reserve_triangles(V3dMesh* mesh, int n);

// Appends return the new element's index, or -1 for a null mesh or when growing fails. A null
// point is the origin, a null coordinate (0, 0), a null triple (0, 0, 0). Texcoord indices are
// stored only when the mesh has texcoord triples.
int v3d_mesh_add_vertex(V3dMesh* mesh, const VykVec3* point);
int v3d_mesh_add_texcoord(V3dMesh* mesh, const VykVec2* coordinate);
int v3d_mesh_add_triangle(V3dMesh* mesh, int v0, int v1, int v2, int t0, int t1, int t2);
int v3d_mesh_add_triangle_v(V3dMesh* mesh, const int* vertices, const int* texcoords);

// out holds one unit vector per triangle: normalize((v1 - v0) x (v2 - v0)), (0, 0, 1) when
// degenerate.
void v3d_mesh_face_normals(const V3dMesh* mesh, VykVec3* out);
// out holds one unit vector per vertex: the normalised sum of the unit normals of the triangles
// using it (each triangle counts once per corner); (0, 0, 1) for an unused vertex.
void v3d_mesh_vertex_normals(const V3dMesh* mesh, VykVec3* out);
void v3d_mesh_centroid(const V3dMesh* mesh, VykVec3* out);
// Centre of the vertices' bounding box; the origin for a mesh without vertices.
void v3d_mesh_box_centre(const V3dMesh* mesh, VykVec3* out);
void v3d_mesh_translate(V3dMesh* mesh, const VykVec3* offset);
void v3d_mesh_scale(V3dMesh* mesh, double factor);
// Centres the bounding box on the origin and scales uniformly so that it fits into a x b x c;
// flat axes (extent below 1e-8) do not limit the factor, and a mesh flat on all axes is only
// centred.
void v3d_mesh_fit(V3dMesh* mesh, double a, double b, double c);

// Connectivity of the vertex triangles, or of the texcoord triangles over the texture
// coordinates (null for a mesh without them); null when an index is out of range or memory runs
// out.
V3dHds* v3d_mesh_hds(const V3dMesh* mesh);
V3dHds* v3d_mesh_texcoord_hds(const V3dMesh* mesh);

// A new mesh without triangles of the vertices whose pixel in image (through the view's pixel
// matrix for the image's size) lies inside it and has a first byte above threshold.
V3dMesh* v3d_mesh_select_vertices(
    const V3dMesh* mesh, const VykView* view, const VykImage* image, int threshold);

// The reader returns null for a missing or foreign chunk, negative counts, counts or indices the
// chunk cannot hold or that lie out of range, and read errors. The writer returns 0 on any failure.
V3dMesh* v3d_mesh_read(VykStream* stream);
int v3d_mesh_write(const V3dMesh* mesh, VykStream* stream);
