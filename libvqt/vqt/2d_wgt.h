// The zoomable view of a Vqt2dCanvas.
//
// The contents of the scroll view are the canvas scaled by the zoom (contents pixels per canvas
// unit): a canvas of w x h units gives trunc(w * zoom) x trunc(h * zoom) contents pixels. Canvas
// units map to contents pixels as trunc(zoom * u + 0.5) and back to the pixel's centre as
// (x + 0.5) / zoom. Every exposed rectangle is rendered by the canvas into the off-screen buffer
// and copied in one blit; the canvas's overlay and then the current tool's overlay (inverting) are
// drawn on top. The wheel zooms by 1.1 a notch about the cursor; Space emits spacePressed (never
// on auto-repeat). Mouse and key input of the viewport go to the current Vqt2dTool with canvas
// positions.
//
// The zoom is kept between one contents pixel for the smaller canvas side and 2^24 contents pixels
// for the larger one; requests within 1e-8 of the zoom change nothing. The widget neither owns its
// canvas nor its tool. GUI thread only.
#pragma once

#include "libvqt/vqt/scroll_wgt.h"

#include <QPointF>

class QContextMenuEvent;
class QCursor;
class Vqt2dCanvas;
class Vqt2dTool;
struct VykRect;

class Vqt2dWgt : public VqtScrollWgt
{
    Q_OBJECT

public:
    explicit Vqt2dWgt(QWidget* parent = nullptr, const char* name = nullptr);
    ~Vqt2dWgt() override;

    void setCanvas(Vqt2dCanvas* canvas);
    Vqt2dCanvas* canvas() const;
    void setTool(Vqt2dTool* tool);
    Vqt2dTool* tool() const;
    double zoom() const;
    // On by default: the widget follows its own zoom requests. Off leaves them to a client.
    void connectZoomRequests(bool on);

    QPoint canvasToContents(const QPointF& p) const;
    QPointF contentsToCanvas(const QPoint& p) const;
    QPoint canvasToViewport(const QPointF& p) const;
    QPointF viewportToCanvas(const QPoint& p) const;

    // The canvas's unzoomed size, -1 x -1 without canvas.
    QSize sizeHint() const override;

public slots:
    void updateWgt();
    void repaintRect(const VykRect* rect);
    void setZoom(double zoom);
    void setZoom(double zoom, const QPoint& pos);
    void setZoomFit();
    // The cursor of the viewport.
    void setCursor(const QCursor& cursor);
    void setCursorPos(const QPoint& p);
    void setCursorPos(double x, double y);
    void showOverlay(bool on);

signals:
    void spacePressed();
    void qsignalCanvasChanged(Vqt2dCanvas* canvas);
    void qsignalChangeZoom(double zoom);
    void qsignalChangeZoom(double zoom, const QPoint& point);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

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

    // The tool's hook first, then the canvas's; true when one handled the event.
    virtual bool viewportContextMenuEvent(QContextMenuEvent* event);

private:
    // Mode 0 draw, 1 update, 2 remove; the overlay itself is painted in every viewport paint.
    void drawToolOverlay(int mode);
    double clampZoom(double zoom) const;

    struct Private;
    Private* d;
};
