// VLighting: the document's light for showing the model (on or off, direction, colour).
//
// The document hands it out locked (lock/unlock); every other operation expects the caller to
// hold the lock. Changes are announced by lightingChanged(), emitted when the lock is released by
// unlock(), never while it is held: a receiver may lock the lighting itself (the 3-D view does)
// without waiting on the caller's lock. Several changes under one lock give one signal.
//
// Not stored in the project file. Starts off, direction (0, -1, 0, 0), white.
#pragma once

#include "libvyk/math_types.h"

#include <QObject>

class VLighting : public QObject
{
    Q_OBJECT

public:
    VLighting();
    ~VLighting() override;

    void lock();
    // Releases the lock, then emits lightingChanged() when a setter changed something under it.
    void unlock();

    bool isEnabled();
    void setEnabled(bool on);
    // Normalised; a direction shorter than 1e-8 gives (0, 0, 1).
    void direction(VykVec3* out);
    // Radians: (cos v cos h, cos v sin h, sin v), w = 0.
    void setDirection(double horizontal, double vertical);
    double horizontalAngle();
    double verticalAngle();
    void color(VykVec3* out);
    // Counts as a change even when the colour is the same.
    void setColor(const VykVec3& color);

signals:
    void lightingChanged();

private:
    struct Data;
    Data* d_;
};
