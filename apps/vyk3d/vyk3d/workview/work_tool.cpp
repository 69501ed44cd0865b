/*
 * Supplies the defaults for VWorkTool: the event, paint and reset hooks are empty, so a tool
 * overrides only what it needs. updateActions ties the main action to the tool's step and the
 * extra action group to the step and the current tool, then runs the actionsChanged hook. The
 * pointer, cursor and keyboard helpers go to the view's viewport and do nothing when the tool has
 * no view.
 */
#include "apps/vyk3d/vyk3d/workview/work_tool.h"

#include "apps/vyk3d/vyk3d/workview/work_view.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QMenu>

VWorkTool::VWorkTool(VWorkView* view, int step)
    : view_(view)
    , step_(step)
{
}

VWorkTool::~VWorkTool() = default;

void VWorkTool::updateActions(int step, VToolIfce* current)
{
    // Example: for a step 2 tool while step 2 is shown but another tool is current, the main
    // action is enabled and the extra actions are disabled.
    if (extraActions_)
        extraActions_->setEnabled(step == step_ && current == static_cast<VToolIfce*>(this));
    if (action_)
        action_->setEnabled(step == step_);
    actionsChanged();
}

void VWorkTool::refresh(int, VToolIfce*) {}

int VWorkTool::step()
{
    return step_;
}

QAction* VWorkTool::action()
{
    return action_;
}

QActionGroup* VWorkTool::actionGroup()
{
    return extraActions_;
}

void VWorkTool::paint(QPainter*, const QPoint&, bool) {}
void VWorkTool::activate() {}
void VWorkTool::deactivate() {}
void VWorkTool::mousePress(QMouseEvent*) {}
void VWorkTool::mouseRelease(QMouseEvent*) {}
void VWorkTool::mouseMove(QMouseEvent*) {}
void VWorkTool::keyPress(QKeyEvent*) {}
void VWorkTool::keyRelease(QKeyEvent*) {}

bool VWorkTool::contextMenu(QMenu* menu)
{
    if (addToolActions(menu) > 0)
        menu->addSeparator();
    return true;
}

void VWorkTool::reset() {}
void VWorkTool::actionsChanged() {}

VWorkView* VWorkTool::view() const
{
    return view_;
}

void VWorkTool::setActive(bool active)
{
    active_ = active;
}

bool VWorkTool::isActive() const
{
    return active_;
}

void VWorkTool::moveCursorTo(const QPoint& contentsPos)
{
    if (!view_)
        return;
    // Contents to viewport to global coordinates, the form QCursor::setPos takes.
    const QPoint viewportPos = view_->contentsToViewport(contentsPos);
    QCursor::setPos(view_->viewport()->mapToGlobal(viewportPos));
}

void VWorkTool::setCursor(const QCursor& cursor)
{
    if (view_)
        view_->viewport()->setCursor(cursor);
}

void VWorkTool::setCursor(int shape)
{
    setCursor(QCursor(static_cast<Qt::CursorShape>(shape)));
}

void VWorkTool::grabKeyboard()
{
    if (view_)
        view_->viewport()->grabKeyboard();
}

void VWorkTool::releaseKeyboard()
{
    if (view_)
        view_->viewport()->releaseKeyboard();
}
