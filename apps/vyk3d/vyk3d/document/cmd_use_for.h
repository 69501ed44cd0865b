// VCmdUseFor: the undo command of a change of whether an image is used for the shape (the voxel
// model), for the texture, or both at once (one step for a dialog that sets both). Undo and redo set
// the flags, make the image current and announce the change, so that the commands' check marks and
// the views follow. A change of the shape's choice takes the model built for it along (VCmdChoice).
//
// Ownership: the command holds a reference on the image; the undo stack owns the command; the
// document outlives it. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/document/cmd_choice.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "component/unknown.h"

#include <vector>

class VCmdUseFor : public VCmdChoice
{
    Q_OBJECT

public:
    using Use = VImageUse;
    static constexpr Use Shape = VImageUse::Shape;
    static constexpr Use Texture = VImageUse::Texture;

    struct Change {
        Use use;
        bool on;
    };

    // The image's flags are already on (or off) as the command records them.
    VCmdUseFor(VDocument* document, Vyk3dApp::IImage* image, Use use, bool on);
    // One or two changes, of different uses.
    VCmdUseFor(VDocument* document, Vyk3dApp::IImage* image, const std::vector<Change>& changes);
    ~VCmdUseFor() override;

    const std::vector<Change>& changes() const { return changes_; }

private:
    // The document's entry (VDocument::setImageUse) sets the flag so, then pushes the command.
    friend class VDocument;
    // Sets the image's flag inside a change bracket of the steps that read it (none without a
    // document).
    static void setFlag(VDocument* document, Vyk3dApp::IImage* image, Use use, bool on);

    void apply(bool forward) override;

    Vcom::Ref<Vyk3dApp::IImage> image_;
    std::vector<Change> changes_;
};
