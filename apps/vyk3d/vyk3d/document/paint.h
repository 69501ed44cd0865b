// VPaint: the mask-painting settings of the mask step (paint or erase, the mask bit painted, the
// colour the mask is shown in and whether that display is inverted).
//
// The document owns the one VPaint for its whole life and hands it out without transferring
// ownership. It is not a toolkit object: every change is announced through a component signal to
// the registered VPaintObserver objects, which VPaint never owns. GUI thread only.
#pragma once

#include "paint_observer.h"

// The operations the paint actions and tools use.
class VPaintIfce
{
public:
    virtual ~VPaintIfce() = default;
    // 0 paint, 1 erase.
    virtual void setMode(int mode) = 0;
    // Anything but erase becomes erase, erase becomes paint.
    virtual void toggleMode();
    // 0 object (mask bit 0), 1 texture on (bit 1), 2 texture off (bit 2), 3 detail (bit 3).
    virtual void setMaskIndex(int index) = 0;
    // 0 red, 1 green, 2 blue.
    virtual void setDisplayColor(int color) = 0;
    virtual void setDisplayInverse(bool inverse) = 0;
    virtual int mode() = 0;
    virtual int displayColor() = 0;
    virtual int maskIndex() = 0;
    virtual bool displayInverse() = 0;
};

class VPaint : public VPaintIfce
{
public:
    // All values 0 (false).
    VPaint();
    ~VPaint() override;
    VPaint(const VPaint&) = delete;
    VPaint& operator=(const VPaint&) = delete;

    // A setter given the stored value does nothing; otherwise it stores the value and then calls
    // the matching slot of every observer, in the order they were added.
    void setMode(int mode) override;
    void setMaskIndex(int index) override;
    void setDisplayColor(int color) override;
    void setDisplayInverse(bool inverse) override;
    int mode() override;
    int displayColor() override;
    int maskIndex() override;
    bool displayInverse() override;

    // Connects the observer to the four changes (an observer added twice hears each change twice),
    // then brings it in step: display colour, display inverse, mask index and mode, once each.
    void addObserver(VPaintObserver* observer);

private:
    struct Data;
    Data* d_;
};
