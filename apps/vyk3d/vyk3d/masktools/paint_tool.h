// VPaintTool: the base of the mask tools of the mask step (pen, line, fill, rectangle, polygon).
//
// A paint tool is a work tool of step 2 that knows the paint canvas and through it the paint state
// (mode and mask bit) and the paint target of the current image, the paint interface of its undo
// adaptor. Every change goes through that target: a stroke is opened with beginPaint, its work is
// handed over as mask operations and it is closed with endPaint (one undo command) or thrown away
// with cancelPaint. The base's stroke helpers add what every tool needs around that: a counted
// reference on the target while the tool holds it, so that a new current image in mid-stroke never
// leaves the tool a freed target, and the document's change bracket for masks while a stroke is
// open, which cancels a running step that reads the masks and keeps it from starting meanwhile.
//
// Ownership: the canvas and the view are not owned. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/workview/work_tool.h"

#include <Qt>

class QMouseEvent;
class VMaskOp;
class VPaint;
class VPaintCanvas;

namespace Vyk3dApp {
class IImage;
class IImagePaint;
}

// Button states as the work view keeps them (VScrollView::buttonState): the buttons held before
// the event in the low bits, the keyboard modifiers above.
enum : int {
    VLeftButton = Qt::LeftButton,
    VRightButton = Qt::RightButton,
    VMidButton = Qt::MiddleButton,
    VShiftButton = Qt::ShiftModifier,
    VControlButton = Qt::ControlModifier,
    VAltButton = Qt::AltModifier,
};

class VPaintTool : public VWorkTool
{
    Q_OBJECT

public:
    VPaintTool(VPaintCanvas* canvas, VWorkView* view);
    ~VPaintTool() override;

    // No extra actions.
    int addToolActions(QWidget* target) override;

    // The canvas's paint state, shown image and paint target; null without a canvas.
    virtual VPaint* paintState();
    virtual Vyk3dApp::IImage* image();
    virtual Vyk3dApp::IImagePaint* imagePaint();

    VPaintCanvas* paintCanvas() const;

    // The work view's button state of a mouse event (buttons held before it, modifiers above).
    static int buttonState(const QMouseEvent* event);

protected:
    // Opens a stroke on the target inside the document's mask change bracket. A stroke spans
    // mouse events, so the bracket cannot be a scoped VChangeBracket: endStroke or cancelStroke
    // closes it, and every tool that begins one holds the target until it does.
    void beginStroke(Vyk3dApp::IImagePaint* target);
    // Applies a new operation in the paint state's mode and bit, and deletes it.
    void paintOp(Vyk3dApp::IImagePaint* target, VMaskOp* op);
    void endStroke(Vyk3dApp::IImagePaint* target);
    void cancelStroke(Vyk3dApp::IImagePaint* target);
    // The paint state's erase flag (mode 1) and mask bit; false and 0 without a paint state.
    bool eraseFlag();
    int maskBit();

private:
    struct Private;
    Private* d;
};
