/*
 * VLightTool creates the Light action on the panel. Triggering it runs a modal light dialog on the
 * document's lighting, and like the other plain 3-D tools it adds the action only to menus.
 */
#include "apps/vyk3d/vyk3d/3dwgt/light_tool.h"

#include "apps/vyk3d/vyk3d/3dwgt/genimg_tool.h"
#include "apps/vyk3d/vyk3d/3dwgt/light_dlg.h"
#include "apps/vyk3d/vyk3d/3dwgt/v3d_view.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/lighting.h"
#include "libvqt/vqt/action.h"
#include "libvqt/vqtcore/pixmap_registry.h"

VLightTool::VLightTool(V3dView* view, VDocument* document)
    : VMeshTool(view)
    , document_(document)
{
    auto* action = new VqtAction("Light", view);
    action->setIcon(QIcon(Vqt::pixmap("libvyk3d", "action_3d_light")));
    connect(action, &QAction::triggered, this, &VLightTool::lightDlg);
    setAction(action);
}

int VLightTool::addToolActions(QWidget* target)
{
    return v3d_add_menu_action(action(), target);
}

void VLightTool::lightDlg()
{
    // The dialog's edits lock the light each time; it is not held while the dialog runs.
    VLighting* lighting = VLocked(document_->lockLighting()).get();
    // Parented to the view; exec blocks until OK or Cancel, and the dialog is destroyed when this
    // method returns.
    VLightDlg dialog(lighting, view(), "lightDialogFromTool");
    dialog.exec();
}
