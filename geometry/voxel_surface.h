// Surface voxels of a voxel volume.
//
// A surface voxel is a non-zero voxel with at least one empty face neighbour; voxels outside the
// volume count as empty. V3dSurfaceIterator walks the surface voxels of a box of the volume in
// storage order (x fastest, then y, then z) and reports which faces are exposed as a mask:
// 1 -x, 2 +x, 4 -y, 8 +y, 16 -z, 32 +z.
//
// The iterator belongs to the caller (v3d_surface_iter_free); it reads the volume, which must not
// change or go away while the iterator is in use. One iterator is used by one thread at a time.
#pragma once

#include "geometry/volume.h"

struct V3dSurfaceIterator;
struct VykArray;

enum {
    V3D_FACE_NEG_X = 1,
    V3D_FACE_POS_X = 2,
    V3D_FACE_NEG_Y = 4,
    V3D_FACE_POS_Y = 8,
    V3D_FACE_NEG_Z = 16,
    V3D_FACE_POS_Z = 32,
};

// The box (x0, y0, z0) + (sx, sy, sz); parts outside the volume hold no surface voxel. Null for a
// null volume or when memory runs out.
V3dSurfaceIterator* v3d_surface_iter_new(const V3dVolume* volume, int x0, int y0, int z0, int sx,
                                         int sy, int sz);
// 1 with the next surface voxel and its face mask (each output optional); 0 when the box is done.
int v3d_surface_iter_next(V3dSurfaceIterator* iterator, int* x, int* y, int* z, int* mask);
void v3d_surface_iter_free(V3dSurfaceIterator* iterator);

// Empties points (and normals when given; both VykVec3 arrays) and appends the centre of every
// surface voxel off the outermost layer, with the normalised sum of its exposed faces' outward
// directions ((0, 0, 1) when they cancel). Returns the number of voxels found.
int v3d_volume_surface_points(const V3dVolume* volume, VykArray* points, VykArray* normals);
