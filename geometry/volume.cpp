#include "geometry/volume.h"

#include "geometry/volume_detail.h"
#include "libvyk/chunk.h"
#include "libvyk/core.h"
#include "libvyk/mem.h"
#include "libvyk/stream.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// The tests' say over working memory (volume_detail.h): requests still granted, negative for all.
std::atomic<int64_t> g_grants_left { -1 };
std::atomic<int64_t> g_granted { 0 };

// Whether working memory may be asked of the heap; only a test says no.
bool memory_granted()
{
    int64_t left = g_grants_left.load(std::memory_order_relaxed);
    while (left >= 0) {
        if (left == 0)
            return false;
        if (g_grants_left.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
            g_granted.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
    }
    return true;
}

// Row table of run-length storage: one string pointer and one fill byte per row, each set in one
// block, row (z, y) at index z * ny + y.
struct RleTable {
    uint8_t** strings;
    uint8_t* fills;
};

size_t row_index(const V3dVolume* v, int z, int y)
{
    return static_cast<size_t>(z) * static_cast<size_t>(v->ny) + static_cast<size_t>(y);
}

bool row_in_range(const V3dVolume* v, int z, int y)
{
    return v && z >= 0 && z < v->nz && y >= 0 && y < v->ny;
}

uint8_t* raw_row(const V3dVolume* v, int z, int y)
{
    return static_cast<uint8_t*>(v->data) + row_index(v, z, y) * static_cast<size_t>(v->nx);
}

RleTable* table_of(const V3dVolume* v)
{
    return static_cast<RleTable*>(v->data);
}

void free_data(int storage, int ny, int nz, void* data)
{
    if (!data)
        return;
    if (storage == V3D_STORAGE_RLE) {
        auto* t = static_cast<RleTable*>(data);
        if (t->strings) {
            size_t rows = static_cast<size_t>(ny) * static_cast<size_t>(nz);
            for (size_t i = 0; i < rows; ++i)
                vyk_mem_free(t->strings[i]);
        }
        vyk_mem_free(t->strings);
        vyk_mem_free(t->fills);
    }
    vyk_mem_free(data);
}

// Allocates the data of a volume of the given sizes with every voxel 1; null when out of memory.
void* new_data(int storage, int nx, int ny, int nz)
{
    size_t rows = 0;
    size_t voxels = 0;
    if (__builtin_mul_overflow(static_cast<size_t>(ny), static_cast<size_t>(nz), &rows)
        || __builtin_mul_overflow(rows, static_cast<size_t>(nx), &voxels))
        return nullptr;
    if (storage == V3D_STORAGE_RAW) {
        auto* raw = static_cast<uint8_t*>(vyk_mem_alloc(voxels ? voxels : 1));
        if (raw)
            std::memset(raw, 1, voxels);
        return raw;
    }
    if (rows > SIZE_MAX / sizeof(uint8_t*))
        return nullptr;
    auto* t = static_cast<RleTable*>(vyk_mem_calloc(sizeof(RleTable)));
    if (!t)
        return nullptr;
    t->strings = static_cast<uint8_t**>(vyk_mem_calloc(rows ? rows * sizeof(uint8_t*) : 1));
    t->fills = static_cast<uint8_t*>(vyk_mem_alloc(rows ? rows : 1));
    if (!t->strings || !t->fills) {
        free_data(storage, ny, nz, t);
        return nullptr;
    }
    std::memset(t->fills, 1, rows);
    return t;
}

double axis_position(double i, int n, double s, double c)
{
    return (i - n / 2.0 + 0.5) * s + c;
}

// truncate((p - c) / s + n/2) toward zero; -1 for values that are not finite or beyond int.
int axis_index(double p, int n, double s, double c)
{
    double t = (p - c) / s + n / 2.0;
    if (!(t > -2147483648.0 && t < 2147483647.0))
        return -1;
    return static_cast<int>(t);
}

bool index_in_range(double i, int n)
{
    if (!(i > -1.0 && i < static_cast<double>(n)))
        return false;
    int t = static_cast<int>(i);
    return t >= 0 && t < n;
}

int64_t count_nonzero(const uint8_t* p, int n)
{
    int64_t c = 0;
    for (int i = 0; i < n; ++i)
        c += p[i] != 0;
    return c;
}

// Encodes nx voxels as (count, value) pairs ended by 0 and returns the length; 0 for a uniform
// row, whose value goes to *fill. out holds 2 * nx + 1 bytes.
int rle_encode(const uint8_t* row, int nx, uint8_t* out, uint8_t* fill)
{
    int x = 0;
    int n = 0;
    while (x < nx) {
        uint8_t v = row[x];
        int run = 1;
        while (x + run < nx && row[x + run] == v)
            ++run;
        if (run == nx) {
            *fill = v;
            return 0;
        }
        x += run;
        while (run > 255) {
            out[n++] = 255;
            out[n++] = v;
            run -= 255;
        }
        out[n++] = static_cast<uint8_t>(run);
        out[n++] = v;
    }
    out[n++] = 0;
    return n;
}

// Decodes a row string into nx bytes; 0 when its counts do not add up to nx.
int rle_decode(const uint8_t* string, int nx, uint8_t* out)
{
    int x = 0;
    for (const uint8_t* p = string; *p; p += 2) {
        int c = p[0];
        if (c > nx - x)
            return 0;
        std::memset(out + x, p[1], static_cast<size_t>(c));
        x += c;
    }
    return x == nx;
}

// Stores a row of run-length storage; 0 (the row unchanged) when memory runs out.
int rle_store_row(V3dVolume* volume, int z, int y, const uint8_t* buffer)
{
    RleTable* t = table_of(volume);
    size_t i = row_index(volume, z, y);
    uint8_t encoded[2 * V3D_VOLUME_MAX_NX + 1];
    uint8_t fill = 0;
    int n = rle_encode(buffer, volume->nx, encoded, &fill);
    if (n == 0) {
        vyk_mem_free(t->strings[i]);
        t->strings[i] = nullptr;
        t->fills[i] = fill;
        return 1;
    }
    size_t block = (static_cast<size_t>(n) + 7) & ~static_cast<size_t>(7);
    auto* s = memory_granted() ? static_cast<uint8_t*>(vyk_mem_realloc(t->strings[i], block)) : nullptr;
    if (!s)
        return 0; // the old row stays as it was
    std::memcpy(s, encoded, static_cast<size_t>(n));
    t->strings[i] = s;
    return 1;
}

} // namespace

