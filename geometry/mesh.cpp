/*
 * Keeps a growable triangle mesh: vertex positions, optional texture coordinates, and one
 * vertex-index triple per triangle, plus a parallel texture-index triple array when texture
 * coordinates are enabled. Counts and capacities live in the V3dMesh record. Every append grows
 * its array through the reserve functions, and both triangle arrays are always resized together so
 * they stay the same length. The rest derives normals, centres and fits from the vertices, builds
 * half-edge structures, projects vertices through a view to pick them by image, and reads or
 * writes the mesh as one stream chunk whose counts are checked against the chunk size before
 * anything is allocated.
 */
#include "geometry/mesh.h"

#include "geometry/half_edge.h"
#include "libvyk/chunk.h"
#include "libvyk/image.h"
#include "libvyk/mem.h"
#include "libvyk/stream.h"
#include "libvyk/vec.h"
#include "libvyk/view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Floors for v3d_mesh_new; every reserve raises its request to at least kMinReserve, so the first
// growth of a full array gives 64 slots.
constexpr int kMinVertexCapacity = 32;
constexpr int kMinTriangleCapacity = 16;
constexpr int kMinReserve = 64;

// Resizes a block to `count` elements, zero-filling a grown tail. A failed growth leaves the block
// as it was and returns false; a failed shrink keeps the larger block, which still serves.
template <typename T> bool resize_block(T*& block, int old_count, int count)
{
    // A zero count still requests one element's bytes, so the reallocation is never asked for zero
    // bytes.
    const size_t bytes = sizeof(T) * static_cast<size_t>(count);
    void* grown = vyk_mem_realloc(block, bytes ? bytes : sizeof(T));
    if (!grown)
        return count <= old_count;
    block = static_cast<T*>(grown);
    if (count > old_count)
        std::memset(block + old_count, 0, sizeof(T) * static_cast<size_t>(count - old_count));
    return true;
}

template <typename T> T* new_block(int64_t count)
{
    // Asks for one element more than requested, so a count of 0 still gets a block.
    return static_cast<T*>(vyk_mem_calloc(sizeof(T) * (static_cast<size_t>(count) + 1)));
}

// Next capacity when an append finds the array full.
int grown_capacity(int count)
{
    // Doubles the count with a floor of 64, e.g. 0 -> 64 and 100 -> 200. From INT32_MAX / 2 up it
    // jumps straight to INT32_MAX, and a count already at INT32_MAX gives -1, which every caller
    // treats as a failed append.
    if (count >= INT32_MAX / 2)
        return count < INT32_MAX ? INT32_MAX : -1;
    return std::max(2 * count, kMinReserve);
}

// Frees the arrays but leaves the pointers and counts in the record, so callers either free the
// record or overwrite it, as v3d_mesh_assign does.
void release_arrays(V3dMesh* mesh)
{
    vyk_mem_free(mesh->vertices);
    vyk_mem_free(mesh->texcoords);
    vyk_mem_free(mesh->triangles);
    vyk_mem_free(mesh->texcoord_triangles);
}

// All values are read first and the stream error is tested once at the end; a failure makes the
// whole batch count as failed.
bool read_ints(VykStream* stream, int* out, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        out[i] = vyk_stream_read_s32(stream);
    return !vyk_stream_error(stream);
}

// Each index must lie in [0, limit). With limit 0 every index fails, so triangles that refer to an
// empty vertex list are rejected.
bool indices_below(const int* values, int64_t count, int limit)
{
    for (int64_t i = 0; i < count; ++i)
        if (values[i] < 0 || values[i] >= limit)
            return false;
    return true;
}

bool write_ints(VykStream* stream, const int* values, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        if (!vyk_stream_write_s32(stream, values[i]))
            return false;
    return true;
}

} // namespace

