// What the steps read besides photographs and results changes only through the document's
// entries, each inside a bracket of its data: a table of the entries and the steps whose inputs
// each one changes, and the results made from old data that such a change keeps from landing
// (the active group, the manual points and the vertex count changed while their step works or
// its result waits).
#include "pipeline_test_support.h"

#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/calibrate_all.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "apps/vyk3d/vyk3d/document/voxel_manager.h"

#include "calibration/pattern_model.h"
#include "calibration/tests/pattern_photo.h"
#include "geometry/mesh.h"
#include "geometry/volume.h"
#include "libvyk/array.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

using pipeline_test::waitFor;

// The generation of every step's inputs, steps 2 to 8.
std::array<uint64_t, 7> generations(VDocument& doc)
{
    std::array<uint64_t, 7> g {};
    for (int k = kFirstPipelineStep; k <= kLastPipelineStep; ++k)
        g[k - kFirstPipelineStep] = doc.workerThread()->generation(vStepInputMask(k));
    return g;
}

// Two groups of calibrated photographs (a large ball in "first", the active one, a small ball in
// "second"), the first photograph calibrated by hand from points. The work step leaves the target
// at the load step: no step runs, so nothing but the entry under test moves a generation.
std::unique_ptr<VDocument> twoGroups()
{
    auto doc = std::make_unique<VDocument>();
    pipeline_test::addPhotographs(*doc, 4, pipeline_test::ball(), 160, 120, 150, {}, QStringLiteral("first"));
    pipeline_test::addPhotographs(*doc, 4, { voxel_test::Shape::ball({ 0, 0, 1 }, 0.3) }, 160, 120, 150, {},
        QStringLiteral("second"));
    doc->setActiveGroup(QStringLiteral("first"));
    Vyk3dApp::IImage* image = doc->imageList()->at(0);
    doc->setManualCalibration(image, true);
    {
        VLocked calib(image->calib());
        calib->addPoint(VykVec2 { 40, 30 }, 0);
        calib->addPoint(VykVec2 { 100, 60 }, 0);
    }
    vqt_test::settle();
    return doc;
}

