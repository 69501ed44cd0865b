// The base of everything that reacts to input in a 3-D widget.
//
// Vqt3dWgt forwards its mouse, wheel, key, enter, leave and context-menu events to its current tool.
// A tool runs actions between start() and stop(); the widget announces them with toolStarted and
// toolStopped, and while an action asked for its overlay the widget draws the tool's drawOverlay by
// colour inversion. The tool does not own the widget. GUI thread only.
#pragma once

#include <QObject>

class QContextMenuEvent;
class QCursor;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class Vqt3dWgt;

class Vqt3dTool : public QObject
{
public:
    explicit Vqt3dTool(Vqt3dWgt* widget);
    ~Vqt3dTool() override;

    Vqt3dWgt* widget() const;
    bool isActive() const;

    void start(bool withOverlay);
    void stop(bool result);
    // Qt::CursorShape.
    void setCursor(int shape);
    void setCursor(const QCursor& cursor);
    void showOverlay(bool show);
    void updateOverlay();

    // Mode 0 draws the overlay in its present state, 1 removes the state drawn before and draws the
    // present one, 2 removes it; pixel coordinates with y downwards, everything drawn inverts.
    virtual void drawOverlay(int mode);
    virtual void onStart();
    virtual void onStop(bool result);
    virtual void enter();
    virtual void leave();
    virtual void mouseDoubleClickEvent(QMouseEvent* event);
    // Only for a press while no other button is down.
    virtual void mousePressEvent(QMouseEvent* event);
    virtual void mouseReleaseEvent(QMouseEvent* event);
    virtual void mouseMoveEvent(QMouseEvent* event);
    virtual void wheelEvent(QWheelEvent* event);
    // Escape stops a running action with the result false.
    virtual void keyPressEvent(QKeyEvent* event);
    virtual void keyReleaseEvent(QKeyEvent* event);
    // True when the tool consumed the request.
    virtual bool contextMenuEvent(QContextMenuEvent* event);

private:
    struct Private;
    Private* d;
};
