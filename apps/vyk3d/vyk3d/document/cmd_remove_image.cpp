#include "cmd_remove_image.h"

#include "cmd_add_image.h"
#include "document.h"
#include "image_group.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "scene.h"

#include "libvqt/vqtcore/vqt_string.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// An active group without photographs gives the model nothing to start from. A project read from a
// file keeps only groups with photographs and makes the first of them active when the active one
// had none; the same group takes the role here, switched as the user switches (the registered
// groups keep their placement to each other). Returns where the groups stood before, or nothing
// when the active group keeps its role.
std::optional<VCmdActiveGroup::Placement> handOnActiveRole(VDocument* document)
{
    VScene* scene = document->scene();
    Vyk3dApp::IImageGroup* active = scene->activeGroup();
    if (!active || !active->images().isEmpty())
        return std::nullopt;
    for (int i = 0; i < scene->groupCount(); ++i) {
        const auto group = scene->groupAt(i);
        if (!group || group->images().isEmpty())
            continue;
        VCmdActiveGroup::Placement before = VCmdActiveGroup::placementOf(document);
        VChangeBracket change(document, VChangeGroups);
        scene->setActiveGroup(VqtString(vdoc_group_name(group.get())).handle());
        return before;
    }
    return std::nullopt;
}

} // namespace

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
        before_ = handOnActiveRole(document_);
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
