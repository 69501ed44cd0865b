// The document's check of its results: each result knows what it was made from (step_inputs.h),
// and one made from other data than today's goes, whatever changed the data and whether or not a
// change bracket told of it. The steps are gone through in their order, so that a result dropped
// here changes the fingerprints of the results after it, which go too.
#include "document.h"

#include "calib.h"
#include "image_list.h"
#include "mesh_holder.h"
#include "processing_settings.h"
#include "step_inputs.h"
#include "voxel.h"
#include "voxel_manager.h"

#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/undo_stack.h"

#include <vector>

namespace {

// A fingerprint no data gives but by a chance of 2^-64: results made from data of another project.
constexpr uint64_t kForeignInputs = 0x466f726569676e21u;

// A result without a record (inputs 0) gets one: today's fingerprint, or with foreign one no data
// has. Returns whether, checking, the result goes: its record is not today's.
bool settle(uint64_t& inputs, uint64_t today, bool foreign, bool check)
{
    if (inputs == 0) {
        inputs = foreign ? kForeignInputs : today;
        return false;
    }
    return check && inputs != today;
}

} // namespace

void VDocument::settleResults(Settle how)
{
    const VProcessingSettings& current = settings();
    const bool foreign = how == Settle::Foreign;
    const bool check = how == Settle::Check;

    // The calibrations: a fixed one is the user's, not a result.
    std::vector<Vyk3dApp::IImage*> stale;
    VImageList* list = imageList();
    for (int i = 0; i < list->count(); ++i) {
        Vyk3dApp::IImage* image = list->at(i);
        if (!image || image->calibFixed())
            continue;
        uint64_t madeFrom = 0;
        {
            VLocked calib(image->calib());
            if (!calib->camera())
                continue;
            madeFrom = calib->madeFrom();
        }
        const uint64_t today = vdoc_calib_inputs(this, current, image);
        const bool was = madeFrom;
        if (settle(madeFrom, today, foreign, check))
            stale.push_back(image);
        else if (!was)
            VLocked(image->calib())->setMadeFrom(madeFrom);
    }
    if (!stale.empty()) {
        VChangeBracket change(this, vStepMakes(3));
        for (Vyk3dApp::IImage* image : stale)
            image->setCalibration(nullptr);
    }

    if (const auto model = voxelManager()->voxel()) {
        if (auto* voxel = dynamic_cast<VVoxel*>(model.get())) {
            uint64_t inputs = voxel->stamp().inputs;
            const bool was = inputs;
            if (settle(inputs, vdoc_step_inputs(this, current, 4), foreign, check))
                dropVoxel();
            else if (!was)
                voxel->setInputs(inputs);
        }
    }

    for (int step = 5; step <= kLastPipelineStep; ++step) {
        VResultStamp stamp;
        {
            VLocked holder(lockMesh());
            stamp = holder->stamp(step);
        }
        if (!stamp.version)
            continue;
        const bool was = stamp.inputs;
        if (settle(stamp.inputs, vdoc_step_inputs(this, current, step), foreign, check))
            (this->*vPipelineStep(step)->clearResult)();
        else if (!was)
            VLocked(lockMesh())->setStamp(step, stamp);
    }
}

void VDocument::dropVoxel()
{
    // With steps to redo, a removal of its own on the undo stack would throw them away: the
    // model goes without one (the commands that hold it put it back or take it out as before).
    if (!undoStack()->canRedo()) {
        clearVoxel();
        return;
    }
    {
        VChangeBracket change(this, vStepMakes(4));
        if (const auto model = voxelManager()->voxel())
            voxelManager()->removeVoxel(model.get());
    }
    clearProgMesh();
}
