// The document's editing operations: images joining or creating groups through undoable adds,
// queued files with their group's ground plane, saving images, recalibration sparing fixed
// calibrations, step commands merging, mask slots as one undoable command, the use-for choices as
// undoable commands that take the models they clear and cause with them.
#include "apps/vyk3d/vyk3d/document/cmd_active_group.h"
#include "apps/vyk3d/vyk3d/document/cmd_image_adaptor.h"
#include "apps/vyk3d/vyk3d/document/cmd_paint.h"
#include "apps/vyk3d/vyk3d/document/cmd_remove_image.h"
#include "apps/vyk3d/vyk3d/document/cmd_step.h"
#include "apps/vyk3d/vyk3d/document/cmd_use_for.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_edit_handler.h"
#include "apps/vyk3d/vyk3d/document/image_group.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/image_load_queue.h"
#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/document/step_inputs.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "apps/vyk3d/vyk3d/document/voxel_commands.h"
#include "apps/vyk3d/vyk3d/document/voxel_manager.h"
#include "apps/vyk3d/vyk3d/document/worker_thread.h"
#include "component/name.h"
#include "component/transform.h"
#include "libvqt/vqt/tests/support/vqt_test_support.h"
#include "libvqt/vqtcore/undo_stack.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/image.h"
#include "libvyk/image_file.h"
#include "libvyk/mat4.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace {

using doc_test::ImageRef;

void setPicture(Vyk3dApp::IImage* image, int w, int h)
{
    // Object pixels (an opaque alpha) on the left half.
    image->setPixels(doc_test::makeImage(w, h,
                         [w](int x, int y) {
                             const uint32_t alpha = x < w / 2 ? 0xffu : 0u;
                             return (alpha << 24) | (static_cast<uint32_t>(x * 20) << 16)
                                 | (static_cast<uint32_t>(y * 30) << 8) | 0x11u;
                         })
                         .release(),
        true);
}

struct CalibLog : Vcom::Slots<> {
    void onImage(Vyk3dApp::IImage* image) { images.push_back(image); }
    std::vector<Vyk3dApp::IImage*> images;
};

bool inGroup(VDocument& doc, const QString& name, Vyk3dApp::IImage* image)
{
    const auto group = doc.scene()->findGroup(name);
    return group && group->images().contains(image);
}

TEST(DocumentEditing, AddedImagesJoinOrCreateTheirGroups)
{
    VDocument doc;
    ImageRef a, b, c;
    for (ImageRef* ref : { &a, &b, &c })
        setPicture(ref->get(), 8, 6);
    a->setGroupName("G1");
    doc.addImage(a.get());
    EXPECT_EQ(doc.scene()->activeGroupName(), "G1");
    doc.addImage(b.get()); // no group name: the active group's
    EXPECT_EQ(b->groupName(), "G1");
    EXPECT_TRUE(inGroup(doc, "G1", b.get()));
    c->setGroupName("G2");
    doc.addImage(c.get());
    EXPECT_EQ(doc.scene()->activeGroupName(), "G2");
    EXPECT_TRUE(inGroup(doc, "G2", c.get()));
    EXPECT_EQ(doc.imageList()->count(), 3);

    doc.undo();
    doc.undo();
    EXPECT_EQ(doc.imageList()->count(), 1);
    EXPECT_FALSE(inGroup(doc, "G1", b.get()));
    doc.redo();
    EXPECT_EQ(doc.imageList()->indexOf(b->id()), 1);
    EXPECT_TRUE(inGroup(doc, "G1", b.get()));
    doc.clear();
}

TEST(DocumentEditing, RemovalUndoesToTheOldPositionAndGroup)
{
    VDocument doc;
    ImageRef images[5];
    for (ImageRef& image : images) {
        setPicture(image.get(), 4, 4);
        image->setGroupName("G");
        doc.addImage(image.get());
    }
    doc.addCommand(new VCmdRemoveImage(&doc, images[2].get()));
    EXPECT_EQ(doc.imageList()->count(), 4);
    EXPECT_FALSE(inGroup(doc, "G", images[2].get()));
    doc.undo();
    EXPECT_EQ(doc.imageList()->indexOf(images[2]->id()), 2);
    EXPECT_TRUE(inGroup(doc, "G", images[2].get()));
    doc.clear();
}

