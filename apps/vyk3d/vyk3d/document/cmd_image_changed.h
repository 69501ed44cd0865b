// VCmdImageChanged: the undo command of a change of a whole image's pixels. Undo and redo both
// swap the image's pixels with the held ones.
//
// applyOnFirstRedo false: the change is already in the image and the held pixels are the ones
// before it (an adjustment); true: the held pixels are the new content, put in by the push (an
// import or paste).
//
// Ownership: the command owns the held pixels and holds no reference on the image; the undo stack
// owns the command. GUI thread only.
#pragma once

#include "libvqt/vqtcore/undo_command.h"

class VDocument;
struct VykImage;

namespace Vyk3dApp {
class IImage;
}

class VCmdImageChanged : public QtCommand
{
    Q_OBJECT

public:
    // Takes pixels.
    VCmdImageChanged(VDocument* document, Vyk3dApp::IImage* image, VykImage* pixels, bool maskChanged,
        bool applyOnFirstRedo);
    ~VCmdImageChanged() override;

    void redo() override;
    void undo() override;
    // The held pixel bytes plus 132.
    unsigned cost() const override;

private:
    VDocument* document_;
    Vyk3dApp::IImage* image_;
    VykImage* pixels_;
    bool maskChanged_;
    bool applied_;
};
