#include "worker_results.h"

#include "calib.h"
#include "document.h"
#include "image_list.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "mesh_holder.h"
#include "message_event.h"
#include "processing_settings.h"
#include "scene.h"
#include "step_inputs.h"
#include "voxel.h"
#include "voxel_commands.h"
#include "worker_thread.h"

#include "calibration/calib_record.h"
#include "geometry/chart.h"
#include "geometry/mesh.h"
#include "geometry/progressive_mesh.h"
#include "geometry/volume.h"
#include "libvyk/image.h"

#include <QCoreApplication>

#include <cinttypes>
#include <cstdio>
#include <utility>

bool VWorkerResult::isCurrent(VDocument* document) const
{
    return inputs == 0 || vdoc_step_inputs(document, document->settings(), step) == inputs;
}

namespace {

// After a result was applied: the holder's result records what it was made from. Taken from the
// data as it stands after applying, which the result was checked against just before: applying a
// texture mesh also sets the vertex count to its own.
void stampHolder(VDocument* document, VMesh* holder, int step)
{
    VResultStamp stamp = holder->stamp(step);
    stamp.inputs = vdoc_step_inputs(document, document->settings(), step);
    holder->setStamp(step, stamp);
}

} // namespace

VLoadImageResult::VLoadImageResult(const QString& fileName, Vcom::Ref<Vyk3dApp::IImage> image)
    : fileName(fileName)
    , image(std::move(image))
{
    step = 2;
}

void VLoadImageResult::apply(VDocument* document)
{
    if (!image) {
        // The library shows no boxes; the main widget turns this into the critical box.
        const QString text = QCoreApplication::translate("ACN_LoadImages", "Could not load %1.", "ACN_LoadImages:Failed_ERR")
                                 .arg(fileName);
        document->workerThread()->postEvent(new VMessageEvent(2, text, 0, 2));
        return;
    }
    document->addImage(image.get());
    image.reset();
}

VCalibResult::VCalibResult(int imageId, VykCalib* record)
    : imageId(imageId)
    , record(record)
{
    step = 3;
}

VCalibResult::~VCalibResult()
{
    vyk_calib_free(record);
}

void VCalibResult::apply(VDocument* document)
{
    if (!record)
        return;
    VChangeBracket change(document, vStepMakes(step));
    if (Vyk3dApp::IImage* image = document->imageList()->find(imageId)) {
        VLocked calib(image->calib());
        calib->setCamera(record);
        calib->setMadeFrom(inputs);
        record = nullptr;
    }
}

bool VCalibResult::isCurrent(VDocument* document) const
{
    Vyk3dApp::IImage* image = document->imageList()->find(imageId);
    return inputs == 0 || !image || vdoc_calib_inputs(document, document->settings(), image) == inputs;
}

VVoxelResult::VVoxelResult(V3dVolume* volume)
    : volume(volume)
{
    step = 4;
}

VVoxelResult::~VVoxelResult()
{
    v3d_volume_free(volume);
}

void VVoxelResult::apply(VDocument* document)
{
    if (!volume)
        return;
    VCmdAddVoxel* command = nullptr;
    {
        // The command holds the model from here on.
        auto voxel = Vcom::Ref<VVoxel>::adopt(new VVoxel);
        char name[40];
        std::snprintf(name, sizeof name, "voxel %" PRIxPTR, reinterpret_cast<uintptr_t>(voxel.get()));
        voxel->setName(Vfc::String(name));
        voxel->setScene(static_cast<Vyk3dApp::IScene*>(document->scene()));
        voxel->setVolume(volume);
        voxel->setInputs(inputs);
        volume = nullptr;
        command = new VCmdAddVoxel(document->voxelManager(), voxel.get());
    }
    VChangeBracket change(document, vStepMakes(step));
    // After an undo, a step of its own would throw away what there is to redo: the model the
    // pipeline builds for the state undone to stands without one.
    if (document->canRedo()) {
        command->redo();
        delete command;
        return;
    }
    document->addCommand(command);
}

VMeshResult::VMeshResult(V3dMesh* mesh, V3dVertexMap* map)
    : mesh(mesh)
    , map(map)
{
    step = map ? 6 : 5;
}

VMeshResult::~VMeshResult()
{
    v3d_mesh_free(mesh);
    v3d_vertexmap_free(map);
}

void VMeshResult::apply(VDocument* document)
{
    if (!mesh)
        return;
    {
        VChangeBracket change(document, vStepMakes(step));
        VLocked holder(document->lockMesh());
        // The map comes with the mesh it was built on, a copy of the mesh there: that mesh stays
        // what it was for the steps that read it.
        const VResultStamp meshStamp = holder->stamp(5);
        holder->setProgMesh(mesh, map);
        if (map)
            holder->setStamp(5, meshStamp);
        stampHolder(document, holder.get(), step);
        mesh = nullptr;
        map = nullptr;
    }
    emit document->meshChanged();
    emit document->changed();
}

VAtlasResult::VAtlasResult(V3dMesh* mesh, V3dChartList* atlas)
    : mesh(mesh)
    , atlas(atlas)
{
    step = 7;
}

VAtlasResult::~VAtlasResult()
{
    v3d_mesh_free(mesh);
    if (atlas) {
        v3d_chartlist_free_charts(atlas);
        v3d_chartlist_free(atlas);
    }
}

void VAtlasResult::apply(VDocument* document)
{
    if (!mesh || !atlas)
        return;
    {
        VChangeBracket change(document, vStepMakes(step));
        VLocked holder(document->lockMesh());
        holder->setTexMesh(mesh, atlas);
        stampHolder(document, holder.get(), step);
        mesh = nullptr;
        atlas = nullptr;
    }
    emit document->meshChanged();
    emit document->changed();
}

VTextureResult::VTextureResult(VykImage* texture)
    : texture(texture)
{
    step = 8;
}

VTextureResult::~VTextureResult()
{
    vyk_image_free(texture);
}

void VTextureResult::apply(VDocument* document)
{
    if (!texture)
        return;
    {
        VChangeBracket change(document, vStepMakes(step));
        VLocked holder(document->lockMesh());
        holder->setTexture(texture);
        stampHolder(document, holder.get(), step);
        texture = nullptr;
    }
    emit document->meshChanged();
    emit document->changed();
}