// Files queued for a group bring it with the ground plane once: more files for it leave what its
// model is made from as it was until a photograph arrives.
TEST(DocumentEditing, QueuedFilesBringTheirGroupWithTheGroundPlane)
{
    VDocument doc;
    const size_t before = doc.workerThread()->changeBitsLog().size();
    EXPECT_TRUE(doc.loadImages({ "a.jpg", "b.jpg" }, "Scan"));
    const uint64_t model = vdoc_step_inputs(&doc, doc.settings(), 4);
    EXPECT_TRUE(doc.loadImages({ "c.jpg" }, "Scan"));
    EXPECT_EQ(vdoc_step_inputs(&doc, doc.settings(), 4), model);
    EXPECT_EQ(dynamic_cast<VImageGroup*>(doc.scene()->findGroup("Scan").get())->planeCount(), 1);
    // The group and its plane change inside a bracket of the groups.
    EXPECT_EQ(doc.workerThread()->changeBitsLog()[before], unsigned(VChangeGroups));
    VImageLoadQueue* queue = doc.lockLoadQueue();
    EXPECT_EQ(queue->total(), 3);
    EXPECT_EQ(queue->take(), (QStringList { "a.jpg", "Scan" }));
    queue->unlock();
    {
        const auto group = doc.scene()->findGroup("Scan");
        ASSERT_TRUE(group);
        EXPECT_NE(group->findPlane({ 0, 0, 0 }, 0), nullptr);
    }
    EXPECT_EQ(doc.scene()->activeGroupName(), "Scan");
    // The files are the user's work, but no change of the project until they arrive.
    EXPECT_TRUE(doc.isLoadingImages());
    EXPECT_FALSE(doc.isModified());
}

TEST(DocumentEditing, SavedImagesCarryTheMaskOnlyWhereTheFormatHasAlpha)
{
    VDocument doc;
    ImageRef image;
    setPicture(image.get(), 8, 6);
    doc.addImage(image.get());
    const QString dir = vqt_test::scratchDir("save_images");
    const QString png = dir + "/a.png", bmp = dir + "/a.bmp";
    ASSERT_TRUE(doc.saveImages({ png }, 4));
    VykImage* read = vyk_image_load(png.toUtf8().constData(), VYK_PIXEL_RGBA32);
    ASSERT_NE(read, nullptr);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(read->pixels[(y * 8 + x) * 4 + 3], x < 4 ? 255 : 0) << x << "," << y;
    vyk_image_free(read);

    ASSERT_TRUE(doc.saveImages({ bmp }, 1));
    QFile file(bmp);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_GT(bytes.size(), 30);
    EXPECT_EQ(bytes.left(2), "BM");
    EXPECT_EQ(static_cast<uint8_t>(bytes[28]), 24); // bits per pixel

    EXPECT_FALSE(doc.saveImages({ png, bmp }, 4)); // one name per image
    EXPECT_FALSE(doc.saveImages({ dir + "/missing/a.png" }, 4));
    doc.clear();
}

// A cancel stops the series before the next image: what was written stays whole, the rest of the
// names are not touched, and the document is as it was. The next run is not cancelled.
TEST(DocumentEditing, CancelledSavingOfImagesKeepsTheImagesWrittenSoFar)
{
    VDocument doc;
    for (int i = 0; i < 3; ++i) {
        ImageRef image;
        setPicture(image.get(), 8, 6);
        doc.addImage(image.get());
    }
    doc.setModified(false);
    const QString dir = vqt_test::scratchDir("save_images_cancel");
    const QStringList names = { dir + "/s001.png", dir + "/s002.png", dir + "/s003.png" };
    {
        QFile old(names[2]);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older file");
    }
    // The user's Cancel, given while the second image's progress shows.
    int reports = 0;
    const QMetaObject::Connection cancelling = QObject::connect(&doc, &VDocument::progressPercent, [&] {
        if (++reports == 2)
            doc.cancelProgress();
    });
    EXPECT_FALSE(doc.saveImages(names, 4));
    QObject::disconnect(cancelling);
    EXPECT_TRUE(doc.progressCancelled());
    VykImage* first = vyk_image_load(names[0].toUtf8().constData(), VYK_PIXEL_RGBA32);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 8);
    EXPECT_EQ(first->height, 6);
    vyk_image_free(first);
    EXPECT_FALSE(QFile::exists(names[1]));
    QFile old(names[2]);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "an older file");
    old.close();
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList({ "s001.png", "s003.png" }));
    EXPECT_EQ(doc.imageList()->count(), 3);
    EXPECT_FALSE(doc.isModified());

    EXPECT_TRUE(doc.saveImages(names, 4));
    EXPECT_FALSE(doc.progressCancelled());
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList({ "s001.png", "s002.png", "s003.png" }));
    doc.clear();
}