// A negative texture capacity, as marching cubes passes, is stored as 0, and capacity 0 means no
// texture arrays at all. Example: (0, -1, 0) gives room for 32 vertices and 16 triangles and
// leaves both texture pointers null.
V3dMesh* v3d_mesh_new(int vertex_capacity, int texcoord_capacity, int triangle_capacity)
{
    auto* mesh = static_cast<V3dMesh*>(vyk_mem_calloc(sizeof(V3dMesh)));
    if (!mesh)
        return nullptr;
    mesh->vertex_capacity = std::max(vertex_capacity, kMinVertexCapacity);
    mesh->triangle_capacity = std::max(triangle_capacity, kMinTriangleCapacity);
    mesh->texcoord_capacity = std::max(texcoord_capacity, 0);
    // 3 * triangle_capacity must fit an int, because the index arrays hold three ints per
    // triangle; this is checked before anything is allocated.
    if (mesh->triangle_capacity > INT32_MAX / 3) {
        vyk_mem_free(mesh);
        return nullptr;
    }
    mesh->vertices = new_block<VykVec3>(mesh->vertex_capacity);
    mesh->triangles = new_block<int>(3 * mesh->triangle_capacity);
    bool ok = mesh->vertices && mesh->triangles;
    if (ok && mesh->texcoord_capacity > 0) {
        mesh->texcoords = new_block<VykVec2>(mesh->texcoord_capacity);
        mesh->texcoord_triangles = new_block<int>(3 * mesh->triangle_capacity);
        ok = mesh->texcoords && mesh->texcoord_triangles;
    }
    // v3d_mesh_free takes the partly built mesh and releases whichever arrays did get allocated.
    if (!ok) {
        v3d_mesh_free(mesh);
        return nullptr;
    }
    return mesh;
}

void v3d_mesh_free(V3dMesh* mesh)
{
    if (!mesh)
        return;
    release_arrays(mesh);
    vyk_mem_free(mesh);
}

V3dMesh* v3d_mesh_duplicate(const V3dMesh* mesh)
{
    if (!mesh)
        return nullptr;
    // The copy gets the source's capacities, so it has the same free room. Its texture arrays
    // exist exactly when texcoord_capacity is above 0.
    V3dMesh* copy = v3d_mesh_new(mesh->vertex_capacity, mesh->texcoord_capacity, mesh->triangle_capacity);
    if (!copy)
        return nullptr;
    copy->vertex_count = mesh->vertex_count;
    copy->texcoord_count = mesh->texcoord_count;
    copy->triangle_count = mesh->triangle_count;
    std::memcpy(copy->vertices, mesh->vertices, sizeof(VykVec3) * static_cast<size_t>(mesh->vertex_count));
    std::memcpy(
        copy->triangles, mesh->triangles, 3 * sizeof(int) * static_cast<size_t>(mesh->triangle_count));
    if (copy->texcoords && mesh->texcoords)
        std::memcpy(
            copy->texcoords, mesh->texcoords, sizeof(VykVec2) * static_cast<size_t>(mesh->texcoord_count));
    if (copy->texcoord_triangles && mesh->texcoord_triangles)
        std::memcpy(copy->texcoord_triangles, mesh->texcoord_triangles,
            3 * sizeof(int) * static_cast<size_t>(mesh->triangle_count));
    return copy;
}

// The target takes over the source's arrays and counts after releasing its own arrays. The source
// record is zeroed and freed, so the caller must not use that pointer again. Assigning a mesh to
// itself does nothing.
void v3d_mesh_assign(V3dMesh* target, V3dMesh* source)
{
    if (!target || !source || target == source)
        return;
    release_arrays(target);
    *target = *source;
    std::memset(source, 0, sizeof(V3dMesh));
    vyk_mem_free(source);
}

int v3d_mesh_reserve_vertices(V3dMesh* mesh, int n)
{
    if (!mesh)
        return 0;
    // This can shrink the array as well as grow it; the count is clipped to the new capacity, and
    // vertices past it are dropped.
    n = std::max(n, kMinReserve);
    if (!resize_block(mesh->vertices, mesh->vertex_capacity, n))
        return 0;
    mesh->vertex_capacity = n;
    mesh->vertex_count = std::min(mesh->vertex_count, n);
    return 1;
}

