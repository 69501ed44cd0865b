// The document's editing operations: adding and queueing images, saving them, recalibrating,
// mask operations on the current image and the per-image flags.
#include "document.h"

#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "cmd_active_group.h"
#include "cmd_add_image.h"
#include "cmd_paint.h"
#include "cmd_use_for.h"
#include "component_ids.h"
#include "image_group.h"
#include "image_list.h"
#include "image_load_queue.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "mask_op.h"
#include "paint.h"
#include "scene.h"
#include "worker_thread.h"

#include "component/name.h"
#include "component/registry.h"
#include "libvqt/vqtcore/file_stream.h"
#include "libvqt/vqtcore/image_bridge.h"
#include "libvqt/vqtcore/undo_stack.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/image_file.h"
#include "libvyk/progress.h"

#include <QCoreApplication>
#include <QImage>
#include <QStringList>

#include <vector>

namespace {

constexpr int kFileTypeBmp = 1;

} // namespace

Vcom::Ref<Vyk3dApp::IImageGroup> VDocument::findOrCreateGroup(const QString& name)
{
    VScene* s = scene();
    if (auto group = s->findGroup(name))
        return group;
    auto group = Vcom::create<Vyk3dApp::IImageGroup>(
        CLSID_VImageGroup, Vyk3dApp::IID_IImageGroup, __FILE__, __LINE__);
    if (!group)
        return nullptr;
    VqtString text(name);
    dynamic_cast<Vcom::IName*>(group.get())->setName(text.toVfcString());
    group->setColor(s->nextGroupColor());
    VChangeBracket change(this, VChangeGroups);
    s->addGroup(group.get());
    s->setActiveGroup(text.handle());
    return group;
}

void VDocument::addImage(Vyk3dApp::IImage* image)
{
    VChangeBracket change(this, VChangePixels | VChangeMasks);
    if (image->groupName().isEmpty())
        image->setGroupName(scene()->activeGroupName());
    // Only made where missing: the scene keeps the group.
    findOrCreateGroup(image->groupName());
    addCommand(new VCmdAddImage(this, image));
}

void VDocument::addImage(const QImage& picture, const QString& name)
{
    const auto image = Vcom::create<Vyk3dApp::IImage>(CLSID_VImage, Vyk3dApp::IID_IImage, __FILE__, __LINE__);
    if (!image)
        return;
    dynamic_cast<Vcom::IName*>(image.get())->setName(VqtString(name).toVfcString());
    VqtImageBridge bridge(picture);
    if (bridge.image()) {
        image->setPixels(vyk_image_convert(bridge.image(), VYK_PIXEL_BGRA32), true);
        addImage(image.get());
    }
}

void VDocument::moveImage(int id, int index)
{
    VImageList* list = imageList();
    const int from = list->indexOf(id);
    {
        // The list changes under the pipeline's feet: no step may walk it meanwhile.
        VChangeBracket change(this, VChangeAll);
        list->move(id, index);
    }
    // A drop just behind itself leaves the image where it was.
    if (from >= 0 && list->indexOf(id) != from)
        setModified(true);
}

bool VDocument::loadImages(const QStringList& files, const QString& groupName)
{
    {
        VLocked queue(lockLoadQueue());
        queue->append(files, groupName);
        // The scene's groups and planes are inputs of the steps: no step may walk them while they
        // change. The bracket ends before the queue is unlocked. More files for a group that has
        // the ground plane leave it as it is: its model stays until a photograph arrives, and
        // stays for good when none does.
        VChangeBracket change(this, VChangeGroups);
        if (const auto group = findOrCreateGroup(groupName))
            vdoc_give_ground_plane(group.get());
    }
    workerThread()->filesQueued();
    // Queued files are no change of the project yet: each photograph joins it as an undoable
    // command, which marks it, and one that does not load leaves it as it was. Until they have
    // arrived they are the user's work all the same (isLoadingImages). changed() is here for the
    // pipeline's target.
    const bool modified = isModified();
    emit changed();
    setModified(modified);
    return true;
}

bool VDocument::saveImages(const QStringList& names, int fileType)
{
    // Writing the images only reads them: the pipeline goes on, its results wait for the end.
    VReadBracket bracket(this);
    VImageList* list = imageList();
    const int n = list->count();
    if (names.size() != n)
        return false;
    VykProgress* tracker = progress();
    vyk_progress_push(tracker, 0, 1);
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        const QString text
            = QCoreApplication::translate("VDocument", "Saving image %1", "ACN_SaveImages:Progress_MSG")
                  .arg(names[i]);
        vyk_progress_set_text(tracker, text.toUtf8().constData());
        vyk_progress_set(tracker, static_cast<double>(i) / n);
        // A cancel (given while the progress was shown) stops before the next image: the files
        // written so far stay, each of them whole, and the rest are not touched.
        if (vyk_progress_is_cancelled(tracker)) {
            ok = false;
            break;
        }
        // The image hands out only formats with an alpha byte; a BMP gets 24 bits without it.
        VykImage* copy = list->at(i)->pixelsWithAlpha(VYK_PIXEL_RGBA32);
        if (copy && fileType == kFileTypeBmp) {
            VykImage* rgb = vyk_image_convert(copy, VYK_PIXEL_RGB24);
            vyk_image_free(copy);
            copy = rgb;
        }
        // Written beside the target and renamed over it when complete: a failed write leaves no
        // half file and keeps a file that was there. A file that cannot be made is a failure like
        // a failed write: the user must hear of it.
        VykStream* stream = copy ? Vqt::openReplaceStream(names[i]) : nullptr;
        if (!stream) {
            ok = false;
        } else if (vyk_image_write(copy, stream, fileType) != 0) {
            ok = Vqt::commitStream(stream);
        } else {
            Vqt::closeStream(stream);
            ok = false;
        }
        vyk_image_free(copy);
    }
    emit percentChanged(1.0);
    vyk_progress_pop(tracker);
    return ok;
}

