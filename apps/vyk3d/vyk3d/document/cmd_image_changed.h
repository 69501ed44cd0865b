// VCmdImageChanged: the undo command of a change of a whole image's pixels. Undo and redo both
// swap the image's pixels with the held ones.
//
// applyOnFirstRedo false: the change is already in the image and the held pixels are the ones
// before it (an adjustment); true: the held pixels are the new content, put in by the push (an
// import or paste).
//
// The pixels are what a pattern calibration is made from, and through it the model: the change
// is a choice the model is made from (VCmdChoice). The push (also of a change already in the
// image) takes away a calibration the new pixels no longer give, which clears the model through
// a silent removal before the command; the model built for the new pixels joins the command. The
// calibration goes back and forth with the pixels: each swap puts in the calibration made from
// the pixels it puts in, the one held or the one there, or none when neither was; so an undo
// finds the calibration and the model of the pixels it brings back, and nothing to make again. A
// fixed calibration is the user's and stays.
//
// Ownership: the command owns the held pixels and calibration and holds no reference on the
// image; the undo stack owns the command. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/document/cmd_choice.h"

#include <cstdint>

class VDocument;
struct VykCalib;
struct VykImage;

namespace Vyk3dApp {
class IImage;
}

class VCmdImageChanged : public VCmdChoice
{
    Q_OBJECT

public:
    // Takes pixels.
    VCmdImageChanged(VDocument* document, Vyk3dApp::IImage* image, VykImage* pixels, bool maskChanged,
        bool applyOnFirstRedo);
    ~VCmdImageChanged() override;

    // The held pixel bytes plus 132, and the model taken.
    unsigned cost() const override;

private:
    void apply(bool forward) override;
    // Puts in the calibration made from the image's pixels as they are now, and holds the one
    // there before.
    void fitCalibration();

    Vyk3dApp::IImage* image_;
    VykImage* pixels_;
    bool maskChanged_;
    // The new pixels are in the image already: the first apply leaves them.
    bool pixelsIn_;
    // The calibration record that goes with the held pixels, and the fingerprint it was made
    // from; none while unknown or when they had none.
    VykCalib* calib_ = nullptr;
    uint64_t calibMadeFrom_ = 0;
};
