#include "view_state.h"

#include <cmath>

namespace {

constexpr float kMinZoom = 0.1f;
constexpr float kMaxZoom = 10.0f;
constexpr unsigned kShadingInitial = 0x6;
constexpr unsigned kShadingCameras = 0x20;

} // namespace

VViewState::VViewState(QObject* parent)
    : QObject(parent)
    , shading_(kShadingInitial)
{
}

void VViewState::setStep(int step)
{
    if (step == step_)
        return;
    step_ = step;
    emit stepChanged(step);
    emit iconIndexChanged(iconIndexForStep(step));
    emit changed();
}

int VViewState::step() const
{
    return step_;
}

int VViewState::iconIndexForStep(int step)
{
    return step == 1 || step == 2 ? step : 0;
}

bool VViewState::takeZoom(float zoom)
{
    const float c = zoom > kMaxZoom ? kMaxZoom : zoom < kMinZoom ? kMinZoom : zoom;
    // Both the request and the clamped value must match: a request beyond a limit counts as a
    // change even at the limit.
    if (std::fabs(zoom - zoom_) < 1e-8 && std::fabs(c - zoom_) < 1e-8)
        return false;
    zoom_ = c;
    return true;
}

void VViewState::setZoom(float zoom)
{
    hasZoomPos_ = false;
    if (!takeZoom(zoom))
        return;
    emit zoomChanged(zoom_);
    emit changed();
}

void VViewState::setZoom(float zoom, const QPoint& position)
{
    hasZoomPos_ = true;
    if (!takeZoom(zoom))
        return;
    zoomPos_ = position;
    emit zoomChanged(zoom_);
    emit changed();
}

float VViewState::zoom() const
{
    return zoom_;
}

QPoint VViewState::zoomPos() const
{
    return zoomPos_;
}

bool VViewState::hasZoomPos() const
{
    return hasZoomPos_;
}

void VViewState::setShading(unsigned shading)
{
    const unsigned value = (shading_ & ~kShadingCameras) | (shading & kShadingCameras);
    if (value == shading_)
        return;
    shading_ = value;
    emit shadingChanged(value);
    emit changed();
}

unsigned VViewState::shading() const
{
    return shading_;
}