void VDocument::recalibrate()
{
    Vyk3dApp::IImage* image = imageList()->current();
    if (!image || image->calibFixed())
        return;
    setModified(true);
    VChangeBracket change(this, VChangePixels | VChangeMasks | VChangeCalibration);
    image->setCalibration(nullptr);
}

void VDocument::recalibrateAll()
{
    setModified(true);
    VChangeBracket change(this, VChangePixels | VChangeMasks | VChangeCalibration);
    VImageList* list = imageList();
    for (int i = 0; i < list->count(); ++i) {
        Vyk3dApp::IImage* image = list->at(i);
        if (!image->calibFixed())
            image->setCalibration(nullptr);
    }
}

// The flags change before their command is pushed, so that the model they clear (a silent removal)
// goes back and forth with the command.
void VDocument::setImageUses(Vyk3dApp::IImage* image, bool shape, bool texture)
{
    if (!image)
        return;
    std::vector<VCmdUseFor::Change> changes;
    if (image->useForVoxel() != shape)
        changes.push_back({ VImageUse::Shape, shape });
    if (image->useForTexture() != texture)
        changes.push_back({ VImageUse::Texture, texture });
    if (changes.empty())
        return;
    setModified(true);
    for (const VCmdUseFor::Change& change : changes)
        VCmdUseFor::setFlag(this, image, change.use, change.on);
    addCommand(new VCmdUseFor(this, image, changes));
}

void VDocument::setImageUse(Vyk3dApp::IImage* image, VImageUse use, bool on)
{
    if (!image)
        return;
    setImageUses(image, use == VImageUse::Shape ? on : image->useForVoxel(),
        use == VImageUse::Texture ? on : image->useForTexture());
}

void VDocument::useForVoxel(bool on)
{
    setModified(true);
    setImageUse(imageList()->current(), VImageUse::Shape, on);
}

void VDocument::useForTexture(bool on)
{
    setModified(true);
    setImageUse(imageList()->current(), VImageUse::Texture, on);
}

void VDocument::setActiveGroup(const QString& name)
{
    VScene* s = scene();
    const auto group = s->findGroup(name);
    if (!group || group.get() == s->activeGroup())
        return;
    setModified(true);
    const VCmdActiveGroup::Placement before = VCmdActiveGroup::placementOf(this);
    {
        // Which groups take part and where their photographs stand is what the model and texture
        // steps read: a step working on the old placement stops, and its result is not taken.
        VChangeBracket change(this, VChangeGroups);
        s->setActiveGroup(VqtString(name).handle());
    }
    // The model it cleared (a silent removal) goes back and forth with the command.
    addCommand(new VCmdActiveGroup(this, before, VCmdActiveGroup::placementOf(this)));
}

bool VDocument::withdrawCommand(const QtCommand* command)
{
    QtUndoStack* stack = undoStack();
    if (!command || stack->currentCommand() != command)
        return false;
    stack->undo();
    stack->dropRedo();
    return true;
}

void VDocument::applyMaskOp(VMaskOp* op)
{
    Vyk3dApp::IImage* image = imageList()->current();
    auto* painter = dynamic_cast<Vyk3dApp::IImagePaint*>(image);
    if (!image || !painter) {
        delete op;
        return;
    }
    auto* command = new VCmdPaint(this, image, paint()->maskIndex());
    {
        VChangeBracket change(this, VChangeMasks);
        painter->beginPaint();
        painter->paint(op);
        if (!op->icon().isNull())
            command->setIcon(op->icon());
        delete op;
        painter->endPaint();
    }
    addCommand(command);
}

void VDocument::clearMask()
{
    applyMaskOp(new VMaskClearOp(true, paint()->maskIndex()));
}

void VDocument::fillMask()
{
    applyMaskOp(new VMaskClearOp(false, paint()->maskIndex()));
}

void VDocument::invertMask()
{
    applyMaskOp(new VMaskInvertOp(paint()->maskIndex()));
}

void VDocument::shrinkMask()
{
    applyMaskOp(new VMaskShrinkOp(paint()->maskIndex()));
}

void VDocument::growMask()
{
    applyMaskOp(new VMaskGrowOp(paint()->maskIndex()));
}
