/*
 * Walks the non-zero voxels of a box within a volume that have at least one empty face neighbour,
 * and turns them into surface points and normals. The iterator visits the box x fastest, then y,
 * then z. At each new row, load_rows reads the centre row and its four neighbours (y±1, z±1) into
 * padded buffers, and next compares each voxel with its six neighbours to build a mask of exposed
 * faces. Rows outside the volume read as zero, so the volume's own border counts as exposed, while
 * neighbours outside the box but inside the volume keep their real values.
 */
#include "geometry/voxel_surface.h"

#include "libvyk/vec.h"
#include "libvyk/vec_array.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

// Rows around the cursor's row, each with a zero byte before column 0 and after column nx - 1, so
// that neighbours outside the volume read as empty without a test.
struct V3dSurfaceIterator {
    const V3dVolume* volume;
    int x0, y0, z0; // box start, clipped to the volume
    int x1, y1, z1; // box end, exclusive
    int x, y, z; // cursor
    int stride; // nx + 2
    // Five rows of stride bytes, in ROW_ order; voxel x of row r is at r * stride + x + 1.
    std::vector<uint8_t> rows; // centre, -y, +y, -z, +z
};

namespace {

enum { ROW_CENTRE, ROW_NEG_Y, ROW_POS_Y, ROW_NEG_Z, ROW_POS_Z, ROW_COUNT };

void clip(int start, int size, int n, int* lo, int* hi)
{
    // The 64-bit sum avoids overflow, and a negative size leaves an empty range; e.g. start -3,
    // size 10 and n = 5 give 0..5.
    long long a = start, b = static_cast<long long>(start) + size;
    a = std::max(a, 0LL);
    b = std::min(b, static_cast<long long>(n));
    if (b < a)
        b = a;
    *lo = static_cast<int>(a);
    *hi = static_cast<int>(b);
}

void load_rows(V3dSurfaceIterator* it)
{
    const int dz[ROW_COUNT] = {0, 0, 0, -1, 1};
    const int dy[ROW_COUNT] = {0, -1, 1, 0, 0};
    for (int r = 0; r < ROW_COUNT; ++r) {
        uint8_t* row = it->rows.data() + static_cast<size_t>(r) * it->stride;
        row[0] = 0;
        row[it->stride - 1] = 0;
        // A row out of range comes back as zeros, so neighbours beyond the volume read as empty.
        v3d_volume_get_row(it->volume, it->z + dz[r], it->y + dy[r], row + 1);
    }
}

} // namespace

V3dSurfaceIterator* v3d_surface_iter_new(const V3dVolume* volume, int x0, int y0, int z0, int sx,
                                         int sy, int sz)
{
    if (!volume)
        return nullptr;
    // Both allocation failures, here and for the row buffer below, end in null rather than an
    // exception.
    auto* it = new (std::nothrow) V3dSurfaceIterator{};
    if (!it)
        return nullptr;
    it->volume = volume;
    clip(x0, sx, volume->nx, &it->x0, &it->x1);
    clip(y0, sy, volume->ny, &it->y0, &it->y1);
    clip(z0, sz, volume->nz, &it->z0, &it->z1);
    it->stride = volume->nx + 2;
    try {
        it->rows.assign(static_cast<size_t>(it->stride) * ROW_COUNT, 0);
    } catch (const std::bad_alloc&) {
        delete it;
        return nullptr;
    }
    // The cursor starts past the end of the row before the box, so the first call loads (y0, z0).
    it->x = it->x1;
    it->y = it->y0 - 1;
    it->z = it->z0;
    return it;
}

int v3d_surface_iter_next(V3dSurfaceIterator* it, int* x, int* y, int* z, int* mask)
{
    // An empty x range yields nothing.
    if (!it || it->x0 >= it->x1)
        return 0;
    for (;;) {
        // Past the end of a row, the cursor moves to the next row, or to the next slice after the
        // last row, and reloads the buffers.
        if (it->x >= it->x1) {
            it->x = it->x0;
            if (++it->y >= it->y1) {
                it->y = it->y0;
                ++it->z;
            }
            // This also catches an empty y range. The cursor is parked at the end, so later calls
            // keep returning 0.
            if (it->z >= it->z1 || it->y >= it->y1) {
                it->z = it->z1;
                it->x = it->x1;
                return 0;
            }
            load_rows(it);
        }
        const size_t c = static_cast<size_t>(it->x) + 1;
        const uint8_t* rows = it->rows.data();
        const size_t s = static_cast<size_t>(it->stride);
        const int cx = it->x++;
        if (!rows[c])
            continue;
        int m = 0;
        // A face is exposed when the neighbour across it is zero; a voxel with no exposed face is
        // interior and skipped.
        m |= rows[c - 1] ? 0 : V3D_FACE_NEG_X;
        m |= rows[c + 1] ? 0 : V3D_FACE_POS_X;
        m |= rows[ROW_NEG_Y * s + c] ? 0 : V3D_FACE_NEG_Y;
        m |= rows[ROW_POS_Y * s + c] ? 0 : V3D_FACE_POS_Y;
        m |= rows[ROW_NEG_Z * s + c] ? 0 : V3D_FACE_NEG_Z;
        m |= rows[ROW_POS_Z * s + c] ? 0 : V3D_FACE_POS_Z;
        if (!m)
            continue;
        if (x)
            *x = cx;
        if (y)
            *y = it->y;
        if (z)
            *z = it->z;
        if (mask)
            *mask = m;
        return 1;
    }
}

void v3d_surface_iter_free(V3dSurfaceIterator* iterator)
{
    delete iterator;
}

int v3d_volume_surface_points(const V3dVolume* volume, VykArray* points, VykArray* normals)
{
    if (!volume || !points)
        return 0;
    vyk_vec3array_clear(points);
    if (normals)
        vyk_vec3array_clear(normals);
    // Starting at 1 with sizes n - 2 leaves out the outermost voxel layer; for n below 3 the range
    // is empty.
    V3dSurfaceIterator* it = v3d_surface_iter_new(volume, 1, 1, 1, volume->nx - 2, volume->ny - 2, volume->nz - 2);
    if (!it)
        return 0;
    int found = 0, x, y, z, m;
    while (v3d_surface_iter_next(it, &x, &y, &z, &m)) {
        VykVec3 p;
        v3d_volume_voxel_position(volume, x, y, z, &p);
        vyk_vec3array_append(points, &p);
        if (normals) {
            // Each axis gets its positive face bit minus its negative one: bit 1 minus bit 0 for
            // x, 3 minus 2 for y, 5 minus 4 for z. E.g. mask 0b1010 gives (1, 1, 0), normalised to
            // about (0.707, 0.707, 0).
            VykVec3 n{static_cast<double>(((m >> 1) & 1) - (m & 1)), static_cast<double>(((m >> 3) & 1) - ((m >> 2) & 1)),
                      static_cast<double>(((m >> 5) & 1) - ((m >> 4) & 1))};
            vyk_vec3_normalize(&n);
            vyk_vec3array_append(normals, &n);
        }
        ++found;
    }
    v3d_surface_iter_free(it);
    return found;
}
