// Writes the seeds of the project file's fuzz target (fuzz/corpus_project): the project as the
// program saves it at each stage of the pipeline, from six small photographs of a ball, and one
// photograph with points placed by hand, whose image record is also a seed of the image record's
// target (fuzz/corpus_image). Disabled; run it by hand when the file's records change, from the
// source folder:
//   VYK_SEED_DIR=apps/vyk3d/vyk3d/document/tests/fuzz/corpus_project
//   VYK_IMAGE_SEED_DIR=apps/vyk3d/vyk3d/document/tests/fuzz/corpus_image
//   build/sanitize/apps/vyk3d/vyk3d/document/tests/doc_tests --gtest_also_run_disabled_tests
//   --gtest_filter='FuzzSeeds.*'
// The seeds of the edit sequences' target (fuzz/corpus_edits) likewise, when the edits change:
//   VYK_EDIT_SEED_DIR=apps/vyk3d/vyk3d/document/tests/fuzz/corpus_edits
//   build/sanitize/apps/vyk3d/vyk3d/document/tests/doc_tests --gtest_also_run_disabled_tests
//   --gtest_filter='FuzzSeeds.DISABLED_EditSequences'
#include "edit_sequences.h"
#include "pipeline_test_support.h"

#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "calibration/conic.h"
#include "libvyk/stream_memory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using pipeline_test::waitFor;

constexpr int kCount = 6, kWidth = 48, kHeight = 36;

// The photographs of the ball, shaded so that their pictures are not flat; calibrated ones carry
// the camera that took them.
void addPhotographs(VDocument& doc, bool calibrated, int count = kCount)
{
    for (const voxel_test::Camera& camera : voxel_test::ring(count, { 0, 0, 1 }, 6.0, kWidth, kHeight, 30)) {
        Vyk3dApp::IImage* image = nullptr;
        Vcom::createInstance(
            CLSID_VImage, Vyk3dApp::IID_IImage, reinterpret_cast<void**>(&image), __FILE__, __LINE__);
        VykImage* pixels
            = voxel_test::photograph(camera, { voxel_test::Shape::ball({ 0, 0, 1 }, 2.5) }, 0x3070C0);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = pixels->pixels + (size_t(y) * kWidth + x) * 4;
                if (p[3]) {
                    p[0] = uint8_t(p[0] + 3 * x);
                    p[1] = uint8_t(p[1] + 5 * y);
                }
            }
        }
        image->setPixels(pixels, true);
        if (calibrated)
            image->setCalibration(camera.record());
        image->setGroupName(QStringLiteral("objects"));
        doc.addImage(image);
        image->Release();
    }
}

bool hasProgMap(VDocument& doc)
{
    VLocked holder(doc.lockMesh());
    return holder->progMap() != nullptr;
}

TEST(FuzzSeeds, DISABLED_ProjectFilesOfEveryStage)
{
    const char* folder = std::getenv("VYK_SEED_DIR");
    if (!folder || !*folder)
        GTEST_SKIP() << "VYK_SEED_DIR not set";
    const QDir dir(QString::fromUtf8(folder));
    ASSERT_TRUE(dir.exists());
    auto save = [&](VDocument& doc, const char* name) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        ASSERT_TRUE(doc.save(path)) << name;
        std::printf("%s: %lld bytes\n", name, static_cast<long long>(QFileInfo(path).size()));
    };

    {
        VDocument doc;
        addPhotographs(doc, false);
        save(doc, "photos.v3d");
    }

    // The later stages come one by one from the worker. The work step stays 0: each result the
    // document applies brings the target back down to that step's, so a stage is asked for until
    // it has arrived, and the next one starts only then.
    VDocument doc;
    VProcessingSettings settings;
    settings.voxelResolution = 12;
    settings.smoothingIterations = 4;
    settings.textureWidth = 48;
    settings.textureHeight = 48;
    doc.setSettings(settings);
    // The textured model keeps this many vertices of the progressive mesh: a small file.
    doc.setVertices(120);
    addPhotographs(doc, true);
    save(doc, "calibrated.v3d");
    auto reach = [&](int step, const std::function<bool()>& arrived) {
        return waitFor([&] {
            doc.workerThread()->setTarget(step);
            return arrived();
        });
    };
    ASSERT_TRUE(reach(4, [&] { return doc.hasVoxel(); }));
    save(doc, "voxel.v3d");
    ASSERT_TRUE(reach(6, [&] { return hasProgMap(doc); }));
    save(doc, "mesh.v3d");
    ASSERT_TRUE(reach(8, [&] { return doc.hasTexture(); }));
    save(doc, "texture.v3d");
}