int v3d_mesh_reserve_texcoords(V3dMesh* mesh, int n)
{
    if (!mesh)
        return 0;
    n = std::max(n, kMinReserve);
    int* triples = mesh->texcoord_triangles;
    // The first reservation also creates the texture-index array, sized to the current triangle
    // capacity. From then on v3d_mesh_add_triangle records texture indices.
    if (!triples) {
        triples = new_block<int>(3 * mesh->triangle_capacity);
        if (!triples)
            return 0;
    }
    // If the texture coordinates cannot be resized, a texture-index array made just now is freed
    // again, so a failure leaves the mesh as it was.
    if (!resize_block(mesh->texcoords, mesh->texcoord_capacity, n)) {
        if (triples != mesh->texcoord_triangles)
            vyk_mem_free(triples);
        return 0;
    }
    mesh->texcoord_triangles = triples;
    mesh->texcoord_capacity = n;
    mesh->texcoord_count = std::min(mesh->texcoord_count, n);
    return 1;
}

int v3d_mesh_reserve_triangles(V3dMesh* mesh, int n)
{
    if (!mesh)
        return 0;
    n = std::max(n, kMinReserve);
    // Both index arrays hold 3 * n ints, so that product must fit an int.
    if (static_cast<int64_t>(n) * 3 > INT32_MAX)
        return 0;
    const int old = 3 * mesh->triangle_capacity;
    // A grown first block that is followed by a failure is only larger than needed.
    if (!resize_block(mesh->triangles, old, 3 * n))
        return 0;
    if (mesh->texcoord_triangles && !resize_block(mesh->texcoord_triangles, old, 3 * n))
        return 0;
    mesh->triangle_capacity = n;
    mesh->triangle_count = std::min(mesh->triangle_count, n);
    return 1;
}

int v3d_mesh_add_vertex(V3dMesh* mesh, const VykVec3* point)
{
    if (!mesh)
        return -1;
    if (mesh->vertex_count >= mesh->vertex_capacity) {
        const int capacity = grown_capacity(mesh->vertex_count);
        if (capacity < 0 || !v3d_mesh_reserve_vertices(mesh, capacity))
            return -1;
    }
    // A null point appends the origin; the return value is the new vertex's index.
    mesh->vertices[mesh->vertex_count] = point ? *point : VykVec3 { 0.0, 0.0, 0.0 };
    return mesh->vertex_count++;
}

int v3d_mesh_add_texcoord(V3dMesh* mesh, const VykVec2* coordinate)
{
    if (!mesh)
        return -1;
    if (mesh->texcoord_count >= mesh->texcoord_capacity) {
        const int capacity = grown_capacity(mesh->texcoord_count);
        if (capacity < 0 || !v3d_mesh_reserve_texcoords(mesh, capacity))
            return -1;
    }
    mesh->texcoords[mesh->texcoord_count] = coordinate ? *coordinate : VykVec2 { 0.0, 0.0 };
    return mesh->texcoord_count++;
}

int v3d_mesh_add_triangle(V3dMesh* mesh, int v0, int v1, int v2, int t0, int t1, int t2)
{
    if (!mesh)
        return -1;
    // The texture index arguments are dropped when the mesh has no texture-index array. No index
    // is checked against the vertex or texture counts here.
    if (mesh->triangle_count >= mesh->triangle_capacity) {
        const int capacity = grown_capacity(mesh->triangle_count);
        if (capacity < 0 || !v3d_mesh_reserve_triangles(mesh, capacity))
            return -1;
    }
    const size_t at = 3 * static_cast<size_t>(mesh->triangle_count);
    int* v = mesh->triangles + at;
    v[0] = v0;
    v[1] = v1;
    v[2] = v2;
    if (mesh->texcoord_triangles) {
        int* t = mesh->texcoord_triangles + at;
        t[0] = t0;
        t[1] = t1;
        t[2] = t2;
    }
    return mesh->triangle_count++;
}

