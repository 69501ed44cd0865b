// VCmdRemoveImage: the undo command that removes an image from the project; undo puts it back at
// its old list position and into its group by name.
//
// A photograph is something the model is made from: the model built after the removal joins the
// command (VCmdChoice), so that one undo brings back the photograph and the model made with it.
// When the removal leaves the active group without photographs while another group has some, the
// first of those becomes active, as in a project read from a file (the empty group stays); undo
// puts every group back where it stood.
//
// Ownership: the command holds a reference on the image; the undo stack owns the command. GUI
// thread only.
#pragma once

#include "apps/vyk3d/vyk3d/document/cmd_active_group.h"
#include "apps/vyk3d/vyk3d/document/cmd_choice.h"
#include "component/unknown.h"

#include <optional>

namespace Vyk3dApp {
class IImage;
}

class VCmdRemoveImage : public VCmdChoice
{
    Q_OBJECT

public:
    // Pushing the command removes the image.
    VCmdRemoveImage(VDocument* document, Vyk3dApp::IImage* image);
    ~VCmdRemoveImage() override;

    // The image's pixel bytes plus 1024, and the model taken.
    unsigned cost() const override;

private:
    void apply(bool forward) override;

    Vcom::Ref<Vyk3dApp::IImage> image_;
    int index_ = -1;
    // Where the groups stood before the removal handed the active role on; none when it did not.
    std::optional<VCmdActiveGroup::Placement> before_;
};
