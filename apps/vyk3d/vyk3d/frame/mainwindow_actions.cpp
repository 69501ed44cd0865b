#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow_p.h"

#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/scene.h"

#include <QAction>

// The action table: every command of the window, created once and shared by menus, tool bars,
// context menus and shortcuts.

void VMainWindow::createActions()
{
}

QAction* VMainWindow::insertAction(Actions which, QAction* action)
{
    d->actions[which] = action;
    return action;
}

void VMainWindow::insertAction(VqtAction* action)
{
    (void)action;
}

QAction* VMainWindow::action(Actions which) const
{
    return which >= 0 && which < ActionCount ? d->actions[which] : nullptr;
}
