// VBcTool: the adjust step's tool whose action (AdjustBc) opens the brightness and contrast dialog on the
// current image. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/libapp/adjust_tool.h"

class VBcTool : public VAdjustTool
{
    Q_OBJECT

public:
    VBcTool(VAdjustCanvas* canvas, VWorkView* view);

public slots:
    // The dialog runs modally and is gone when this returns; it applies or discards the
    // adjustment itself.
    void bcDlg();
};
