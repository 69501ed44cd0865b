// VRgbTool: the adjust step's tool whose action (AdjustRgb) opens the red, green and blue balance dialog on
// the current image. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/libapp/adjust_tool.h"

class VRgbTool : public VAdjustTool
{
    Q_OBJECT

public:
    VRgbTool(VAdjustCanvas* canvas, VWorkView* view);

public slots:
    // The dialog runs modally and is gone when this returns; it applies or discards the
    // adjustment itself.
    void rgbDlg();
};
