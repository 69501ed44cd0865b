#include "apps/vyk3d/vyk3d/document/lighting.h"

#include "libvyk/vec.h"

#include <QMutex>

struct VLighting::Data {
    QMutex mutex;
    int mode = 0;
    VykVec4 direction = { 0, -1, 0, 0 };
    VykVec3 color = { 1, 1, 1 };
    // A change made under the lock, announced once the lock is released.
    bool changed = false;
};

VLighting::VLighting()
    : d_(new Data)
{
}

VLighting::~VLighting()
{
    delete d_;
}

void VLighting::lock()
{
    d_->mutex.lock();
}

void VLighting::unlock()
{
    const bool changed = d_->changed;
    d_->changed = false;
    d_->mutex.unlock();
    if (changed)
        emit lightingChanged();
}

bool VLighting::isEnabled()
{
    return d_->mode == 1;
}

void VLighting::setEnabled(bool on)
{
    if (on == isEnabled())
        return;
    d_->mode = on ? 1 : 0;
    d_->changed = true;
}

void VLighting::direction(VykVec3* out)
{
    if (!out)
        return;
    *out = { d_->direction.x, d_->direction.y, d_->direction.z };
    vyk_vec3_normalize(out);
}

void VLighting::setDirection(double horizontal, double vertical)
{
    VykVec3 v;
    vyk_vec3_from_angles(&v, horizontal, vertical);
    d_->direction = { v.x, v.y, v.z, 0 };
    d_->changed = true;
}

double VLighting::horizontalAngle()
{
    VykVec3 v;
    direction(&v);
    double azimuth = 0, elevation = 0;
    vyk_vec3_to_angles(&v, &azimuth, &elevation);
    return azimuth;
}

double VLighting::verticalAngle()
{
    VykVec3 v;
    direction(&v);
    double azimuth = 0, elevation = 0;
    vyk_vec3_to_angles(&v, &azimuth, &elevation);
    return elevation;
}

void VLighting::color(VykVec3* out)
{
    if (out)
        *out = d_->color;
}

void VLighting::setColor(const VykVec3& color)
{
    d_->color = color;
    d_->changed = true;
}
