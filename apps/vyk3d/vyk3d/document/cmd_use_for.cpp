#include "cmd_use_for.h"

#include "cmd_add_image.h"
#include "document.h"
#include "icons.h"
#include "image_list.h"
#include "libvqt/vqtcore/image_interfaces.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

QString useDescription(Vyk3dApp::IImage* image, const std::vector<VCmdUseFor::Change>& changes)
{
    QString text;
    if (changes.size() != 1)
        text = QCoreApplication::translate("VCmdUseFor", "Change the uses of %1", "CMD_Image:UsesDesc");
    else if (changes[0].use == VCmdUseFor::Shape && changes[0].on)
        text = QCoreApplication::translate("VCmdUseFor", "Use %1 for the shape", "CMD_Image:UseForShapeDesc");
    else if (changes[0].use == VCmdUseFor::Shape)
        text = QCoreApplication::translate(
            "VCmdUseFor", "Do not use %1 for the shape", "CMD_Image:NotForShapeDesc");
    else if (changes[0].on)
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

bool changesShape(const std::vector<VCmdUseFor::Change>& changes)
{
    return std::any_of(changes.begin(), changes.end(),
        [](const VCmdUseFor::Change& c) { return c.use == VCmdUseFor::Shape; });
}

} // namespace

VCmdUseFor::VCmdUseFor(VDocument* document, Vyk3dApp::IImage* image, Use use, bool on)
    : VCmdUseFor(document, image, std::vector<Change> { { use, on } })
{
}

VCmdUseFor::VCmdUseFor(VDocument* document, Vyk3dApp::IImage* image, const std::vector<Change>& changes)
    : VCmdChoice(document, useDescription(image, changes), changesShape(changes))
    , image_(Vcom::Ref<Vyk3dApp::IImage>::share(image))
    , changes_(changes)
{
    // A change of both shows the first one's icon.
    if (!changes.empty())
        setIcon(vdoc_icon("libvyk3d", useIcon(changes.front().use, changes.front().on)));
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
    if (forward) {
        for (const Change& change : changes_)
            setFlag(document_, image_.get(), change.use, change.on);
    } else {
        for (auto it = changes_.rbegin(); it != changes_.rend(); ++it)
            setFlag(document_, image_.get(), it->use, !it->on);
    }
    // The check marks show the current image's choice: the image whose choice changes is shown.
    VImageList* list = document_->imageList();
    const int index = list->indexOf(image_->id());
    if (index >= 0)
        list->setCurrent(index);
}
