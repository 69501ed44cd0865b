// The base of tools that work on a Vqt2dWgt.
//
// The widget hands every viewport mouse and key event to its current tool with the position in
// canvas units, draws the tool's overlay and listens to the tool's three signals. The overlay is
// the tool's state: draw() paints it as it is now, in every paint of the viewport, last, in white
// with difference composition, so it inverts what it covers. Modes 1 (update after a change) and 2
// (remove) only ask the widget to repaint. The tool does not own the widget. GUI thread only.
#pragma once

#include <QObject>

class QContextMenuEvent;
class QCursor;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class QPointF;

class Vqt2dTool : public QObject
{
    Q_OBJECT

public:
    Vqt2dTool();
    ~Vqt2dTool() override;

    void start();
    // finish: onFinish, else onCancel.
    void stop(bool finish);
    bool isActive() const;
    bool isVisible() const;
    // No signal.
    void setVisible(bool visible);
    // Qt::CursorShape.
    void setCursor(int shape);

    // The painter is clipped to the visible contents and translated so that canvas point (u, v)
    // lies at (zoom * u, zoom * v). Mode 0 draw, 1 update after a change, 2 remove.
    virtual void draw(QPainter* painter, double zoom, int mode);
    virtual void onStart();
    virtual void onFinish();
    // Also on Escape while active and when the widget replaces the tool.
    virtual void onCancel();
    virtual void onShow();
    virtual void onHide();
    virtual void mousePressEvent(QMouseEvent* event, const QPointF& pos);
    virtual void mouseReleaseEvent(QMouseEvent* event, const QPointF& pos);
    virtual void mouseDoubleClickEvent(QMouseEvent* event, const QPointF& pos);
    virtual void mouseMoveEvent(QMouseEvent* event, const QPointF& pos);
    // Escape while active cancels the tool and accepts the event.
    virtual void keyPressEvent(QKeyEvent* event);
    virtual void keyReleaseEvent(QKeyEvent* event);
    // True when handled.
    virtual bool contextMenuEvent(QContextMenuEvent* event, const QPointF& pos);

signals:
    // Canvas point the mouse cursor should move to.
    void qsignalCursorPosChanged(double x, double y);
    void qsignalCursorChanged(const QCursor& cursor);
    void qsignalToolVisibilityChanged(bool visible);

private:
    struct Private;
    Private* d;
};
