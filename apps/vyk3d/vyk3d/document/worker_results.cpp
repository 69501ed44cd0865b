#include "worker_results.h"

#include "document.h"
#include "image_list.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "mesh_holder.h"
#include "message_event.h"
#include "scene.h"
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
        image->setCalibration(record);
        record = nullptr;
    }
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
        volume = nullptr;
        command = new VCmdAddVoxel(document->voxelManager(), voxel.get());
    }
    VChangeBracket change(document, vStepMakes(step));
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
        holder->setProgMesh(mesh, map);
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
        texture = nullptr;
    }
    emit document->meshChanged();
    emit document->changed();
}