V3dVolume* v3d_volume_new(int storage, int nx, int ny, int nz)
{
    if ((storage != V3D_STORAGE_RAW && storage != V3D_STORAGE_RLE) || nx < 0 || ny < 0 || nz < 0)
        return nullptr;
    if (nx > V3D_VOLUME_MAX_NX)
        nx = V3D_VOLUME_MAX_NX;
    auto* v = static_cast<V3dVolume*>(vyk_mem_calloc(sizeof(V3dVolume)));
    if (!v)
        return nullptr;
    v->storage = storage;
    v->nx = nx;
    v->ny = ny;
    v->nz = nz;
    v->voxel_size = { 1.0, 1.0, 1.0 };
    v->centre = { 0.0, 0.0, 0.0 };
    v->data = new_data(storage, nx, ny, nz);
    if (!v->data) {
        vyk_mem_free(v);
        return nullptr;
    }
    return v;
}

void v3d_volume_free(V3dVolume* volume)
{
    if (!volume)
        return;
    free_data(volume->storage, volume->ny, volume->nz, volume->data);
    vyk_mem_free(volume);
}

int v3d_volume_reset(V3dVolume* volume)
{
    if (!volume || !volume->data)
        return 0;
    size_t rows = static_cast<size_t>(volume->ny) * static_cast<size_t>(volume->nz);
    if (volume->storage == V3D_STORAGE_RAW) {
        std::memset(volume->data, 1, rows * static_cast<size_t>(volume->nx));
    } else {
        RleTable* t = table_of(volume);
        for (size_t i = 0; i < rows; ++i) {
            vyk_mem_free(t->strings[i]);
            t->strings[i] = nullptr;
        }
        std::memset(t->fills, 1, rows);
    }
    return 1;
}

int64_t v3d_volume_storage_size(const V3dVolume* volume)
{
    if (!volume || !volume->data)
        return 0;
    int64_t rows = static_cast<int64_t>(volume->ny) * volume->nz;
    if (volume->storage == V3D_STORAGE_RAW)
        return rows * volume->nx;
    const RleTable* t = table_of(volume);
    int64_t size = 0;
    for (int64_t i = 0; i < rows; ++i) {
        const uint8_t* s = t->strings[i];
        if (!s) {
            size += 2;
            continue;
        }
        const uint8_t* p = s;
        while (*p)
            p += 2;
        size += p - s + 1;
    }
    return size;
}