// One calibrated photograph with points placed by hand: two with the ellipses found under them
// and one without.
TEST(FuzzSeeds, DISABLED_ProjectWithPointsPlacedByHand)
{
    const char* folder = std::getenv("VYK_SEED_DIR");
    if (!folder || !*folder)
        GTEST_SKIP() << "VYK_SEED_DIR not set";
    VDocument doc;
    addPhotographs(doc, true, 1);
    Vyk3dApp::IImage* image = doc.imageList()->at(0);
    doc.setManualCalibration(image, true);
    {
        VLocked calib(image->calib());
        const VykEllipse ellipses[2] = { { { 3, 2.5 }, { 12, 10 }, 0.3 }, { { 2, 2 }, { 30.5, 24 }, 0 } };
        calib->movePoint(ellipses[0].centre, &ellipses[0], 1);
        calib->addPoint({ 40, 8 }, 1);
        calib->movePoint(ellipses[1].centre, &ellipses[1], 1);
    }
    const QString path = QDir(QString::fromUtf8(folder)).filePath(QStringLiteral("manual_points.v3d"));
    ASSERT_TRUE(doc.save(path));
    std::printf("manual_points.v3d: %lld bytes\n", static_cast<long long>(QFileInfo(path).size()));

    const char* imageFolder = std::getenv("VYK_IMAGE_SEED_DIR");
    if (!imageFolder || !*imageFolder)
        return;
    VykStream* stream = vyk_memstream_new(nullptr, 1 << 16);
    ASSERT_TRUE(image->write(stream, nullptr));
    QFile record(QDir(QString::fromUtf8(imageFolder)).filePath(QStringLiteral("record_manual_points.bin")));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
    record.write(
        reinterpret_cast<const char*>(vyk_memstream_get_data(stream)), vyk_memstream_get_size(stream));
    std::printf("record_manual_points.bin: %lld bytes\n", static_cast<long long>(record.size()));
    vyk_memstream_free(stream);
}

// One edit of a seed: its choice of Editor::step, the first choices it makes (the rest are drawn
// from the input, as past the end of any input) and the pause after it (an index of its table, or
// -1 drawn).
struct SeedEdit {
    int choice;
    std::vector<int> first = {};
    int pause = -1;
};

