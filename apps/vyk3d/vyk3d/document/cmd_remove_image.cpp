#include "cmd_remove_image.h"

#include "cmd_add_image.h"
#include "libvqt/vqtcore/image_interfaces.h"

#include <QCoreApplication>

VCmdRemoveImage::VCmdRemoveImage(VDocument* document, Vyk3dApp::IImage* image)
    : QtCommand(QCoreApplication::translate("VCmdRemoveImage", "Remove image %1", "CMD_Image:RemoveDesc")
                    .arg(VCmdAddImage::imageName(image)),
        true)
    , document_(document)
    , image_(Vcom::Ref<Vyk3dApp::IImage>::share(image))
{
}

VCmdRemoveImage::~VCmdRemoveImage() = default;

void VCmdRemoveImage::redo()
{
    index_ = VCmdAddImage::takeOutImage(document_, image_.get());
}

void VCmdRemoveImage::undo()
{
    VCmdAddImage::insertImage(document_, image_.get(), index_);
}

unsigned VCmdRemoveImage::cost() const
{
    return VCmdAddImage::imageCost(image_.get());
}
