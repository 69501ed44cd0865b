// The document's check of its results: a result made from other data than today's goes, however
// the data changed (settings outside the undo history, an undo, a removal, a file, a change
// without any bracket), and the pipeline builds it again; what each step's fingerprint takes in,
// and nothing more.
#include "results_support.h"

#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/cmd_remove_image.h"
#include "apps/vyk3d/vyk3d/document/image_group.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/document/step_inputs.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "apps/vyk3d/vyk3d/document/voxel_manager.h"
#include "apps/vyk3d/vyk3d/document/worker_results.h"

#include "calibration/calib_record.h"
#include "geometry/chart.h"
#include "geometry/mesh.h"
#include "geometry/progressive_mesh.h"
#include "geometry/volume.h"
#include "libvqt/vqtcore/undo_stack.h"
#include "libvyk/image.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using pipeline_test::waitFor;
using results_test::holderStamp;
using results_test::modelStamp;
using results_test::resultVersions;
using results_test::runToEnd;
using results_test::Voxels;
using results_test::voxelsOf;

int meshVertices(VDocument& doc)
{
    VLocked holder(doc.lockMesh());
    return holder->progMesh() ? holder->progMesh()->vertex_count : 0;
}

// A document at the 3-D step whose pipeline made a textured model of photographs of a ball.
std::unique_ptr<VDocument> texturedBall(int photographs = 6)
{
    auto doc = std::make_unique<VDocument>();
    doc->setSettings(pipeline_test::fastSettings());
    pipeline_test::addPhotographs(*doc, photographs, pipeline_test::ball());
    doc->setStep(3);
    return doc;
}

// Each result present was made from today's data, as the document's check sees it.
void expectResultsOfTodaysData(VDocument& doc)
{
    const VProcessingSettings& s = doc.settings();
    if (doc.hasVoxel()) {
        EXPECT_EQ(modelStamp(doc).inputs, vdoc_step_inputs(&doc, s, 4));
    }
    for (int step = 5; step <= 8; ++step) {
        const VResultStamp stamp = holderStamp(doc, step);
        if (stamp.version) {
            EXPECT_EQ(stamp.inputs, vdoc_step_inputs(&doc, s, step)) << "step " << step;
        }
    }
}

// A widget that forgets the document's entries moves the active group without any bracket.
void moveGroupWithoutABracket(VDocument& d)
{
    auto* transform = dynamic_cast<Vcom::ITransform*>(d.scene()->activeGroup());
    VykMat4 m;
    transform->getMatrix(&m);
    m.m[12] += 0.25;
    transform->setMatrix(&m);
}

// A voxel tool that forgets them empties the upper half of the model in place.
void carveModelWithoutABracket(VDocument& d)
{
    const auto model = d.voxelManager()->voxel();
    auto* voxel = dynamic_cast<VVoxel*>(model.get());
    V3dVolume* volume = v3d_volume_convert(voxel->volume(), V3D_STORAGE_RAW);
    for (int z = volume->nz / 2; z < volume->nz; ++z)
        for (int y = 0; y < volume->ny; ++y)
            for (int x = 0; x < volume->nx; ++x)
                v3d_volume_set_voxel(volume, x, y, z, 0);
    voxel->setVolume(volume);
}

QString scratchFile(const char* name)
{
    return QDir(qEnvironmentVariable("TEST_TMPDIR", QDir::tempPath())).filePath(name);
}

// Saves the textured ball carved without any plane to withoutPlane; then, when withPlane is given,
// the ball carved again with the ground plane an open gives a project to withPlane. Returns the
// voxels of the first.
Voxels saveBalls(const QString& withoutPlane, const QString& withPlane = QString())
{
    auto doc = texturedBall();
    auto* group = dynamic_cast<VImageGroup*>(doc->scene()->activeGroup());
    EXPECT_TRUE(group);
    if (!group)
        return {};
    {
        VChangeBracket change(doc.get(), VChangeGroups);
        while (group->planeCount() > 0) {
            VPlane* plane = group->planeAt(0);
            group->removePlane(plane);
            delete plane;
        }
    }
    EXPECT_TRUE(runToEnd(*doc));
    EXPECT_TRUE(doc->save(withoutPlane));
    const Voxels saved = voxelsOf(*doc);
    if (withPlane.isEmpty())
        return saved;
    {
        VChangeBracket change(doc.get(), VChangeGroups);
        VPlane ground;
        ground.setPoint({ 0, 0, 0, 0 });
        ground.setNormal({ 0, 0, -1 });
        group->addPlane(ground);
    }
    EXPECT_TRUE(runToEnd(*doc));
    EXPECT_TRUE(doc->save(withPlane));
    return saved;
}