int v3d_mesh_add_triangle_v(V3dMesh* mesh, const int* vertices, const int* texcoords)
{
    // A null array stands for three zero indices.
    static const int zero[3] = { 0, 0, 0 };
    const int* v = vertices ? vertices : zero;
    const int* t = texcoords ? texcoords : zero;
    return v3d_mesh_add_triangle(mesh, v[0], v[1], v[2], t[0], t[1], t[2]);
}

// out must hold triangle_count entries. Each normal follows the winding, (v1 - v0) x (v2 - v0), so
// reversing a triangle's corners flips it.
void v3d_mesh_face_normals(const V3dMesh* mesh, VykVec3* out)
{
    if (!mesh || !out)
        return;
    const VykVec3* p = mesh->vertices;
    const int* t = mesh->triangles;
    for (int f = 0; f < mesh->triangle_count; ++f, t += 3) {
        VykVec3 e1, e2;
        vyk_vec3_sub(&e1, &p[t[1]], &p[t[0]]);
        vyk_vec3_sub(&e2, &p[t[2]], &p[t[0]]);
        vyk_vec3_cross(&out[f], &e1, &e2);
        vyk_vec3_normalize(&out[f]);
    }
}

// Sums the unit face normal of every triangle at a vertex and then normalises the sum, so each
// triangle weighs the same whatever its area. out must hold vertex_count entries.
void v3d_mesh_vertex_normals(const V3dMesh* mesh, VykVec3* out)
{
    if (!mesh || !out)
        return;
    std::memset(out, 0, sizeof(VykVec3) * static_cast<size_t>(mesh->vertex_count));
    const VykVec3* p = mesh->vertices;
    const int* t = mesh->triangles;
    for (int f = 0; f < mesh->triangle_count; ++f, t += 3) {
        VykVec3 e1, e2, n;
        vyk_vec3_sub(&e1, &p[t[1]], &p[t[0]]);
        vyk_vec3_sub(&e2, &p[t[2]], &p[t[0]]);
        vyk_vec3_cross(&n, &e1, &e2);
        vyk_vec3_normalize(&n);
        for (int c = 0; c < 3; ++c)
            vyk_vec3_add(&out[t[c]], &out[t[c]], &n);
    }
    for (int v = 0; v < mesh->vertex_count; ++v)
        vyk_vec3_normalize(&out[v]);
}

void v3d_mesh_centroid(const V3dMesh* mesh, VykVec3* out)
{
    if (!mesh || !out)
        return;
    vyk_vec3_centroid(out, mesh->vertex_count, mesh->vertices);
}

