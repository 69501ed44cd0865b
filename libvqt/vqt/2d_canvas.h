// The model side of every 2-D view.
//
// A Vqt2dCanvas is a picture of size() canvas units that views ask to render a region of itself,
// scaled, into an off-screen BGRA32 image (drawImage) and to draw vector decorations on top
// (drawOverlay). It knows nothing of zoom, scrolling or widgets: the views map between canvas units
// and pixels and call the hooks, beginDraw and endDraw bracketing each paint. Changes reach the
// views through the three signals. A negative width or height means there is nothing to draw.
// GUI thread only.
#pragma once

#include <QObject>
#include <QSize>

class QContextMenuEvent;
class QPainter;
struct VykImage;
struct VykRect;

class Vqt2dCanvas : public QObject
{
    Q_OBJECT

public:
    explicit Vqt2dCanvas(QObject* parent = nullptr, const char* name = nullptr);
    ~Vqt2dCanvas() override;

    // Stores the size and always announces it, also when it did not change.
    void setSize(const QSize& size);

    virtual QSize size();
    virtual void beginDraw();
    // Renders the canvas region (sx, sy, sw, sh) scaled into (x, y, w, h) of the BGRA32 target.
    virtual void drawImage(
        VykImage* target, int x, int y, int w, int h, float sx, float sy, float sw, float sh);
    // The painter is translated so that canvas point (u, v) lies at (zoom * u, zoom * v).
    virtual void drawOverlay(QPainter* painter, double zoom);
    virtual void endDraw();
    // True when the canvas handled the event.
    virtual bool contextMenu(QContextMenuEvent* event);

signals:
    void qsignalSizeChanged(const QSize& size);
    // r: a changed region of the picture in canvas units.
    void qsignalUpdateRegion(const VykRect* r);
    void qsignalUpdate();

private:
    int width_ = -1;
    int height_ = -1;
};