// A resolution changed in the preferences is outside the undo history. Undo then takes back the
// model built for it together with the removal of the old one, which comes back: it is of other
// settings and goes, the model of today's settings is built again, and so is the mesh of the model
// present; redo stays possible.
TEST(ResultsCheck, UndoAfterANewResolutionKeepsAModelOfTodaysSettingsAndItsMesh)
{
    auto doc = texturedBall();
    ASSERT_TRUE(runToEnd(*doc));
    const Voxels fine = voxelsOf(*doc);
    VProcessingSettings s = doc->settings();
    s.voxelResolution = 32;
    doc->setSettings(s);
    ASSERT_TRUE(runToEnd(*doc));
    const Voxels coarse = voxelsOf(*doc);
    const int coarseVertices = meshVertices(*doc);
    ASSERT_NE(coarse.bits.size(), fine.bits.size());
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE(turn);
        ASSERT_TRUE(doc->canUndo());
        doc->undo();
        ASSERT_TRUE(runToEnd(*doc));
        EXPECT_TRUE(voxelsOf(*doc) == coarse) << "the model of the resolution the settings show";
        EXPECT_EQ(meshVertices(*doc), coarseVertices) << "the mesh of the model present";
        expectResultsOfTodaysData(*doc);
        EXPECT_TRUE(doc->canRedo());
        doc->redo();
        ASSERT_TRUE(runToEnd(*doc));
        EXPECT_TRUE(voxelsOf(*doc) == coarse);
        EXPECT_EQ(meshVertices(*doc), coarseVertices);
        expectResultsOfTodaysData(*doc);
    }
}

// A photograph chosen for the texture but not for the shape is removed: the texture, which it
// coloured, is made again without it.
TEST(ResultsCheck, RemovingATexturePhotographMakesTheTextureAgain)
{
    auto doc = texturedBall();
    Vyk3dApp::IImage* only = doc->imageList()->at(2);
    doc->setImageUse(only, VImageUse::Shape, false);
    ASSERT_TRUE(runToEnd(*doc));
    const VResultStamp model = modelStamp(*doc);
    const VResultStamp texture = holderStamp(*doc, 8);
    doc->addCommand(new VCmdRemoveImage(doc.get(), only));
    ASSERT_TRUE(runToEnd(*doc));
    EXPECT_EQ(modelStamp(*doc).version, model.version) << "the shape never read the photograph";
    EXPECT_NE(holderStamp(*doc, 8).version, texture.version);
    expectResultsOfTodaysData(*doc);
}

// A file whose active group has no ground plane gets one as it opens: the model read from the file
// was carved without it and goes.
TEST(ResultsCheck, AModelReadWithoutTheGroundPlaneItIsOpenedWithGoes)
{
    const QString path = scratchFile("noplane.vyk");
    const Voxels saved = saveBalls(path);
    ASSERT_FALSE(saved.bits.empty());
    VDocument doc;
    doc.cancel(); // nothing is built again: what the file gave is what is seen
    ASSERT_TRUE(doc.open(path));
    vqt_test::settle();
    EXPECT_FALSE(doc.hasVoxel()) << "the model of the file, made without the plane, went";
    EXPECT_FALSE(doc.hasProgMesh());
    doc.setStep(3);
    ASSERT_TRUE(runToEnd(doc));
    EXPECT_FALSE(voxelsOf(doc) == saved);
    expectResultsOfTodaysData(doc);
}

