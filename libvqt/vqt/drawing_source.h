// A picture that renders itself into a VqtImageCanvas in place of an image source.
//
// draw() takes the arguments of Vqt2dCanvas::drawImage. While enabled() answers true the canvas
// hands every render to the source. The source announces a whole change on changedSignal and a
// changed region (canvas units) on regionChangedSignal. The canvas does not own the source.
#pragma once

#include "component/signal.h"

struct VykImage;
struct VykRect;

class VqtDrawingSource
{
public:
    virtual ~VqtDrawingSource() = default;
    virtual void draw(VykImage* target, int x, int y, int w, int h, float sx, float sy, float sw, float sh)
        = 0;
    virtual Vcom::Signal<VqtDrawingSource*>* changedSignal() = 0;
    virtual Vcom::Signal<const VykRect*>* regionChangedSignal() = 0;
    virtual bool enabled() = 0;
    virtual int width() = 0;
    virtual int height() = 0;
};