TEST(DocumentEditing, RecalibrationSparesFixedCalibrations)
{
    VDocument doc;
    ImageRef fixed, free;
    for (ImageRef* ref : { &fixed, &free }) {
        setPicture(ref->get(), 4, 4);
        doc.addImage(ref->get());
    }
    fixed->setCalibFixed(true);
    CalibLog log;
    fixed->calibChangedSignal()->connect(&log, &CalibLog::onImage);
    free->calibChangedSignal()->connect(&log, &CalibLog::onImage);
    doc.recalibrateAll();
    EXPECT_EQ(log.images, (std::vector<Vyk3dApp::IImage*> { free.get() }));
    doc.imageList()->setCurrent(0);
    doc.recalibrate();
    EXPECT_EQ(log.images.size(), 1u);
    doc.clear();
}

TEST(DocumentEditing, OnlyFollowingStepChangesMerge)
{
    VDocument doc;
    doc.setStep(1);
    VCmdStep first(&doc, 2); // 1 -> 2
    first.redo();
    VCmdStep second(&doc, 3); // 2 -> 3
    second.redo();
    EXPECT_TRUE(first.mergeWith(&second));
    EXPECT_EQ(first.oldStep(), 1);
    EXPECT_EQ(first.newStep(), 3);
    first.undo();
    EXPECT_EQ(doc.step(), 1);
    first.redo();
    EXPECT_EQ(doc.step(), 3);
    EXPECT_EQ(first.cost(), 12u);

    VCmdStep apart(&doc, 4); // 3 -> 4 follows 1 -> 3; 0 -> 4 below does not
    doc.setStep(0);
    VCmdStep fromZero(&doc, 4);
    EXPECT_FALSE(first.mergeWith(&fromZero));
    EXPECT_EQ(first.newStep(), 3);
    EXPECT_TRUE(first.mergeWith(&apart));
    EXPECT_EQ(first.newStep(), 4);
    QtCommand other(QStringLiteral("other"), true);
    EXPECT_FALSE(first.mergeWith(&other));
}

TEST(DocumentEditing, MaskSlotIsOneUndoableCommand)
{
    VDocument doc;
    ImageRef image;
    setPicture(image.get(), 6, 4);
    doc.addImage(image.get());
    doc.imageList()->setCurrent(0);
    const size_t commands = doc.undoStack()->undoCommands().size();
    doc.paint()->setMaskIndex(0);
    doc.fillMask();
    ASSERT_EQ(doc.undoStack()->undoCommands().size(), commands + 1);
    EXPECT_NE(qobject_cast<VCmdPaint*>(doc.undoStack()->undoCommands().back()), nullptr);
    VykImage* plane = image->maskPlane(0);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(plane->pixels[i], 255);
    vyk_image_free(plane);
    doc.undo();
    plane = image->maskPlane(0);
    EXPECT_EQ(plane->pixels[0], 255);
    EXPECT_EQ(plane->pixels[5], 0);
    vyk_image_free(plane);
    doc.clear();
}

// A 12 x 9 picture in the group "G", added to the document as its current image.
void addCurrentImage(VDocument& doc, Vyk3dApp::IImage* image)
{
    setPicture(image, 12, 9);
    image->setGroupName("G");
    doc.addImage(image);
    doc.imageList()->setCurrent(0);
}

// The voxel model the manager holds now; null for none.
VVoxel* modelOf(VDocument& doc)
{
    const auto model = doc.voxelManager()->voxel();
    return dynamic_cast<VVoxel*>(model.get());
}

// What the pipeline does with a model it built: one more command.
VVoxel* buildModel(VDocument& doc)
{
    auto* model = new VVoxel;
    doc.addCommand(new VCmdAddVoxel(doc.voxelManager(), model));
    model->Release();
    return model;
}

