// VVoxelHullBuilder: the voxel model from the silhouettes of the calibrated photographs.
//
// build() collects the images chosen for the voxel model, finds the object's box on small raw
// grids (a quarter, then half the final size, and finer ones up to 64 to 127 a side while none
// bounded the object; each moving and resizing the box until the object keeps a margin to its
// faces), grows that box by 10 % about its centre, lets the scene clip it, carves the run-length
// volume of the final size inside it on the thread pool and smooths the result with the majority
// filter.
//
// Result codes of build: 0 success (also with *result null when no image qualifies); -1 no result
// pointer or a cancel that stopped the final carve's jobs; VHULL_EMPTY when the search found
// nothing or a degenerate box; VHULL_EMPTY | i when image i emptied the final model;
// VHULL_CANCELLED (| the carve's result) on a cancel.
//
// Ownership: the volume stored in *result belongs to the caller (v3d_volume_free); image(i) hands
// out a reference. Threads: one builder is used by one thread; the carve's jobs run on that
// thread's pool.
#pragma once

#include "component/unknown.h"
#include "libvyk/math_types.h"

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

    int build(Vcom::IUnknown* scene, V3dVolume** result, VykProgress* progress);
    // The index-th image of the last build, or empty.
    Vcom::Ref<Vyk3dApp::IImage> image(int index);

private:
    struct Data;
    std::unique_ptr<Data> d_;
};
