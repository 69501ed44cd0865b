// VVoxelHullBuilder: the voxel model from the silhouettes of the calibrated photographs.
//
// build() collects the images chosen for the voxel model, finds the object's box on small raw
// grids (a quarter, then half the final size, and finer ones up to 64 to 127 a side while none
// found the object, or found it in too few voxels to bound it; each moving and resizing the box
// until the object keeps a margin to its faces), grows that box by 10 % about its centre, lets
// the scene clip it, carves the run-length volume of the final size inside it on the thread pool
// and smooths the result with the majority filter.
//
// Result codes of build: 0 success (also with *result null when no image qualifies); -1 no result
// pointer or a cancel that stopped the final carve's jobs; VHULL_EMPTY | i when the silhouettes
// have nothing in common: the search found nothing (i the image after which its finest grid had
// nothing left) or the final carve left nothing outside what the search found (i the image after
// which it had nothing left), and plain VHULL_EMPTY for a degenerate box; VHULL_COARSE when the
// final grid has no voxel centre inside the object the search found, or too few voxels to outlast
// the majority filter; VHULL_NO_MEMORY when a grid, or the work of a carve or of the majority
// filter, found no memory; VHULL_CANCELLED (| the carve's result) on a cancel.
//
// Ownership: the volume stored in *result belongs to the caller (v3d_volume_free); image(i) hands
// out a reference. Threads: one builder is used by one thread; the carve's jobs run on that
// thread's pool.
#pragma once

#include "component/unknown.h"
#include "libvyk/math_types.h"

#include <cstdint>
#include <memory>

struct V3dVolume;
struct VykProgress;
class VCalibratedImageSet;

namespace Vcom {
class IUnknown;
}
namespace Vyk3dApp {
class IImage;
}

constexpr int VHULL_EMPTY = 0x10000;
constexpr int VHULL_CANCELLED = 0x20000;
constexpr int VHULL_COARSE = 0x40000;
constexpr int VHULL_NO_MEMORY = 0x80000;

class VVoxelHullBuilder
{
public:
    VVoxelHullBuilder();
    ~VVoxelHullBuilder();
    VVoxelHullBuilder(const VVoxelHullBuilder&) = delete;
    VVoxelHullBuilder& operator=(const VVoxelHullBuilder&) = delete;

    // Each size is clamped to 1..2048 and rounded up to a multiple of 4.
    void setGridSize(unsigned nx, unsigned ny, unsigned nz);
    void gridSize(int* nx, int* ny, int* nz) const;
    // The first box the search tries.
    void setCentre(const VykVec3& centre);
    void setSize(const VykVec3& size);
    // The most voxels one grid of a build may hold, the search's and the final one alike; 0 (the
    // default) sets no limit. A build that needs a larger grid fails with VHULL_NO_MEMORY as when
    // the machine's memory runs out, which the tests cannot make happen safely.
    void setGridLimit(int64_t voxels);

    int build(Vcom::IUnknown* scene, V3dVolume** result, VykProgress* progress);
    // The index-th image of the last build, or empty.
    Vcom::Ref<Vyk3dApp::IImage> image(int index);

private:
    struct Data;
    std::unique_ptr<Data> d_;
};