const uint8_t* v3d_volume_row_encoding(const V3dVolume* volume, int z, int y, int* count)
{
    if (count)
        *count = 0;
    if (!row_in_range(volume, z, y) || !volume->data)
        return nullptr;
    if (volume->storage == V3D_STORAGE_RAW) {
        if (count)
            *count = volume->nx;
        return raw_row(volume, z, y);
    }
    const RleTable* t = table_of(volume);
    size_t i = row_index(volume, z, y);
    const uint8_t* s = t->strings[i];
    if (!s) {
        if (count)
            *count = t->fills[i];
        return nullptr;
    }
    if (count) {
        const uint8_t* p = s;
        while (*p)
            p += 2;
        *count = static_cast<int>(p - s + 1);
    }
    return s;
}

void v3d_volume_get_row(const V3dVolume* volume, int z, int y, uint8_t* buffer)
{
    if (!volume || !buffer)
        return;
    size_t nx = static_cast<size_t>(volume->nx);
    if (!row_in_range(volume, z, y) || !volume->data) {
        std::memset(buffer, 0, nx);
        return;
    }
    if (volume->storage == V3D_STORAGE_RAW) {
        std::memcpy(buffer, raw_row(volume, z, y), nx);
        return;
    }
    const RleTable* t = table_of(volume);
    size_t i = row_index(volume, z, y);
    if (!t->strings[i])
        std::memset(buffer, t->fills[i], nx);
    else
        rle_decode(t->strings[i], volume->nx, buffer);
}

namespace {

// 0 when the row is out of range or memory ran out (the row unchanged).
int store_row(V3dVolume* volume, int z, int y, const uint8_t* buffer)
{
    if (!row_in_range(volume, z, y) || !buffer || !volume->data)
        return 0;
    if (volume->storage == V3D_STORAGE_RAW) {
        std::memcpy(raw_row(volume, z, y), buffer, static_cast<size_t>(volume->nx));
        return 1;
    }
    return rle_store_row(volume, z, y, buffer);
}

} // namespace

void v3d_volume_set_row(V3dVolume* volume, int z, int y, const uint8_t* buffer)
{
    store_row(volume, z, y, buffer);
}

void v3d_volume_get_slice(const V3dVolume* volume, int z, uint8_t* buffer)
{
    if (!volume || !buffer)
        return;
    for (int y = 0; y < volume->ny; ++y)
        v3d_volume_get_row(volume, z, y, buffer + static_cast<size_t>(y) * volume->nx);
}

int v3d_volume_set_slice(V3dVolume* volume, int z, const uint8_t* buffer)
{
    if (!volume || !buffer || z < 0 || z >= volume->nz)
        return 0;
    int stored = 1;
    for (int y = 0; y < volume->ny; ++y)
        stored &= store_row(volume, z, y, buffer + static_cast<size_t>(y) * volume->nx);
    return stored;
}

uint8_t v3d_volume_get_voxel(const V3dVolume* volume, int x, int y, int z)
{
    if (!row_in_range(volume, z, y) || x < 0 || x >= volume->nx || !volume->data)
        return 0;
    if (volume->storage == V3D_STORAGE_RAW)
        return raw_row(volume, z, y)[x];
    const RleTable* t = table_of(volume);
    size_t i = row_index(volume, z, y);
    const uint8_t* p = t->strings[i];
    if (!p)
        return t->fills[i];
    int end = 0;
    for (; *p; p += 2) {
        end += p[0];
        if (x < end)
            return p[1];
    }
    return 0;
}

void v3d_volume_set_voxel(V3dVolume* volume, int x, int y, int z, uint8_t value)
{
    if (!row_in_range(volume, z, y) || x < 0 || x >= volume->nx || !volume->data)
        return;
    if (volume->storage == V3D_STORAGE_RAW) {
        raw_row(volume, z, y)[x] = value;
        return;
    }
    uint8_t row[V3D_VOLUME_MAX_NX];
    v3d_volume_get_row(volume, z, y, row);
    row[x] = value;
    rle_store_row(volume, z, y, row);
}

void v3d_volume_set_extent(V3dVolume* volume, const VykVec3* extent)
{
    if (!volume || !extent)
        return;
    volume->voxel_size.x = extent->x / volume->nx;
    volume->voxel_size.y = extent->y / volume->ny;
    volume->voxel_size.z = extent->z / volume->nz;
}

void v3d_volume_extent(const V3dVolume* volume, VykVec3* out)
{
    if (!volume || !out)
        return;
    out->x = volume->nx * volume->voxel_size.x;
    out->y = volume->ny * volume->voxel_size.y;
    out->z = volume->nz * volume->voxel_size.z;
}

