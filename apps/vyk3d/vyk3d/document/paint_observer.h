// VPaintObserver: the receiver of the paint state's changes.
//
// A class that wants to hear of a change of the mask-painting settings takes this as an extra base
// and registers once with VPaint::addObserver. Its Vcom::Slots<> base disconnects it from the paint
// state when it is destroyed; nothing else removes an observer. GUI thread only.
#pragma once

#include "component/signal.h"

class VPaint;

class VPaintObserver : public Vcom::Slots<>
{
public:
    // The paint state has already stored the new value; read it through its getters.
    virtual void slotModeChanged(VPaint* paint) = 0;
    virtual void slotMaskIndexChanged(VPaint* paint) = 0;
    virtual void slotDisplayColorChanged(VPaint* paint) = 0;
    virtual void slotDisplayInverseChanged(VPaint* paint) = 0;
};
