/*
 * Binds a calibrate-step tool to its calibration canvas through a guarded pointer, so image() and
 * calibCanvas() turn null once the view has destroyed the canvas. actionsChanged enables the extra
 * actions and the main action according to whether that canvas shows an image.
 */
#include "apps/vyk3d/vyk3d/calibtools/calib_step_tool.h"

#include "apps/vyk3d/vyk3d/workview/calib_canvas.h"

#include <QAction>
#include <QActionGroup>
#include <QPointer>

struct VCalibStepTool::Private {
    // The canvas belongs to the view; a tool that outlives it finds no canvas.
    QPointer<VCalibCanvas> canvas;
};

VCalibStepTool::VCalibStepTool(int step, VCalibCanvas* canvas, VWorkView* view)
    : VWorkTool(view, step)
    , d(new Private { canvas })
{
}

VCalibStepTool::~VCalibStepTool()
{
    delete d;
}

int VCalibStepTool::addToolActions(QWidget*)
{
    return 0;
}

void VCalibStepTool::actionsChanged()
{
    // Each action is tested for null on its own, since a subclass may set only one of them.
    const bool shown = image() != nullptr;
    if (extraActions_)
        extraActions_->setEnabled(shown);
    if (action_)
        action_->setEnabled(shown);
}

Vyk3dApp::IImage* VCalibStepTool::image()
{
    return d->canvas ? d->canvas->image() : nullptr;
}

VCalibCanvas* VCalibStepTool::calibCanvas() const
{
    return d->canvas.data();
}
