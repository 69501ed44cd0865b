// VWorkTool: the base of the 2-D tools of the adjust, calibrate and mask-painting steps.
//
// The work view hands its current tool the viewport's input: mouse events carry positions in the
// view's zoomed contents coordinates (canvas pixels times the zoom), which the tool converts with
// the view's helpers. A tool draws its feedback as an overlay through paint(). The view keeps the
// overlay's state (shown, position) and draws the figure last in each paint of its viewport; it
// also calls paint() on a recording painter to learn the figure's extent, so paint() draws the
// figure for the given position and keeps no state of its own. Figures are drawn with the
// difference composition in white (an inversion), so that a second drawing removes them. Tools
// showing, hiding or moving the overlay go through the view. Tools are made without a Qt parent
// and deleted by whoever keeps
// the step's tool list; the view, action and extra actions are not owned. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/workview/tool_ifce.h"

#include <QObject>

class QCursor;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QPainter;
class QPoint;
class VWorkView;

class VWorkTool : public QObject, public VToolIfce
{
    Q_OBJECT

public:
    VWorkTool(VWorkView* view, int step);
    ~VWorkTool() override;

    // Extra actions on when step is this tool's step and current is this tool, the main action on
    // when step is this tool's step; then actionsChanged().
    void updateActions(int step, VToolIfce* current) override;
    void refresh(int step, VToolIfce* current) override;
    int step() override;
    QAction* action() override;
    QActionGroup* actionGroup() override;

    // position: the last pointer position in contents coordinates; the painter draws in contents
    // coordinates. show: true when the view draws the figure (it always passes true).
    virtual void paint(QPainter* painter, const QPoint& position, bool show);
    // The pointer entered the viewport (or the tool was set while it was inside).
    virtual void activate();
    virtual void deactivate();
    virtual void mousePress(QMouseEvent* event);
    virtual void mouseRelease(QMouseEvent* event);
    virtual void mouseMove(QMouseEvent* event);
    virtual void keyPress(QKeyEvent* event);
    virtual void keyRelease(QKeyEvent* event);
    // Adds the extra actions and, when there were any, a separator after them; true.
    virtual bool contextMenu(QMenu* menu);
    // Cancels the interaction under way.
    virtual void reset();
    // Run at the end of updateActions and after the view has refreshed its contents.
    virtual void actionsChanged();

    VWorkView* view() const;
    // While set, the view passes every mouse move, also without a button held.
    void setActive(bool active);
    bool isActive() const;
    // Moves the mouse pointer to a point in contents coordinates.
    void moveCursorTo(const QPoint& contentsPos);
    void setCursor(const QCursor& cursor);
    void setCursor(int shape);
    void grabKeyboard();
    void releaseKeyboard();

protected:
    VWorkView* view_;
    bool active_ = false;
    int step_;
    QActionGroup* extraActions_ = nullptr;
    QAction* action_ = nullptr;
};
