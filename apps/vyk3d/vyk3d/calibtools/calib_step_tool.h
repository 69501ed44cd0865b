// VCalibStepTool: the base of the calibrate step's tools. It knows the calibration canvas (not
// owned) and shows the canvas's image; its extra actions and its main action are enabled exactly
// while there is such an image, whatever the step. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/workview/work_tool.h"

class VCalibCanvas;

namespace Vyk3dApp {
class IImage;
}

class VCalibStepTool : public VWorkTool
{
public:
    VCalibStepTool(int step, VCalibCanvas* canvas, VWorkView* view);
    ~VCalibStepTool() override;

    // No extra actions of its own: 0.
    int addToolActions(QWidget* target) override;
    void actionsChanged() override;
    // The canvas's shown image, or null.
    virtual Vyk3dApp::IImage* image();

    VCalibCanvas* calibCanvas() const;

private:
    struct Private;
    Private* d;
};
