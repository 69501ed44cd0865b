// VCmdAddImage: the undo command that adds an image to the project (redo inserts it into the image
// list and its group, undo takes it out again, remembering its list position; an active group the
// undo leaves without photographs hands its role on, and the redo takes it back).
//
// insertImage and takeOutImage are shared with VCmdRemoveImage, which runs them the other way
// round. Both open a change bracket with every bit.
//
// Ownership: the command holds a reference on the image; the undo stack owns the command. GUI
// thread only.
#pragma once

#include "apps/vyk3d/vyk3d/document/cmd_active_group.h"
#include "component/unknown.h"
#include "libvqt/vqtcore/undo_command.h"

#include <optional>

class VDocument;

namespace Vyk3dApp {
class IImage;
}

class VCmdAddImage : public QtCommand
{
    Q_OBJECT

public:
    VCmdAddImage(VDocument* document, Vyk3dApp::IImage* image);
    ~VCmdAddImage() override;

    void redo() override;
    void undo() override;
    // The image's pixel bytes plus 1024.
    unsigned cost() const override;

    // Attaches the image to the group named by its group name (else the active group) and inserts
    // it into the list at index (-1 appends).
    static void insertImage(VDocument* document, Vyk3dApp::IImage* image, int index);
    // Takes the image out of the list and its group; returns the position it had.
    static int takeOutImage(VDocument* document, Vyk3dApp::IImage* image);
    static unsigned imageCost(Vyk3dApp::IImage* image);
    static QString imageName(Vyk3dApp::IImage* image);

private:
    VDocument* document_;
    Vcom::Ref<Vyk3dApp::IImage> image_;
    int index_ = -1;
    // Where the groups stood before the undo handed the active role on.
    std::optional<VCmdActiveGroup::Placement> before_;
};