void v3d_volume_set_centre(V3dVolume* volume, const VykVec3* centre)
{
    if (!volume)
        return;
    volume->centre = centre ? *centre : VykVec3 { 0.0, 0.0, 0.0 };
}

void v3d_volume_centre(const V3dVolume* volume, VykVec3* out)
{
    if (volume && out)
        *out = volume->centre;
}

void v3d_volume_voxel_position(const V3dVolume* volume, double i, double j, double k, VykVec3* out)
{
    if (!volume || !out)
        return;
    out->x = axis_position(i, volume->nx, volume->voxel_size.x, volume->centre.x);
    out->y = axis_position(j, volume->ny, volume->voxel_size.y, volume->centre.y);
    out->z = axis_position(k, volume->nz, volume->voxel_size.z, volume->centre.z);
}

void v3d_volume_voxel_index(const V3dVolume* volume, const VykVec3* point, int* i, int* j, int* k)
{
    if (!volume || !point)
        return;
    if (i)
        *i = axis_index(point->x, volume->nx, volume->voxel_size.x, volume->centre.x);
    if (j)
        *j = axis_index(point->y, volume->ny, volume->voxel_size.y, volume->centre.y);
    if (k)
        *k = axis_index(point->z, volume->nz, volume->voxel_size.z, volume->centre.z);
}

int v3d_volume_contains_index(const V3dVolume* volume, double i, double j, double k)
{
    return volume && index_in_range(i, volume->nx) && index_in_range(j, volume->ny)
        && index_in_range(k, volume->nz);
}

int v3d_volume_contains_point(const V3dVolume* volume, const VykVec3* point)
{
    if (!volume || !point)
        return 0;
    int i = 0, j = 0, k = 0;
    v3d_volume_voxel_index(volume, point, &i, &j, &k);
    return i >= 0 && i < volume->nx && j >= 0 && j < volume->ny && k >= 0 && k < volume->nz;
}

void v3d_volume_bounds(const V3dVolume* volume, VykVec3* min, VykVec3* max)
{
    if (!volume) {
        if (min)
            *min = { 0.0, 0.0, 0.0 };
        if (max)
            *max = { 0.0, 0.0, 0.0 };
        return;
    }
    if (min)
        v3d_volume_voxel_position(volume, -0.5, -0.5, -0.5, min);
    if (max)
        v3d_volume_voxel_position(volume, volume->nx - 0.5, volume->ny - 0.5, volume->nz - 0.5, max);
}

void v3d_volume_occupied_bounds(const V3dVolume* volume, VykVec3* min, VykVec3* max)
{
    if (!volume)
        return;
    int lo[3] = { INT_MAX, INT_MAX, INT_MAX };
    int hi[3] = { -1, -1, -1 };
    std::vector<uint8_t> row(static_cast<size_t>(volume->nx));
    for (int z = 0; z < volume->nz; ++z) {
        for (int y = 0; y < volume->ny; ++y) {
            v3d_volume_get_row(volume, z, y, row.data());
            int first = -1, last = -1;
            for (int x = 0; x < volume->nx; ++x) {
                if (row[x]) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
            }
            if (first < 0)
                continue;
            lo[0] = std::min(lo[0], first);
            hi[0] = std::max(hi[0], last);
            lo[1] = std::min(lo[1], y);
            hi[1] = std::max(hi[1], y);
            lo[2] = std::min(lo[2], z);
            hi[2] = std::max(hi[2], z);
        }
    }
    if (hi[0] < 0) {
        if (min)
            v3d_volume_voxel_position(volume, 0, 0, 0, min);
        if (max)
            v3d_volume_voxel_position(volume, 0, 0, 0, max);
        return;
    }
    if (min)
        v3d_volume_voxel_position(volume, lo[0] - 0.5, lo[1] - 0.5, lo[2] - 0.5, min);
    if (max)
        v3d_volume_voxel_position(volume, hi[0] + 0.5, hi[1] + 0.5, hi[2] + 0.5, max);
}

