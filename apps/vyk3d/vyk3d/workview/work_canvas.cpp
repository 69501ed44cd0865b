/*
 * Keeps the canvas's view and action list in a separately allocated Private that the destructor
 * deletes; the overlay and context-menu hooks do nothing here, and addActionsTo copies the whole
 * list into a widget in list order.
 */
#include "apps/vyk3d/vyk3d/workview/work_canvas.h"

#include "apps/vyk3d/vyk3d/workview/work_view.h"

#include <QAction>
#include <QList>
#include <QWidget>

struct VWorkCanvas::Private {
    VWorkView* view;
    QList<QAction*> actions;
};

VWorkCanvas::VWorkCanvas(VWorkView* view, const char* name)
    : Vqt2dCanvas(view, name)
    , d(new Private{view, {}})
{
}

VWorkCanvas::~VWorkCanvas()
{
    delete d;
}

void VWorkCanvas::paintOverlay(QPainter*) {}

bool VWorkCanvas::handleContextMenu(QContextMenuEvent*)
{
    return false;
}

VWorkView* VWorkCanvas::view() const
{
    return d->view;
}

void VWorkCanvas::addAction(QAction* action)
{
    d->actions.append(action);
}

int VWorkCanvas::addActionsTo(QWidget* widget)
{
    // A widget holds an action once: an action listed twice shows once, but counts twice.
    for (QAction* action : d->actions)
        widget->addAction(action);
    return int(d->actions.size());
}
