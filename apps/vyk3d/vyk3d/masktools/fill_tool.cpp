/*
 * Makes the fill tool's actions and runs a fill click. A press maps the clicked point to canvas
 * coordinates and wraps one VMaskFillOp in beginStroke and endStroke. The tolerance lives in
 * Private and is changed by the submenu (values from toleranceTable), by the inc and dec actions
 * in steps of 5, or by the dialog. Each click turns the tolerance into a colour threshold at the
 * moment of the press.
 */
#include "apps/vyk3d/vyk3d/masktools/fill_tool.h"

#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "apps/vyk3d/vyk3d/masktools/dlg_fill.h"
#include "apps/vyk3d/vyk3d/masktools/mask_geometry.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqt/action.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/pixmap_registry.h"

#include <QActionGroup>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <iterator>
#include <memory>

// Listed largest first. updateFillTolerance takes an index into this table, not a percentage.
const int VFillTool::toleranceTable[9] = { 100, 75, 50, 33, 25, 20, 15, 10, 5 };

struct VFillTool::Private {
    int tolerance = 20;
    // Made on the first context menu and then kept, so every later popup gets this same submenu.
    std::unique_ptr<QMenu> menu;
    VqtAction* inc = nullptr;
    VqtAction* dec = nullptr;
    VqtAction* dialog = nullptr;
};

namespace {

VqtAction* makeAction(const char* name, const char* icon, QObject* parent)
{
    auto* action = new VqtAction(name, parent);
    action->setPixmap(Vqt::pixmap("libvyk3d", icon));
    return action;
}

} // namespace

VFillTool::VFillTool(VPaintCanvas* canvas, VWorkView* view)
    : VPaintTool(canvas, view)
    , d(new Private)
{
    d->inc = makeAction("PenMaskInc", "action_paint_fill_inc", view);
    d->inc->connectActivated(this, SLOT(increaseTolerance()));
    d->dec = makeAction("PenMaskDec", "action_paint_fill_dec", view);
    d->dec->connectActivated(this, SLOT(decreaseTolerance()));
    d->dialog = makeAction("FillMaskToolDlg", "action_paint_fill_slider", view);
    d->dialog->connectActivated(this, SLOT(paintFillDlg()));
    // Not exclusive: these are separate commands, not a choice. The group is handed to the base
    // class as the tool's extra actions.
    auto* group = new QActionGroup(view);
    group->setObjectName(QStringLiteral("filltoolgroup"));
    group->setExclusive(false);
    group->addAction(d->dialog);
    group->addAction(d->inc);
    group->addAction(d->dec);
    extraActions_ = group;
    auto* action = makeAction("FillMaskTool", "action_paint_fill", view);
    // The tool's main action is checkable, unlike the three extra ones.
    action->setToggleAction(true);
    action_ = action;
}

VFillTool::~VFillTool()
{
    delete d;
}

int VFillTool::addToolActions(QWidget* target)
{
    if (auto* popup = qobject_cast<QMenu*>(target)) {
        if (!d->menu) {
            d->menu = std::make_unique<QMenu>();
            for (int i = 0; i < int(std::size(toleranceTable)); ++i) {
                QAction* item = d->menu->addAction(QStringLiteral("%1%").arg(toleranceTable[i]));
                // The item stores its table index, and the triggered handler passes that index to
                // updateFillTolerance.
                item->setData(i);
                item->setCheckable(true);
            }
            connect(d->menu.get(), &QMenu::triggered, this,
                [this](QAction* item) { updateFillTolerance(item->data().toInt()); });
        }
        const QList<QAction*> items = d->menu->actions();
        for (int i = 0; i < items.size(); ++i)
            items[i]->setChecked(toleranceTable[i] == d->tolerance);
        d->menu->setTitle(Vqt::translate("ACN_FillMaskTool:Menutitle"));
        popup->addMenu(d->menu.get());
    }
    for (VqtAction* action : { d->dialog, d->inc, d->dec })
        action->addTo(target);
    return 10;
}

void VFillTool::activate()
{
    setCursor(Qt::CrossCursor);
}

void VFillTool::deactivate() {}

void VFillTool::mousePress(QMouseEvent* event)
{
    // Only a left press with a buttonState of 0 fills. Other presses, and any press without a
    // view, do nothing.
    if (event->button() != Qt::LeftButton || buttonState(event) != 0 || !view_)
        return;
    const QPoint seed = view_->zoomedToCanvas(event->position().toPoint());
    Vyk3dApp::IImagePaint* target = imagePaint();
    // Without a paint target or a paint state nothing is filled, but the viewport still repaints.
    if (target && paintState()) {
        // The stroke keeps the target alive even if the image goes meanwhile.
        auto hold = Vcom::Ref<Vyk3dApp::IImagePaint>::share(target);
        beginStroke(target);
        // The threshold is computed at the press, so a tolerance change applies from the next
        // click. eraseFlag chooses whether maskBit is set or cleared.
        paintOp(target, new VMaskFillOp(seed, vmask_fill_threshold(d->tolerance), eraseFlag(), maskBit()));
        endStroke(target);
    }
    view_->viewport()->update();
}

int VFillTool::tolerance() const
{
    return d->tolerance;
}

QMenu* VFillTool::toleranceMenu() const
{
    return d->menu.get();
}

void VFillTool::updateFillTolerance(int index)
{
    // An index outside 0 to 8 changes nothing.
    if (index >= 0 && index < int(std::size(toleranceTable)))
        d->tolerance = toleranceTable[index];
}

void VFillTool::paintFillDlg()
{
    VFillDlg dialog(view_, "fill dialog");
    dialog.setTolerance(d->tolerance);
    // Only an accepted dialog (exec returns 1) changes the tolerance; Cancel keeps the old value.
    if (dialog.exec() == 1)
        d->tolerance = dialog.tolerance();
}

void VFillTool::increaseTolerance()
{
    // The step is +5, capped at 100: 98 becomes 100.
    d->tolerance = std::min(d->tolerance + 5, 100);
}

void VFillTool::decreaseTolerance()
{
    // The step is -5, floored at 0: 3 becomes 0.
    d->tolerance = std::max(d->tolerance - 5, 0);
}
