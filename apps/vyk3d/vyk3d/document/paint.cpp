#include "paint.h"

void VPaintIfce::toggleMode()
{
    setMode(mode() != 1 ? 1 : 0);
}

struct VPaint::Data {
    Vcom::Signal<VPaint*> modeChanged;
    Vcom::Signal<VPaint*> maskIndexChanged;
    Vcom::Signal<VPaint*> displayColorChanged;
    Vcom::Signal<VPaint*> displayInverseChanged;
    int mode = 0;
    int displayColor = 0;
    bool displayInverse = false;
    int maskIndex = 0;
};

VPaint::VPaint()
    : d_(new Data)
{
}

VPaint::~VPaint()
{
    delete d_;
}

void VPaint::setMode(int mode)
{
    if (d_->mode == mode)
        return;
    d_->mode = mode;
    d_->modeChanged.emitSignal(this);
}

void VPaint::setMaskIndex(int index)
{
    if (d_->maskIndex == index)
        return;
    d_->maskIndex = index;
    d_->maskIndexChanged.emitSignal(this);
}

void VPaint::setDisplayColor(int color)
{
    if (d_->displayColor == color)
        return;
    d_->displayColor = color;
    d_->displayColorChanged.emitSignal(this);
}

void VPaint::setDisplayInverse(bool inverse)
{
    if (d_->displayInverse == inverse)
        return;
    d_->displayInverse = inverse;
    d_->displayInverseChanged.emitSignal(this);
}

int VPaint::mode()
{
    return d_->mode;
}

int VPaint::displayColor()
{
    return d_->displayColor;
}

int VPaint::maskIndex()
{
    return d_->maskIndex;
}

bool VPaint::displayInverse()
{
    return d_->displayInverse;
}

void VPaint::addObserver(VPaintObserver* observer)
{
    d_->modeChanged.connect(observer, &VPaintObserver::slotModeChanged);
    d_->maskIndexChanged.connect(observer, &VPaintObserver::slotMaskIndexChanged);
    d_->displayColorChanged.connect(observer, &VPaintObserver::slotDisplayColorChanged);
    d_->displayInverseChanged.connect(observer, &VPaintObserver::slotDisplayInverseChanged);
    observer->slotDisplayColorChanged(this);
    observer->slotDisplayInverseChanged(this);
    observer->slotMaskIndexChanged(this);
    observer->slotModeChanged(this);
}
