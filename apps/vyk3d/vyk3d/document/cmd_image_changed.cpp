#include "cmd_image_changed.h"

#include "cmd_add_image.h"
#include "document.h"
#include "icons.h"
#include "libvqt/vqtcore/image_interfaces.h"

#include "libvyk/image.h"
#include "libvyk/image_convert.h"

#include <QCoreApplication>

#include <algorithm>

VCmdImageChanged::VCmdImageChanged(
    VDocument* document, Vyk3dApp::IImage* image, VykImage* pixels, bool maskChanged, bool applyOnFirstRedo)
    : QtCommand(QCoreApplication::translate("VCmdImageChanged", "Change image %1", "CMD_Image:ChangedDesc")
                    .arg(VCmdAddImage::imageName(image)),
        true)
    , document_(document)
    , image_(image)
    , pixels_(pixels)
    , maskChanged_(maskChanged)
    , applied_(applyOnFirstRedo)
{
    setIcon(vdoc_icon("libvyk3d", "step_view"));
}

VCmdImageChanged::~VCmdImageChanged()
{
    vyk_image_free(pixels_);
}

void VCmdImageChanged::redo()
{
    if (!applied_) {
        applied_ = true;
        return;
    }
    undo();
}

void VCmdImageChanged::undo()
{
    VykImage* current = nullptr;
    if (const Vyk3dApp::PixelLoan pixels(dynamic_cast<Vyk3dApp::IImageData*>(image_)); pixels)
        current = vyk_image_clone(pixels.get());
    {
        VChangeBracket change(document_, VChangePixels | VChangeMasks);
        if (pixels_)
            image_->setData(pixels_, maskChanged_);
    }
    vyk_image_free(pixels_);
    pixels_ = current;
}

unsigned VCmdImageChanged::cost() const
{
    if (!pixels_)
        return 132;
    const int64_t bytes = static_cast<int64_t>(pixels_->width) * pixels_->height * 4 + 132;
    return static_cast<unsigned>(std::min<int64_t>(bytes, UINT32_MAX));
}