void v3d_mesh_box_centre(const V3dMesh* mesh, VykVec3* out)
{
    if (!mesh || !out)
        return;
    VykVec3 lo, hi;
    vyk_vec3_bounds(&lo, &hi, mesh->vertex_count, mesh->vertices);
    *out = { (lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2 };
}

void v3d_mesh_translate(V3dMesh* mesh, const VykVec3* offset)
{
    if (!mesh || !offset)
        return;
    for (int v = 0; v < mesh->vertex_count; ++v)
        vyk_vec3_add(&mesh->vertices[v], &mesh->vertices[v], offset);
}

void v3d_mesh_scale(V3dMesh* mesh, double factor)
{
    if (!mesh)
        return;
    for (int v = 0; v < mesh->vertex_count; ++v)
        vyk_vec3_scale(&mesh->vertices[v], factor);
}

// Moves the bounding-box centre to the origin and scales all axes by the smallest target-to-extent
// ratio, skipping axes thinner than 1e-8. Example: extents (2, 4, 0) fitted to (1, 1, 1) give
// ratios 0.5 and 0.25, the flat z axis is skipped, and the factor is 0.25. When every axis is flat
// the mesh is only moved.
void v3d_mesh_fit(V3dMesh* mesh, double a, double b, double c)
{
    if (!mesh || mesh->vertex_count <= 0)
        return;
    VykVec3 lo, hi;
    vyk_vec3_bounds(&lo, &hi, mesh->vertex_count, mesh->vertices);
    const VykVec3 d = { hi.x - lo.x, hi.y - lo.y, hi.z - lo.z };
    const VykVec3 centre = { lo.x + d.x / 2, lo.y + d.y / 2, lo.z + d.z / 2 };
    double factor = INFINITY;
    const double sizes[3] = { a, b, c }, extents[3] = { d.x, d.y, d.z };
    for (int k = 0; k < 3; ++k)
        if (extents[k] >= 1e-8)
            factor = std::min(factor, sizes[k] / extents[k]);
    if (factor == INFINITY)
        factor = 1.0;
    for (int v = 0; v < mesh->vertex_count; ++v) {
        VykVec3& p = mesh->vertices[v];
        p = { factor * (p.x - centre.x), factor * (p.y - centre.y), factor * (p.z - centre.z) };
    }
}

// Built over the vertex triangles. The texture variant below uses the texture-index triples and
// returns null when there are none.
V3dHds* v3d_mesh_hds(const V3dMesh* mesh)
{
    if (!mesh)
        return nullptr;
    return v3d_hds_new(mesh->vertex_count, mesh->triangle_count, mesh->triangles);
}

V3dHds* v3d_mesh_texcoord_hds(const V3dMesh* mesh)
{
    if (!mesh || !mesh->texcoord_triangles)
        return nullptr;
    return v3d_hds_new(mesh->texcoord_count, mesh->triangle_count, mesh->texcoord_triangles);
}

// Returns a new mesh holding only vertices, no triangles: those whose projection through the
// view's pixel matrix lands on a pixel whose first byte exceeds threshold.
V3dMesh* v3d_mesh_select_vertices(
    const V3dMesh* mesh, const VykView* view, const VykImage* image, int threshold)
{
    if (!mesh || !view || !image || !image->pixels || image->width <= 0 || image->height <= 0)
        return nullptr;
    // The top four bits of the format hold the bytes per pixel, which sets the stride of each
    // pixel.
    const int bytes_per_pixel = static_cast<int>(image->format >> 28);
    if (bytes_per_pixel <= 0)
        return nullptr;
    VykMat4 m;
    vyk_view_get_pixel_matrix(view, image->width, image->height, &m);
    V3dMesh* selected = v3d_mesh_new(0, 0, 0);
    if (!selected)
        return nullptr;
    for (int v = 0; v < mesh->vertex_count; ++v) {
        const VykVec3& p = mesh->vertices[v];
        const VykVec4 h = { p.x, p.y, p.z, 1.0 };
        VykVec4 q;
        vyk_vec4_transform(&q, &m, &h);
        // A near-zero w cannot be divided by, so those points are skipped.
        if (std::fabs(q.w) < 1e-8)
            continue;
        const double x = std::trunc(q.x / q.w), y = std::trunc(q.y / q.w);
        // The negated tests also drop NaN.
        if (!(x >= 0 && x < image->width && y >= 0 && y < image->height))
            continue;
        const size_t at
            = (static_cast<size_t>(y) * static_cast<size_t>(image->width) + static_cast<size_t>(x))
            * static_cast<size_t>(bytes_per_pixel);
        if (image->pixels[at] > threshold && v3d_mesh_add_vertex(selected, &p) < 0) {
            v3d_mesh_free(selected);
            return nullptr;
        }
    }
    return selected;
}

// The chunk body holds three int32 counts, then the vertices and the vertex triples, then, only
// when texcoord_count is above 0, the texture coordinates and the texture triples.
V3dMesh* v3d_mesh_read(VykStream* stream)
{
    if (!stream)
        return nullptr;
    VykChunk chunk {};
    if (!vyk_chunk_expect(&chunk, V3D_MESH_CHUNK_TAG, stream))
        return nullptr;
    // Body bytes still unread after the chunk header, which bound what the counts may claim.
    const int64_t body = chunk.end - vyk_stream_tell(stream);
    const int32_t vertex_count = vyk_stream_read_s32(stream);
    const int32_t texcoord_count = vyk_stream_read_s32(stream);
    const int32_t triangle_count = vyk_stream_read_s32(stream);
    if (vyk_stream_error(stream) || vertex_count < 0 || texcoord_count < 0 || triangle_count < 0)
        return nullptr;
    // Every count must fit the chunk before anything is allocated for it (all terms below 2^40).
    int64_t needed = 12 + 24 * static_cast<int64_t>(vertex_count) + 12 * static_cast<int64_t>(triangle_count);
    if (texcoord_count > 0)
        needed += 16 * static_cast<int64_t>(texcoord_count) + 12 * static_cast<int64_t>(triangle_count);
    // Example: 100 vertices and 50 triangles without texture coordinates need 12 + 2400 + 600 =
    // 3012 bytes, and a shorter body is rejected. The second test keeps 3 * triangle_count inside
    // an int for the index arrays.
    if (needed > body || static_cast<int64_t>(triangle_count) * 3 > INT32_MAX)
        return nullptr;

    V3dMesh* mesh = v3d_mesh_new(vertex_count, texcoord_count, triangle_count);
    if (!mesh)
        return nullptr;
    mesh->vertex_count = vertex_count;
    mesh->texcoord_count = texcoord_count;
    mesh->triangle_count = triangle_count;
    const int64_t corners = 3 * static_cast<int64_t>(triangle_count);
    for (int v = 0; v < vertex_count; ++v)
        vyk_stream_read_vec3(stream, &mesh->vertices[v].x);
    // Every index is checked against its count, so code using a loaded mesh can index the vertex
    // and texture arrays directly.
    bool ok = read_ints(stream, mesh->triangles, corners)
        && indices_below(mesh->triangles, corners, vertex_count);
    if (ok && texcoord_count > 0) {
        for (int t = 0; t < texcoord_count; ++t)
            vyk_stream_read_vec2(stream, &mesh->texcoords[t].x);
        ok = read_ints(stream, mesh->texcoord_triangles, corners)
            && indices_below(mesh->texcoord_triangles, corners, texcoord_count);
    }
    if (!ok || vyk_stream_error(stream)) {
        v3d_mesh_free(mesh);
        return nullptr;
    }
    // After a good read, vyk_chunk_skip passes over whatever remains of the chunk.
    vyk_chunk_skip(&chunk, stream);
    return mesh;
}

int v3d_mesh_write(const V3dMesh* mesh, VykStream* stream)
{
    if (!mesh || !stream)
        return 0;
    // A count of 0 is written when there is no texture-index array, which v3d_mesh_read takes to
    // mean that no texture section follows.
    const int texcoord_count = mesh->texcoord_triangles ? mesh->texcoord_count : 0;
    VykChunk chunk {};
    if (!vyk_chunk_begin(&chunk, V3D_MESH_CHUNK_TAG, stream))
        return 0;
    if (!vyk_stream_write_s32(stream, mesh->vertex_count) || !vyk_stream_write_s32(stream, texcoord_count)
        || !vyk_stream_write_s32(stream, mesh->triangle_count))
        return 0;
    for (int v = 0; v < mesh->vertex_count; ++v)
        if (!vyk_stream_write_vec3(stream, &mesh->vertices[v].x))
            return 0;
    const int64_t corners = 3 * static_cast<int64_t>(mesh->triangle_count);
    if (!write_ints(stream, mesh->triangles, corners))
        return 0;
    if (texcoord_count > 0) {
        for (int t = 0; t < texcoord_count; ++t)
            if (!vyk_stream_write_vec2(stream, &mesh->texcoords[t].x))
                return 0;
        if (!write_ints(stream, mesh->texcoord_triangles, corners))
            return 0;
    }
    return vyk_chunk_end(&chunk, stream) && !vyk_stream_error(stream);
}
