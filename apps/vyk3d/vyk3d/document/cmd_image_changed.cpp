#include "cmd_image_changed.h"

#include "calib.h"
#include "cmd_add_image.h"
#include "document.h"
#include "icons.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "step_inputs.h"

#include "calibration/calib_record.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"

#include <QCoreApplication>

#include <algorithm>

VCmdImageChanged::VCmdImageChanged(
    VDocument* document, Vyk3dApp::IImage* image, VykImage* pixels, bool maskChanged, bool applyOnFirstRedo)
    : VCmdChoice(document,
        QCoreApplication::translate("VCmdImageChanged", "Change image %1", "CMD_Image:ChangedDesc")
            .arg(VCmdAddImage::imageName(image)),
        true, Made::OnPush)
    , image_(image)
    , pixels_(pixels)
    , maskChanged_(maskChanged)
    , pixelsIn_(!applyOnFirstRedo)
{
    setIcon(vdoc_icon("libvyk3d", "step_view"));
}

VCmdImageChanged::~VCmdImageChanged()
{
    vyk_image_free(pixels_);
    vyk_calib_free(calib_);
}

void VCmdImageChanged::apply(bool)
{
    if (pixelsIn_) {
        // Nothing to write but, maybe, the calibration: an adjustment closed with no change opens
        // no bracket that would stop a step.
        pixelsIn_ = false;
        fitCalibration();
        return;
    }
    VChangeBracket change(document_, VChangePixels | VChangeMasks);
    VykImage* current = nullptr;
    if (const Vyk3dApp::PixelLoan pixels(dynamic_cast<Vyk3dApp::IImageData*>(image_)); pixels)
        current = vyk_image_clone(pixels.get());
    if (pixels_)
        image_->setData(pixels_, maskChanged_);
    vyk_image_free(pixels_);
    pixels_ = current;
    fitCalibration();
}

void VCmdImageChanged::fitCalibration()
{
    if (!document_ || image_->calibFixed())
        return;
    const uint64_t today = vdoc_calib_inputs(document_, document_->settings(), image_);
    VykCalib* there = nullptr;
    uint64_t thereMadeFrom = 0;
    bool hasRecord = false;
    {
        VLocked calib(image_->calib());
        hasRecord = calib->camera() != nullptr;
        there = hasRecord ? vyk_calib_duplicate(calib->camera()) : nullptr;
        thereMadeFrom = calib->madeFrom();
    }
    // A record of unknown origin (0) is taken as made from the data of its first check, as the
    // document's check takes it.
    const bool thereFits = hasRecord && (thereMadeFrom == 0 || thereMadeFrom == today);
    const bool heldFits = calib_ && calibMadeFrom_ == today;
    // Setting a record announces a change of the calibration, which clears the model: only where
    // the record changes. Undo and redo set it while the model of the other pixels is gone
    // already (the command's own, or the silent removal before the command).
    if (!thereFits && (heldFits || hasRecord)) {
        // The bracket before the lock: it waits for a step that may be reading the calibration.
        VChangeBracket change(document_, VChangeCalibration);
        VLocked calib(image_->calib());
        if (heldFits) {
            calib->setCamera(calib_);
            calib->setMadeFrom(today);
            calib_ = nullptr;
        } else {
            calib->setCamera(nullptr);
        }
    }
    vyk_calib_free(calib_);
    calib_ = there;
    calibMadeFrom_ = thereMadeFrom;
}

unsigned VCmdImageChanged::cost() const
{
    const uint64_t pixels = pixels_ ? uint64_t(pixels_->width) * pixels_->height * 4 : 0;
    return unsigned(std::min<uint64_t>(pixels + 132 + resultsCost(), UINT32_MAX));
}