// Undone and redone as the window's Undo and Redo do it: on the stack itself.
TEST(DocumentEditing, UseForChoicesAreUndoableStepsThatTakeTheirModelsAlong)
{
    const struct {
        VCmdUseFor::Use use;
        const char* description;
    } cases[] = { { VCmdUseFor::Shape, "Do not use view for the shape" },
        { VCmdUseFor::Texture, "Do not use view for the texture" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        VDocument doc;
        ImageRef image;
        dynamic_cast<Vcom::IName*>(image.get())->setName(VqtString(QStringLiteral("view")).toVfcString());
        addCurrentImage(doc, image.get());
        VVoxel* first = buildModel(doc);
        const bool shape = c.use == VCmdUseFor::Shape;
        auto flag = [&] { return shape ? image->useForVoxel() : image->useForTexture(); };
        const int steps = int(doc.undoStack()->undoCommands().size());

        shape ? doc.useForVoxel(false) : doc.useForTexture(false);
        EXPECT_FALSE(flag());
        ASSERT_EQ(int(doc.undoStack()->undoCommands().size()), steps + 1);
        EXPECT_EQ(doc.undoStack()->undoDescription(), c.description);
        // A shape choice clears the model; the pipeline builds the next one, which joins the choice.
        VVoxel* second = nullptr;
        if (shape) {
            EXPECT_EQ(modelOf(doc), nullptr);
            second = buildModel(doc);
            EXPECT_EQ(modelOf(doc), second);
            EXPECT_EQ(int(doc.undoStack()->undoCommands().size()), steps + 1);
        } else {
            EXPECT_EQ(modelOf(doc), first);
        }

        // Another image is current meanwhile: undo shows the image whose choice it changes.
        doc.imageList()->setCurrent(-1);
        QSignalSpy changed(&doc, &VDocument::changed);
        const std::vector<unsigned>& told = doc.workerThread()->changeBitsLog();
        const size_t mark = told.size();
        doc.undoStack()->undo();
        // The model's steps wait until the undo has run to its end, the removal before the choice
        // included: they would otherwise build a model again in between. The whole undo runs
        // inside a bracket that meets their inputs.
        ASSERT_GT(told.size(), mark);
        EXPECT_EQ(told[mark] & vStepInputMask(4), vStepInputMask(4) & VChangeAll);
        EXPECT_EQ(told.back(), 0u);
        EXPECT_EQ(doc.changeBits(), 0u);
        vqt_test::settle();
        EXPECT_TRUE(flag());
        EXPECT_EQ(modelOf(doc), first);
        EXPECT_EQ(doc.imageList()->current(), image.get());
        EXPECT_GE(changed.count(), 1);
        EXPECT_EQ(int(doc.undoStack()->undoCommands().size()), steps);
        EXPECT_TRUE(doc.canRedo());

        changed.clear();
        doc.undoStack()->redo();
        vqt_test::settle();
        EXPECT_EQ(doc.changeBits(), 0u);
        EXPECT_FALSE(flag());
        EXPECT_EQ(modelOf(doc), shape ? second : first);
        EXPECT_GE(changed.count(), 1);
        EXPECT_FALSE(doc.canRedo());
        doc.clear();
    }
}

// Which group is active, and each group's registration and matrix.
bool samePlacement(const VCmdActiveGroup::Placement& x, const VCmdActiveGroup::Placement& y)
{
    if (x.active != y.active || x.groups.size() != y.groups.size())
        return false;
    for (size_t i = 0; i < x.groups.size(); ++i) {
        if (x.groups[i].name != y.groups[i].name || x.groups[i].registered != y.groups[i].registered)
            return false;
        for (int k = 0; k < 16; ++k) {
            if (std::fabs(x.groups[i].local.m[k] - y.groups[i].local.m[k]) > 1e-12)
                return false;
        }
    }
    return true;
}

// Another group made active is one undoable step with the model built for it: undo brings back
// the group that was active, where every group stood and which were registered, and the model of
// that; never a model of the other group.
TEST(DocumentEditing, AGroupMadeActiveIsUndoneWithItsModelAndThePlacementOfEveryGroup)
{
    VDocument doc;
    ImageRef a, b, c;
    for (auto [image, group] : { std::pair { a.get(), "A" }, { b.get(), "B" }, { c.get(), "C" } }) {
        setPicture(image, 12, 9);
        image->setGroupName(group);
        doc.addImage(image);
    }
    doc.setActiveGroup(QStringLiteral("A"));
    // B stands registered beside A, shifted; C is not registered.
    const auto groupOf = [&](const char* name) { return doc.scene()->findGroup(QString::fromLatin1(name)); };
    VykMat4 shifted;
    vyk_mat4_identity(&shifted);
    shifted.m[12] = 2.5;
    groupOf("B")->setRegistered(true);
    dynamic_cast<Vcom::ITransform*>(groupOf("B").get())->setMatrix(&shifted);
    const VCmdActiveGroup::Placement before = VCmdActiveGroup::placementOf(&doc);
    VVoxel* first = buildModel(doc);
    const int steps = int(doc.undoStack()->undoCommands().size());

    for (const char* name : { "B", "C" }) {
        SCOPED_TRACE(name);
        doc.setActiveGroup(QString::fromLatin1(name));
        EXPECT_EQ(doc.scene()->activeGroupName(), name);
        EXPECT_EQ(modelOf(doc), nullptr);
        ASSERT_EQ(int(doc.undoStack()->undoCommands().size()), steps + 1);
        EXPECT_EQ(doc.undoStack()->undoDescription(), QStringLiteral("Make %1 the active group").arg(name));
        const VCmdActiveGroup::Placement after = VCmdActiveGroup::placementOf(&doc);
        VVoxel* second = buildModel(doc);
        EXPECT_EQ(int(doc.undoStack()->undoCommands().size()), steps + 1);

        doc.undoStack()->undo();
        vqt_test::settle();
        EXPECT_TRUE(samePlacement(VCmdActiveGroup::placementOf(&doc), before));
        EXPECT_EQ(modelOf(doc), first);
        EXPECT_EQ(doc.changeBits(), 0u);
        doc.undoStack()->redo();
        vqt_test::settle();
        EXPECT_TRUE(samePlacement(VCmdActiveGroup::placementOf(&doc), after));
        EXPECT_EQ(modelOf(doc), second);
        doc.undoStack()->undo();
        vqt_test::settle();
        EXPECT_EQ(modelOf(doc), first);
    }
    doc.clear();
}

// A photograph removed (Delete) that leaves the active group without photographs hands the role
// on, as a project read from a file has it: to the first group, in the scene's order, that has
// photographs. One undo brings back the photograph, the group that was active with the placement of
// every group, and the model of before; the model built after the removal goes with it.
TEST(DocumentEditing, RemovingTheActiveGroupsLastPhotographHandsTheRoleOn)
{
    const struct {
        const char* what;
        std::vector<const char*> groups; // of the photographs, in order
        std::vector<int> removed; // photographs, in order; the last one is the case's removal
        const char* after; // the active group after it ("C" before)
    } cases[] = {
        { "the last of the active group", { "A", "B", "C" }, { 2 }, "A" },
        { "past a group emptied before", { "A", "B", "C" }, { 0, 2 }, "B" },
        { "the active group keeps one", { "A", "C", "C" }, { 2 }, "C" },
        { "the last of another group", { "A", "B", "C" }, { 0 }, "C" },
        { "the project's last", { "C" }, { 0 }, "C" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VDocument doc;
        std::vector<std::unique_ptr<ImageRef>> photos;
        for (const char* group : c.groups) {
            photos.push_back(std::make_unique<ImageRef>());
            setPicture(photos.back()->get(), 12, 9);
            photos.back()->get()->setGroupName(QString::fromLatin1(group));
            doc.addImage(photos.back()->get());
        }
        const auto remove = [&](Vyk3dApp::IImage* image) {
            doc.imageList()->setCurrent(doc.imageList()->indexOf(image->id()));
            doc.editHandler()->deleteImage();
        };
        doc.setActiveGroup(QStringLiteral("C"));
        for (size_t i = 0; i + 1 < c.removed.size(); ++i)
            remove(photos[size_t(c.removed[i])]->get());
        ASSERT_EQ(doc.scene()->activeGroupName(), "C");
        VVoxel* first = buildModel(doc);
        const VCmdActiveGroup::Placement before = VCmdActiveGroup::placementOf(&doc);
        const int steps = int(doc.undoStack()->undoCommands().size());
        Vyk3dApp::IImage* photo = photos[size_t(c.removed.back())]->get();
        const int index = doc.imageList()->indexOf(photo->id());

        remove(photo);
        EXPECT_EQ(doc.imageList()->indexOf(photo->id()), -1);
        EXPECT_EQ(doc.scene()->activeGroupName(), c.after);
        const bool handedOn = QString::fromLatin1(c.after) != "C";
        // The model of the old active group goes; the next one, built for the new, joins the removal.
        EXPECT_EQ(modelOf(doc), handedOn ? nullptr : first);
        VVoxel* second = handedOn ? buildModel(doc) : first;
        EXPECT_EQ(int(doc.undoStack()->undoCommands().size()), steps + 1);
        const VCmdActiveGroup::Placement after = VCmdActiveGroup::placementOf(&doc);

        doc.undoStack()->undo();
        vqt_test::settle();
        EXPECT_EQ(doc.imageList()->indexOf(photo->id()), index);
        EXPECT_TRUE(inGroup(doc, photo->groupName(), photo));
        EXPECT_TRUE(samePlacement(VCmdActiveGroup::placementOf(&doc), before));
        EXPECT_EQ(modelOf(doc), first);
        EXPECT_EQ(doc.changeBits(), 0u);
        ASSERT_TRUE(doc.canRedo());

        doc.undoStack()->redo();
        vqt_test::settle();
        EXPECT_EQ(doc.imageList()->indexOf(photo->id()), -1);
        EXPECT_TRUE(samePlacement(VCmdActiveGroup::placementOf(&doc), after));
        EXPECT_EQ(modelOf(doc), second);
        doc.clear();
    }
}

// The undo of an add that leaves the active group it made without photographs hands the role on
// the same way: the model is carved from a group that has photographs; the redo makes the new
// group active again with the photograph.
TEST(DocumentEditing, UndoingAnAddThatEmptiesTheActiveGroupHandsTheRoleOn)
{
    VDocument doc;
    ImageRef first, added;
    setPicture(first.get(), 12, 9);
    first->setGroupName(QStringLiteral("A"));
    doc.addImage(first.get());
    setPicture(added.get(), 12, 9);
    added->setGroupName(QStringLiteral("B")); // a new group, made active
    doc.addImage(added.get());
    ASSERT_EQ(doc.scene()->activeGroupName(), "B");
    const VCmdActiveGroup::Placement after = VCmdActiveGroup::placementOf(&doc);

    doc.undo();
    EXPECT_EQ(doc.imageList()->indexOf(added->id()), -1);
    EXPECT_EQ(doc.scene()->activeGroupName(), "A") << "the emptied group stays, not active";
    doc.redo();
    EXPECT_TRUE(inGroup(doc, QStringLiteral("B"), added.get()));
    EXPECT_EQ(doc.scene()->activeGroupName(), "B");
    EXPECT_TRUE(samePlacement(VCmdActiveGroup::placementOf(&doc), after));
    doc.clear();
}

// The order of the images is the project's: a move that changes it marks the project modified, one
// that leaves every image in its place (onto itself, just behind itself) does not.
TEST(DocumentEditing, MovingAnImageMarksTheProjectOnlyWhenTheOrderChanges)
{
    const struct {
        int from, to;
        std::vector<int> order; // the photographs' numbers after the move
        bool modified;
    } cases[] = {
        { 3, 1, { 0, 3, 1, 2, 4 }, true },
        { 0, 5, { 1, 2, 3, 4, 0 }, true },
        { 2, 2, { 0, 1, 2, 3, 4 }, false },
        { 2, 3, { 0, 1, 2, 3, 4 }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        VDocument doc;
        ImageRef photos[5];
        for (ImageRef& photo : photos) {
            setPicture(photo.get(), 4, 4);
            doc.addImage(photo.get());
        }
        doc.setModified(false);
        doc.moveImage(photos[c.from]->id(), c.to);
        std::vector<int> order;
        for (int i = 0; i < doc.imageList()->count(); ++i) {
            for (int k = 0; k < 5; ++k) {
                if (doc.imageList()->at(i) == photos[k].get())
                    order.push_back(k);
            }
        }
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(doc.isModified(), c.modified);
        EXPECT_EQ(doc.changeBits(), 0u);
        doc.clear();
    }
}

TEST(DocumentEditing, AModelAfterAnotherCommandOrWithStepsToRedoStandsAlone)
{
    VDocument doc;
    ImageRef image;
    addCurrentImage(doc, image.get());
    buildModel(doc);
    doc.useForVoxel(false);
    const int steps = int(doc.undoStack()->undoCommands().size());
    // A stroke after the choice: the model built then is a step of its own.
    doc.paint()->setMaskIndex(1);
    doc.invertMask();
    VVoxel* model = buildModel(doc);
    EXPECT_EQ(int(doc.undoStack()->undoCommands().size()), steps + 2);
    doc.undo();
    EXPECT_EQ(modelOf(doc), nullptr);
    EXPECT_FALSE(image->useForVoxel());

    // With the stroke undone as well, the choice is the newest step but the stroke waits to be
    // redone: a model then does not join the choice.
    doc.undo();
    buildModel(doc);
    EXPECT_EQ(int(doc.undoStack()->undoCommands().size()), steps + 1);
    EXPECT_FALSE(doc.canRedo());
    (void)model;
    doc.clear();
}

// A change whose undo tells of itself through a signal that clears the model (a calibration put
// back that the model was not made from, say).
struct ClearsTheModelOnUndo : QtCommand {
    explicit ClearsTheModelOnUndo(VDocument* doc)
        : QtCommand(QStringLiteral("change"))
        , doc(doc)
    {
    }
    void undo() override { doc->clearVoxel(); }
    VDocument* doc;
};

// A model cleared inside an undo goes without a step of its own, which would join the history
// after the undo and throw away what there is to redo.
TEST(DocumentEditing, AModelClearedInsideAnUndoLeavesTheRedo)
{
    VDocument doc;
    ImageRef image;
    addCurrentImage(doc, image.get());
    buildModel(doc);
    doc.addCommand(new ClearsTheModelOnUndo(&doc));
    doc.undo();
    EXPECT_EQ(modelOf(doc), nullptr);
    EXPECT_TRUE(doc.canRedo());
    EXPECT_EQ(doc.undoStack()->redoDescription(), QStringLiteral("change"));
    doc.clear();
}

// What the walk compares: the listed images in order with their mask bytes, the step and whether
// a voxel model is held.
struct State {
    std::vector<int> ids;
    std::vector<std::vector<uint8_t>> masks;
    int step = 0;
    bool voxel = false;
    bool operator==(const State&) const = default;
};

State stateOf(VDocument& doc)
{
    State s;
    for (int i = 0; i < doc.imageList()->count(); ++i) {
        Vyk3dApp::IImage* image = doc.imageList()->at(i);
        s.ids.push_back(image->id());
        VykImage* plane = image->maskPlane(0);
        std::vector<uint8_t> bytes(plane->pixels, plane->pixels + plane->width * plane->height);
        vyk_image_free(plane);
        for (int bit = 1; bit < 4; ++bit) {
            plane = image->maskPlane(bit);
            for (int k = 0; k < plane->width * plane->height; ++k)
                bytes[k] |= plane->pixels[k] & (1 << bit);
            vyk_image_free(plane);
        }
        s.masks.push_back(bytes);
    }
    s.step = doc.step();
    s.voxel = doc.hasVoxel();
    return s;
}

TEST(DocumentEditing, RandomWalksUndoToTheFirstStateAndRedoToTheLast)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        VDocument doc;
        std::vector<ImageRef> pool(4);
        for (ImageRef& image : pool) {
            setPicture(image.get(), 12, 9);
            image->setGroupName("Walk");
        }
        doc.addImage(pool[0].get());
        doc.imageList()->setCurrent(0);
        // Start from a described step so that silent commands bind to later ones; one of a mask the
        // model is not carved from, which a model set next would join.
        doc.paint()->setMaskIndex(1);
        doc.clearMask();
        const int startDepth = static_cast<int>(doc.undoStack()->undoCommands().size());
        const State first = stateOf(doc);
        for (int move = 0; move < 40; ++move) {
            VImageList* list = doc.imageList();
            if (list->count() > 0 && list->currentIndex() < 0)
                list->setCurrent(0);
            switch (pick(7)) {
            case 0: { // a stroke through the adaptor
                if (list->count() == 0)
                    break;
                VCmdImageAdaptor* adaptor = new VCmdImageAdaptor;
                adaptor->setImage(list->current());
                adaptor->setDocument(&doc);
                adaptor->beginPaint();
                VMaskRectOp rect(QRect(pick(10), pick(7), 1 + pick(5), 1 + pick(4)), pick(2) == 1, pick(4));
                adaptor->paint(&rect);
                adaptor->endPaint();
                adaptor->Release();
                break;
            }
            case 1: // a mask operation
                if (list->count() == 0)
                    break;
                doc.paint()->setMaskIndex(pick(4));
                switch (pick(3)) {
                case 0:
                    doc.invertMask();
                    break;
                case 1:
                    doc.growMask();
                    break;
                default:
                    doc.fillMask();
                    break;
                }
                break;
            case 2: { // an image added
                ImageRef& image = pool[pick(4)];
                if (list->indexOf(image->id()) < 0)
                    doc.addImage(image.get());
                break;
            }
            case 3: // an image removed
                if (list->count() > 1)
                    doc.addCommand(new VCmdRemoveImage(&doc, list->at(pick(list->count()))));
                break;
            case 4: // a step change, bound to the next described command
                doc.addCommand(new VCmdStep(&doc, pick(5)));
                break;
            case 5: { // a model set or cleared
                if (doc.hasVoxel()) {
                    doc.clearVoxel();
                } else {
                    auto* model = new VVoxel;
                    doc.addCommand(new VCmdAddVoxel(doc.voxelManager(), model));
                    model->Release();
                }
                break;
            }
            default: // undo or redo
                if (pick(2) == 0 && doc.canUndo()
                    && static_cast<int>(doc.undoStack()->undoCommands().size()) > startDepth)
                    doc.undo();
                else if (doc.canRedo())
                    doc.redo();
                break;
            }
        }
        // End on a described command so that no silent one is left pending.
        if (doc.imageList()->count() == 0)
            doc.addImage(pool[0].get());
        doc.imageList()->setCurrent(0);
        doc.invertMask();
        const State last = stateOf(doc);
        EXPECT_NE(last, first);
        EXPECT_GT(static_cast<int>(doc.undoStack()->undoCommands().size()), startDepth + 5)
            << "seed " << seed;
        while (static_cast<int>(doc.undoStack()->undoCommands().size()) > startDepth)
            doc.undo();
        EXPECT_EQ(stateOf(doc), first) << "seed " << seed;
        while (doc.canRedo())
            doc.redo();
        EXPECT_EQ(stateOf(doc), last) << "seed " << seed;
        doc.clear();
    }
}

TEST(DocumentEditing, StrokesClearTheResultsTheirMaskFeeds)
{
    const struct {
        int bit;
        unsigned clearBracket; // the bracket of the clearing slot
        bool clearsModel;
    } cases[] = { { 0, 0x80, true }, { 1, 0x800, false }, { 2, 0x800, false }, { 3, 0x300, false } };
    for (const auto& c : cases) {
        VDocument doc;
        ImageRef image;
        addCurrentImage(doc, image.get());
        auto* model = new VVoxel;
        doc.addCommand(new VCmdAddVoxel(doc.voxelManager(), model));
        model->Release();
        const size_t mark = doc.workerThread()->changeBitsLog().size();
        doc.paint()->setMaskIndex(c.bit);
        doc.invertMask();
        const std::vector<unsigned>& log = doc.workerThread()->changeBitsLog();
        EXPECT_NE(
            std::find(log.begin() + static_cast<long>(mark), log.end(), c.clearBracket | 0x4u), log.end())
            << c.bit;
        EXPECT_EQ(doc.hasVoxel(), !c.clearsModel) << c.bit;
        doc.clear();
    }
}

TEST(DocumentEditing, ModelStrokeUndoRedoKeepsTheStackSound)
{
    VDocument doc;
    ImageRef image;
    addCurrentImage(doc, image.get());
    auto* model = new VVoxel;
    doc.addCommand(new VCmdAddVoxel(doc.voxelManager(), model));
    model->Release();
    const State withModel = stateOf(doc);
    doc.paint()->setMaskIndex(0);
    doc.invertMask(); // clears the model through a silent removal
    const State stroked = stateOf(doc);
    EXPECT_FALSE(stroked.voxel);
    doc.undo(); // the mask goes back; its reaction waits for the undo to finish
    EXPECT_EQ(stateOf(doc).masks, withModel.masks);
    doc.redo();
    EXPECT_EQ(stateOf(doc).masks, stroked.masks);
    EXPECT_FALSE(doc.hasVoxel());
    // The stack never stands on an undone command: undoing everything returns to the start.
    while (doc.canUndo())
        doc.undo();
    EXPECT_EQ(doc.imageList()->count(), 0);
    doc.clear();
}

} // namespace
