/*
 * Creates the AdjustBc action, parented to the view, whose activation runs the brightness-contrast
 * dialog by name through the base's runDialog.
 */
#include "apps/vyk3d/vyk3d/libapp/bc_tool.h"

#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqt/action.h"
#include "libvqt/vqtcore/pixmap_registry.h"

VBcTool::VBcTool(VAdjustCanvas* canvas, VWorkView* view)
    : VAdjustTool(canvas, view)
{
    auto* action = new VqtAction("AdjustBc", view);
    action->setPixmap(Vqt::pixmap("libapp", "action_adjust_bc"));
    action->connectActivated(this, SLOT(bcDlg()));
    action_ = action;
}

void VBcTool::bcDlg()
{
    runDialog("bcdlg", "bc dialog");
}
