// VPenTool: paints round dabs of the shared pen along the mouse path while the left button is
// held; the whole stroke, press to release, is one undo command.
//
// A dab is painted at the press and at every move with only the left button held, with no
// interpolation between them; each repaints only its own rectangle. Ctrl + left press resizes
// the shared pen instead (VDrawTool). Escape does not end a stroke. The tool holds a counted
// reference on its stroke target while the stroke is open. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/masktools/paint_tool.h"

class VDrawTool;

class VPenTool : public VPaintTool
{
    Q_OBJECT

public:
    VPenTool(VPaintCanvas* canvas, VWorkView* view);
    ~VPenTool() override;

    // The shared pen's actions (PenMaskInc, PenMaskDec); 2.
    int addToolActions(QWidget* target) override;
    void paint(QPainter* painter, const QPoint& position, bool show) override;
    void activate() override;
    void deactivate() override;
    void mousePress(QMouseEvent* event) override;
    void mouseMove(QMouseEvent* event) override;
    void mouseRelease(QMouseEvent* event) override;
    // Nothing: an open stroke goes on until the release.
    void reset() override;

    VDrawTool* pen() const;
    bool isStrokeOpen() const;

private:
    void dab(const QPoint& zoomedPos);

    struct Private;
    Private* d;
};