void v3d_volume_centroid(const V3dVolume* volume, VykVec3* out)
{
    if (!volume || !out)
        return;
    double sx = 0, sy = 0, sz = 0;
    int64_t n = 0;
    std::vector<uint8_t> row(static_cast<size_t>(volume->nx));
    for (int z = 0; z < volume->nz; ++z) {
        for (int y = 0; y < volume->ny; ++y) {
            v3d_volume_get_row(volume, z, y, row.data());
            int64_t c = 0;
            for (int x = 0; x < volume->nx; ++x) {
                if (row[x]) {
                    sx += x;
                    ++c;
                }
            }
            sy += static_cast<double>(c) * y;
            sz += static_cast<double>(c) * z;
            n += c;
        }
    }
    if (n == 0) {
        v3d_volume_voxel_position(volume, 0, 0, 0, out);
        return;
    }
    double dn = static_cast<double>(n);
    v3d_volume_voxel_position(volume, sx / dn, sy / dn, sz / dn, out);
}

int64_t v3d_volume_majority_filter(V3dVolume* volume)
{
    if (!volume || volume->nz < 3)
        return 0;
    const int nx = volume->nx, ny = volume->ny;
    const size_t slice = static_cast<size_t>(nx) * static_cast<size_t>(ny);
    // Three unfiltered slices (previous, current, next) and the filtered output. No exception
    // leaves the kernel: no memory for them is a result like a failed row.
    std::unique_ptr<uint8_t[]> buffers(memory_granted() ? new (std::nothrow) uint8_t[slice * 4] : nullptr);
    if (!buffers)
        return -1;
    uint8_t* prev = buffers.get();
    uint8_t* cur = prev + slice;
    uint8_t* next = cur + slice;
    uint8_t* out = next + slice;
    v3d_volume_get_slice(volume, 0, prev);
    v3d_volume_get_slice(volume, 1, cur);
    int64_t ones = 0;
    for (int z = 1; z + 1 < volume->nz; ++z) {
        v3d_volume_get_slice(volume, z + 1, next);
        std::memset(out, 0, slice);
        for (int y = 1; y + 1 < ny; ++y) {
            size_t r = static_cast<size_t>(y) * nx;
            for (int x = 1; x + 1 < nx; ++x) {
                size_t i = r + x;
                int sum = cur[i] + cur[i - 1] + cur[i + 1] + cur[i - nx] + cur[i + nx] + prev[i] + next[i];
                if (sum > 3) {
                    out[i] = 1;
                    ++ones;
                }
            }
        }
        // A run-length row that found no memory keeps its old voxels: the volume is of no use.
        if (!v3d_volume_set_slice(volume, z, out))
            return -1;
        uint8_t* t = prev;
        prev = cur;
        cur = next;
        next = t;
    }
    return ones;
}

int64_t v3d_detail::volume_grant_memory(int64_t count)
{
    g_grants_left.store(count < 0 ? -1 : count);
    return g_granted.exchange(0);
}

int64_t v3d_volume_clear_border(V3dVolume* volume)
{
    if (!volume)
        return 0;
    const int nx = volume->nx;
    uint8_t row[V3D_VOLUME_MAX_NX];
    int64_t left = 0;
    for (int z = 0; z < volume->nz; ++z) {
        for (int y = 0; y < volume->ny; ++y) {
            if (z == 0 || z == volume->nz - 1 || y == 0 || y == volume->ny - 1) {
                std::memset(row, 0, static_cast<size_t>(nx));
            } else {
                v3d_volume_get_row(volume, z, y, row);
                if (nx > 0) {
                    row[0] = 0;
                    row[nx - 1] = 0;
                }
            }
            v3d_volume_set_row(volume, z, y, row);
            left += count_nonzero(row, nx);
        }
    }
    return left;
}

namespace {

// Clips one axis of a crop box as the crop rule says; returns the start and the size.
void clip_axis(int n, int start, int size, int* out_start, int* out_size)
{
    int64_t s = start, len = size;
    if (len < 0) {
        s += len;
        len = -len;
    }
    if (s < 0)
        s = 0;
    if (len > n - s)
        len = n - s;
    if (len < 1)
        len = 1;
    *out_start = static_cast<int>(std::min<int64_t>(s, INT_MAX));
    *out_size = static_cast<int>(std::min<int64_t>(len, V3D_VOLUME_MAX_NX * 1024LL));
}

} // namespace

