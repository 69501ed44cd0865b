#include "cmd_remove_image.h"

#include "cmd_add_image.h"
#include "libvqt/vqtcore/image_interfaces.h"

#include <QCoreApplication>

VCmdRemoveImage::VCmdRemoveImage(VDocument* document, Vyk3dApp::IImage* image)
    : QtCommand(QCoreApplication::translate("VCmdRemoveImage", "Remove image %1", "CMD_Image:RemoveDesc")
                    .arg(VCmdAddImage::imageName(image)),
        true)
    , document_(document)
    , image_(image)
{
    image_->AddRef();
}

VCmdRemoveImage::~VCmdRemoveImage()
{
    image_->Release();
}

void VCmdRemoveImage::redo()
{
    index_ = VCmdAddImage::takeOutImage(document_, image_);
}

void VCmdRemoveImage::undo()
{
    VCmdAddImage::insertImage(document_, image_, index_);
}

unsigned VCmdRemoveImage::cost() const
{
    return VCmdAddImage::imageCost(image_);
}
