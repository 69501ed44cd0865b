/*
 * VRgbTool gives the adjust tool one action, shown with the "libapp" picture action_adjust_rgb.
 * Triggering the action calls rgbDlg, which runs the dialog by its name "rgbdlg" through
 * runDialog.
 */
#include "apps/vyk3d/vyk3d/libapp/rgb_tool.h"

#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqt/action.h"
#include "libvqt/vqtcore/pixmap_registry.h"

VRgbTool::VRgbTool(VAdjustCanvas* canvas, VWorkView* view)
    : VAdjustTool(canvas, view)
{
    // The action is parented to the tool and kept in action_.
    auto* action = new VqtAction("AdjustRgb", this);
    action->setPixmap(Vqt::pixmap("libapp", "action_adjust_rgb"));
    action->connectActivated(this, SLOT(rgbDlg()));
    action_ = action;
}

void VRgbTool::rgbDlg()
{
    runDialog("rgbdlg", "rgb dialog");
}