// The entries that bring results into the document or take them out of it check them before they
// return: no result made from other data than the document's is there for their caller to meet,
// nor in the file a save writes. The pipeline builds nothing meanwhile, and no event is delivered
// between the entry and the look, so only the entry's own check can have dropped the model.
TEST(ResultsCheck, NoResultOfOtherDataIsLeftWhenAnEntryReturns)
{
    const QString ball = scratchFile("ball.vyk"), noPlane = scratchFile("noplane-entries.vyk");
    saveBalls(noPlane, ball);
    const auto opened = [](const QString& path) {
        auto doc = std::make_unique<VDocument>();
        doc->cancel();
        EXPECT_TRUE(doc->open(path));
        return doc;
    };
    // Of the photographs a Use for the texture is taken back from: an undo or redo changes nothing
    // the model is made from.
    const auto withAChoice = [&] {
        auto doc = opened(ball);
        EXPECT_TRUE(doc->hasVoxel()) << "the model of the file came in";
        doc->setImageUse(doc->imageList()->at(0), VImageUse::Texture, false);
        return doc;
    };
    const struct {
        const char* entry;
        std::function<std::unique_ptr<VDocument>()> run; // the document as the entry returned
    } cases[] = {
        { "open of a file carved without the ground plane the open gives it",
            [&] { return opened(noPlane); } },
        { "load into a project with photographs of its own",
            [&] {
                auto doc = std::make_unique<VDocument>();
                doc->cancel();
                doc->setSettings(pipeline_test::fastSettings());
                pipeline_test::addPhotographs(*doc, 3, pipeline_test::ball(), 160, 120, 150, {}, "table");
                EXPECT_TRUE(doc->load(ball));
                return doc;
            } },
        { "undo after the group moved past the brackets",
            [&] {
                auto doc = withAChoice();
                moveGroupWithoutABracket(*doc);
                doc->undo();
                return doc;
            } },
        { "redo after the group moved past the brackets",
            [&] {
                auto doc = withAChoice();
                doc->undo();
                moveGroupWithoutABracket(*doc);
                doc->redo();
                return doc;
            } },
        { "save after the group moved past the brackets, the file opened again",
            [&] {
                auto doc = opened(ball);
                EXPECT_TRUE(doc->hasVoxel()) << "the model of the file came in";
                moveGroupWithoutABracket(*doc);
                EXPECT_TRUE(doc->save(scratchFile("moved.vyk")));
                return opened(scratchFile("moved.vyk"));
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const auto doc = c.run();
        EXPECT_FALSE(doc->hasVoxel());
        EXPECT_FALSE(doc->hasProgMesh());
    }
}

// A result on its way from the worker whose data changed past the brackets meanwhile (no
// generation of its inputs moved) is not taken: a mesh or texture would otherwise be recorded as
// made from the data as it stands when applied.
TEST(ResultsCheck, AResultWhoseDataChangedPastTheBracketsOnItsWayIsNotTaken)
{
    const struct {
        const char* result;
        int step;
        std::function<VWorkerResult*(const void*& carried)> make;
        std::function<void(VDocument&)> change;
        std::function<const void*(VMesh&)> held;
    } cases[] = {
        { "mesh of a model changed in place", 5,
            [](const void*& carried) {
                V3dMesh* mesh = v3d_mesh_new(4, 0, 4);
                carried = mesh;
                return new VMeshResult(mesh, nullptr);
            },
            carveModelWithoutABracket, [](VMesh& holder) -> const void* { return holder.progMesh(); } },
        { "texture of a texture-off mask painted since", 8,
            [](const void*& carried) {
                VykImage* texture = vyk_image_new(VYK_PIXEL_BGRA32, 4, 4);
                carried = texture;
                return new VTextureResult(texture);
            },
            [](VDocument& d) {
                auto* painter = dynamic_cast<Vyk3dApp::IImagePaint*>(d.imageList()->at(1));
                VMaskRectOp op(QRect(0, 0, 80, 120), false, 2);
                painter->beginPaint();
                painter->paint(&op);
                painter->endPaint();
            },
            [](VMesh& holder) -> const void* { return holder.texture(); } },
        // The results a step makes from the one before it: only the version of what it read moved.
        { "map of a mesh replaced since", 6,
            [](const void*& carried) {
                V3dVertexMap* map = v3d_vertexmap_new(4);
                carried = map;
                return new VMeshResult(v3d_mesh_new(4, 0, 4), map);
            },
            [](VDocument& d) {
                VLocked holder(d.lockMesh());
                holder->setProgMesh(v3d_mesh_duplicate(holder->progMesh()), nullptr);
            },
            [](VMesh& holder) -> const void* { return holder.progMap(); } },
        { "texture mesh of a map replaced since", 7,
            [](const void*& carried) {
                V3dMesh* mesh = v3d_mesh_new(4, 0, 4);
                carried = mesh;
                return new VAtlasResult(mesh, v3d_chartlist_new(1));
            },
            [](VDocument& d) {
                VLocked holder(d.lockMesh());
                // The mesh stays as it was (its version too), as a map result leaves it.
                const VResultStamp mesh = holder->stamp(5);
                V3dMesh* copy = v3d_mesh_duplicate(holder->progMesh());
                V3dVertexMap* map = v3d_pm_build(copy, nullptr, nullptr);
                holder->setProgMesh(copy, map);
                holder->setStamp(5, mesh);
            },
            [](VMesh& holder) -> const void* { return holder.texMesh(); } },
        { "texture of a texture mesh replaced since", 8,
            [](const void*& carried) {
                VykImage* texture = vyk_image_new(VYK_PIXEL_BGRA32, 4, 4);
                carried = texture;
                return new VTextureResult(texture);
            },
            [](VDocument& d) {
                VLocked holder(d.lockMesh());
                holder->setTexMesh(v3d_mesh_duplicate(holder->texMesh()), v3d_chartlist_new(1));
            },
            [](VMesh& holder) -> const void* { return holder.texture(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        auto doc = texturedBall();
        ASSERT_TRUE(runToEnd(*doc));
        // At the first step the pipeline stays at rest when the result applied raises its target:
        // no result of the worker replaces it meanwhile.
        doc->setStep(0);
        doc->cancel();
        ASSERT_TRUE(pipeline_test::awaitPasses(*doc));
        const void* carried = nullptr;
        VWorkerResult* result = c.make(carried);
        result->inputs = vdoc_step_inputs(doc.get(), doc->settings(), c.step);
        c.change(*doc);
        doc->postResult(result);
        doc->processResults();
        {
            VLocked holder(doc->lockMesh());
            EXPECT_NE(c.held(*holder.get()), carried);
        }
        expectResultsOfTodaysData(*doc);
    }
}

// A widget that forgets the document's entries changes the data with no bracket at all (here, on
// a pipeline at rest, so that nothing reads while it writes): the results made from the old data
// still go, as the worker finds them at its next pass.
TEST(ResultsCheck, ChangesWithoutABracketStillLeaveNoResultOfTheOldData)
{
    const struct {
        const char* change;
        std::function<void(VDocument&)> run;
        int firstStale; // the first step whose result must be made again
    } cases[] = {
        { "group moved", moveGroupWithoutABracket, 4 },
        { "object mask painted through the image's own operation",
            [](VDocument& d) {
                auto* painter = dynamic_cast<Vyk3dApp::IImagePaint*>(d.imageList()->at(1));
                VMaskRectOp op(QRect(0, 0, 80, 120), true, 0); // clears the object bit on the left half
                painter->beginPaint();
                painter->paint(&op);
                painter->endPaint();
            },
            4 },
        { "calibration given by hand",
            [](VDocument& d) {
                Vyk3dApp::IImage* image = d.imageList()->at(0);
                VLocked calib(image->calib());
                VykCalib* record = vyk_calib_duplicate(calib->camera());
                record->pose.m[13] += 0.1;
                calib->setCamera(record);
                calib->setMadeFrom(1); // claims to be made from data it never saw
            },
            3 },
        { "vertex count", [](VDocument& d) { VLocked(d.lockMesh())->setVertices(300); }, 7 },
        { "voxel model carved in place", carveModelWithoutABracket, 5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        auto doc = texturedBall();
        ASSERT_TRUE(runToEnd(*doc));
        const auto before = resultVersions(*doc);
        doc->cancel();
        ASSERT_TRUE(pipeline_test::awaitPasses(*doc));
        c.run(*doc);
        doc->workerThread()->setTarget(8);
        ASSERT_TRUE(runToEnd(*doc));
        expectResultsOfTodaysData(*doc);
        const auto after = resultVersions(*doc);
        if (c.firstStale <= 4) {
            EXPECT_NE(after[0], before[0]) << "the model is made again";
        }
        EXPECT_NE(after[4], before[4]) << "the texture is made again";
    }
}

// What each step's fingerprint takes in: a change of data moves the fingerprints of the steps
// that read it and of no other, and data changed back gives the fingerprint back.
TEST(ResultsCheck, EveryChangeMovesTheFingerprintsOfTheStepsThatReadIt)
{
    using Change = std::function<void(VDocument&)>;
    const auto image = [](VDocument& d, int i) { return d.imageList()->at(i); };
    const auto settings = [](const std::function<void(VProcessingSettings&)>& change) {
        return [change](VDocument& d) {
            VProcessingSettings s = d.settings();
            change(s);
            d.setSettings(s);
        };
    };
    const auto paint = [](int bit, bool set) {
        return [bit, set](VDocument& d) {
            auto* painter = dynamic_cast<Vyk3dApp::IImagePaint*>(d.imageList()->at(1));
            VMaskRectOp op(QRect(10, 10, 30, 30), !set, bit);
            VChangeBracket change(&d, VChangeMasks);
            painter->beginPaint();
            painter->paint(&op);
            painter->endPaint();
        };
    };
    // "3.0" to "3.2": the calibrate step's inputs of images 0 to 2; image 2 is calibrated from
    // points placed by hand.
    const struct {
        const char* change;
        Change run;
        std::set<std::string> moves;
    } cases[] = {
        { "calibration threshold", settings([](VProcessingSettings& s) { s.calibrationThreshold = 7; }),
            { "3.0", "3.1", "3.2" } },
        { "voxel resolution", settings([](VProcessingSettings& s) { s.voxelResolution = 40; }), { "4" } },
        { "smoothing", settings([](VProcessingSettings& s) { s.smoothingIterations = 9; }), { "5" } },
        { "atlas width", settings([](VProcessingSettings& s) { s.textureWidth = 256; }), { "7", "8" } },
        { "supersampling", settings([](VProcessingSettings& s) { s.textureSupersampling = 2; }), { "8" } },
        { "vertex count", [](VDocument& d) { d.setVertices(400); }, { "7" } },
        { "use for the shape", [&](VDocument& d) { d.setImageUse(image(d, 1), VImageUse::Shape, false); },
            { "4" } },
        { "use for the texture", [&](VDocument& d) { d.setImageUse(image(d, 1), VImageUse::Texture, false); },
            { "8" } },
        { "object mask", paint(0, false), { "4", "8" } },
        { "detail mask", paint(3, true), { "6", "8" } },
        { "texture-off mask", paint(2, true), { "8" } },
        { "colours",
            [&](VDocument& d) {
                VChangeBracket change(&d, VChangePixels);
                dynamic_cast<Vyk3dApp::IImageAdjust*>(image(d, 1))->brightnessContrast(20, 0);
            },
            { "3.1", "8" } },
        { "manual point on image 0",
            [&](VDocument& d) {
                d.setManualCalibration(image(d, 0), true);
                VLocked(image(d, 0)->calib())->addPoint(VykVec2 { 30, 30 }, 0);
            },
            { "3.0" } },
        { "point placed by hand on image 2 moved",
            [&](VDocument& d) {
                VLocked calib(image(d, 2)->calib());
                calib->removePoint(VykVec2 { 30, 30 }, 0);
                calib->addPoint(VykVec2 { 31, 30 }, 0);
            },
            { "3.2" } },
        { "mask inverted and the inversion undone",
            [&](VDocument& d) {
                d.imageList()->setCurrent(1);
                d.paint()->setMaskIndex(0);
                d.invertMask();
                d.undo();
            },
            {} },
    };
    const auto fingerprints = [](VDocument& d) {
        std::map<std::string, uint64_t> f;
        for (int i = 0; i < 3; ++i)
            f["3." + std::to_string(i)] = vdoc_calib_inputs(&d, d.settings(), d.imageList()->at(i));
        for (int step = 4; step <= 8; ++step)
            f[std::to_string(step)] = vdoc_step_inputs(&d, d.settings(), step);
        return f;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        VDocument doc;
        doc.cancel();
        doc.setSettings(pipeline_test::fastSettings());
        // The masks are whole silhouettes: painting the object bit back restores them exactly.
        pipeline_test::addPhotographs(doc, 3, pipeline_test::ball(), 160, 120, 150, [](VykImage* data) {
            for (size_t i = 0; i < size_t(data->width) * data->height; ++i)
                data->pixels[4 * i + 3] = 1;
        });
        // Fixed calibrations are the user's, never dropped: each change shows only what it moves
        // itself, not what a check that drops a calibration moves after it.
        for (int i = 0; i < doc.imageList()->count(); ++i)
            doc.imageList()->at(i)->setCalibFixed(true);
        doc.setManualCalibration(image(doc, 2), true);
        VLocked(image(doc, 2)->calib())->addPoint(VykVec2 { 30, 30 }, 0);
        vqt_test::settle();
        const auto before = fingerprints(doc);
        c.run(doc);
        const auto after = fingerprints(doc);
        for (const auto& [step, value] : before)
            EXPECT_EQ(after.at(step) != value, c.moves.count(step) == 1) << "step " << step;
    }
}

} // namespace