V3dVolume* v3d_volume_crop(
    const V3dVolume* volume, int storage, int x0, int y0, int z0, int sx, int sy, int sz)
{
    if (!volume)
        return nullptr;
    int bx, by, bz, nx, ny, nz;
    clip_axis(volume->nx, x0, sx, &bx, &nx);
    clip_axis(volume->ny, y0, sy, &by, &ny);
    clip_axis(volume->nz, z0, sz, &bz, &nz);
    V3dVolume* out = v3d_volume_new(storage, nx, ny, nz);
    if (!out)
        return nullptr;
    nx = out->nx;
    out->voxel_size = volume->voxel_size;
    VykVec3 first, last;
    v3d_volume_voxel_position(volume, bx, by, bz, &first);
    v3d_volume_voxel_position(volume, bx + nx - 1.0, by + ny - 1.0, bz + nz - 1.0, &last);
    out->centre = { (first.x + last.x) / 2, (first.y + last.y) / 2, (first.z + last.z) / 2 };
    uint8_t src[V3D_VOLUME_MAX_NX];
    uint8_t dst[V3D_VOLUME_MAX_NX];
    for (int z = 0; z < nz; ++z) {
        for (int y = 0; y < ny; ++y) {
            v3d_volume_get_row(volume, bz + z, by + y, src);
            for (int x = 0; x < nx; ++x) {
                int64_t xs = static_cast<int64_t>(bx) + x;
                dst[x] = xs < volume->nx ? src[xs] : 0;
            }
            v3d_volume_set_row(out, z, y, dst);
        }
    }
    return out;
}

V3dVolume* v3d_volume_convert(const V3dVolume* volume, int storage)
{
    if (!volume)
        return nullptr;
    V3dVolume* out = v3d_volume_new(storage, volume->nx, volume->ny, volume->nz);
    if (!out)
        return nullptr;
    out->voxel_size = volume->voxel_size;
    out->centre = volume->centre;
    uint8_t row[V3D_VOLUME_MAX_NX];
    for (int z = 0; z < volume->nz; ++z) {
        for (int y = 0; y < volume->ny; ++y) {
            v3d_volume_get_row(volume, z, y, row);
            v3d_volume_set_row(out, z, y, row);
        }
    }
    return out;
}

int v3d_volume_resample_into(V3dVolume* destination, const V3dVolume* source)
{
    if (!destination || !source)
        return 0;
    uint8_t src[V3D_VOLUME_MAX_NX];
    uint8_t dst[V3D_VOLUME_MAX_NX];
    std::vector<int> column(static_cast<size_t>(source->nx));
    for (int x = 0; x < source->nx; ++x) {
        VykVec3 p;
        v3d_volume_voxel_position(source, x, 0, 0, &p);
        column[x] = axis_index(p.x, destination->nx, destination->voxel_size.x, destination->centre.x);
    }
    for (int z = 0; z < source->nz; ++z) {
        for (int y = 0; y < source->ny; ++y) {
            VykVec3 p;
            v3d_volume_voxel_position(source, 0, y, z, &p);
            int j = axis_index(p.y, destination->ny, destination->voxel_size.y, destination->centre.y);
            int k = axis_index(p.z, destination->nz, destination->voxel_size.z, destination->centre.z);
            if (j < 0 || j >= destination->ny || k < 0 || k >= destination->nz)
                continue;
            v3d_volume_get_row(source, z, y, src);
            v3d_volume_get_row(destination, k, j, dst);
            for (int x = 0; x < source->nx; ++x) {
                int i = column[x];
                if (i >= 0 && i < destination->nx)
                    dst[i] = src[x];
            }
            v3d_volume_set_row(destination, k, j, dst);
        }
    }
    return 1;
}

int64_t v3d_volume_count(const V3dVolume* volume)
{
    if (!volume || !volume->data)
        return 0;
    int64_t n = 0;
    for (int z = 0; z < volume->nz; ++z) {
        for (int y = 0; y < volume->ny; ++y) {
            int count = 0;
            const uint8_t* s = v3d_volume_row_encoding(volume, z, y, &count);
            if (volume->storage == V3D_STORAGE_RAW) {
                n += count_nonzero(s, count);
            } else if (!s) {
                n += count ? volume->nx : 0;
            } else {
                for (; *s; s += 2)
                    n += s[1] ? s[0] : 0;
            }
        }
    }
    return n;
}

int64_t v3d_volume_compare(const V3dVolume* a, const V3dVolume* b)
{
    if (!a || !b || a->nx != b->nx || a->ny != b->ny || a->nz != b->nz)
        return -1;
    uint8_t ra[V3D_VOLUME_MAX_NX];
    uint8_t rb[V3D_VOLUME_MAX_NX];
    int64_t diff = 0;
    for (int z = 0; z < a->nz; ++z) {
        for (int y = 0; y < a->ny; ++y) {
            v3d_volume_get_row(a, z, y, ra);
            v3d_volume_get_row(b, z, y, rb);
            for (int x = 0; x < a->nx; ++x)
                diff += ra[x] != rb[x];
        }
    }
    return diff;
}

