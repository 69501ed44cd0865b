#include "cmd_image_adaptor.h"

#include "cmd_image_changed.h"
#include "cmd_paint.h"
#include "component_ids.h"
#include "document.h"
#include "icons.h"
#include "mask_op.h"

#include "libvyk/color_adjust.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/rect.h"

#include <QPixmap>
#include <QPointer>

#include <memory>

namespace {

// Bit position of the mask byte in a whole-pixel bit mask. An image stores its pixels as BGRA32
// and keeps the mask in the fourth byte.
constexpr int kMaskShift = 24;

} // namespace

struct VCmdImageAdaptor::Data {
    // Empty once the document has gone, or has been told to go (detachDocument).
    QPointer<VDocument> document;
    QPixmap icon;
    Vcom::Ref<Vyk3dApp::IImage> image;
    bool editing = false;
    VykRect changedRect { 0, 0, 0, 0 };
    unsigned changedBits = 0;
    VykImage* snapshot = nullptr;
    // An adjustment has written the image since the snapshot.
    bool adjustedPixels = false;
    // The document's pixels bracket of the adjustment is open.
    bool pixelsBracket = false;

    // An adjustment changes the pixels from its first write to its end or cancel, across events:
    // the bracket opened before the first write cancels and waits for a step that reads the pixels
    // (calibration, texture) and keeps any from starting until the bracket closes.
    void openPixelsBracket()
    {
        if (pixelsBracket || !document)
            return;
        document->beginChange(VChangePixels);
        pixelsBracket = true;
    }
    void closePixelsBracket()
    {
        if (!pixelsBracket)
            return;
        pixelsBracket = false;
        if (document)
            document->endChange();
    }
    // Closes the bracket when the scope is left, however it is left.
    struct BracketClose {
        Data* d;
        ~BracketClose() { d->closePixelsBracket(); }
    };

    Vyk3dApp::IImagePaint* painter() const { return dynamic_cast<Vyk3dApp::IImagePaint*>(image.get()); }
    Vyk3dApp::IImageData* data() const { return dynamic_cast<Vyk3dApp::IImageData*>(image.get()); }
    void dropSnapshot()
    {
        vyk_image_free(snapshot);
        snapshot = nullptr;
        adjustedPixels = false;
        icon = QPixmap();
    }
    // Replaces the image's pixels with the snapshot adjusted by the function.
    template <class Adjust> void adjusted(Adjust adjust, const char* iconName)
    {
        if (!image || !snapshot)
            return;
        const std::unique_ptr<VykImage, decltype(&vyk_image_free)> out(
            vyk_image_new(snapshot->format, snapshot->width, snapshot->height), &vyk_image_free);
        if (!out)
            return;
        adjust(out.get(), snapshot);
        openPixelsBracket();
        adjustedPixels = true;
        image->setData(out.get(), false);
        icon = vdoc_icon("libapp", iconName);
    }
};

VCmdImageAdaptor::VCmdImageAdaptor()
    : d_(new Data)
{
}

VCmdImageAdaptor::~VCmdImageAdaptor()
{
    d_->closePixelsBracket();
    vyk_image_free(d_->snapshot);
    delete d_;
}

bool VCmdImageAdaptor::QueryInterface(const GUID& interfaceId, void** out)
{
    using Vcom::guidEquals;
    if (guidEquals(interfaceId, Vcom::IID_IUnknown))
        return offerInterface(static_cast<Vcom::IUnknown*>(static_cast<Vyk3dApp::IImagePaint*>(this)), out);
    if (guidEquals(interfaceId, Vyk3dApp::IID_IImagePaint))
        return offerInterface(static_cast<Vyk3dApp::IImagePaint*>(this), out);
    if (guidEquals(interfaceId, Vyk3dApp::IID_IImageAdjust))
        return offerInterface(static_cast<Vyk3dApp::IImageAdjust*>(this), out);
    return refuseInterface(out);
}

const char* VCmdImageAdaptor::className()
{
    return "VCmdImageAdaptor";
}

const GUID* VCmdImageAdaptor::classId()
{
    return &CLSID_VCmdImageAdaptor;
}

void VCmdImageAdaptor::setImage(Vyk3dApp::IImage* image)
{
    d_->image = Vcom::Ref<Vyk3dApp::IImage>::share(image);
}

void VCmdImageAdaptor::setDocument(VDocument* document)
{
    if (document == d_->document)
        return;
    d_->closePixelsBracket();
    d_->document = document;
}

void VCmdImageAdaptor::detachDocument()
{
    d_->pixelsBracket = false;
    d_->document = nullptr;
}

