/*
 * Undo commands that put a voxel model into the voxel manager and take it out again. Both command
 * types share VoxelCommandData, which holds references on the manager and the model plus the
 * model's voxel-data byte count. The add command's redo calls setVoxel and its undo calls
 * removeVoxel; the remove command does the reverse. Both report the byte count as their cost and
 * refuse to merge.
 */
#include "apps/vyk3d/vyk3d/document/voxel_commands.h"

#include "apps/vyk3d/vyk3d/document/icons.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "apps/vyk3d/vyk3d/document/voxel_manager.h"
#include "geometry/volume.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// The bytes of the model's voxel data, as the undo stack counts them.
int storageSize(VVoxel* voxel)
{
    if (!voxel || !voxel->volume())
        return 0;
    // The 64-bit storage size is capped at INT32_MAX so that it fits the int cost.
    return int(std::min<int64_t>(v3d_volume_storage_size(voxel->volume()), INT32_MAX));
}

QString addDescription(int bytes)
{
    // Shifting right by 10 gives whole kilobytes, rounded down; for example, 5000 bytes shows as 4
    // KB.
    return QCoreApplication::translate("VCmdAddVoxel", "Voxel model (%1 KB)", "CMD_Voxel:AddDesc")
        .arg(QString::number(bytes >> 10));
}

} // namespace

// What both commands hold: a reference on the manager and on the model (the model goes first).
struct VoxelCommandData {
    Vcom::Ref<VVoxelManager> manager;
    Vcom::Ref<VVoxel> voxel;
    // This is measured once, at construction, so later changes to the model's volume leave the
    // cost unchanged.
    int size;

    VoxelCommandData(VVoxelManager* m, VVoxel* v)
        : manager(Vcom::Ref<VVoxelManager>::share(m))
        , voxel(Vcom::Ref<VVoxel>::share(v))
        , size(storageSize(v))
    {
    }
    void add()
    {
        // Without a manager, both add and remove do nothing.
        if (manager)
            manager->setVoxel(voxel.get());
    }
    void remove()
    {
        if (manager)
            manager->removeVoxel(voxel.get());
    }
};

struct VCmdAddVoxel::Data : VoxelCommandData {
    using VoxelCommandData::VoxelCommandData;
};

VCmdAddVoxel::VCmdAddVoxel(VVoxelManager* manager, VVoxel* voxel)
    : QtCommand(addDescription(storageSize(voxel)))
    , d_(new Data(manager, voxel))
{
    setIcon(vdoc_icon("libvyk3d", "step_voxel"));
}

VCmdAddVoxel::~VCmdAddVoxel()
{
    delete d_;
}

void VCmdAddVoxel::redo()
{
    d_->add();
}

void VCmdAddVoxel::undo()
{
    d_->remove();
}

unsigned VCmdAddVoxel::cost() const
{
    return unsigned(d_->size);
}

bool VCmdAddVoxel::mergeWith(QtCommand*)
{
    return false;
}

struct VCmdRemoveVoxel::Data : VoxelCommandData {
    using VoxelCommandData::VoxelCommandData;
};

VCmdRemoveVoxel::VCmdRemoveVoxel(VVoxelManager* manager, VVoxel* voxel)
    : QtCommand(QString())
    , d_(new Data(manager, voxel))
{
}

VCmdRemoveVoxel::~VCmdRemoveVoxel()
{
    delete d_;
}

void VCmdRemoveVoxel::redo()
{
    d_->remove();
}

void VCmdRemoveVoxel::undo()
{
    d_->add();
}

unsigned VCmdRemoveVoxel::cost() const
{
    return unsigned(d_->size);
}

bool VCmdRemoveVoxel::mergeWith(QtCommand*)
{
    return false;
}
