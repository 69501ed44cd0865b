// The document's entries for the points placed by hand on a photograph: switching manual
// calibration and the marker mode, and placing, removing and dragging points. The calibrate step
// reads the points; what it made from points that moved since is not taken, so every change runs
// inside a bracket of the points and of the calibration it leaves uncalibrated.
#include "document.h"

#include "calib.h"
#include "libvqt/vqtcore/image_interfaces.h"

#include "calibration/calib_record.h"
#include "calibration/pattern_features.h"
#include "libvyk/array.h"
#include "libvyk/rect.h"

#include <cmath>

namespace {

constexpr unsigned kPointsChange = VChangeManualPoints | VChangeCalibration;

bool isManual(Vyk3dApp::IImage* image)
{
    return bool(vdoc_manual_calib(image));
}

// The pattern ellipse under (x, y) in a window of an eighth of the image around it.
bool findEllipse(Vyk3dApp::IImage* image, double x, double y, VykEllipse& out)
{
    const Vyk3dApp::PixelLoan pixels(dynamic_cast<Vyk3dApp::IImageData*>(image));
    if (!pixels)
        return false;
    const double w = image->width();
    const double h = image->height();
    const int x0 = int(x - w / 16);
    const int y0 = int(y - h / 16);
    const VykRect window { x0, y0, x0 + int(w / 8), y0 + int(h / 8) };
    const VykVec2 point { x, y };
    return vyk_calib_find_ellipse(&out, pixels.get(), &point, &window) != 0;
}

// A copy of the camera record with the calibrated flag 0 replaces it (which announces the
// calibration's change); nothing without a record. The caller holds the calibration's lock.
void uncalibrate(VCalib* calib)
{
    const VykCalib* camera = calib->camera();
    if (!camera)
        return;
    if (VykCalib* copy = vyk_calib_duplicate(camera)) {
        copy->calibrated = 0;
        calib->setCamera(copy);
    }
}

} // namespace

VLocked<VCalib> vdoc_manual_calib(Vyk3dApp::IImage* image)
{
    VLocked<VCalib> calib(image ? image->calib() : nullptr);
    if (calib && !calib->isManual())
        return VLocked<VCalib>();
    return calib;
}

const VykVec2* vdoc_manual_point_near(VCalib* calib, double x, double y, double near)
{
    const VykArray* points = calib ? calib->points() : nullptr;
    for (int i = 0; points && i < points->count; ++i) {
        const VykVec2& p = static_cast<const VykVec2*>(points->data)[i];
        if (std::fabs(p.x - x) <= near && std::fabs(p.y - y) <= near)
            return &p;
    }
    return nullptr;
}

void VDocument::setManualCalibration(Vyk3dApp::IImage* image, bool on)
{
    if (!image || isManual(image) == on)
        return;
    VChangeBracket change(this, kPointsChange);
    image->setManualCalib(on);
    // Switched on, the points start as the pairs the calibration was made of: it stands as made
    // from them (step_inputs.h), and goes only once they change. Switched off, it is gone.
    if (on)
        VLocked(image->calib())->setMadeFrom(0);
}

void VDocument::setMarkerMode(Vyk3dApp::IImage* image, bool on)
{
    if (!image || image->markerMode() == on)
        return;
    VChangeBracket change(this, kPointsChange);
    image->setMarkerMode(on);
}

void VDocument::clickManualPoint(Vyk3dApp::IImage* image, double x, double y, double near)
{
    if (!isManual(image))
        return;
    VChangeBracket change(this, kPointsChange);
    VLocked<VCalib> calib = vdoc_manual_calib(image);
    if (!calib)
        return;
    const VykVec2 position { x, y };
    if (!calib->removePoint(position, near)) {
        VykEllipse found;
        const bool hasEllipse = findEllipse(image, x, y, found);
        calib->movePoint(position, hasEllipse ? &found : nullptr, near);
    }
    uncalibrate(calib.get());
}

bool VDocument::takeManualPoint(Vyk3dApp::IImage* image, double x, double y, double near, VykVec2* start)
{
    // The point stays in the calibration until the drop moves it: a calibration made meanwhile is
    // made with it, and a drag that ends where it began changes nothing.
    VLocked<VCalib> calib = vdoc_manual_calib(image);
    const VykVec2* p = vdoc_manual_point_near(calib.get(), x, y, near);
    if (!p)
        return false;
    if (start)
        *start = *p;
    return true;
}

void VDocument::dropManualPoint(VCalib* calib, double x, double y, const VykVec2& start)
{
    if (!calib || (x == start.x && y == start.y))
        return;
    VChangeBracket change(this, kPointsChange);
    const auto locked = VLocked<VCalib>::acquire(calib);
    // A point no longer at its start (its calibration switched off meanwhile) is not the one taken.
    if (!vdoc_manual_point_near(calib, start.x, start.y, 0.0))
        return;
    // The point goes with its ellipse, the one stored exactly at it, and is added at the drop.
    calib->removePoint(start, 0.0);
    calib->addPoint(VykVec2 { x, y }, 0.0);
    uncalibrate(calib);
}
