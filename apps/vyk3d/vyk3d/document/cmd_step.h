// VCmdStep: the undo command of a change of the work step. Changes that follow each other merge,
// so undo returns to the step before the whole run of changes.
//
// Ownership: the undo stack owns the command; the document outlives it. GUI thread only.
#pragma once

#include "libvqt/vqtcore/undo_command.h"

class VDocument;

class VCmdStep : public QtCommand
{
    Q_OBJECT

public:
    // The old step is the document's step now.
    VCmdStep(VDocument* document, int newStep);

    void redo() override;
    void undo() override;
    unsigned cost() const override;
    // Takes over a newer step command whose old step is this one's new step; any other command
    // is refused and stays on the stack as a step of its own.
    bool mergeWith(QtCommand* newer) override;

    int newStep() const { return newStep_; }
    int oldStep() const { return oldStep_; }

private:
    VDocument* document_;
    int oldStep_;
    int newStep_;
};
