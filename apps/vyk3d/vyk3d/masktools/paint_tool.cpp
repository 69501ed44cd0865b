/*
 * Base of the mask tools. It keeps the paint canvas and forwards the paint state, the shown image
 * and the paint target from it, with null when there is no canvas. The stroke helpers wrap the
 * target's begin, end and cancel in the document's mask change bracket. A stroke needs this order:
 * beginStroke, any number of paintOp calls, then exactly one of endStroke or cancelStroke.
 */
#include "apps/vyk3d/vyk3d/masktools/paint_tool.h"

#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/workview/paint_canvas.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqtcore/image_interfaces.h"

#include <QMouseEvent>

struct VPaintTool::Private {
    VPaintCanvas* canvas;
};

VPaintTool::VPaintTool(VPaintCanvas* canvas, VWorkView* view)
    : VWorkTool(view, 2)
    , d(new Private{ canvas })
{
}

VPaintTool::~VPaintTool()
{
    delete d;
}

int VPaintTool::addToolActions(QWidget*)
{
    return 0;
}

VPaint* VPaintTool::paintState()
{
    return d->canvas ? d->canvas->paintState() : nullptr;
}

Vyk3dApp::IImage* VPaintTool::image()
{
    return d->canvas ? d->canvas->image() : nullptr;
}

Vyk3dApp::IImagePaint* VPaintTool::imagePaint()
{
    return d->canvas ? d->canvas->imagePaint() : nullptr;
}

VPaintCanvas* VPaintTool::paintCanvas() const
{
    return d->canvas;
}

int VPaintTool::buttonState(const QMouseEvent* event)
{
    return VScrollView::buttonState(event);
}

void VPaintTool::beginStroke(Vyk3dApp::IImagePaint* target)
{
    // The bracket opens before the target's beginPaint, and endStroke closes the two in the
    // reverse order.
    if (VDocument* document = view_ ? view_->document() : nullptr)
        document->beginChange(VChangeMasks);
    target->beginPaint();
}

void VPaintTool::paintOp(Vyk3dApp::IImagePaint* target, VMaskOp* op)
{
    target->paint(op);
    // The tool owns op and deletes it once paint returns, so callers hand over a new operation
    // each time.
    delete op;
}

void VPaintTool::endStroke(Vyk3dApp::IImagePaint* target)
{
    target->endPaint();
    if (VDocument* document = view_ ? view_->document() : nullptr)
        document->endChange();
}

void VPaintTool::cancelStroke(Vyk3dApp::IImagePaint* target)
{
    target->cancelPaint();
    // A cancelled stroke closes the bracket too, so the document's change always ends.
    if (VDocument* document = view_ ? view_->document() : nullptr)
        document->endChange();
}

bool VPaintTool::eraseFlag()
{
    VPaint* paint = paintState();
    // Mode 1 erases; any other mode paints.
    return paint && paint->mode() == 1;
}

int VPaintTool::maskBit()
{
    VPaint* paint = paintState();
    return paint ? paint->maskIndex() : 0;
}