namespace {

// Replaces a raw volume by one voxel per f x f x f block: (sum + round) >> shift, outer faces 0.
int reduce(V3dVolume* volume, int f, int round, int shift)
{
    if (!volume || volume->storage != V3D_STORAGE_RAW || !volume->data)
        return 0;
    const int nx = volume->nx / f, ny = volume->ny / f, nz = volume->nz / f;
    const size_t sx = static_cast<size_t>(volume->nx), sy = static_cast<size_t>(volume->ny);
    size_t total = static_cast<size_t>(nx) * ny * nz;
    auto* out = static_cast<uint8_t*>(vyk_mem_calloc(total ? total : 1));
    if (!out)
        return 0;
    const auto* in = static_cast<const uint8_t*>(volume->data);
    for (int z = 1; z + 1 < nz; ++z) {
        for (int y = 1; y + 1 < ny; ++y) {
            for (int x = 1; x + 1 < nx; ++x) {
                int sum = 0;
                for (int c = 0; c < f; ++c)
                    for (int b = 0; b < f; ++b) {
                        const uint8_t* r = in
                            + ((static_cast<size_t>(z) * f + c) * sy + static_cast<size_t>(y) * f + b) * sx
                            + static_cast<size_t>(x) * f;
                        for (int a = 0; a < f; ++a)
                            sum += r[a];
                    }
                out[(static_cast<size_t>(z) * ny + y) * nx + x]
                    = static_cast<uint8_t>((sum + round) >> shift);
            }
        }
    }
    vyk_mem_free(volume->data);
    volume->data = out;
    volume->nx = nx;
    volume->ny = ny;
    volume->nz = nz;
    return nx;
}

} // namespace

int v3d_volume_halve(V3dVolume* volume)
{
    return reduce(volume, 2, 0, 3);
}

int v3d_volume_quarter(V3dVolume* volume)
{
    return reduce(volume, 4, 32, 6);
}

namespace {

// Bytes of the chunk body: storage, nx, ny, nz, voxel size, centre.
constexpr int64_t HEADER_BYTES = 1 + 3 * 4 + 6 * 8;

// Buffered reading of at most `left` bytes, so a damaged size can never make the reader go past
// the chunk or the stream.
struct BodyReader {
    VykStream* stream = nullptr;
    int64_t left = 0;
    size_t pos = 0, len = 0;
    uint8_t buffer[65536];

    bool refill()
    {
        const int64_t want = std::min<int64_t>(left, static_cast<int64_t>(sizeof buffer));
        const int64_t got = want > 0 ? vyk_stream_read(stream, buffer, want) : 0;
        if (got <= 0)
            return false;
        left -= got;
        pos = 0;
        len = static_cast<size_t>(got);
        return true;
    }

    bool get(uint8_t* out)
    {
        if (pos == len && !refill())
            return false;
        *out = buffer[pos++];
        return true;
    }

    bool read(uint8_t* out, size_t n)
    {
        while (n > 0) {
            if (pos == len && !refill())
                return false;
            const size_t take = std::min(n, len - pos);
            std::memcpy(out, buffer + pos, take);
            pos += take;
            out += take;
            n -= take;
        }
        return true;
    }
};

// Reads one run-length row record into nx bytes: (0, fill) or pairs adding up to exactly nx.
bool read_rle_row(BodyReader& in, int nx, uint8_t* row)
{
    uint8_t count, value;
    if (!in.get(&count))
        return false;
    if (count == 0) {
        if (!in.get(&value))
            return false;
        std::memset(row, value, static_cast<size_t>(nx));
        return true;
    }
    int x = 0;
    while (count != 0) {
        if (!in.get(&value) || count > nx - x)
            return false;
        std::memset(row + x, value, count);
        x += count;
        if (!in.get(&count))
            return false;
    }
    return x == nx;
}

// Writes through a buffer; remembers the first short write.
struct BodyWriter {
    VykStream* stream = nullptr;
    bool ok = true;
    size_t len = 0;
    uint8_t buffer[65536];

    void flush()
    {
        if (ok && len
            && vyk_stream_write(stream, buffer, static_cast<int64_t>(len)) != static_cast<int64_t>(len))
            ok = false;
        len = 0;
    }
    void put(const uint8_t* p, size_t n)
    {
        if (len + n > sizeof buffer)
            flush();
        if (n > sizeof buffer) {
            if (ok && vyk_stream_write(stream, p, static_cast<int64_t>(n)) != static_cast<int64_t>(n))
                ok = false;
            return;
        }
        std::memcpy(buffer + len, p, n);
        len += n;
    }
};

} // namespace

