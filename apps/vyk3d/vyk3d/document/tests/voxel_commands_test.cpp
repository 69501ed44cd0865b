// VCmdAddVoxel and VCmdRemoveVoxel on the real undo stack.
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "apps/vyk3d/vyk3d/document/tests/voxel_scene_support.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "apps/vyk3d/vyk3d/document/voxel_commands.h"
#include "apps/vyk3d/vyk3d/document/voxel_manager.h"
#include "geometry/volume.h"
#include "libvqt/vqt/tests/support/vqt_test_support.h"
#include "libvqt/vqtcore/undo_stack.h"

#include <gtest/gtest.h>

#include <QTranslator>

namespace {

using namespace voxel_test;

// A model of a raw volume of the given bytes (nx = 10, ny = 10).
VVoxel* modelOf(int bytes)
{
    auto* model = new VVoxel;
    if (bytes > 0)
        model->setVolume(v3d_volume_new(V3D_STORAGE_RAW, 10, 10, bytes / 100));
    return model;
}

Vyk3dApp::IVoxel* current(VVoxelManager* manager)
{
    return manager->voxel().get(); // the scene's tree still holds it
}

struct Fixture {
    VoxelScene scene;
    VVoxelManager* manager = new VVoxelManager;
    QtUndoStack stack;

    Fixture()
    {
        manager->setScene(scene.scene);
        scene.addGroup();
    }
    ~Fixture()
    {
        stack.clear();
        manager->Release();
    }
};

class VoxelCommands : public doc_test::NoLeftoverComponents
{
};

TEST_F(VoxelCommands, AddIsUndoneAndRedone)
{
    Fixture f;
    VVoxel* model = modelOf(3000);
    f.stack.push(new VCmdAddVoxel(f.manager, model));
    EXPECT_TRUE(f.manager->hasVoxel());
    EXPECT_EQ(current(f.manager), static_cast<Vyk3dApp::IVoxel*>(model));
    f.stack.undo();
    EXPECT_FALSE(f.manager->hasVoxel());
    EXPECT_EQ(current(f.manager), nullptr);
    f.stack.redo();
    EXPECT_TRUE(f.manager->hasVoxel());
    EXPECT_EQ(current(f.manager), static_cast<Vyk3dApp::IVoxel*>(model));
    // The command and the tree hold the model.
    EXPECT_EQ(model->refCount(), 3);
    model->Release();
}

TEST_F(VoxelCommands, DescriptionShowsWholeKilobytesAndCostIsTheVolumesBytes)
{
    struct Case {
        int bytes;
        const char* kilobytes;
    };
    const Case cases[] = { { 3000, "2" }, { 0, "0" }, { 1000, "0" }, { 102400, "100" } };
    for (const Case& c : cases) {
        Fixture f;
        VVoxel* model = modelOf(c.bytes);
        ASSERT_EQ(c.bytes ? v3d_volume_storage_size(model->volume()) : 0, c.bytes);
        auto* add = new VCmdAddVoxel(f.manager, model);
        const QString text = add->description();
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.contains(QLatin1String("%1")));
        EXPECT_TRUE(text.contains(QLatin1String(c.kilobytes))) << text.toStdString();
        EXPECT_FALSE(text.contains(QString::number(c.bytes)) && c.bytes >= 1000) << text.toStdString();
        EXPECT_EQ(add->cost(), unsigned(c.bytes));
        EXPECT_FALSE(add->isMergeable());
        auto* remove = new VCmdRemoveVoxel(f.manager, model);
        EXPECT_TRUE(remove->description().isEmpty());
        EXPECT_EQ(remove->cost(), unsigned(c.bytes));
        f.stack.push(add);
        f.stack.push(remove);
        EXPECT_EQ(f.stack.totalCost(), 2u * c.bytes);
        model->Release();
    }
}

TEST_F(VoxelCommands, SilentRemoveGoesWithTheNextDescribedCommand)
{
    Fixture f;
    VVoxel* first = modelOf(3000);
    VVoxel* second = modelOf(5000);
    f.stack.push(new VCmdAddVoxel(f.manager, first));
    f.stack.push(new VCmdRemoveVoxel(f.manager, first));
    EXPECT_FALSE(f.manager->hasVoxel());
    f.stack.push(new VCmdAddVoxel(f.manager, second));
    EXPECT_EQ(current(f.manager), static_cast<Vyk3dApp::IVoxel*>(second));
    EXPECT_EQ(f.stack.undoCommands().size(), 2);

    // One undo step brings the first model back.
    f.stack.undo();
    EXPECT_TRUE(f.manager->hasVoxel());
    EXPECT_EQ(current(f.manager), static_cast<Vyk3dApp::IVoxel*>(first));
    f.stack.redo();
    EXPECT_EQ(current(f.manager), static_cast<Vyk3dApp::IVoxel*>(second));
    f.stack.undo();
    f.stack.undo();
    EXPECT_FALSE(f.manager->hasVoxel());
    EXPECT_EQ(current(f.manager), nullptr);

    // Dropping the commands releases the models they held.
    f.stack.clear();
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(second->refCount(), 1);
    first->Release();
    second->Release();
}

TEST(VoxelCommandTexts, AddDescriptionHasEnglishAndGermanText)
{
    for (const char* language : { "1033", "1031" }) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(vqt_test::appDir() + "/" + language + "/app.qm")) << language;
        const QString text = translator.translate("CMD_Voxel", "AddDesc");
        EXPECT_TRUE(text.contains(QLatin1String("%1"))) << language << " " << text.toStdString();
    }
}

} // namespace
