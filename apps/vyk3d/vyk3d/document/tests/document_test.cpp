// VDocument: change brackets as the pipeline sees them, work step, zoom and shading, settings that
// clear the results they feed, the reactions to the scene's signals, clearing, the result queue
// and commands pushed while the stack undoes.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/processing_settings.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "apps/vyk3d/vyk3d/document/voxel_commands.h"
#include "apps/vyk3d/vyk3d/document/voxel_manager.h"
#include "apps/vyk3d/vyk3d/document/worker_result.h"
#include "apps/vyk3d/vyk3d/document/worker_thread.h"
#include "libvqt/vqt/tests/support/vqt_test_support.h"
#include "libvqt/vqtcore/undo_command.h"
#include "libvqt/vqtcore/undo_manager.h"
#include "libvqt/vqtcore/undo_stack.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTranslator>

#include <functional>
#include <vector>

namespace {

using Bits = std::vector<unsigned>;

// The change bits the pipeline was given since the mark.
struct BitsLog {
    explicit BitsLog(VDocument& doc)
        : worker(doc.workerThread())
        , start(worker->changeBitsLog().size())
    {
    }
    Bits since() const { return Bits(worker->changeBitsLog().begin() + start, worker->changeBitsLog().end()); }
    VWorkerThread* worker;
    size_t start;
};

TEST(Document, NestedBracketsRestoreTheEnclosingBits)
{
    VDocument doc;
    BitsLog log(doc);
    doc.beginChange(0x80);
    doc.beginChange(0x4);
    EXPECT_EQ(doc.changeBits(), 0x84u);
    doc.endChange();
    EXPECT_EQ(doc.changeBits(), 0x80u);
    doc.endChange();
    doc.endChange(); // none open: bits stay, the pipeline is told again
    EXPECT_EQ(log.since(), (Bits{0x80, 0x84, 0x80, 0, 0}));
}

TEST(Document, DefaultIntrinsicsStartAtTheLibraryDefaultsAndMarkTheProjectOnChange)
{
    VDocument doc;
    VykIntrinsics expected;
    vyk_intrinsics_init(&expected);
    EXPECT_EQ(doc.defaultIntrinsics().focal, expected.focal);
    EXPECT_FALSE(doc.isModified());
    QSignalSpy changed(&doc, &VDocument::changed);
    expected.focal = 50;
    doc.setDefaultIntrinsics(expected);
    EXPECT_EQ(doc.defaultIntrinsics().focal, 50);
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(changed.count(), 0);
}

TEST(Document, Zoom)
{
    VDocument doc;
    QSignalSpy zoomSpy(&doc, &VDocument::zoomChanged);
    QSignalSpy changedSpy(&doc, &VDocument::changed);
    const struct {
        float ask, stored;
        int emitted;
    } steps[] = {{20, 10, 1}, {20, 10, 1}, {10, 10, 0}, {0.01f, 0.1f, 1}, {0.5f, 0.5f, 1}, {0.5f, 0.5f, 0}};
    for (const auto& s : steps) {
        zoomSpy.clear();
        changedSpy.clear();
        doc.setZoom(s.ask);
        EXPECT_FLOAT_EQ(doc.zoom(), s.stored) << s.ask;
        EXPECT_EQ(zoomSpy.count(), s.emitted) << s.ask;
        EXPECT_EQ(changedSpy.count(), s.emitted) << s.ask;
    }
    doc.setZoom(2, QPoint(3, 4));
    EXPECT_TRUE(doc.hasZoomPos());
    EXPECT_EQ(doc.zoomPos(), QPoint(3, 4));
    doc.setZoom(2, QPoint(7, 7)); // unchanged zoom: the position is not taken
    EXPECT_EQ(doc.zoomPos(), QPoint(3, 4));
    doc.setZoom(2); // nothing emitted, the position flag still cleared
    EXPECT_FALSE(doc.hasZoomPos());
}

TEST(Document, StepSignalsAndRaisesTheTarget)
{
    VDocument doc;
    const struct {
        int step, icon, target;
    } cases[] = {{2, 2, 3}, {1, 1, 3}, {3, 0, 8}, {4, 0, 8}, {0, 0, 2}};
    for (const auto& c : cases) {
        std::vector<QString> order;
        auto a = QObject::connect(&doc, &VDocument::stepChanged, [&](int v) { order.push_back(QString("step %1").arg(v)); });
        auto b = QObject::connect(&doc, &VDocument::iconIndexChanged, [&](int v) { order.push_back(QString("icon %1").arg(v)); });
        auto d = QObject::connect(&doc, &VDocument::changed, [&] { order.push_back("changed"); });
        doc.setStep(c.step);
        doc.setStep(c.step);
        QObject::disconnect(a);
        QObject::disconnect(b);
        QObject::disconnect(d);
        EXPECT_EQ(order, (std::vector<QString>{QString("step %1").arg(c.step), QString("icon %1").arg(c.icon), "changed"}));
        // What the document asked of the pipeline (a pass running meanwhile may end in failure
        // and set the target itself).
        EXPECT_EQ(doc.workerThread()->targetLog().back(), c.target) << c.step;
        EXPECT_TRUE(doc.isModified());
    }
    doc.cancel();
    EXPECT_EQ(doc.workerThread()->target(), 0);
}

TEST(Document, ShadingTakesOnlyTheCameraBit)
{
    VDocument doc;
    QSignalSpy spy(&doc, &VDocument::shadingChanged);
    EXPECT_EQ(doc.shading(), 6u);
    doc.setShading(0x1 | 0x10);
    EXPECT_EQ(spy.count(), 0);
    doc.setShading(0x20);
    EXPECT_EQ(doc.shading(), 0x26u);
    doc.setShading(0x6);
    EXPECT_EQ(doc.shading(), 0x6u);
    EXPECT_EQ(spy.count(), 2);
}

// New settings bracket the settings bits of the steps reading the changed fields, and inside that
// bracket clear the first of their results (the clearing slots' own brackets nest in it).
TEST(Document, SettingsClearTheResultsTheirFieldsFeed)
{
    constexpr unsigned texture = VChangeAtlasSettings | VChangeTextureSettings;
    const struct {
        const char* what;
        std::function<void(VProcessingSettings&)> change;
        unsigned settings; // the bits of the outer bracket
        Bits clears; // the brackets of the clearing slots
    } cases[] = {
        { "voxels", [](VProcessingSettings& s) { s.voxelResolution = 50; }, VChangeVoxelSettings,
            { 0x80, 0, 0x100, 0 } },
        { "smoothing", [](VProcessingSettings& s) { s.smoothingIterations = 5; }, VChangeMeshSettings,
            { 0x100, 0 } },
        { "smoothing and width",
            [](VProcessingSettings& s) {
                s.smoothingIterations = 5;
                s.textureWidth = 64;
            },
            VChangeMeshSettings | texture, { 0x100, 0 } },
        { "width", [](VProcessingSettings& s) { s.textureWidth = 64; }, texture, { 0x400, 0 } },
        { "texturing", [](VProcessingSettings& s) { s.texturingOn = false; }, texture, { 0x400, 0 } },
        { "stretch", [](VProcessingSettings& s) { s.stretchLimit = 200; }, VChangeAtlasSettings,
            { 0x400, 0 } },
        { "supersampling", [](VProcessingSettings& s) { s.textureSupersampling = 2; }, VChangeTextureSettings,
            { 0x800, 0 } },
        { "threshold", [](VProcessingSettings& s) { s.calibrationThreshold = 1; }, VChangeCalibrationSettings,
            {} },
        { "flag A", [](VProcessingSettings& s) { s.flagA = true; }, 0, {} },
    };
    for (const auto& c : cases) {
        VDocument doc;
        QSignalSpy prefs(&doc, &VDocument::preferencesChanged);
        BitsLog log(doc);
        VProcessingSettings s;
        c.change(s);
        doc.setSettings(s);
        Bits expected { c.settings };
        for (unsigned b : c.clears)
            expected.push_back(c.settings | b);
        expected.push_back(0);
        EXPECT_EQ(log.since(), expected) << c.what;
        EXPECT_EQ(doc.settings(), s) << c.what;
        EXPECT_EQ(doc.workerThread()->settings(), s) << c.what;
        EXPECT_EQ(prefs.count(), 1) << c.what;
        EXPECT_TRUE(doc.isModified());
        doc.setSettings(s);
        EXPECT_EQ(prefs.count(), 1) << c.what;
    }
}

// Settings from elsewhere than a file (the preferences) reach the document and the pipeline
// inside the same ranges as read ones.
TEST(Document, SettingsOutsideTheirRangesAreClampedBeforeThePipelineSeesThem)
{
    VDocument doc;
    VProcessingSettings s;
    s.textureWidth = 0;
    s.textureHeight = INT32_MAX;
    s.voxelResolution = -1;
    s.textureSupersampling = 1 << 30;
    doc.setSettings(s);
    for (const VProcessingSettings& held : { doc.settings(), doc.workerThread()->settings() }) {
        EXPECT_EQ(held.textureWidth, 1);
        EXPECT_EQ(held.textureHeight, VProcessingSettings::kMaxTextureSize);
        EXPECT_EQ(held.voxelResolution, VProcessingSettings::kMinVoxelResolution);
        EXPECT_EQ(held.textureSupersampling, VProcessingSettings::kMaxSupersampling);
    }
}

TEST(Document, SceneSignalsClearWhatTheyFeed)
{
    VDocument doc;
    VScene* scene = doc.scene();
    const struct {
        const char* what;
        std::function<void()> emitIt;
        Bits clears;
    } cases[] = {
        { "voxel mask", [&] { scene->voxelMaskChangedSignal()->emitSignal(scene); }, { 0x80, 0, 0x100, 0 } },
        { "calibration", [&] { scene->calibrationChangedSignal()->emitSignal(scene); },
            { 0x80, 0, 0x100, 0 } },
        { "texture mask", [&] { scene->textureMaskChangedSignal()->emitSignal(scene); }, { 0x800, 0 } },
        { "texture data", [&] { scene->textureDataChangedSignal()->emitSignal(scene); }, { 0x800, 0 } },
        // The map's result replaces the mesh with the copy it was made from.
        { "detail", [&] { scene->detailMaskChangedSignal()->emitSignal(scene); }, { 0x300, 0 } },
        { "no active group", [&] { scene->activeGroupChangedSignal()->emitSignal(nullptr); }, {} },
    };
    for (const auto& c : cases) {
        BitsLog log(doc);
        c.emitIt();
        EXPECT_EQ(log.since(), c.clears) << c.what;
    }
}

// A voxel model set through the undo stack, as loading a project does.
void setModel(VDocument& doc)
{
    auto* model = new VVoxel;
    doc.addCommand(new VCmdAddVoxel(doc.voxelManager(), model));
    model->Release();
}

TEST(Document, ClearVoxelPushesAnUndoableRemoval)
{
    VDocument doc;
    QSignalSpy mesh(&doc, &VDocument::meshChanged);
    QSignalSpy changed(&doc, &VDocument::changed);
    doc.clearVoxel(); // no model: no command, no changed(), still the mesh results
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(mesh.count(), 1);
    EXPECT_FALSE(doc.canUndo());

    setModel(doc);
    ASSERT_TRUE(doc.hasVoxel());
    doc.clearVoxel();
    EXPECT_FALSE(doc.hasVoxel());
    doc.undo();
    EXPECT_TRUE(doc.hasVoxel());
}

TEST(Document, ClearEmptiesTheDocument)
{
    VDocument doc;
    doc_test::ImageRef image;
    doc.imageList()->insert(image.get(), -1);
    setModel(doc);
    doc.setStep(3);
    doc.setZoom(4);
    VProcessingSettings s;
    s.smoothingIterations = 3;
    doc.setSettings(s);
    BitsLog log(doc);
    EXPECT_TRUE(doc.clear());
    EXPECT_EQ(log.since().front(), VChangeAll | VChangeProject);
    EXPECT_EQ(log.since().back(), 0u);
    EXPECT_FALSE(doc.hasImages());
    EXPECT_FALSE(doc.hasVoxel());
    EXPECT_EQ(doc.step(), 0);
    EXPECT_EQ(doc.zoom(), 1.0f);
    EXPECT_FALSE(doc.canUndo());
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(doc.settings().smoothingIterations, 3);
}

struct Recorded : VWorkerResult {
    Recorded(std::vector<int>* log, int n)
        : log(log)
        , n(n)
    {
    }
    void apply(VDocument*) override { log->push_back(n); }
    std::vector<int>* log;
    int n;
};

TEST(Document, QueuedResultsApplyInOrderOnOneEvent)
{
    VDocument doc;
    std::vector<int> applied;
    QEvent early(VResultsWaitingEventType);
    QCoreApplication::sendEvent(&doc, &early); // an empty queue
    for (int i = 0; i < 3; ++i)
        doc.postResult(new Recorded(&applied, i));
    QEvent waiting(VResultsWaitingEventType);
    EXPECT_TRUE(QCoreApplication::sendEvent(&doc, &waiting));
    EXPECT_EQ(applied, (std::vector<int>{0, 1, 2}));
}

// A read bracket (saving, exporting) tells the pipeline nothing and makes no result stale; the
// results that arrive meanwhile wait until the outermost bracket ends, and come on an event of
// their own after it, not in the middle of what the reader does after its bracket.
TEST(Document, ReadBracketsHoldResultsBackWithoutTouchingThePipeline)
{
    VDocument doc;
    BitsLog log(doc);
    const uint64_t generation = doc.workerThread()->generation(VChangeAll);
    std::vector<int> applied;
    auto* stamped = new Recorded(&applied, 0);
    stamped->inputMask = 0xf7f;
    stamped->stamp = doc.workerThread()->generation(stamped->inputMask);
    {
        VReadBracket outer(&doc);
        EXPECT_TRUE(doc.isReading());
        doc.postResult(stamped);
        QCoreApplication::postEvent(&doc, new VResultsWaitingEvent);
        {
            VReadBracket inner(&doc);
            doc.postResult(new Recorded(&applied, 1));
        }
        EXPECT_TRUE(doc.isReading());
        // The event loop runs (a progress dialog does) while the reader still reads.
        QCoreApplication::sendPostedEvents(&doc, 0);
        doc.processResults();
        EXPECT_TRUE(applied.empty());
    }
    EXPECT_FALSE(doc.isReading());
    EXPECT_TRUE(applied.empty()) << "applied from the event loop, not inside endRead";
    QCoreApplication::sendPostedEvents(&doc, 0);
    EXPECT_EQ(applied, (std::vector<int> { 0, 1 }));
    EXPECT_EQ(doc.changeBits(), 0u);
    EXPECT_TRUE(log.since().empty());
    EXPECT_EQ(doc.workerThread()->generation(VChangeAll), generation);

    // An end without a begin changes nothing; a bracket without a document does nothing.
    doc.endRead();
    EXPECT_FALSE(doc.isReading());
    VReadBracket none(nullptr);
}

// A command whose undo and redo have the document react with a command of its own, as
// clearVoxel does when an undone stroke changes a mask.
class Reacting : public QtCommand
{
public:
    Reacting(VDocument* doc, int* state)
        : QtCommand("Reacting")
        , doc_(doc)
        , state_(state)
    {
    }
    void redo() override { ++state_[0]; }
    void undo() override
    {
        --state_[0];
        ++state_[1];
        doc_->addCommand(new QtCommand(QString())); // silent, as the voxel removal is
    }

private:
    VDocument* doc_;
    int* state_;
};

// Whoever undoes (the document's slot, or the undo manager as the window's Undo action does), a
// command pushed during the undo waits for it, and the project is marked modified.
TEST(Document, CommandPushedDuringUndoWaitsForIt)
{
    const struct {
        const char* who;
        std::function<void(VDocument&)> undo, redo;
    } cases[] = {
        { "document", [](VDocument& doc) { doc.undo(); }, [](VDocument& doc) { doc.redo(); } },
        { "undo manager", [](VDocument&) { QtUndoManager::instance()->undo(); },
            [](VDocument&) { QtUndoManager::instance()->redo(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        VDocument doc;
        ASSERT_EQ(QtUndoManager::instance()->currentStack(), doc.undoStack());
        int state[2] = { 0, 0 }; // the command's value, its undo count
        doc.addCommand(new Reacting(&doc, state));
        EXPECT_EQ(state[0], 1);
        doc.setModified(false);
        QSignalSpy changed(&doc, &VDocument::changed);
        c.undo(doc);
        EXPECT_EQ(state[0], 0);
        EXPECT_EQ(state[1], 1);
        EXPECT_TRUE(doc.isModified());
        EXPECT_GE(changed.count(), 1);
        // The reaction joined the history after the undo and replaced the undone branch: the stack
        // does not stand on the undone command, and undoing again never undoes it twice.
        EXPECT_FALSE(doc.canRedo());
        doc.addCommand(new QtCommand("Next"));
        ASSERT_EQ(doc.undoStack()->undoCommands().size(), 1);
        c.undo(doc);
        doc.setModified(false);
        c.redo(doc);
        EXPECT_TRUE(doc.isModified());
        EXPECT_EQ(state[0], 0);
        EXPECT_EQ(state[1], 1);
        EXPECT_TRUE(doc.canUndo());
    }
}

} // namespace

namespace {

TEST(Document, KeysOfTheCoreHaveEnglishAndGermanTexts)
{
    const char* keys[][2] = {
        {"DLG_Print", "A5Paper"}, {"DLG_Print", "A4Paper"}, {"DLG_Print", "B4Paper"},
        {"DLG_Print", "B5Paper"}, {"DLG_Print", "LegalPaper"}, {"DLG_Print", "LetterPaper"},
        {"CMD_Image", "PaintDesc"}, {"CMD_Image", "AddDesc"}, {"CMD_Image", "RemoveDesc"},
        {"CMD_Image", "ChangedDesc"}, {"ACN_SaveImages", "Progress_MSG"},
    };
    for (const char* language : {"1033", "1031"}) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(vqt_test::appDir() + "/" + language + "/app.qm")) << language;
        for (const auto& key : keys)
            EXPECT_FALSE(translator.translate(key[0], key[1]).isEmpty()) << language << " " << key[0] << ":" << key[1];
    }
}

} // namespace
