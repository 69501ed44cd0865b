/*
 * Stores the panel, the action and the fixed step 3 in a private block that the destructor frees;
 * the action group starts null and takes part in enabling only once it is set.
 */
#include "apps/vyk3d/vyk3d/workview/mesh_tool.h"

#include <QAction>
#include <QActionGroup>

struct VMeshTool::Private {
    V3dView* view;
    QActionGroup* actionGroup = nullptr;
    QAction* action = nullptr;
    int step = 3;
};

VMeshTool::VMeshTool(V3dView* view)
    : d(new Private{view})
{
}

VMeshTool::~VMeshTool()
{
    delete d;
}

void VMeshTool::updateActions(int step, VToolIfce* current)
{
    if (d->actionGroup)
        d->actionGroup->setEnabled(step == d->step && current == static_cast<VToolIfce*>(this));
    if (d->action)
        d->action->setEnabled(step == d->step);
}

void VMeshTool::refresh(int, VToolIfce*) {}

int VMeshTool::step()
{
    return d->step;
}

QAction* VMeshTool::action()
{
    return d->action;
}

QActionGroup* VMeshTool::actionGroup()
{
    return d->actionGroup;
}

Vqt3dTool* VMeshTool::tool3d()
{
    return nullptr;
}

V3dView* VMeshTool::view() const
{
    return d->view;
}

void VMeshTool::setAction(QAction* action)
{
    d->action = action;
}
