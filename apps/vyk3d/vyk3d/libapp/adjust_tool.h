// VAdjustTool: the base of the adjust step's tools. Each tool's action opens an adjustment dialog
// on the adjust canvas's target (the current image's undo adaptor), so an accepted adjustment is
// one undoable command. The tools draw nothing and take no input; they keep no state. The canvas
// and the view are not owned. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/workview/work_tool.h"

class VAdjustCanvas;

namespace Vyk3dApp {
class IImageAdjust;
}

// No meta-object of its own.
class VAdjustTool : public VWorkTool
{
public:
    VAdjustTool(VAdjustCanvas* canvas, VWorkView* view);
    ~VAdjustTool() override;

    // No extra actions: 0.
    int addToolActions(QWidget* target) override;
    // The canvas's target, without a new reference; null without canvas or target.
    virtual Vyk3dApp::IImageAdjust* adjustTarget();

protected:
    // Makes the dialog by name as a child of the work view, gives it the target, runs it modally
    // and releases it; nothing when the library cannot make it.
    void runDialog(const char* name, const char* objectName);

private:
    struct Private;
    Private* d;
};
