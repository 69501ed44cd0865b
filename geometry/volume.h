// Voxel volumes of the geometry kernel.
//
// A V3dVolume is a box of nx x ny x nz byte voxels (x fastest, then y, then z) with a voxel size
// and the world position of the grid's centre. Voxels are stored either as one raw block
// (storage 0) or as run-length rows (storage 1): a row is a string of (count, value) pairs ended by
// a 0 byte, or, when all its voxels are equal, no string and a fill byte. A row is addressed as
// (z, y), slice first. The pipeline uses 0 for empty and 1 for occupied; a new or reset volume is
// all 1.
//
// Ownership: every function returning a V3dVolume* hands a new volume to the caller, who frees it
// with v3d_volume_free. Pointers returned by v3d_volume_row_encoding stay valid until that row is
// written again.
//
// Threads: no locks, no global state. Different threads may read and write different rows (and
// so different slices) of one volume at the same time; one row from two threads, or creating and
// freeing concurrently with any access, is not allowed.
#pragma once

#include "libvyk/math_types.h"

#include <cstdint>

struct VykStream;

enum {
    V3D_STORAGE_RAW = 0,
    V3D_STORAGE_RLE = 1,
};

// The longest row; row buffers of this many bytes may live on the stack.
constexpr int V3D_VOLUME_MAX_NX = 2048;

// Tag of the volume chunk; its body is a plain layout, not child chunks.
constexpr uint32_t V3D_VOLUME_CHUNK_TAG = 0x40400030u;

struct V3dVolume {
    int storage; // V3D_STORAGE_RAW or V3D_STORAGE_RLE
    int nx; // voxels per row, at most V3D_VOLUME_MAX_NX
    int ny; // rows per slice
    int nz; // slices
    VykVec3 voxel_size; // edge length of one voxel per axis
    VykVec3 centre; // world position of the centre of the whole grid
    void* data; // raw block, or the run-length row table (internal)
};

// Creation and storage. Sizes must be non-negative (else null); nx above 2048 is clamped. Null
// also when memory runs out.
V3dVolume* v3d_volume_new(int storage, int nx, int ny, int nz);
void v3d_volume_free(V3dVolume* volume);
// Every voxel becomes 1; 0 for a null volume.
int v3d_volume_reset(V3dVolume* volume);
// Bytes held by the voxel data (a uniform run-length row counts as 2 bytes, the size of its
// record in the volume chunk).
int64_t v3d_volume_storage_size(const V3dVolume* volume);

// Row and voxel access; x, y, z are voxel indices. For a raw row: the row's nx bytes and count nx.
// For a run-length row: its string and length including the ending 0, or null with the fill byte
// in *count for a uniform row. Null (count 0) for indices out of range.
const uint8_t* v3d_volume_row_encoding(const V3dVolume* volume, int z, int y, int* count);
// buffer holds nx bytes; a row out of range reads as zeros and is not written.
void v3d_volume_get_row(const V3dVolume* volume, int z, int y, uint8_t* buffer);
void v3d_volume_set_row(V3dVolume* volume, int z, int y, const uint8_t* buffer);
// buffer holds nx * ny bytes, rows in y order. set_slice returns 0 for a slice out of range and
// when memory for a run-length row ran out (that row keeps its old voxels), else 1.
void v3d_volume_get_slice(const V3dVolume* volume, int z, uint8_t* buffer);
int v3d_volume_set_slice(V3dVolume* volume, int z, const uint8_t* buffer);
uint8_t v3d_volume_get_voxel(const V3dVolume* volume, int x, int y, int z);
void v3d_volume_set_voxel(V3dVolume* volume, int x, int y, int z, uint8_t value);

// Geometry. Per axis (n voxels of size s, centre c): the centre of voxel i lies at
// (i - n/2 + 0.5) s + c, real-valued indices allowed; the voxel holding p has index
// truncate((p - c) / s + n/2). Non-finite or huge positions give index -1 (outside).
void v3d_volume_set_extent(V3dVolume* volume, const VykVec3* extent);
void v3d_volume_extent(const V3dVolume* volume, VykVec3* out);
void v3d_volume_set_centre(V3dVolume* volume, const VykVec3* centre); // null: the origin
void v3d_volume_centre(const V3dVolume* volume, VykVec3* out);
void v3d_volume_voxel_position(const V3dVolume* volume, double i, double j, double k, VykVec3* out);
void v3d_volume_voxel_index(const V3dVolume* volume, const VykVec3* point, int* i, int* j, int* k);
int v3d_volume_contains_index(const V3dVolume* volume, double i, double j, double k);
int v3d_volume_contains_point(const V3dVolume* volume, const VykVec3* point);
void v3d_volume_bounds(const V3dVolume* volume, VykVec3* min, VykVec3* max);
// Box of the non-zero voxels (outer faces); the centre of voxel (0, 0, 0) when there is none.
void v3d_volume_occupied_bounds(const V3dVolume* volume, VykVec3* min, VykVec3* max);
// Mean position of the non-zero voxels; the centre of voxel (0, 0, 0) when there is none.
void v3d_volume_centroid(const V3dVolume* volume, VykVec3* out);

// Whole-volume operations.
// Each inner voxel of slices 1..nz-2 becomes 1 when it and its six face neighbours sum above 3;
// the edge rows and columns of those slices become 0. Returns the number of voxels set to 1, or
// -1 when memory ran out (for the filter's slices or a run-length row): the volume is then filtered
// only in part and holds no usable result.
int64_t v3d_volume_majority_filter(V3dVolume* volume);
// Clears the six outer faces; returns the number of non-zero voxels left.
int64_t v3d_volume_clear_border(V3dVolume* volume);
// A new volume of the box (x0, y0, z0) + (sx, sy, sz), clipped to the grid (a negative size flips
// the box; at least one voxel per axis); null for a null volume or when memory runs out.
V3dVolume* v3d_volume_crop(
    const V3dVolume* volume, int storage, int x0, int y0, int z0, int sx, int sy, int sz);
V3dVolume* v3d_volume_convert(const V3dVolume* volume, int storage);
// Writes every source voxel into the destination voxel at the same world position; 0 for null.
int v3d_volume_resample_into(V3dVolume* destination, const V3dVolume* source);
int64_t v3d_volume_count(const V3dVolume* volume);
// Number of differing voxels; -1 when either is null or the sizes differ.
int64_t v3d_volume_compare(const V3dVolume* a, const V3dVolume* b);
// Raw storage only (else 0): replace the voxels by a grid of half (quarter) resolution whose
// outer faces are 0; the voxel size is kept. Return the new nx.
int v3d_volume_halve(V3dVolume* volume);
int v3d_volume_quarter(V3dVolume* volume);

// The volume chunk (tag V3D_VOLUME_CHUNK_TAG) at the stream position. The reader returns null on
// any malformed, truncated or oversized data; the writer returns 0 on any failure.
V3dVolume* v3d_volume_read(VykStream* stream);
int v3d_volume_write(const V3dVolume* volume, VykStream* stream);
