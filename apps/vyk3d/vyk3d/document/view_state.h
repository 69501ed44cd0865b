// VViewState: how the project is shown rather than what it holds: the work step (and the image
// list's picture for it), the zoom with the point the last zoom was about, and the shading flags.
//
// The document owns one (VDocument::viewState()) and emits its signals as its own; what a work
// step asks of the pipeline stays with the document. Every setter that changes a value emits the
// value's signal and then changed(); a setter that leaves the value as it is emits nothing.
// Not stored in the project file. Starts at step 0, zoom 1 without a position, shading 0x6.
// Threads: GUI thread.
#pragma once

#include <QObject>
#include <QPoint>

class VViewState : public QObject
{
    Q_OBJECT

public:
    explicit VViewState(QObject* parent = nullptr);

    // 0 adjust, 1 calibrate, 2 mask, 3 3-D, 4 texture. Emits stepChanged, iconIndexChanged and
    // changed, in that order.
    void setStep(int step);
    int step() const;
    // The image list's picture for a step: 1 for calibrate, 2 for mask, 0 for the others.
    static int iconIndexForStep(int step);

    // Clamped to 0.1..10. A request beyond a limit stores the limit and emits even when the zoom
    // already is there. The first form clears the zoom position; the second sets the flag and
    // takes the position (in viewport coordinates) only when the zoom changes.
    void setZoom(float zoom);
    void setZoom(float zoom, const QPoint& position);
    float zoom() const;
    QPoint zoomPos() const;
    // Whether the last zoom was asked about a point.
    bool hasZoomPos() const;

    // Only bit 0x20 (show cameras) is taken from the argument; the other bits stay as they are.
    void setShading(unsigned shading);
    unsigned shading() const;

signals:
    void stepChanged(int step);
    void iconIndexChanged(int index);
    void zoomChanged(float zoom);
    void shadingChanged(unsigned shading);
    // After the signal of any value that changed.
    void changed();

private:
    // True when the stored zoom changed (the clamped value is stored then).
    bool takeZoom(float zoom);

    int step_ = 0;
    float zoom_ = 1.0f;
    QPoint zoomPos_;
    bool hasZoomPos_ = false;
    unsigned shading_;
};
