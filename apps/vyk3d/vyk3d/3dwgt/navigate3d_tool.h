// VNavigate3dTool: the 3-D step's camera navigation. Its input tool is the widget library's
// navigation (rotate with the left button, pan with Shift and the left button, closer or farther
// with the right button and the wheel) on the panel's scene widget. It has no extra actions.
//
// Ownership: the tool owns its navigation tool and takes it out of the widget when destroyed;
// the action belongs to the panel. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/workview/mesh_tool.h"

class Vqt3dNavTool;

class VNavigate3dTool : public VMeshTool
{
public:
    explicit VNavigate3dTool(V3dView* view);
    ~VNavigate3dTool() override;

    int addToolActions(QWidget* target) override;
    Vqt3dTool* tool3d() override;

private:
    struct Private;
    Private* d;
};
