// VDrawTool: the round pen shared by the pen and line tools.
//
// It keeps the pen's diameter in image pixels (50 at start, 1 to 1000) and its diameter in the
// view (follows the document's zoom), runs the gesture that resizes the pen with the mouse (a
// Ctrl + left press on the pen's centre, then dragging its rim), owns the two actions that double
// and halve the size (PenMaskInc and PenMaskDec, parent the work view) and draws the pen outline.
//
// One pen per work view: instance() makes it on the first request as a child of the view, so the
// view (and with it the main window) owns it. Every change of what the outline shows hides the
// view's tool overlay first and restores its visibility afterwards. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/masktools/paint_tool.h"

#include <QPoint>

class QAction;

class VDrawTool : public VPaintTool
{
    Q_OBJECT

public:
    // The view's pen, made with this canvas on the first request.
    static VDrawTool* instance(VPaintCanvas* canvas, VWorkView* view);
    ~VDrawTool() override;

    // PenMaskInc, then PenMaskDec; 2.
    int addToolActions(QWidget* target) override;
    // The outline of the dab a click at position would paint, or the resize gesture's figure.
    void paint(QPainter* painter, const QPoint& position, bool show) override;

    bool isResizing() const;
    int penSize() const;
    int zoomedPenSize() const;
    // The size the running resize gesture shows.
    int newPenSize() const;
    QAction* incAction() const;
    QAction* decAction() const;

    // The resize gesture: a press starts it on the pen's rim, moves choose the size, a release
    // with an event sets it, without one keeps the old size.
    void beginResize(QMouseEvent* event);
    void resizeTo(QMouseEvent* event);
    void endResize(QMouseEvent* event);

public slots:
    void qslotZoomChanged(double zoom);
    void updatePenSize(int size);
    void penSizeInc();
    void penSizeDec();

signals:
    // Never emitted: nothing listens to it.
    void penSizeChanged(int size);

private:
    VDrawTool(VPaintCanvas* canvas, VWorkView* view);

    struct Private;
    Private* d;
};
