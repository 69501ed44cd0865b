// VVoxelManager: the model in the scene's tree, its flag and signals, and the watch on the images'
// use-for-voxel flags.
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "apps/vyk3d/vyk3d/document/tests/voxel_scene_support.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "apps/vyk3d/vyk3d/document/voxel_manager.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

using namespace voxel_test;

struct ManagerLog : Vcom::Slots<> {
    std::vector<Vyk3dApp::IVoxel*> changes;
    int imagesChanged = 0;

    explicit ManagerLog(VVoxelManager& manager)
    {
        manager.voxelChangedSignal()->connect(this, &ManagerLog::onVoxel);
        manager.voxelImagesChangedSignal()->connect(this, &ManagerLog::onImages);
    }
    void onVoxel(Vyk3dApp::IVoxel* voxel) { changes.push_back(voxel); }
    void onImages(VVoxelManager*) { ++imagesChanged; }
};

class VoxelManager : public doc_test::NoLeftoverComponents
{
};

TEST_F(VoxelManager, ModelHangsBelowTheSceneWhileSet)
{
    VoxelScene scene;
    scene.addGroup();
    auto* manager = new VVoxelManager;
    auto* model = new VVoxel;
    {
        // Without a scene nothing happens.
        ManagerLog log(*manager);
        manager->setVoxel(model);
        EXPECT_FALSE(manager->hasVoxel());
        EXPECT_FALSE(manager->voxel());
        EXPECT_TRUE(log.changes.empty());
    }
    manager->setScene(scene.scene);
    ManagerLog log(*manager);
    EXPECT_FALSE(manager->voxel());
    manager->setVoxel(model);
    EXPECT_TRUE(manager->hasVoxel());
    EXPECT_EQ(manager->voxel().get(), static_cast<Vyk3dApp::IVoxel*>(model));
    EXPECT_EQ(model->refCount(), 2); // ours and the tree's
    manager->removeVoxel(model);
    EXPECT_FALSE(manager->hasVoxel());
    EXPECT_FALSE(manager->voxel());
    EXPECT_EQ(model->refCount(), 1);
    EXPECT_EQ(static_cast<Vcom::ITree*>(model)->getParent(), nullptr);
    ASSERT_EQ(log.changes.size(), 2u);
    EXPECT_EQ(log.changes[0], static_cast<Vyk3dApp::IVoxel*>(model));
    EXPECT_EQ(log.changes[1], nullptr);
    // The group is still the scene's only other child.
    EXPECT_EQ(scene.scene->groupCount(), 1);
    model->Release();
    manager->Release();
}

TEST_F(VoxelManager, AnswersOnlyItsLockInterface)
{
    Vcom::ILock* lock = nullptr;
    ASSERT_TRUE(Vcom::createInstance(
        CLSID_VVoxelManager, Vcom::IID_ILock, reinterpret_cast<void**>(&lock), __FILE__, __LINE__));
    void* name = nullptr;
    EXPECT_FALSE(lock->QueryInterface(Vcom::IID_IName, &name));
    EXPECT_STREQ(lock->className(), "VVoxelManager");
    lock->Release();
    Vcom::IName* none = nullptr;
    EXPECT_FALSE(Vcom::createInstance(
        CLSID_VVoxelManager, Vcom::IID_IName, reinterpret_cast<void**>(&none), __FILE__, __LINE__));
    EXPECT_EQ(none, nullptr);
}

TEST_F(VoxelManager, UseForVoxelOfAnImageRemeasuresTheSceneOnlyWhenCalibrated)
{
    VoxelScene scene;
    auto* manager = new VVoxelManager;
    manager->setScene(scene.scene);
    scene.addGroup();
    const Shape ball = Shape::ball({ 0, 0, 1 }, 1);
    const std::vector<Camera> cameras = ring(4, { 0, 0, 1 }, 6);
    Vyk3dApp::IImage* calibrated = scene.addImage(cameras[0], { ball });
    scene.addImage(cameras[1], { ball });
    Vyk3dApp::IImage* plain = scene.addImage(cameras[2], { ball }, 0x808080, false);

    ManagerLog log(*manager);
    QSignalSpy measured(scene.scene, &VScene::viewScaleChanged);
    plain->setUseForVoxel(false);
    EXPECT_EQ(log.imagesChanged, 1);
    EXPECT_EQ(measured.count(), 0);

    const VykVec3 before = scene.scene->size();
    calibrated->setUseForVoxel(false);
    EXPECT_EQ(log.imagesChanged, 2);
    EXPECT_EQ(measured.count(), 1);
    // With one camera left the scene box falls back to its default.
    EXPECT_NE(scene.scene->size().x, before.x);
    calibrated->setUseForVoxel(false); // no change, no signal
    EXPECT_EQ(log.imagesChanged, 2);

    // A new scene drops the old watch.
    VoxelScene other;
    manager->setScene(other.scene);
    ManagerLog again(*manager);
    calibrated->setUseForVoxel(true);
    EXPECT_EQ(again.imagesChanged, 0);
    EXPECT_EQ(log.imagesChanged, 2);
    manager->Release();
}

} // namespace
