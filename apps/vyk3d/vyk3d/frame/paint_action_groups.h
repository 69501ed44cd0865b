// The paint action groups: one exclusive group of toggle actions for each value of the paint state
// (mode, display colour, display inverse, mask index). Picking an action sets the value on the
// VPaint; a change made anywhere else (a tool, the Space key through the document, another group
// of the same kind) switches the matching action on, so every menu and tool bar that shows a group
// shows the current value. Values outside an action's range switch nothing.
//
// Each group owns its observer and its actions (children of the group, made by name from the
// "ACN_" keys). The VPaint belongs to the document; a group must not outlive it while it can still
// be triggered. GUI thread only.
#pragma once

#include <QActionGroup>

class QWidget;
class VPaint;
class VPaintModeObserver;
class VPaintDisplayColorObserver;
class VPaintDisplayInverseObserver;
class VPaintMaskIndexObserver;

// PaintMode (0 paint) and PaintErase (1 erase).
class VPaintModeAction : public QActionGroup
{
    Q_OBJECT

public:
    VPaintModeAction(VPaint* paint, QObject* parent);
    ~VPaintModeAction() override;

public slots:
    void qslotSelected(QAction* selected_action);

private:
    VPaintModeObserver* observer_;
};

// RedMask, GreenMask and BlueMask (display colours 0, 1, 2).
class VPaintDisplayColorAction : public QActionGroup
{
    Q_OBJECT

public:
    VPaintDisplayColorAction(VPaint* paint, QObject* parent);
    ~VPaintDisplayColorAction() override;

public slots:
    void qslotSelected(QAction* selected_action);

private:
    VPaintDisplayColorObserver* observer_;
};

// MaskPositive (shown unchanged) and MaskNegative (inverted).
class VPaintDisplayInverseAction : public QActionGroup
{
    Q_OBJECT

public:
    VPaintDisplayInverseAction(VPaint* paint, QObject* parent);
    ~VPaintDisplayInverseAction() override;

public slots:
    void qslotSelected(QAction* selected_action);

private:
    VPaintDisplayInverseObserver* observer_;
};

// PaintMaskObject, PaintMaskTexOn, PaintMaskTexOff and PaintMaskDetail (mask indices 0 to 3),
// without icons: their tool tips are their menu texts.
class VPaintMaskIndexAction : public QActionGroup
{
    Q_OBJECT

public:
    VPaintMaskIndexAction(VPaint* paint, QObject* parent);
    ~VPaintMaskIndexAction() override;

    // In a tool bar the group is one drop-down list (owned by the tool bar) that follows the
    // group and picks its actions; in any other widget the four actions are added as items.
    void addTo(QWidget* target);

public slots:
    void qslotSelected(QAction* selected_action);

private:
    VPaintMaskIndexObserver* observer_;
};

// Adds the actions of a group to a menu or tool bar in order (what's-this texts follow the
// actions made by name); the mask index group goes through VPaintMaskIndexAction::addTo.
void addActionGroupTo(QActionGroup* group, QWidget* target);
// Adds one action the same way.
void addActionTo(QAction* action, QWidget* target);