// The seeds of the edit sequences' target: every kind of edit alone (Undo and Redo after edits
// they take back) and sequences that mix them. Each is written as the choices the sequence made
// (Choices::made), so that it replays the same edits whatever the drawing past an input's end
// becomes; each edit is added to the sequence made so far, so that it meets the state the edits
// before left.
TEST(FuzzSeeds, DISABLED_EditSequences)
{
    const char* folder = std::getenv("VYK_EDIT_SEED_DIR");
    if (!folder || !*folder)
        GTEST_SKIP() << "VYK_EDIT_SEED_DIR not set";
    const QDir dir(QString::fromUtf8(folder));
    ASSERT_TRUE(dir.exists());
    // Editor::step's choices; undo {0, 1} takes back one edit, {0, 0} redoes one.
    constexpr int UseFor = 0, Settings = 2, Vertices = 4, Adjust = 5, Stroke = 6, MaskOperation = 8,
                  AddPoint = 9, RemovePoint = 10, DragPoint = 11, ManualSwitch = 12, Recalibrate = 13,
                  ActiveGroup = 14, AddPhotograph = 15, RemovePhotograph = 16, WorkStep = 17, UndoRedo = 18,
                  SaveAndReopen = 19;
    const std::vector<int> undoOne { 0, 1 }, redoOne { 0, 0 }, undoTwo { 1, 1 };
    const struct {
        const char* name;
        std::vector<SeedEdit> edits;
    } seeds[] = {
        { "use_for", { { UseFor } } },
        { "settings", { { Settings } } },
        { "vertices", { { Vertices } } },
        { "adjust", { { Adjust } } },
        { "stroke", { { Stroke } } },
        { "mask_operation", { { MaskOperation } } },
        { "add_point", { { AddPoint } } },
        { "remove_point", { { RemovePoint } } },
        { "drag_point", { { DragPoint } } },
        { "manual_switch", { { ManualSwitch } } },
        { "recalibrate", { { Recalibrate } } },
        // To the second group: the project starts in the first.
        { "active_group", { { ActiveGroup, { 0 } } } },
        { "add_photograph", { { AddPhotograph } } },
        { "remove_photograph", { { RemovePhotograph } } },
        { "work_step", { { WorkStep } } },
        { "undo", { { Stroke }, { UndoRedo, undoOne } } },
        { "redo", { { MaskOperation }, { UndoRedo, undoOne }, { UndoRedo, redoOne } } },
        { "save_and_reopen", { { SaveAndReopen } } },
        { "mix_points",
            { { AddPoint }, { DragPoint }, { RemovePoint }, { Recalibrate }, { UndoRedo, undoTwo },
                { UndoRedo, redoOne }, { WorkStep }, { DragPoint } } },
        { "mix_photographs",
            { { AddPhotograph }, { RemovePhotograph }, { UndoRedo, undoOne }, { ActiveGroup, { 0 } },
                { UseFor }, { AddPhotograph }, { SaveAndReopen }, { RemovePhotograph } } },
        { "mix_masks",
            { { Stroke }, { MaskOperation }, { Adjust }, { UndoRedo, undoOne }, { UndoRedo, redoOne },
                { Stroke }, { Vertices }, { Settings } } },
        { "mix_settings",
            { { Settings }, { WorkStep }, { Settings }, { ManualSwitch }, { SaveAndReopen },
                { UndoRedo, undoOne }, { Vertices }, { ActiveGroup, { 0 } } } },
    };
    QTemporaryDir scratch(
        QDir(qEnvironmentVariable("TEST_TMPDIR", QDir::tempPath())).filePath("edit-seeds-XXXXXX"));
    edit_sequences::Tolerances tolerances;
    tolerances.texel = 1;
    auto runInput = [&](const std::string& input) {
        edit_sequences::Choices choices(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        return edit_sequences::run(choices, 1000, scratch.path(), tolerances);
    };
    for (const auto& seed : seeds) {
        SCOPED_TRACE(seed.name);
        std::string made;
        for (const SeedEdit& edit : seed.edits) {
            std::string input = made;
            input += char(edit.choice);
            for (int c : edit.first)
                input += char(c);
            made = runInput(input).choices;
            // The pause is the edit's last choice.
            if (edit.pause >= 0)
                made.back() = char(edit.pause);
        }
        // The seed replays as made, and makes every edit planned.
        const edit_sequences::Outcome outcome = runInput(made);
        EXPECT_TRUE(outcome.settled && outcome.differences.empty()) << outcome.log << outcome.differences;
        EXPECT_EQ(outcome.choices, made);
        EXPECT_EQ(outcome.edits, int(seed.edits.size())) << outcome.log;
        for (const SeedEdit& edit : seed.edits) {
            const int kind = edit_sequences::kKindOfChoice[edit.choice]
                + (edit.choice == UndoRedo && edit.first == redoOne ? 1 : 0);
            EXPECT_GT(outcome.kindsMade[size_t(kind)], 0) << edit_sequences::kKindNames[kind] << "\n"
                                                          << outcome.log;
        }
        QFile file(dir.filePath(QString::fromLatin1(seed.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(made.data(), qint64(made.size()));
        std::printf(
            "%s: %zu choices, %d edits\n%s", seed.name, made.size(), outcome.edits, outcome.log.c_str());
    }
}

} // namespace
