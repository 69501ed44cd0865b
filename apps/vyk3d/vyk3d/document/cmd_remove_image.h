// VCmdRemoveImage: the undo command that removes an image from the project; undo puts it back at
// its old list position and into its group by name.
//
// Ownership: the command holds a reference on the image; the undo stack owns the command. GUI
// thread only.
#pragma once

#include "component/unknown.h"
#include "libvqt/vqtcore/undo_command.h"

class VDocument;

namespace Vyk3dApp {
class IImage;
}

class VCmdRemoveImage : public QtCommand
{
    Q_OBJECT

public:
    VCmdRemoveImage(VDocument* document, Vyk3dApp::IImage* image);
    ~VCmdRemoveImage() override;

    void redo() override;
    void undo() override;
    unsigned cost() const override;

private:
    VDocument* document_;
    Vcom::Ref<Vyk3dApp::IImage> image_;
    int index_ = -1;
};
