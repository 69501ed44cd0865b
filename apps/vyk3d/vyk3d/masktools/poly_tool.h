// VPolyTool: paints a filled polygon whose vertices are placed one left click at a time; one undo
// command per polygon.
//
// A plain click on any vertex, or the context menu's "close" item, finishes the polygon with all
// its vertices (a double click adds one vertex: its second press is not taken for a click on the
// vertex the first one placed); Escape throws it away. Moving the mouse with only Ctrl held (or a Ctrl + left press
// on a vertex) enters adjust mode, in which a Ctrl + left drag moves a vertex and plain clicks add
// nothing; releasing Ctrl leaves it. While a polygon is open the tool holds a counted reference on
// its stroke target and the viewport grabs mouse and keyboard. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/masktools/paint_tool.h"

#include <QPolygon>

class VPolyTool : public VPaintTool
{
    Q_OBJECT

public:
    VPolyTool(VPaintCanvas* canvas, VWorkView* view);
    ~VPolyTool() override;

    // The vertices and the rubber band to the mouse.
    void paint(QPainter* painter, const QPoint& position, bool show) override;
    void activate() override;
    void deactivate() override;
    void mousePress(QMouseEvent* event) override;
    void mouseMove(QMouseEvent* event) override;
    void mouseRelease(QMouseEvent* event) override;
    void keyRelease(QKeyEvent* event) override;
    void reset() override;
    // While a polygon is open: only the "close" item; true.
    bool contextMenu(QMenu* menu) override;

    bool isOpen() const;
    bool isAdjusting() const;
    // In image pixels.
    QPolygon vertices() const;

public slots:
    void finish();
    void startAdjust();
    void stopAdjust();

private:
    int vertexAt(const QPoint& zoomedPos) const;
    void addVertex(const QPoint& zoomedPos);

    struct Private;
    Private* d;
};
