/*
 * Connects the calibrate step's point picking to the document: hit tests, drags and clicks pass
 * the shown image and the 6-pixel nearness to VDocument, which changes the points. The constructor
 * builds the three actions, groups ManualCalib and Calibrate as the extra actions and makes
 * CalibCalibTool the main action. The ManualCalib check mark is always set under a signal blocker,
 * both when it follows the image and after enableManual, so setting it never re-enters
 * enableManual.
 */
#include "apps/vyk3d/vyk3d/calibtools/manual_calib_tool.h"

#include "apps/vyk3d/vyk3d/calibtools/calib_overlay.h"
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqt/action.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/pixmap_registry.h"

#include <QActionGroup>
#include <QIcon>
#include <QMenu>
#include <QSignalBlocker>

namespace {

// A point is near a position when it lies within this many pixels in both directions.
constexpr double kNear = 6.0;

// The calibration is only tested here and not kept; a null image or manual calibration off gives
// false.
bool isManual(Vyk3dApp::IImage* image)
{
    return bool(vdoc_manual_calib(image));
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
    // Without a document, Calibrate stays unconnected and triggering it does nothing.
    if (document)
        connect(d->calibrate, &QAction::triggered, document, &VDocument::recalibrate);

    d->tool = new VqtAction("CalibCalibTool", view);
    d->tool->setPixmap(Vqt::pixmap("libvqt", "action_calib_calib"));
    d->tool->setToggleAction(true);
    d->tool->setChecked(true);

    // The group and the actions have the view as parent, so the view deletes them; the destructor
    // frees only d.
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
    // CalibrateAll goes only into menus; a VqtAction is added through its own addTo.
    if (target && target->inherits("QMenu") && d->calibrateAll) {
        if (auto* all = qobject_cast<VqtAction*>(d->calibrateAll))
            all->addTo(target);
        else
            target->addAction(d->calibrateAll);
    }
    // 3 whatever the target, even for a toolbar that received two actions.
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
    // The check mark is updated before the base class enables or disables the actions.
    VCalibStepTool::actionsChanged();
}

bool VManualCalibTool::hitPoint(double x, double y)
{
    // The calibration stays locked while the near point is looked up, and is released at the end
    // of the method.
    VLocked<VCalib> calib = vdoc_manual_calib(image());
    return vdoc_manual_point_near(calib.get(), x, y, kNear) != nullptr;
}

VCalibPointDrag* VManualCalibTool::beginDrag(double x, double y)
{
    Vyk3dApp::IImage* shown = image();
    VykVec2 start;
    // takeManualPoint reports the point's stored position, which can differ from the press by up
    // to 6 pixels in each direction. Example: with a point at (301, 254) and a press at (304,
    // 250), start is (301, 254) and VCalibTool keeps the offset (-3, 4).
    if (!d->document || !d->document->takeManualPoint(shown, x, y, kNear, &start))
        return nullptr;
    // The lock lasts only until the drag is made; the drag keeps its own counted reference on the
    // calibration.
    VLocked<VCalib> calib(shown->calib());
    return new VCalibPointDrag(d->document, calib.get(), start.x, start.y);
}

bool VManualCalibTool::isValidPosition(double x, double y)
{
    // Manual calibration is tested first; with it off, every position is invalid and the cursor
    // shows forbidden.
    return isManual(image()) && VCalibTool::isValidPosition(x, y);
}

void VManualCalibTool::placePoint(double x, double y)
{
    // The document decides whether the click adds a point or removes the first point within kNear.
    if (d->document)
        d->document->clickManualPoint(image(), x, y, kNear);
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
    if (d->document)
        d->document->setMarkerMode(image(), on);
}

void VManualCalibTool::enableManual(bool on)
{
    // Without a document, the check mark still takes the value given.
    if (d->document)
        d->document->setManualCalibration(image(), on);
    const QSignalBlocker blocker(d->manual);
    d->manual->setChecked(on);
}

void VManualCalibTool::showManualState()
{
    const QSignalBlocker blocker(d->manual);
    d->manual->setChecked(isManual(image()));
}
