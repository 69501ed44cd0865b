#include "cmd_paint.h"

#include "document.h"
#include "icons.h"
#include "image_list.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "mask_op.h"
#include "paint.h"

#include "component/name.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/image.h"
#include "libvyk/image_ops.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdint>

namespace {

QString paintDescription(Vyk3dApp::IImage* image)
{
    QString name;
    if (const auto named = Vcom::query<Vcom::IName>(image, Vcom::IID_IName))
        name = VqtString(named->getName()).toQString();
    return QCoreApplication::translate("VCmdPaint", "Paint %1", "CMD_Image:PaintDesc").arg(name);
}

// The bit of the object mask, which the model is carved from.
constexpr int kObjectBit = 0;

} // namespace

VCmdPaint::VCmdPaint(VDocument* document, Vyk3dApp::IImage* image, int bit)
    : VCmdChoice(document, paintDescription(image), bit == kObjectBit, Made::OnPush)
    , image_(image)
    , bit_(bit)
    , rectangle_{0, 0, image->width(), image->height()}
    , before_(image->maskPlane(bit))
{
    setIcon(vdoc_icon("libvyk3d", "step_paint"));
}

VCmdPaint::VCmdPaint(VDocument* document, Vyk3dApp::IImage* image, int bit, const VykRect* rectangle,
    const VykImage* plane)
    : VCmdChoice(document, paintDescription(image), bit == kObjectBit, Made::OnPush)
    , image_(image)
    , bit_(bit)
    , rectangle_(*rectangle)
    , before_(vyk_image_crop(plane, rectangle))
{
    setIcon(vdoc_icon("libvyk3d", "step_paint"));
}

VCmdPaint::~VCmdPaint()
{
    vyk_image_free(before_);
    vyk_image_free(after_);
}

void VCmdPaint::apply(bool forward)
{
    if (!forward) {
        restore(before_);
        return;
    }
    if (after_) {
        restore(after_);
        return;
    }
    auto* painter = dynamic_cast<Vyk3dApp::IImagePaint*>(image_);
    VChangeBracket change(document_, VChangeMasks);
    if (painter)
        painter->beginPaint();
    after_ = image_->maskPlane(bit_, &rectangle_);
    if (painter)
        painter->endPaint();
}

unsigned VCmdPaint::cost() const
{
    const int64_t w = rectangle_.x1 - rectangle_.x0;
    const int64_t h = rectangle_.y1 - rectangle_.y0;
    return unsigned(std::min<uint64_t>(uint64_t(2 * w * h) + resultsCost(), UINT32_MAX));
}

void VCmdPaint::restore(const VykImage* plane)
{
    {
        VChangeBracket change(document_, VChangeMasks);
        auto* painter = dynamic_cast<Vyk3dApp::IImagePaint*>(image_);
        if (plane && painter) {
            painter->beginPaint();
            VMaskBlitOp op(plane, &rectangle_, bit_);
            painter->paint(&op);
            painter->endPaint();
        }
    }
    VImageList* list = document_->imageList();
    list->setCurrent(list->indexOf(image_->id()));
    document_->paint()->setMaskIndex(bit_);
}
