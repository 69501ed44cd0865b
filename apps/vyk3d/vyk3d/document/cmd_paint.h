// VCmdPaint: the undo command of a change of one mask bit of one image.
//
// It keeps the bit plane of a rectangle before and after the change as two gray images (bytes
// 255 where the bit is set) and blits the right one back inside the image's paint bracket. The
// change has already happened when the command is pushed: the first redo, made by the push,
// records the after plane instead of applying anything. Undo and redo make the image current and
// show its changed mask in the paint state.
//
// The object bit is what the model is carved from: a change of it is a choice the model is made
// from (VCmdChoice), whose model, built after it, joins it; undo takes back the stroke with that
// model and brings back the one before. The other bits feed no model.
//
// Ownership: the command owns its planes and holds no reference on the image or the document;
// the undo stack owns the command. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/document/cmd_choice.h"
#include "libvyk/rect.h"

class VDocument;
struct VykImage;

namespace Vyk3dApp {
class IImage;
}

class VCmdPaint : public VCmdChoice
{
    Q_OBJECT

public:
    // The whole bit plane of the image, recorded now, before the caller changes it.
    VCmdPaint(VDocument* document, Vyk3dApp::IImage* image, int bit);
    // The rectangle of plane, a gray image of the whole image whose bytes carry the value at the
    // bit's position (the mask bytes saved when a stroke began). The caller keeps plane.
    VCmdPaint(VDocument* document, Vyk3dApp::IImage* image, int bit, const VykRect* rectangle,
        const VykImage* plane);
    ~VCmdPaint() override;

    // The bytes of the two planes, and the model taken.
    unsigned cost() const override;

private:
    void apply(bool forward) override;
    void restore(const VykImage* plane);

    Vyk3dApp::IImage* image_;
    int bit_;
    VykRect rectangle_;
    VykImage* before_;
    VykImage* after_ = nullptr;
};