TEST(StepInputs, EveryEntryMovesTheInputsOfTheStepsThatReadItAndNoOthers)
{
    using Entry = std::function<void(VDocument&)>;
    const auto image = [](VDocument& doc, int i) { return doc.imageList()->at(i); };
    const auto settings = [](const std::function<void(VProcessingSettings&)>& change) {
        return [change](VDocument& doc) {
            VProcessingSettings s = doc.settings();
            change(s);
            doc.setSettings(s);
        };
    };
    const struct {
        const char* entry;
        Entry run;
        std::set<int> moves;
    } cases[] = {
        { "use for the shape", [&](VDocument& d) { d.setImageUse(image(d, 1), VImageUse::Shape, false); },
            { 4, 5, 6, 7, 8 } },
        { "use for the texture", [&](VDocument& d) { d.setImageUse(image(d, 1), VImageUse::Texture, false); },
            { 8 } },
        { "active group", [](VDocument& d) { d.setActiveGroup(QStringLiteral("second")); },
            { 4, 5, 6, 7, 8 } },
        { "manual calibration", [&](VDocument& d) { d.setManualCalibration(image(d, 1), true); },
            { 3, 4, 5, 6, 7, 8 } },
        { "marker mode", [&](VDocument& d) { d.setMarkerMode(image(d, 0), true); }, { 3, 4, 5, 6, 7, 8 } },
        { "point placed", [&](VDocument& d) { d.clickManualPoint(image(d, 0), 140, 20, 6); },
            { 3, 4, 5, 6, 7, 8 } },
        { "point removed", [&](VDocument& d) { d.clickManualPoint(image(d, 0), 41, 31, 6); },
            { 3, 4, 5, 6, 7, 8 } },
        // A point taken for a drag stays in the calibration until the drop moves it.
        { "point taken for a drag",
            [&](VDocument& d) {
                VykVec2 start;
                d.takeManualPoint(image(d, 0), 100, 60, 6, &start);
            },
            {} },
        { "point dropped",
            [&](VDocument& d) {
                VLocked calib(image(d, 0)->calib());
                VCalib* held = calib.get();
                calib.unlock();
                d.dropManualPoint(held, 20, 80, VykVec2 { 100, 60 });
            },
            { 3, 4, 5, 6, 7, 8 } },
        { "point dropped where it was taken",
            [&](VDocument& d) {
                VLocked calib(image(d, 0)->calib());
                VCalib* held = calib.get();
                calib.unlock();
                d.dropManualPoint(held, 100, 60, VykVec2 { 100, 60 });
            },
            {} },
        { "vertex count", [](VDocument& d) { d.setVertices(400); }, { 7, 8 } },
        // The calibrations made with the old threshold go, and with them what was made from them.
        { "calibration threshold", settings([](VProcessingSettings& s) { s.calibrationThreshold = 7; }),
            { 3, 4, 5, 6, 7, 8 } },
        { "voxel resolution", settings([](VProcessingSettings& s) { s.voxelResolution = 40; }),
            { 4, 5, 6, 7, 8 } },
        { "supersampling", settings([](VProcessingSettings& s) { s.textureSupersampling = 3; }), { 8 } },
        { "recalibration", [](VDocument& d) { d.recalibrateAll(); }, { 3, 4, 5, 6, 7, 8 } },
        { "mask operation", [](VDocument& d) { d.invertMask(); }, { 4, 5, 6, 7, 8 } },
        { "calibrate all",
            [](VDocument& d) {
                d.calibrateAllRunner()->run(static_cast<Vyk3dApp::IScene*>(d.scene()), nullptr);
            },
            { 4, 5, 6, 7, 8 } },
        { "new project", [](VDocument& d) { d.clear(); }, { 2, 3, 4, 5, 6, 7, 8 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const auto doc = twoGroups();
        const auto before = generations(*doc);
        c.run(*doc);
        const auto after = generations(*doc);
        for (int k = kFirstPipelineStep; k <= kLastPipelineStep; ++k) {
            const bool moved = after[k - kFirstPipelineStep] != before[k - kFirstPipelineStep];
            EXPECT_EQ(moved, c.moves.count(k) == 1) << "step " << k;
        }
    }
}

// The width of the voxel model's occupied part along x; 0 without a model.
double modelWidth(VDocument& doc)
{
    const auto model = doc.voxelManager()->voxel();
    const V3dVolume* volume = model ? model->volume() : nullptr;
    if (!volume)
        return 0;
    VykVec3 lo, hi;
    v3d_volume_occupied_bounds(volume, &lo, &hi);
    return hi.x - lo.x;
}

// The group made active while the model of the other one is carved, or while that model waits to
// be applied: the model is the new group's.
TEST(StepInputs, AGroupMadeActiveWhileTheModelIsCarvedGivesThatGroupsModel)
{
    pipeline_test::ThreadedLog log; // progress arrives while this thread delivers nothing
    VDocument doc;
    doc.workerThread()->setEventReceiver(&log);
    VProcessingSettings s;
    s.voxelResolution = 96;
    doc.setSettings(s);
    pipeline_test::addPhotographs(doc, 6, pipeline_test::ball(), 160, 120, 150, {}, QStringLiteral("first"));
    pipeline_test::addPhotographs(doc, 6, { voxel_test::Shape::ball({ 0, 0, 1 }, 0.3) }, 160, 120, 150, {},
        QStringLiteral("second"));
    doc.setActiveGroup(QStringLiteral("first"));
    vqt_test::settle();
    doc.workerThread()->setTarget(4);
    // The voxel step has begun; nothing of this thread is delivered, so its result, if it has
    // one already, waits.
    ASSERT_TRUE(log.waitFor(VProgressEvent::Begin, 1));
    doc.setActiveGroup(QStringLiteral("second"));
    doc.workerThread()->setTarget(4);
    ASSERT_TRUE(waitFor([&] { return doc.hasVoxel() || doc.workerThread()->target() < 0; }));
    ASSERT_TRUE(pipeline_test::awaitPasses(doc));
    ASSERT_TRUE(doc.hasVoxel());
    EXPECT_LT(modelWidth(doc), 0.9) << "the model of the group that was active";
    EXPECT_GT(modelWidth(doc), 0.45);
}

// Manual points changed while the calibrate step works on them, or while its calibration waits:
// the calibration made from the old points does not land; the next one is made from the new ones.
TEST(StepInputs, PointsRemovedWhileTheyCalibrateLeaveNoCalibrationOfTheOldPoints)
{
    const pattern_photo::Camera cam = { 640, 480, 560.0, 720.0, -110.0, 48.0, 0.0, { -5, 5 } };
    const pattern_photo::Truth truth = pattern_photo::make_truth(cam);
    pipeline_test::ThreadedLog log;
    VDocument doc;
    doc.workerThread()->setEventReceiver(&log);
    const voxel_test::Camera view = voxel_test::ring(1, { 0, 0, 1 }, 6.0, cam.width, cam.height, 150)[0];
    Vyk3dApp::IImage* image = nullptr;
    Vcom::createInstance(CLSID_VImage, Vyk3dApp::IID_IImage, reinterpret_cast<void**>(&image), __FILE__, __LINE__);
    image->setPixels(voxel_test::photograph(view, pipeline_test::ball(), 0x3070C0), true);
    image->setGroupName(QStringLiteral("objects"));
    doc.addImage(image);
    image->Release();
    image = doc.imageList()->at(0);
    doc.setManualCalibration(image, true);
    std::vector<VykVec2> marks;
    {
        // The sixteen marks where the camera sees them: enough to calibrate.
        VLocked calib(image->calib());
        for (int i = 0; i < 16; ++i) {
            marks.push_back(pattern_photo::project(truth, vyk_pattern_init_marks()[i]));
            calib->addPoint(marks.back(), 0.5);
        }
    }
    vqt_test::settle();
    doc.workerThread()->setTarget(3);
    ASSERT_TRUE(log.waitFor(VProgressEvent::Begin, 1));
    // Twelve of the marks go: four points calibrate nothing.
    for (int i = 0; i < 12; ++i)
        doc.clickManualPoint(image, marks[i].x, marks[i].y, 0.5);
    doc.workerThread()->setTarget(3);
    const auto hasRecord = [&] { return VLocked(image->calib())->camera() != nullptr; };
    ASSERT_TRUE(waitFor(hasRecord));
    ASSERT_TRUE(pipeline_test::awaitPasses(doc));
    EXPECT_FALSE(image->isCalibrated()) << "calibrated from the points that were removed";
    VLocked calib(image->calib());
    ASSERT_NE(calib->points(), nullptr);
    EXPECT_EQ(calib->points()->count, 4);
}

// The vertex count changed while the atlas is built for the old one, or while that atlas waits: the
// texture mesh has the new count, and the count stays.
TEST(StepInputs, AVertexCountSetWhileTheAtlasIsBuiltIsTheOneTheTextureMeshGets)
{
    pipeline_test::ThreadedLog log;
    VDocument doc;
    doc.workerThread()->setEventReceiver(&log);
    doc.setSettings(pipeline_test::fastSettings());
    pipeline_test::addPhotographs(doc, 6, pipeline_test::ball());
    doc.setStep(3);
    ASSERT_TRUE(waitFor([&] { return doc.hasTexture(); }));
    ASSERT_TRUE(pipeline_test::awaitPasses(doc));
    ASSERT_TRUE(log.sync());
    const int begins = log.count(VProgressEvent::Begin);
    doc.clearTexMesh();
    ASSERT_TRUE(log.waitFor(VProgressEvent::Begin, begins + 1));
    doc.setVertices(300);
    ASSERT_TRUE(waitFor([&] { return doc.hasTexture(); }));
    ASSERT_TRUE(pipeline_test::awaitPasses(doc));
    VLocked holder(doc.lockMesh());
    ASSERT_NE(holder->texMesh(), nullptr);
    EXPECT_LE(holder->texMesh()->vertex_count, 300);
    EXPECT_GT(holder->texMesh()->vertex_count, 200);
    EXPECT_EQ(holder->vertices(), holder->texMesh()->vertex_count);
}

} // namespace
