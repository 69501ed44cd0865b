// VFillTool: a left click floods the painted mask bit into the region of similar colour around the
// clicked pixel (set in paint mode, cleared in erase mode); one undo command per click.
//
// Its tolerance, in percent (20 at start, 0 to 100), becomes the colour distance
// vmask_fill_threshold. The tool's extra actions raise and lower it by 5 (PenMaskInc and
// PenMaskDec: the pen-size actions' names and texts, other icons and slots) and open the fill
// dialog (FillMaskToolDlg); the view's context menu also gets a submenu of fixed values. The tool
// owns that submenu, which outlives the context menus it is shown in. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/masktools/paint_tool.h"

class QMenu;

class VFillTool : public VPaintTool
{
    Q_OBJECT

public:
    VFillTool(VPaintCanvas* canvas, VWorkView* view);
    ~VFillTool() override;

    // In a popup menu first the tolerance submenu (current value checked); then, in any widget,
    // FillMaskToolDlg, PenMaskInc and PenMaskDec. Returns 10.
    int addToolActions(QWidget* target) override;
    void activate() override;
    void deactivate() override;
    void mousePress(QMouseEvent* event) override;

    int tolerance() const;
    // Null until the tool first filled a context menu.
    QMenu* toleranceMenu() const;

    // The submenu's values, in order; an item's index is its position here.
    static const int toleranceTable[9];

public slots:
    // A submenu index: tolerance = toleranceTable[index]; a negative index changes nothing.
    void updateFillTolerance(int index);
    void paintFillDlg();
    void increaseTolerance();
    void decreaseTolerance();

private:
    struct Private;
    Private* d;
};
