// VTextureManager: the watch on the images' use-for-texture flags.
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "apps/vyk3d/vyk3d/document/tests/voxel_scene_support.h"
#include "apps/vyk3d/vyk3d/document/texture_manager.h"

#include <gtest/gtest.h>

namespace {

using namespace voxel_test;

struct TextureLog : Vcom::Slots<> {
    int changed = 0;
    void onChanged(VTextureManager*) { ++changed; }
};

class TextureManager : public doc_test::NoLeftoverComponents
{
};

TEST_F(TextureManager, SignalsOnlyForCalibratedImagesOfARegisteredGroup)
{
    VoxelScene scene;
    VoxelScene second;
    auto* manager = new VTextureManager;
    manager->setScene(scene.scene);
    TextureLog log;
    manager->textureImagesChangedSignal()->connect(&log, &TextureLog::onChanged);
    scene.addGroup();
    // The scene's second group is not in the first one's frame.
    dynamic_cast<Vcom::IName*>(second.group)->setName(Vfc::String("apart"));
    scene.scene->addGroup(second.group);

    const Shape ball = Shape::ball({ 0, 0, 1 }, 1);
    const std::vector<Camera> cameras = ring(3, { 0, 0, 1 }, 6);
    Vyk3dApp::IImage* calibrated = scene.addImage(cameras[0], { ball });
    Vyk3dApp::IImage* plain = scene.addImage(cameras[1], { ball }, 0x808080, false);
    Vyk3dApp::IImage* apart = second.addImage(cameras[2], { ball });

    plain->setUseForTexture(false);
    apart->setUseForTexture(false);
    EXPECT_EQ(log.changed, 0);
    calibrated->setUseForTexture(false);
    EXPECT_EQ(log.changed, 1);
    calibrated->setUseForTexture(true);
    EXPECT_EQ(log.changed, 2);
    // The masks' signals are watched without effect.
    calibrated->setData(nullptr, true);
    EXPECT_EQ(log.changed, 2);

    scene.scene->removeGroup(second.group);
    manager->Release();
}

} // namespace
