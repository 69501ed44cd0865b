// The magnifier's window: a Vqt2dCanvas rendered around a centre point with a zoom factor.
//
// Canvas point (u, v) lies at widget pixel (trunc(zoom * u + offset.x + 0.5), ...); setCenter puts
// the centre in the middle of the widget, setZoom keeps the offset until the next setCenter. Only
// the visible part of the zoomed canvas is rendered, through the off-screen buffer; the margins
// around a small canvas are erased. drawCursor() lets a subclass mark the centre. The widget does
// not own its canvas. GUI thread only.
#pragma once

#include "libvqt/vqt/popup_wgt.h"

#include <QPointF>

class Vqt2dCanvas;
struct VykRect;

class VqtPopup2dWgt : public VqtPopupWgt
{
    Q_OBJECT

public:
    explicit VqtPopup2dWgt(QWidget* parent = nullptr, const char* name = nullptr);
    ~VqtPopup2dWgt() override;

    void setCanvas(Vqt2dCanvas* canvas);
    Vqt2dCanvas* canvas() const;
    double zoom() const;
    void setCenter(const QPointF& centre);
    QPointF center() const;
    // Draw the centre's coordinates at (16, 16).
    void setShowCoordinates(bool on);
    // "x, y", each number with six significant digits.
    QString coordinatesText() const;
    // Widget pixel of a canvas point.
    QPoint canvasToWidget(const QPointF& p) const;

public slots:
    // Ignored unless finite and greater than 0.
    void setZoom(double zoom);
    void updateWgt();
    void repaintRect(const VykRect* rect);

signals:
    void qsignalCanvasChanged(Vqt2dCanvas* canvas);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    virtual void drawContents(QPainter* painter);
    // Called last in every paint with the painter translated to the centre's pixel.
    virtual void drawCursor(QPainter* painter);

private:
    struct Private;
    Private* d;
};
