/*
 * VNavigate3dTool owns one Vqt3dNavTool built on the panel's scene widget and hands it out through
 * tool3d. Its checkable action starts unchecked and is added to no menu or tool bar.
 */
#include "apps/vyk3d/vyk3d/3dwgt/navigate3d_tool.h"

#include "apps/vyk3d/vyk3d/3dwgt/v3d_view.h"
#include "apps/vyk3d/vyk3d/3dwgt/v3d_wgt.h"
#include "libvqt/vqt/3d_nav_tool.h"
#include "libvqt/vqt/action.h"
#include "libvqt/vqtcore/pixmap_registry.h"

#include <QPointer>

struct VNavigate3dTool::Private {
    // A QPointer, so the destructor can tell whether the widget is already gone.
    QPointer<V3dWgt> widget;
    Vqt3dNavTool* navigation = nullptr;
};

VNavigate3dTool::VNavigate3dTool(V3dView* view)
    : VMeshTool(view)
    , d(new Private)
{
    d->widget = view->widget();
    d->navigation = new Vqt3dNavTool(view->widget());
    auto* action = new VqtAction("Navigate3d", view);
    action->setCheckable(true);
    action->setChecked(false);
    action->setIcon(QIcon(Vqt::pixmap("libvyk3d", "action_3d_navigate")));
    setAction(action);
}

VNavigate3dTool::~VNavigate3dTool()
{
    // Cleared before the delete, so the widget is left holding no pointer to a freed tool.
    if (d->widget && d->widget->tool() == d->navigation)
        d->widget->setTool(nullptr);
    delete d->navigation;
    delete d;
}

int VNavigate3dTool::addToolActions(QWidget*)
{
    return 0;
}

Vqt3dTool* VNavigate3dTool::tool3d()
{
    return d->navigation;
}