V3dVolume* v3d_volume_read(VykStream* stream)
{
    if (!stream)
        return nullptr;
    VykChunk chunk {};
    if (!vyk_chunk_expect(&chunk, V3D_VOLUME_CHUNK_TAG, stream))
        return nullptr;
    const int64_t start = vyk_stream_tell(stream);
    int64_t body = chunk.end - start;
    // A seekable stream also bounds the body by its real length.
    if (vyk_stream_seek(stream, 0, 2)) {
        const int64_t length = vyk_stream_tell(stream);
        if (!vyk_stream_seek(stream, start, 0))
            return nullptr;
        body = std::min(body, length - start);
    }
    if (body < HEADER_BYTES)
        return nullptr;
    const int storage = vyk_stream_read_u8(stream);
    const int32_t nx = vyk_stream_read_s32(stream);
    const int32_t ny = vyk_stream_read_s32(stream);
    const int32_t nz = vyk_stream_read_s32(stream);
    double geometry[6];
    vyk_stream_read_vec3(stream, geometry);
    vyk_stream_read_vec3(stream, geometry + 3);
    if (vyk_stream_error(stream) || (storage != V3D_STORAGE_RAW && storage != V3D_STORAGE_RLE) || nx <= 0
        || nx > V3D_VOLUME_MAX_NX || ny <= 0 || nz <= 0)
        return nullptr;
    const int64_t data = body - HEADER_BYTES;
    const int64_t rows = static_cast<int64_t>(ny) * nz; // below 2^62
    // Every row takes nx raw bytes or at least two run-length bytes.
    if (rows > data / (storage == V3D_STORAGE_RAW ? nx : 2))
        return nullptr;
    V3dVolume* v = v3d_volume_new(storage, nx, ny, nz);
    if (!v)
        return nullptr;
    v->voxel_size = { geometry[0], geometry[1], geometry[2] };
    v->centre = { geometry[3], geometry[4], geometry[5] };
    std::unique_ptr<BodyReader> in(new (std::nothrow) BodyReader);
    bool ok = in != nullptr;
    if (ok) {
        in->stream = stream;
        in->left = data;
    }
    if (ok && storage == V3D_STORAGE_RAW) {
        ok = in->read(static_cast<uint8_t*>(v->data), static_cast<size_t>(rows) * static_cast<size_t>(nx));
    } else if (ok) {
        uint8_t row[V3D_VOLUME_MAX_NX];
        for (int z = 0; ok && z < nz; ++z)
            for (int y = 0; ok && y < ny; ++y)
                ok = read_rle_row(*in, nx, row) && rle_store_row(v, z, y, row);
    }
    if (!ok || vyk_stream_error(stream)) {
        v3d_volume_free(v);
        return nullptr;
    }
    vyk_chunk_skip(&chunk, stream);
    return v;
}

int v3d_volume_write(const V3dVolume* volume, VykStream* stream)
{
    if (!volume || !stream || !volume->data)
        return 0;
    VykChunk chunk {};
    if (!vyk_chunk_begin(&chunk, V3D_VOLUME_CHUNK_TAG, stream))
        return 0;
    const double geometry[6] = { volume->voxel_size.x, volume->voxel_size.y, volume->voxel_size.z,
        volume->centre.x, volume->centre.y, volume->centre.z };
    if (!vyk_stream_write_u8(stream, static_cast<uint8_t>(volume->storage))
        || !vyk_stream_write_s32(stream, volume->nx) || !vyk_stream_write_s32(stream, volume->ny)
        || !vyk_stream_write_s32(stream, volume->nz) || !vyk_stream_write_vec3(stream, geometry)
        || !vyk_stream_write_vec3(stream, geometry + 3))
        return 0;
    std::unique_ptr<BodyWriter> out(new (std::nothrow) BodyWriter);
    if (!out)
        return 0;
    out->stream = stream;
    for (int z = 0; out->ok && z < volume->nz; ++z) {
        for (int y = 0; out->ok && y < volume->ny; ++y) {
            int count = 0;
            const uint8_t* s = v3d_volume_row_encoding(volume, z, y, &count);
            if (s) {
                out->put(s, static_cast<size_t>(count));
            } else {
                const uint8_t uniform[2] = { 0, static_cast<uint8_t>(count) };
                out->put(uniform, 2);
            }
        }
    }
    out->flush();
    return out->ok && vyk_chunk_end(&chunk, stream) && !vyk_stream_error(stream);
}