void VCmdImageAdaptor::beginPaint()
{
    d_->editing = true;
    if (!d_->image)
        return;
    d_->changedRect = { 0, 0, 0, 0 };
    d_->changedBits = 0;
    d_->dropSnapshot();
    if (const Vyk3dApp::PixelLoan pixels(d_->data()); pixels)
        d_->snapshot = vyk_image_clone(pixels.get());
    if (Vyk3dApp::IImagePaint* painter = d_->painter())
        painter->beginPaint();
}

void VCmdImageAdaptor::paint(VMaskOp* op)
{
    Vyk3dApp::IImagePaint* painter = d_->painter();
    if (!op || !painter)
        return;
    d_->icon = op->icon();
    painter->paint(op);
    d_->changedBits |= op->changedBits();
    const VykRect rect = op->changedRect();
    VykRect joined;
    vyk_rect_union(&joined, &d_->changedRect, &rect);
    d_->changedRect = joined;
}

void VCmdImageAdaptor::cancelPaint()
{
    cancelEdit(true);
}

void VCmdImageAdaptor::cancelEdit(bool restore)
{
    const Data::BracketClose closing { d_ };
    d_->editing = false;
    if (!d_->image)
        return;
    if (Vyk3dApp::IImagePaint* painter = d_->painter())
        painter->cancelPaint();
    if (restore && d_->snapshot) {
        // The snapshot goes back whole, colours too: no step reads the pixels while it is written
        // (an adjustment holds the bracket already; a stroke's mask tool holds only the masks').
        VChangeBracket change(d_->document, VChangePixels | VChangeMasks);
        d_->image->setData(d_->snapshot, false);
    }
    d_->dropSnapshot();
}

void VCmdImageAdaptor::endPaint()
{
    const Data::BracketClose closing { d_ };
    d_->editing = false;
    if (!d_->image)
        return;
    if (Vyk3dApp::IImagePaint* painter = d_->painter())
        painter->endPaint();
    Vyk3dApp::PixelLoan pixels(d_->data());
    const int shift = kMaskShift;
    const unsigned maskBits = 0xffu << shift;
    if (d_->snapshot && d_->document && (d_->changedBits & ~maskBits) != 0) {
        pixels.reset();
        auto* command = new VCmdImageChanged(d_->document, d_->image.get(), d_->snapshot, false, false);
        d_->snapshot = nullptr;
        if (!d_->icon.isNull())
            command->setIcon(d_->icon);
        d_->document->addCommand(command);
        d_->dropSnapshot();
        return;
    }
    if (pixels && d_->snapshot && d_->document && d_->changedBits != 0
        && !vyk_rect_is_empty(&d_->changedRect)) {
        VykRect diff { 0, 0, 0, 0 };
        vyk_image_diff_rect(d_->snapshot, pixels.get(), &diff);
        VykRect rect;
        vyk_rect_intersect(&rect, &d_->changedRect, &diff);
        if (!vyk_rect_is_empty(&rect)) {
            const unsigned changedMask = (d_->changedBits >> shift) & 0xff;
            int bit = 4;
            for (int b = 0; b < 4; ++b) {
                if (changedMask & (1u << b)) {
                    bit = b;
                    break;
                }
            }
            VykImage* plane = vyk_image_extract_alpha(d_->snapshot);
            if (plane) {
                auto* command = new VCmdPaint(d_->document, d_->image.get(), bit, &rect, plane);
                vyk_image_free(plane);
                if (!d_->icon.isNull())
                    command->setIcon(d_->icon);
                d_->document->addCommand(command);
            }
        }
    }
    d_->dropSnapshot();
}

void VCmdImageAdaptor::beginAdjust()
{
    beginPaint();
    d_->changedBits = 0xffffffffu;
}

void VCmdImageAdaptor::endAdjust()
{
    endPaint();
}

void VCmdImageAdaptor::cancelAdjust()
{
    // Where nothing was written since the snapshot, putting it back would write the pixels a step
    // may be reading, for no change.
    cancelEdit(d_->adjustedPixels);
}

void VCmdImageAdaptor::brightnessContrast(double brightness, double contrast)
{
    const int b = static_cast<int>(brightness), c = static_cast<int>(contrast);
    d_->adjusted([b, c](VykImage* out, const VykImage* in) { vyk_image_brightness_contrast(out, in, b, c); },
        "action_adjust_bc");
}

void VCmdImageAdaptor::rgb(double red, double green, double blue, double)
{
    const int r = static_cast<int>(red), g = static_cast<int>(green), b = static_cast<int>(blue);
    d_->adjusted([r, g, b](VykImage* out, const VykImage* in) { vyk_image_adjust_rgb(out, in, r, g, b, 0); },
        "action_adjust_rgb");
}
