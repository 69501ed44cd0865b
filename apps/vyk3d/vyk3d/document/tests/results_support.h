// Helpers of the tests that look at the pipeline's results: the voxels of the model, the records
// of every result, and running the pipeline until nothing moves any more.
#pragma once

#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/document/step_inputs.h"
#include "apps/vyk3d/vyk3d/document/tests/pipeline_test_support.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "apps/vyk3d/vyk3d/document/voxel_manager.h"
#include "apps/vyk3d/vyk3d/document/worker_thread.h"

#include "geometry/volume.h"

#include <cstdint>
#include <vector>

namespace results_test {

// The voxels of the document's model with its grid; empty without one.
struct Voxels {
    int nx = 0, ny = 0, nz = 0;
    std::vector<uint8_t> bits;
    bool operator==(const Voxels& o) const
    {
        return nx == o.nx && ny == o.ny && nz == o.nz && bits == o.bits;
    }
};

inline Voxels voxelsOf(VDocument& doc)
{
    Voxels out;
    const auto model = doc.voxelManager()->voxel();
    const V3dVolume* volume = model ? model->volume() : nullptr;
    if (!volume)
        return out;
    out.nx = volume->nx;
    out.ny = volume->ny;
    out.nz = volume->nz;
    for (int z = 0; z < volume->nz; ++z)
        for (int y = 0; y < volume->ny; ++y)
            for (int x = 0; x < volume->nx; ++x)
                out.bits.push_back(v3d_volume_get_voxel(volume, x, y, z));
    return out;
}

inline VResultStamp modelStamp(VDocument& doc)
{
    const auto model = doc.voxelManager()->voxel();
    auto* voxel = dynamic_cast<VVoxel*>(model.get());
    return voxel ? voxel->stamp() : VResultStamp();
}

inline VResultStamp holderStamp(VDocument& doc, int step)
{
    return VLocked(doc.lockMesh())->stamp(step);
}

// What the pipeline holds: the versions of every result, to see when nothing moves any more.
inline std::vector<uint64_t> resultVersions(VDocument& doc)
{
    std::vector<uint64_t> out { modelStamp(doc).version };
    for (int step = 5; step <= 8; ++step)
        out.push_back(holderStamp(doc, step).version);
    for (int i = 0; i < doc.imageList()->count(); ++i) {
        VLocked calib(doc.imageList()->at(i)->calib());
        out.push_back(calib->camera() ? calib->madeFrom() : 0);
    }
    return out;
}

// Lets the pipeline run until two whole passes changed no result and no result waits; with
// needTexture, only a texture ends it (else also a failed step, or a target that stops short).
inline bool runToEnd(VDocument& doc, bool needTexture = true, int rounds = 60)
{
    for (int round = 0; round < rounds; ++round) {
        const auto before = resultVersions(doc);
        if (!pipeline_test::awaitPasses(doc))
            return false;
        if (resultVersions(doc) == before && (doc.hasTexture() || !needTexture))
            return true;
    }
    return false;
}

} // namespace results_test
