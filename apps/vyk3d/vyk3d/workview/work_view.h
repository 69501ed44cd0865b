// VWorkView: the central picture area of the adjust, calibrate and mask steps (and the texture
// step's canvas).
//
// It shows the current VWorkCanvas zoomed by the document's zoom factor, painting each damaged
// rectangle through an off-screen buffer, and hands the viewport's input to the current VWorkTool
// in zoomed contents coordinates (canvas pixels times the zoom). The tool's overlay is kept as a
// state (shown, position) and drawn last in every paint, so it survives every change of the
// picture. The view's own gestures: the wheel zooms about the pointer, Shift-drag or a drag
// without tool pans (the tool sees nothing of it), a middle double click sets zoom 1.0, Space
// emits spacePressed() once per press.
//
// The view neither owns its canvas nor its tool; it observes the document's paint state once
// registered with VPaint::addObserver, and leaves it when destroyed. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/document/paint_observer.h"
#include "apps/vyk3d/vyk3d/workview/scroll_view.h"

#include <QPoint>

class QCursor;
class QPainter;
class VDocument;
class VWorkCanvas;
class VWorkTool;
class VqtOffscreenBuffer;

class VWorkView : public VScrollView, public VPaintObserver
{
    Q_OBJECT

public:
    VWorkView(VDocument* document, QWidget* parent = nullptr, const char* name = nullptr);
    ~VWorkView() override;

    VDocument* document() const;
    VWorkCanvas* canvas() const;
    VWorkTool* tool() const;
    // Nothing for the current canvas; otherwise updateView() and a repaint of the whole viewport.
    void setCanvas(VWorkCanvas* canvas);
    // Null allowed. An active tool is deactivated and the new one activated in its place; the
    // overlay keeps its visibility, now drawn by the new tool.
    void setTool(VWorkTool* tool);
    // The document's zoom factor.
    double zoom() const;

    // Draws or takes away the tool's overlay (with the given painter, or one on the viewport);
    // nothing without a tool or when already in that state. Returns the previous state.
    bool showToolOverlay(bool show, QPainter* painter = nullptr);
    bool isToolOverlayShown() const;
    // Viewport coordinates.
    QPoint toolOverlayPos() const;
    void moveToolOverlay(const QPoint& viewportPos);
    void moveToolOverlayToCursor();
    // Repaints the zoomed contents rectangle at once.
    void repaintContents(const QRect& zoomedRect);

    // Conversions between canvas pixels and zoomed contents coordinates; a zoom under 1e-8 counts
    // as 1 when dividing. Rectangles have inclusive corners.
    QPoint zoomedToCanvas(const QPoint& p) const;
    void zoomedToCanvasF(double& x, double& y) const;
    QRect zoomedToCanvasRect(const QRect& r) const;
    // The zoomed position of the centre of a canvas pixel.
    QPoint canvasToZoomed(const QPoint& p) const;
    void canvasToZoomedF(double& x, double& y) const;
    // The zoomed rectangle grown by one pixel on every side.
    QRect canvasToZoomedRect(const QRect& r) const;
    QPoint contentsToViewport(const QPoint& p) const;

    bool isPanning() const;

    void setContentsPos(int x, int y) override;

    void slotModeChanged(VPaint* paint) override;
    void slotMaskIndexChanged(VPaint* paint) override;
    void slotDisplayColorChanged(VPaint* paint) override;
    void slotDisplayInverseChanged(VPaint* paint) override;

public slots:
    // Takes the contents size from the canvas and the zoom, then runs the tool's actionsChanged.
    void updateView();
    void qslotZoomChanged(float zoom);
    void slotDataChanged();
    void slotCalibChanged();
    void slotMaskChanged();
    void slotMeshChanged();

signals:
    void spacePressed();
    void qsignalZoomChanged(double zoom);

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    void viewportPaintEvent(QPaintEvent* event) override;
    void viewportEnterEvent(QEvent* event) override;
    void viewportLeaveEvent(QEvent* event) override;
    void viewportWheelEvent(QWheelEvent* event) override;
    void viewportMousePressEvent(QMouseEvent* event) override;
    void viewportMouseReleaseEvent(QMouseEvent* event) override;
    void viewportMouseDoubleClickEvent(QMouseEvent* event) override;
    void viewportMouseMoveEvent(QMouseEvent* event) override;
    void viewportKeyPressEvent(QKeyEvent* event) override;
    void viewportKeyReleaseEvent(QKeyEvent* event) override;

private:
    QPoint toContents(const QPointF& viewportPos) const;
    void paintOverlayOn(QPainter* painter, bool show);
    // The viewport rectangle the tool's figure covers at the overlay position; empty for none.
    QRect overlayRect();

    VDocument* document_;
    VqtOffscreenBuffer* buffer_;
    VWorkCanvas* canvas_ = nullptr;
    VWorkTool* tool_ = nullptr;
    bool toolActive_ = false;
    bool overlayShown_ = false;
    QPoint overlayPos_;
    bool panning_ = false;
    QPoint panStart_;
    QPoint panOrigin_;
    QCursor* savedCursor_;
    bool overlayShownBeforePan_ = false;
};
