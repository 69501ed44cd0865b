// Undo commands that put a voxel model into the voxel manager (VCmdAddVoxel) and take it out
// again (VCmdRemoveVoxel).
//
// The remove command has no description: the undo stack undoes and redoes it together with the
// next described command, so clearing a model and building the next one is one undo step. Both
// cost the bytes of the model's voxel data and never merge.
//
// Ownership: each command holds a reference on the manager and on the model, released when the
// command is destroyed; the undo stack owns the commands. GUI thread only.
#pragma once

#include "libvqt/vqtcore/undo_command.h"

class VVoxel;
class VVoxelManager;

class VCmdAddVoxel : public QtCommand
{
    Q_OBJECT

public:
    VCmdAddVoxel(VVoxelManager* manager, VVoxel* voxel);
    ~VCmdAddVoxel() override;

    void redo() override;
    void undo() override;
    unsigned cost() const override;
    bool mergeWith(QtCommand* newer) override;

private:
    struct Data;
    Data* d_;
};

class VCmdRemoveVoxel : public QtCommand
{
    Q_OBJECT

public:
    VCmdRemoveVoxel(VVoxelManager* manager, VVoxel* voxel);
    ~VCmdRemoveVoxel() override;

    void redo() override;
    void undo() override;
    unsigned cost() const override;
    bool mergeWith(QtCommand* newer) override;

private:
    struct Data;
    Data* d_;
};
