// VAdjustCanvas: the adjust step's canvas ("adjustCanvas"). It shows the current image and holds
// the adjustment target of the current image (a counted reference) for the adjust tools.
// GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/workview/image_canvas.h"

namespace Vyk3dApp {
class IImageAdjust;
}

class VAdjustCanvas : public VImageCanvas
{
    Q_OBJECT

public:
    VAdjustCanvas(VWorkView* view, const char* name);
    ~VAdjustCanvas() override;

    // Takes a reference on the new target and drops the old one; nothing is redrawn.
    virtual void setAdjustTarget(Vyk3dApp::IImageAdjust* target);
    virtual Vyk3dApp::IImageAdjust* adjustTarget();

private:
    struct Private;
    Private* d;
};
