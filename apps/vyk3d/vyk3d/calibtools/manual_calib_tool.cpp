#include "apps/vyk3d/vyk3d/calibtools/manual_calib_tool.h"

#include "apps/vyk3d/vyk3d/calibtools/calib_overlay.h"
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "calibration/conic.h"
#include "calibration/pattern_features.h"
#include "libvqt/vqt/action.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/pixmap_registry.h"
#include "libvyk/array.h"
#include "libvyk/rect.h"

#include <QActionGroup>
#include <QIcon>
#include <QMenu>
#include <QSignalBlocker>

#include <cmath>

namespace {

// The calibration bits of a change bracket opened by the tool.
constexpr unsigned kCalibChange = 0xE;
// A point is near a position when it lies within this many pixels in both directions.
constexpr double kNear = 6.0;

bool near(const VykVec2& p, double x, double y)
{
    return std::fabs(p.x - x) <= kNear && std::fabs(p.y - y) <= kNear;
}

// The first manual point near (x, y); null for none.
const VykVec2* nearPoint(VCalib* calib, double x, double y)
{
    const VykArray* points = calib->points();
    for (int i = 0; points && i < points->count; ++i) {
        const VykVec2& p = static_cast<const VykVec2*>(points->data)[i];
        if (near(p, x, y))
            return &p;
    }
    return nullptr;
}

// The image's calibration, locked, when manual calibration is on; else empty (and unlocked).
VLocked<VCalib> lockManual(Vyk3dApp::IImage* image)
{
    VLocked<VCalib> calib(image ? image->calib() : nullptr);
    if (calib && !calib->isManual())
        return VLocked<VCalib>();
    return calib;
}

bool isManual(Vyk3dApp::IImage* image)
{
    return bool(lockManual(image));
}

// The pattern ellipse under (x, y) in a window of an eighth of the image around it.
bool findEllipse(Vyk3dApp::IImage* image, double x, double y, VykEllipse& out)
{
    auto data = Vcom::query<Vyk3dApp::IImageData>(image, Vyk3dApp::IID_IImageData);
    if (!data)
        return false;
    const Vyk3dApp::PixelLoan pixels(data.get());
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

} // namespace

struct VManualCalibTool::Private {
    VqtAction* manual = nullptr;
    VqtAction* calibrate = nullptr;
    VqtAction* tool = nullptr;
    QAction* calibrateAll;
    VDocument* document;
};

VManualCalibTool::VManualCalibTool(
    VDocument* document, QAction* calibrateAll, VCalibCanvas* canvas, VWorkView* view)
    : VCalibTool(canvas, view)
    , d(new Private { nullptr, nullptr, nullptr, calibrateAll, document })
{
    setActive(true);
    VCalibOverlay::install();

    d->manual = new VqtAction("ManualCalib", view);
    d->manual->setToggleAction(true);
    QIcon manualIcon;
    manualIcon.addPixmap(Vqt::pixmap("libapp", "action_calib_manual"), QIcon::Normal, QIcon::Off);
    manualIcon.addPixmap(Vqt::pixmap("libapp", "action_calib_manual_active"), QIcon::Normal, QIcon::On);
    d->manual->setIconSet(manualIcon);
    connect(d->manual, &QAction::toggled, this, &VManualCalibTool::enableManual);

    d->calibrate = new VqtAction("Calibrate", view);
    d->calibrate->setPixmap(Vqt::pixmap("libvyk3d", "action_calib_calibrate"));
    if (document)
        connect(d->calibrate, &QAction::triggered, document, &VDocument::recalibrate);

    d->tool = new VqtAction("CalibCalibTool", view);
    d->tool->setPixmap(Vqt::pixmap("libvqt", "action_calib_calib"));
    d->tool->setToggleAction(true);
    d->tool->setChecked(true);

    auto* group = new QActionGroup(view);
    group->setExclusive(true);
    group->setExclusive(false);
    group->addAction(d->manual);
    group->addAction(d->calibrate);
    extraActions_ = group;
    action_ = d->tool;
}

VManualCalibTool::~VManualCalibTool()
{
    delete d;
}

int VManualCalibTool::addToolActions(QWidget* target)
{
    d->manual->addTo(target);
    d->calibrate->addTo(target);
    if (target && target->inherits("QMenu") && d->calibrateAll) {
        if (auto* all = qobject_cast<VqtAction*>(d->calibrateAll))
            all->addTo(target);
        else
            target->addAction(d->calibrateAll);
    }
    return 3;
}

QAction* VManualCalibTool::action()
{
    return nullptr;
}

void VManualCalibTool::refresh(int, VToolIfce*)
{
    showManualState();
}

void VManualCalibTool::actionsChanged()
{
    showManualState();
    VCalibStepTool::actionsChanged();
}

bool VManualCalibTool::hitPoint(double x, double y)
{
    VLocked<VCalib> calib = lockManual(image());
    return calib && nearPoint(calib.get(), x, y) != nullptr;
}

VCalibPointDrag* VManualCalibTool::beginDrag(double x, double y)
{
    VLocked<VCalib> calib = lockManual(image());
    if (!calib)
        return nullptr;
    if (const VykVec2* p = nearPoint(calib.get(), x, y)) {
        const VykVec2 start = *p;
        calib->removePoint(start, 0.0);
        return new VCalibPointDrag(calib.get(), start.x, start.y);
    }
    return nullptr;
}

bool VManualCalibTool::isValidPosition(double x, double y)
{
    return isManual(image()) && VCalibTool::isValidPosition(x, y);
}

void VManualCalibTool::placePoint(double x, double y)
{
    Vyk3dApp::IImage* shown = image();
    VLocked<VCalib> calib = lockManual(shown);
    if (!calib)
        return;
    const VykVec2 position { x, y };
    if (!calib->removePoint(position, kNear)) {
        VykEllipse found;
        const bool hasEllipse = findEllipse(shown, x, y, found);
        calib->movePoint(position, hasEllipse ? &found : nullptr, kNear);
    }
    vcalib_uncalibrate(calib.get());
}

QAction* VManualCalibTool::manualAction() const
{
    return d->manual;
}

QAction* VManualCalibTool::calibrateAction() const
{
    return d->calibrate;
}

QAction* VManualCalibTool::toolAction() const
{
    return d->tool;
}

void VManualCalibTool::enableMarkerMode(bool on)
{
    Vyk3dApp::IImage* shown = image();
    if (!shown || shown->markerMode() == on)
        return;
    VChangeBracket change(d->document, kCalibChange);
    shown->setMarkerMode(on);
}

void VManualCalibTool::enableManual(bool on)
{
    Vyk3dApp::IImage* shown = image();
    if (shown && isManual(shown) != on) {
        VChangeBracket change(d->document, kCalibChange);
        shown->setManualCalib(on);
    }
    const QSignalBlocker blocker(d->manual);
    d->manual->setChecked(on);
}

void VManualCalibTool::showManualState()
{
    const QSignalBlocker blocker(d->manual);
    d->manual->setChecked(isManual(image()));
}
