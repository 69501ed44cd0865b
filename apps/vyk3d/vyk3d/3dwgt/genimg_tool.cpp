/*
 * Both plain 3-D tools put their action only into menus through v3d_add_menu_action; VGenImgTool
 * makes a GenerateImage action on the panel whose trigger calls the panel's generateImage.
 */
#include "apps/vyk3d/vyk3d/3dwgt/genimg_tool.h"

#include "apps/vyk3d/vyk3d/3dwgt/v3d_view.h"
#include "libvqt/vqt/action.h"
#include "libvqt/vqtcore/pixmap_registry.h"

#include <QWidget>

int v3d_add_menu_action(QAction* action, QWidget* target)
{
    // A null action or target, or any widget inheriting QToolBar, gets nothing and 0, so callers
    // can tell whether the action was added.
    if (!action || !target || target->inherits("QToolBar"))
        return 0;
    target->addAction(action);
    return 1;
}

VGenImgTool::VGenImgTool(V3dView* view)
    : VMeshTool(view)
{
    auto* action = new VqtAction("GenerateImage", view);
    action->setIcon(QIcon(Vqt::pixmap("libvyk3d", "action_3d_generate")));
    connect(action, &QAction::triggered, view, &V3dView::generateImage);
    setAction(action);
}

int VGenImgTool::addToolActions(QWidget* target)
{
    return v3d_add_menu_action(action(), target);
}
