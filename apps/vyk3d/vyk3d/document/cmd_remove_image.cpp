#include "cmd_remove_image.h"

#include "cmd_add_image.h"
#include "document.h"
#include "image_group.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "scene.h"

#include "libvqt/vqtcore/vqt_string.h"

#include <QCoreApplication>

#include <algorithm>

VCmdRemoveImage::VCmdRemoveImage(VDocument* document, Vyk3dApp::IImage* image)
    : VCmdChoice(document,
        QCoreApplication::translate("VCmdRemoveImage", "Remove image %1", "CMD_Image:RemoveDesc")
            .arg(VCmdAddImage::imageName(image)),
        true, Made::OnPush)
    , image_(Vcom::Ref<Vyk3dApp::IImage>::share(image))
{
}

VCmdRemoveImage::~VCmdRemoveImage() = default;

void VCmdRemoveImage::apply(bool forward)
{
    if (forward) {
        index_ = VCmdAddImage::takeOutImage(document_, image_.get());
        before_ = VCmdActiveGroup::handOnFromEmpty(document_);
    } else {
        if (before_)
            VCmdActiveGroup::place(document_, *before_);
        VCmdAddImage::insertImage(document_, image_.get(), index_);
    }
}

unsigned VCmdRemoveImage::cost() const
{
    return unsigned(
        std::min<uint64_t>(uint64_t(VCmdAddImage::imageCost(image_.get())) + resultsCost(), UINT32_MAX));
}
