#include "cmd_use_for.h"

#include "cmd_add_image.h"
#include "document.h"
#include "icons.h"
#include "image_list.h"
#include "libvqt/vqtcore/image_interfaces.h"

#include <QCoreApplication>

namespace {

QString useDescription(Vyk3dApp::IImage* image, VCmdUseFor::Use use, bool on)
{
    QString text;
    if (use == VCmdUseFor::Shape && on)
        text = QCoreApplication::translate("VCmdUseFor", "Use %1 for the shape", "CMD_Image:UseForShapeDesc");
    else if (use == VCmdUseFor::Shape)
        text = QCoreApplication::translate(
            "VCmdUseFor", "Do not use %1 for the shape", "CMD_Image:NotForShapeDesc");
    else if (on)
        text = QCoreApplication::translate(
            "VCmdUseFor", "Use %1 for the texture", "CMD_Image:UseForTextureDesc");
    else
        text = QCoreApplication::translate(
            "VCmdUseFor", "Do not use %1 for the texture", "CMD_Image:NotForTextureDesc");
    return text.arg(VCmdAddImage::imageName(image));
}

const char* useIcon(VCmdUseFor::Use use, bool on)
{
    if (use == VCmdUseFor::Shape)
        return on ? "use_voxel_on" : "use_voxel_off";
    return on ? "use_texture_on" : "use_texture_off";
}

} // namespace

VCmdUseFor::VCmdUseFor(VDocument* document, Vyk3dApp::IImage* image, Use use, bool on)
    : VCmdChoice(document, useDescription(image, use, on), use == Shape)
    , image_(Vcom::Ref<Vyk3dApp::IImage>::share(image))
    , use_(use)
    , on_(on)
{
    setIcon(vdoc_icon("libvyk3d", useIcon(use, on)));
}

VCmdUseFor::~VCmdUseFor() = default;

void VCmdUseFor::setFlag(VDocument* document, Vyk3dApp::IImage* image, Use use, bool on)
{
    // The chosen images' silhouettes and colours are what the model and texture steps read: a
    // step running on the old choice stops, and its result is not taken. Each choice has its own
    // bit: choosing for the texture leaves the model's steps alone.
    VChangeBracket change(document, use == Shape ? VChangeUseForShape : VChangeUseForTexture);
    if (use == Shape)
        image->setUseForVoxel(on);
    else
        image->setUseForTexture(on);
}

void VCmdUseFor::apply(bool forward)
{
    setFlag(document_, image_.get(), use_, forward ? on_ : !on_);
    // The check marks show the current image's choice: the image whose choice changes is shown.
    VImageList* list = document_->imageList();
    const int index = list->indexOf(image_->id());
    if (index >= 0)
        list->setCurrent(index);
}
