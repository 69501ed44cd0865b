// VLineTool: paints one straight stroke of the shared pen's width, with round ends, from the press
// to the release position; one undo command per line.
//
// While the line is dragged the overlay shows the capsule the release would paint; Escape throws
// the line away. Ctrl + left press resizes the shared pen instead. The tool holds a counted
// reference on its stroke target while a line is dragged. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/masktools/paint_tool.h"

#include <QPoint>

class VDrawTool;

class VLineTool : public VPaintTool
{
    Q_OBJECT

public:
    VLineTool(VPaintCanvas* canvas, VWorkView* view);
    ~VLineTool() override;

    int addToolActions(QWidget* target) override;
    // The pen outline, or the capsule while a line is dragged.
    void paint(QPainter* painter, const QPoint& position, bool show) override;
    void activate() override;
    void deactivate() override;
    void mousePress(QMouseEvent* event) override;
    void mouseMove(QMouseEvent* event) override;
    void mouseRelease(QMouseEvent* event) override;
    void reset() override;

    VDrawTool* pen() const;
    bool isDragging() const;

private:
    struct Private;
    Private* d;
};
