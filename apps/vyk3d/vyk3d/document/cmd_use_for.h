// VCmdUseFor: the undo command of a change of whether an image is used for the shape (the voxel
// model) or for the texture. Undo and redo set the flag, make the image current and announce the
// change, so that the commands' check marks and the views follow.
//
// The change is made before the command is pushed (the first redo does nothing): what the change
// clears, the voxel model through a silent removal, then lies before the command on the stack and
// comes back with its undo. The model the pipeline builds again for the new choice joins the
// command (takeResult), so that undo and redo take the choice and its model together; as a step
// of its own, undo would take the model away and the pipeline would build it again at once. No
// step runs while the stack undoes or redoes (the document brackets every undo and redo), so none
// finds the model gone between this command and the removal bound before it.
//
// Ownership: the command holds a reference on the image and owns the results it took; the undo
// stack owns the command; the document outlives it. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/document/document.h"
#include "component/unknown.h"
#include "libvqt/vqtcore/undo_command.h"

#include <memory>
#include <vector>

class VCmdUseFor : public QtCommand
{
    Q_OBJECT

public:
    using Use = VImageUse;
    static constexpr Use Shape = VImageUse::Shape;
    static constexpr Use Texture = VImageUse::Texture;

    // The image's flag is already on (or off) as the command records it.
    VCmdUseFor(VDocument* document, Vyk3dApp::IImage* image, Use use, bool on);
    ~VCmdUseFor() override;

    void redo() override;
    void undo() override;
    // The command's own bytes and those of the results it took.
    unsigned cost() const override;

    // Takes a model built for a shape choice (a VCmdAddVoxel) after this command, doing it now;
    // false for anything else, which then stands as a step of its own.
    bool takeResult(QtCommand* command);

    Use use() const { return use_; }
    bool isOn() const { return on_; }

private:
    // The document's entry (VDocument::setImageUse) sets the flag so, then pushes the command.
    friend class VDocument;
    // Sets the image's flag inside a change bracket of the steps that read it (none without a
    // document).
    static void setFlag(VDocument* document, Vyk3dApp::IImage* image, Use use, bool on);

    void apply(bool on);

    VDocument* document_;
    Vcom::Ref<Vyk3dApp::IImage> image_;
    Use use_;
    bool on_;
    bool applied_ = false;
    std::vector<std::unique_ptr<QtCommand>> results_;
};
