// VRectTool: paints the axis-parallel rectangle dragged with the left button, both corner pixels
// included; one undo command per rectangle. In erase mode the rectangle is kept and the bit is
// cleared everywhere outside it (the rectangle operation's erase). A click without moving, a
// release of another button or Escape paints nothing. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/masktools/paint_tool.h"

#include <QPoint>

class VRectTool : public VPaintTool
{
    Q_OBJECT

public:
    VRectTool(VPaintCanvas* canvas, VWorkView* view);
    ~VRectTool() override;

    // The rubber band while dragging.
    void paint(QPainter* painter, const QPoint& position, bool show) override;
    void activate() override;
    void deactivate() override;
    void mousePress(QMouseEvent* event) override;
    void mouseRelease(QMouseEvent* event) override;
    void reset() override;

    bool isDragging() const;

private:
    bool dragging_ = false;
    QPoint anchor_;
};
