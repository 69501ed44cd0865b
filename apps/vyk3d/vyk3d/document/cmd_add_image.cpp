#include "cmd_add_image.h"

#include "document.h"
#include "icons.h"
#include "image_group.h"
#include "image_list.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "scene.h"

#include "component/name.h"
#include "component/tree.h"
#include "libvqt/vqtcore/vqt_string.h"

#include <QCoreApplication>

VCmdAddImage::VCmdAddImage(VDocument* document, Vyk3dApp::IImage* image)
    : QtCommand(QCoreApplication::translate("VCmdAddImage", "Add image %1", "CMD_Image:AddDesc").arg(imageName(image)), true)
    , document_(document)
    , image_(Vcom::Ref<Vyk3dApp::IImage>::share(image))
{
    setIcon(vdoc_icon("libvyk3d", "action_open"));
}

VCmdAddImage::~VCmdAddImage() = default;

void VCmdAddImage::redo()
{
    if (before_)
        VCmdActiveGroup::place(document_, *before_);
    before_.reset();
    insertImage(document_, image_.get(), index_);
}

void VCmdAddImage::undo()
{
    index_ = takeOutImage(document_, image_.get());
    before_ = VCmdActiveGroup::handOnFromEmpty(document_);
}

unsigned VCmdAddImage::cost() const
{
    return imageCost(image_.get());
}

void VCmdAddImage::insertImage(VDocument* document, Vyk3dApp::IImage* image, int index)
{
    VChangeBracket change(document, VChangeAll);
    VScene* scene = document->scene();
    auto* node = dynamic_cast<Vcom::ITree*>(image);
    if (const auto group = scene->findGroup(image->groupName())) {
        node->setParent(dynamic_cast<Vcom::ITree*>(group.get()));
    } else if (Vyk3dApp::IImageGroup* active = scene->activeGroup()) {
        node->setParent(dynamic_cast<Vcom::ITree*>(active));
    }
    document->imageList()->insert(image, index);
}

int VCmdAddImage::takeOutImage(VDocument* document, Vyk3dApp::IImage* image)
{
    VChangeBracket change(document, VChangeAll);
    VImageList* list = document->imageList();
    const int index = list->indexOf(image->id());
    list->remove(image);
    dynamic_cast<Vcom::ITree*>(image)->setParent(nullptr);
    return index;
}

unsigned VCmdAddImage::imageCost(Vyk3dApp::IImage* image)
{
    const int64_t bytes = static_cast<int64_t>(image->width()) * image->height() * 4 + 1024;
    return static_cast<unsigned>(std::min<int64_t>(bytes, UINT32_MAX));
}

QString VCmdAddImage::imageName(Vyk3dApp::IImage* image)
{
    auto* named = dynamic_cast<Vcom::IName*>(image);
    return named ? VqtString(named->getName()).toQString() : QString();
}
