// Silhouette carving of voxel volumes.
//
// A carve clears every voxel whose centre does not project onto the silhouette of every image.
// Images are 8-bit masks (one byte per pixel; a silhouette pixel is non-zero) with one 4 x 4
// matrix each (VykMat4 layout) that maps a world point to homogeneous pixel coordinates: rows 0
// to 2 give (x', y', w') and the point lands on (x'/w', y'/w'). A point with w' <= 0 (at or behind
// the camera) or with coordinates that are not numbers lies on no silhouette.
//
// Two slice kernels decide which voxels stay:
// - the plain kernel (double precision): pixel = truncate(x'/w', y'/w'); outside the image clears;
//   a non-zero mask byte keeps the voxel;
// - the 4-wide kernel, used by the carve whenever nx, ny and nz are multiples of 4: single
//   precision, pixel rounded to the nearest (ties to even) and clamped into the image, so a voxel
//   beyond the border takes the border pixel's value; the voxel becomes voxel AND (mask byte AND 1).
// Results are the same on every processor and for any number of worker threads.
//
// v3d_volume_carve runs one job per z slice on the calling thread's parallel jobs; the volume is
// changed only when the whole carve succeeded. Masks, matrices and the volume's geometry are only
// read; the progress tracker's cancel query is called from the workers.
#pragma once

#include "geometry/volume.h"
#include "libvyk/image.h"

#include <atomic>

struct VykProgress;

enum {
    V3D_CARVE_SLICES = 0, // one job per slice on the parallel jobs
    V3D_CARVE_OCTREE = 1, // hierarchical footprint test on the calling thread
};

// Arguments shared by the slice jobs of one carve.
struct V3dCarveArgs {
    V3dVolume* volume; // read; its geometry places the voxels
    V3dVolume* target; // of the same size: where the jobs write their slices; null: the volume
    int count;
    const VykImage* const* masks;
    const VykMat4* matrices;
    VykProgress* progress;
    const void* prepared; // the masks packed by the carve for its kernel; null: read masks
    std::atomic<int> cancelled; // set by a job that noticed a cancel
};

// One slice job: filled by the carve, result written by the job.
struct V3dCarveJob {
    int mode;
    V3dCarveArgs* args;
    int z;
    int result;
};

// Carves the volume with count images. Returns, over all slices, the largest index of the image
// after which the slice had no voxel left (count when voxels survived every image); 0 for count 0;
// -1 when a cancel was noticed, when the volume has no slices, when the mode is not valid or when
// memory for the work ran out. On -1 the volume is left as it was.
int v3d_volume_carve(V3dVolume* volume, int mode, int count, const VykImage* const* masks,
                     const VykMat4* matrices, VykProgress* progress);
// The job submitted per slice (argument: a V3dCarveJob).
int v3d_carve_slice_job(void* job);

// Slice kernels on a buffer of nx * ny voxels of slice z, images applied in order. Each returns the
// index of the image after which no voxel of the slice is left, or count when voxels remain.
int v3d_carve_slice(const V3dVolume* volume, uint8_t* slice, int count, const VykImage* const* masks,
                    const VykMat4* matrices, int z);
int v3d_carve_slice_4x(const V3dVolume* volume, uint8_t* slice, int count,
                       const VykImage* const* masks, const VykMat4* matrices, int z);
// Single precision and truncation; a pixel outside the image reads pixel (0, 0); the voxel becomes
// voxel AND (mask byte AND 1). Not chosen by the carve.
int v3d_carve_slice_2x(const V3dVolume* volume, uint8_t* slice, int count,
                       const VykImage* const* masks, const VykMat4* matrices, int z);
