// VCmdChoice: the base of the undo commands of a choice the model is made from: which photographs
// it uses (VCmdUseFor), which there are (VCmdRemoveImage), which group is the world frame
// (VCmdActiveGroup), what a photograph shows (VCmdImageChanged; its calibration is made from its
// pixels) and its object mask (VCmdPaint). Undo must never leave a model that contradicts the
// choice, so the choice and the models go back and forth together:
//
// The change is made before the command is pushed (the first redo does nothing), or by the push
// itself (a removed photograph, pixels put in; a stroke's command records its plane then, and an
// adjustment's takes away the calibration of the old pixels): either way what the change clears,
// the voxel model through a silent removal, lies before the command on the stack and comes back
// with its undo. The model the pipeline builds again for the new choice joins the command
// (takeResult), so that undo and redo take the choice and its model together; as a step of its own,
// undo would take the model away and the pipeline would build it again at once. No step runs while
// the stack undoes or redoes (the document brackets every undo and redo), so none finds the model
// gone between this command and the removal bound before it.
//
// Ownership: the command owns the results it took; the undo stack owns the command; the document
// outlives it. GUI thread only.
#pragma once

#include "libvqt/vqtcore/undo_command.h"

#include <cstdint>
#include <memory>
#include <vector>

class VDocument;

class VCmdChoice : public QtCommand
{
    Q_OBJECT

public:
    ~VCmdChoice() override;

    void redo() final;
    void undo() final;
    // The command's own bytes and those of the results it took.
    unsigned cost() const override;

    // Takes a model built for the choice (a VCmdAddVoxel) after this command, doing it now, when
    // the choice is one the model is made from; false for anything else, which then stands as a
    // step of its own.
    bool takeResult(QtCommand* command);

protected:
    enum class Made { BeforePush, OnPush };
    // modelFollows: the choice clears the voxel model, whose next one then joins the command.
    VCmdChoice(VDocument* document, const QString& text, bool modelFollows, Made made = Made::BeforePush);

    // Makes the choice (forward) or takes it back, announcing it as a change of the document would.
    virtual void apply(bool forward) = 0;
    // The bytes of the results taken.
    uint64_t resultsCost() const;

    VDocument* document_;

private:
    bool modelFollows_;
    Made made_;
    bool applied_ = false;
    std::vector<std::unique_ptr<QtCommand>> results_;
};
