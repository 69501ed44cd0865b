// Triangle scan conversion of the geometry kernel.
//
// v3d_rasterize finds every sample point inside 2-D triangles (image or texel coordinates, y down;
// pixel (i, j) covers [i, i + 1) x [j, j + 1)) and hands each one to the caller with the
// triangle's index and the barycentric weights of its corners P0, P1, P2. Whether a sample lies
// inside is decided exactly (a sample on an edge is inside); the weights are the floating-point
// values w0 = e1 x d, w1 = d x e2, w2 = 1 - w0 - w1 with e1 = (P1 - P2) / D, e2 = (P0 - P2) / D,
// d = sample - P2 and D = (P1 - P2) x (P0 - P2). The pixel region is split as a quadtree, so each
// triangle is tested only in the leaves (at most 5 x 5 samples) its bounding box reaches.
//
// Nothing is allocated for the caller. Re-entrant; the callbacks run on the calling thread.
#pragma once

#include "libvyk/math_types.h"
#include "libvyk/rect.h"

struct VykProgress;

// Called for every sample inside a triangle: sample in pixel units, weights[3] of P0, P1, P2.
typedef void (*V3dSampleFn)(int triangle, const VykVec2* sample, const double* weights, void* context);
// Called for a pixel after a run of its samples has been scanned.
typedef void (*V3dPixelFn)(int x, int y, void* context);

enum {
    V3D_RASTER_FIRST_ONLY = 1, // report only the first covering triangle of a sample
    V3D_RASTER_KEEP_BACK = 2, // keep triangles with D < 0 when the region is split
    // Report the same samples triangle by triangle, in the order of the triangles, each one's row by
    // row: for callers whose result does not depend on the order of different samples (each
    // sample's triangles still come in ascending order). Ignored with a pixel callback or
    // V3D_RASTER_FIRST_ONLY.
    V3D_RASTER_BY_TRIANGLE = 4,
};

// clip: the allowed pixels, both corners included (callers pass 0, 0, width - 1, height - 1).
// triangles: three vertex indices per triangle; a triangle with an index outside the points or a
// non-finite corner covers nothing. supersampling: samples per pixel along each axis (<= 0 counts
// as 1). progress (optional) advances by 1/16 per second-level quadrant (per sixteenth of the
// triangles with V3D_RASTER_BY_TRIANGLE) and is asked for cancellation there. Returns 1 when
// everything was scanned, 0 when cancelled.
int v3d_rasterize(int vertex_count, int triangle_count, const VykVec2* points, const int* triangles,
                  const VykRect* clip, V3dSampleFn sample_fn, V3dPixelFn pixel_fn, void* context,
                  int context_size, int supersampling, int flags, VykProgress* progress);
