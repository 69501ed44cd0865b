// The edit adaptor and its manager: a pen stroke recorded as one paint command with the pen's
// icon, strokes that change nothing and cancelled strokes recorded as nothing, adjustments as one
// image command, the pixels bracket an adjustment holds from its first write to its end (also
// against the steps of a running pipeline that read the pixels), an edit the model depends on
// undone and redone with the model made for it, and the manager's signals on a new current image.
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/cmd_image_adaptor.h"
#include "apps/vyk3d/vyk3d/document/cmd_image_adaptor_manager.h"
#include "apps/vyk3d/vyk3d/document/cmd_image_changed.h"
#include "apps/vyk3d/vyk3d/document/cmd_paint.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "apps/vyk3d/vyk3d/document/tests/figure_fixture.h"
#include "apps/vyk3d/vyk3d/document/tests/pipeline_test_support.h"
#include "apps/vyk3d/vyk3d/document/tests/results_support.h"
#include "calibration/calib_record.h"
#include "libvqt/vqtcore/undo_command.h"
#include "libvqt/vqtcore/undo_stack.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using doc_test::ImageRef;

std::vector<uint8_t> pixelBytes(Vyk3dApp::IImage* image)
{
    const Vyk3dApp::PixelLoan pixels(dynamic_cast<Vyk3dApp::IImageData*>(image));
    return std::vector<uint8_t>(pixels->pixels, pixels->pixels + pixels->width * pixels->height * 4);
}

struct Edit {
    VDocument doc;
    ImageRef image;
    VCmdImageAdaptor* adaptor = new VCmdImageAdaptor;

    Edit()
    {
        image->setPixels(
            doc_test::makeImage(10, 10, [](int x, int) { return x < 5 ? 0xff406080u : 0x00406080u; })
                .release(),
            true);
        doc.imageList()->insert(image.get(), -1);
        adaptor->setImage(image.get());
        adaptor->setDocument(&doc);
    }
    ~Edit()
    {
        if (adaptor)
            adaptor->Release();
        doc.clear();
    }
    QList<QtCommand*> commands() const { return doc.undoStack()->undoCommands(); }
    Vyk3dApp::IImageAdjust* adjust() const { return adaptor; }
};

TEST(CmdImageAdaptor, PenStrokePushesOnePaintCommandWithThePensIcon)
{
    Edit e;
    const std::vector<uint8_t> before = pixelBytes(e.image.get());
    e.adaptor->beginPaint();
    VMaskPenOp pen(QRect(0, 0, 10, 10), false, 0);
    e.adaptor->paint(&pen);
    e.adaptor->endPaint();
    ASSERT_EQ(e.commands().size(), 1);
    auto* command = qobject_cast<VCmdPaint*>(e.commands().front());
    ASSERT_NE(command, nullptr);
    QtCommand withPenIcon(QStringLiteral("x"));
    withPenIcon.setIcon(pen.icon());
    EXPECT_EQ(command->icon().toImage(), withPenIcon.icon().toImage());
    EXPECT_LE(command->cost(), 200u);
    e.doc.undo();
    EXPECT_EQ(pixelBytes(e.image.get()), before);
}

TEST(CmdImageAdaptor, StrokesChangingNothingOrCancelledPushNothing)
{
    Edit e;
    const std::vector<uint8_t> before = pixelBytes(e.image.get());
    // Painting bit 0 where it is already set.
    e.adaptor->beginPaint();
    VMaskPenOp same(QRect(0, 0, 4, 4), false, 0);
    e.adaptor->paint(&same);
    e.adaptor->endPaint();
    EXPECT_TRUE(e.commands().isEmpty());

    e.adaptor->beginPaint();
    VMaskPenOp erase(QRect(0, 0, 10, 10), true, 0);
    e.adaptor->paint(&erase);
    e.adaptor->cancelPaint();
    EXPECT_TRUE(e.commands().isEmpty());
    EXPECT_EQ(pixelBytes(e.image.get()), before);
}

TEST(CmdImageAdaptor, AdjustmentPushesOneImageCommand)
{
    Edit e;
    const std::vector<uint8_t> before = pixelBytes(e.image.get());
    auto* adjust = static_cast<Vyk3dApp::IImageAdjust*>(e.adaptor);
    adjust->beginAdjust();
    adjust->brightnessContrast(20, 0);
    adjust->rgb(10, 0, 0, 50);
    adjust->endAdjust();
    ASSERT_EQ(e.commands().size(), 1);
    EXPECT_NE(qobject_cast<VCmdImageChanged*>(e.commands().front()), nullptr);
    const std::vector<uint8_t> after = pixelBytes(e.image.get());
    EXPECT_NE(after, before);
    for (size_t i = 3; i < after.size(); i += 4)
        ASSERT_EQ(after[i], before[i]); // the mask is never adjusted
    e.doc.undo();
    EXPECT_EQ(pixelBytes(e.image.get()), before);
    e.doc.redo();
    EXPECT_EQ(pixelBytes(e.image.get()), after);
}

// An adjustment writes the pixels from its first preview to its end, across a dialog's events: it
// holds the pixels bracket exactly that long. Opening the dialog (begin) marks nothing; each way
// out closes it; a cancel with nothing written writes nothing.
TEST(CmdImageAdaptor, AnAdjustmentHoldsThePixelsBracketFromItsFirstWriteToItsEnd)
{
    const struct {
        const char* how;
        std::function<void(Edit&)> finish;
        bool keeps; // the adjusted pixels stay
        int commands;
    } cases[] = {
        { "end", [](Edit& e) { e.adjust()->endAdjust(); }, true, 1 },
        { "cancel", [](Edit& e) { e.adjust()->cancelAdjust(); }, false, 0 },
        { "adaptor released",
            [](Edit& e) {
                e.adaptor->Release();
                e.adaptor = nullptr;
            },
            true, 0 },
        { "moved to another document",
            [](Edit& e) {
                VDocument other;
                e.adaptor->setDocument(&other);
                e.adaptor->setDocument(&e.doc);
            },
            true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Edit e;
        const std::vector<uint8_t> before = pixelBytes(e.image.get());
        const std::vector<unsigned>& told = e.doc.workerThread()->changeBitsLog();
        const size_t mark = told.size();
        e.adjust()->beginAdjust();
        EXPECT_EQ(told.size(), mark) << "a bracket before anything was written";
        e.adjust()->brightnessContrast(30, 10);
        EXPECT_EQ(e.doc.changeBits(), unsigned(VChangePixels));
        ASSERT_GT(told.size(), mark) << "the pipeline was told nothing";
        const std::vector<uint8_t> adjusted = pixelBytes(e.image.get());
        EXPECT_NE(adjusted, before);
        e.adjust()->rgb(-20, 0, 5, 0);
        EXPECT_EQ(e.doc.changeBits(), unsigned(VChangePixels));
        e.adjust()->brightnessContrast(30, 10);
        c.finish(e);
        EXPECT_EQ(e.doc.changeBits(), 0u);
        EXPECT_EQ(told.back(), 0u);
        EXPECT_EQ(pixelBytes(e.image.get()), c.keeps ? adjusted : before);
        EXPECT_EQ(e.commands().size(), c.commands);
    }

    // Opened and closed without a change: no bracket, and the pixels are not written again.
    for (const bool ok : { true, false }) {
        SCOPED_TRACE(ok ? "OK untouched" : "Cancel untouched");
        Edit e;
        struct Writes : Vcom::Slots<> {
            int count = 0;
            void onData(Vyk3dApp::IImage*) { ++count; }
        } writes;
        e.image->dataChangedSignal()->connect(&writes, &Writes::onData);
        const size_t mark = e.doc.workerThread()->changeBitsLog().size();
        e.adjust()->beginAdjust();
        ok ? e.adjust()->endAdjust() : e.adjust()->cancelAdjust();
        EXPECT_EQ(e.doc.workerThread()->changeBitsLog().size(), mark);
        EXPECT_EQ(writes.count, 0);
        EXPECT_EQ(e.commands().size(), ok ? 1 : 0);
        e.image->dataChangedSignal()->disconnect(&writes);
    }
}

// The document goes while an adjustment of its current image is open (its window closes under the
// dialog): the bracket goes with it, and the dialog's cancel still puts the pixels back.
TEST(CmdImageAdaptor, AnAdjustmentOutlivesItsDocument)
{
    struct Current : Vcom::Slots<> {
        Vcom::Ref<Vyk3dApp::IImageAdjust> adjust;
        void onAdjust(Vyk3dApp::IImageAdjust* a) { adjust = Vcom::Ref<Vyk3dApp::IImageAdjust>::share(a); }
    } current;
    ImageRef image;
    image->setPixels(
        doc_test::makeImage(8, 8, [](int x, int y) { return 0x00102030u * unsigned(x + y); }).release(),
        true);
    const std::vector<uint8_t> before = pixelBytes(image.get());
    auto doc = std::make_unique<VDocument>();
    doc->imageAdaptorManager()->adjustAdaptorChangedSignal()->connect(&current, &Current::onAdjust);
    doc->imageList()->insert(image.get(), -1);
    doc->imageList()->setCurrent(0);
    ASSERT_TRUE(current.adjust);
    current.adjust->beginAdjust();
    current.adjust->rgb(40, 0, 0, 0);
    EXPECT_EQ(doc->changeBits(), unsigned(VChangePixels));
    doc.reset();
    current.adjust->cancelAdjust();
    EXPECT_EQ(pixelBytes(image.get()), before);
}

// Photographs of the printed pattern with the ball on it: without a calibration record, the
// calibrate step works on them for a while.
std::vector<figure_fixture::ImagePtr> patternPhotographs()
{
    constexpr int kCount = 6, kWidth = 800, kHeight = 600;
    const figure_fixture::MeshPtr ball = figure_fixture::ball();
    const figure_fixture::ImagePtr bands = figure_fixture::bands();
    std::vector<figure_fixture::ImagePtr> made;
    for (int i = 0; i < kCount; ++i)
        made.push_back(figure_fixture::photograph(
            ball.get(), bands.get(), figure_fixture::camera(i, kCount, kWidth, kHeight)));
    return made;
}

bool hasRecord(Vyk3dApp::IImage* image)
{
    return VLocked(image->calib())->camera() != nullptr;
}

// The user turns to the adjust step while the texture is generated or the photographs are
// calibrated (both read the pixels; neither stops for the lower target) and moves a slider: the
// first write cancels the step and waits for it before it writes, no result made from the old
// pixels lands or stays, and OK or Cancel ends the bracket. A ThreadSanitizer build sees the write and the
// step's reading of the pixels apart.
TEST(CmdImageAdaptor, APreviewStopsTheStepReadingThePixelsBeforeItWrites)
{
    const struct {
        const char* what;
        const char* step; // a word of the running step's status text
        bool ok;
    } cases[] = {
        { "texture, OK", "generat", true },
        { "texture, Cancel", "generat", false },
        { "calibration, OK", "calibrat", true },
        { "calibration, Cancel", "calibrat", false },
    };
    const std::vector<figure_fixture::ImagePtr> photographs = patternPhotographs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool texture = std::string(c.step) == "generat";
        for (int attempt = 0;; ++attempt) {
            pipeline_test::EventLog log; // outlives the document, whose worker posts to it
            auto doc = std::make_unique<VDocument>();
            doc->workerThread()->setEventReceiver(&log);
            VProcessingSettings settings = pipeline_test::fastSettings();
            if (texture) {
                // Minutes of work unless cancelled.
                settings.textureWidth = 4096;
                settings.textureHeight = 4096;
                settings.textureSupersampling = VProcessingSettings::kMaxSupersampling;
                doc->setSettings(settings);
                pipeline_test::addPhotographs(*doc, 6, pipeline_test::ball());
                doc->setStep(3);
            } else {
                doc->setSettings(settings);
                for (const figure_fixture::ImagePtr& photograph : photographs) {
                    ImageRef image;
                    image->setPixels(vyk_image_clone(photograph.get()), true);
                    image->setGroupName(QStringLiteral("objects"));
                    doc->addImage(image.get());
                }
                doc->setStep(1);
            }
            ASSERT_TRUE(pipeline_test::waitFor([&] { return log.runs(c.step); }));
            doc->setStep(0);
            // The last photograph: the one its step reaches last.
            Vyk3dApp::IImage* image = doc->imageList()->at(doc->imageList()->count() - 1);
            const bool recorded = hasRecord(image);
            const std::vector<uint8_t> before = pixelBytes(image);
            const qsizetype pushed = doc->undoStack()->undoCommands().size();

            VWorkerThread* worker = doc->workerThread();
            const size_t cancels = worker->cancelLog().size();
            struct AtWrite : Vcom::Slots<> {
                VWorkerThread* worker;
                std::vector<unsigned> running; // the running step's inputs at each write
                std::vector<size_t> cancels;
                void onData(Vyk3dApp::IImage*)
                {
                    running.push_back(worker->runningMask());
                    cancels.push_back(worker->cancelLog().size());
                }
            } atWrite;
            atWrite.worker = worker;
            image->dataChangedSignal()->connect(&atWrite, &AtWrite::onData);
            auto* adaptor = new VCmdImageAdaptor;
            adaptor->setImage(image);
            adaptor->setDocument(doc.get());
            auto* adjust = static_cast<Vyk3dApp::IImageAdjust*>(adaptor);
            adjust->beginAdjust();
            EXPECT_EQ(worker->cancelLog().size(), cancels) << "opening the dialog stopped the step";
            adjust->brightnessContrast(25, -10);
            adjust->brightnessContrast(35, -10);
            image->dataChangedSignal()->disconnect(&atWrite);
            ASSERT_EQ(atWrite.running.size(), 2u);
            const bool caught = worker->cancelLog().size() > cancels;
            if (!caught && !(atWrite.running[0] & VChangePixels) && !texture && attempt < 5) {
                // The calibrations were all done before the slider moved: nothing to show.
                adjust->cancelAdjust();
                adaptor->Release();
                continue;
            }
            ASSERT_TRUE(caught) << "the preview did not stop the step";
            EXPECT_NE(worker->cancelLog()[cancels] & VChangePixels, 0u);
            EXPECT_EQ(atWrite.cancels[0], cancels + 1) << "the step was cancelled after the write";
            for (unsigned running : atWrite.running)
                EXPECT_EQ(running & VChangePixels, 0u) << "a step read the pixels while they were written";
            const std::vector<unsigned>& told = worker->changeBitsLog();
            EXPECT_NE(told.back() & VChangePixels, 0u);
            EXPECT_EQ(doc->changeBits(), unsigned(VChangePixels));
            const std::vector<uint8_t> adjusted = pixelBytes(image);

            c.ok ? adjust->endAdjust() : adjust->cancelAdjust();
            EXPECT_EQ(doc->changeBits(), 0u);
            EXPECT_EQ(told.back(), 0u);
            EXPECT_EQ(pixelBytes(image), c.ok ? adjusted : before);
            EXPECT_EQ(doc->undoStack()->undoCommands().size(), pushed + (c.ok ? 1 : 0));
            ASSERT_TRUE(pipeline_test::awaitPasses(*doc));
            // After OK no calibration of the old pixels stands (the one there before goes too, and
            // the adjust step makes none); after Cancel the pixels are the old ones again, and
            // the photograph is as it was.
            EXPECT_EQ(hasRecord(image), c.ok ? false : recorded) << "a calibration of other pixels stands";
            adaptor->Release();
            break;
        }
    }
}

// The history as the window lists it: the described steps to undo, then those to redo.
struct History {
    QStringList undo, redo;
    bool operator==(const History&) const = default;
};

History historyOf(VDocument& doc)
{
    History h;
    for (QtCommand* command : doc.undoStack()->undoCommands())
        h.undo << command->description();
    for (QtCommand* command : doc.undoStack()->redoCommands())
        h.redo << command->description();
    return h;
}

void PrintTo(const History& h, std::ostream* out)
{
    *out << "undo [" << h.undo.join(", ").toStdString() << "] redo [" << h.redo.join(", ").toStdString()
         << "]";
}

// What the edited photograph and the model show at one point of the history.
struct Seen {
    std::vector<uint8_t> pixels;
    VykMat4 pose {};
    bool calibrated = false;
    results_test::Voxels voxels;
};

Seen seen(VDocument& doc, Vyk3dApp::IImage* image)
{
    Seen s;
    s.pixels = pixelBytes(image);
    VLocked calib(image->calib());
    s.calibrated = calib->isCalibrated();
    if (calib->camera())
        s.pose = calib->camera()->pose;
    calib.unlock();
    s.voxels = results_test::voxelsOf(doc);
    return s;
}

// The pose a calibration found, to the bit: the records compared are the same record or not.
bool samePose(const VykMat4& a, const VykMat4& b)
{
    return std::memcmp(a.m, b.m, sizeof a.m) == 0;
}

// Every result present was made from the data the document holds: the calibrations from the
// photographs' pixels as they are, the model from those calibrations and the masks.
void expectResultsOfTodaysData(VDocument& doc)
{
    for (int i = 0; i < doc.imageList()->count(); ++i) {
        Vyk3dApp::IImage* image = doc.imageList()->at(i);
        VLocked calib(image->calib());
        if (calib->camera()) {
            EXPECT_EQ(calib->madeFrom(), vdoc_calib_inputs(&doc, doc.settings(), image))
                << "calibration " << i;
        }
    }
    ASSERT_TRUE(doc.hasVoxel());
    EXPECT_EQ(results_test::modelStamp(doc).inputs, vdoc_step_inputs(&doc, doc.settings(), 4));
}

// An edit of a photograph on the printed pattern that the model depends on: an adjustment closed
// with OK (its calibration is made again from the new pixels, and the model from that), or a
// stroke on the object mask (the model is carved again). The history gains one step, which holds
// the model made for it. Undo takes back the edit with that model, undoing once more takes back
// the step before, and redoing both brings back the edited pixels, their calibration and the
// model made from them; at no point does the history show a step that changes nothing, and Redo
// is never lost.
TEST(CmdImageAdaptor, AnEditIsUndoneAndRedoneWithTheModelMadeForIt)
{
    using Edit = std::function<void(VDocument&, VCmdImageAdaptor*)>;
    const auto adjustment = [](std::function<void(Vyk3dApp::IImageAdjust*)> adjust) -> Edit {
        return [adjust](VDocument&, VCmdImageAdaptor* adaptor) {
            auto* target = static_cast<Vyk3dApp::IImageAdjust*>(adaptor);
            target->beginAdjust();
            adjust(target);
            target->endAdjust();
        };
    };
    const struct {
        const char* what;
        Edit edit;
        const char* step; // the history's text of the edit, before the image's name
        bool recalibrates;
    } cases[] = {
        { "brightness and contrast",
            adjustment([](Vyk3dApp::IImageAdjust* a) { a->brightnessContrast(25, 15); }), "Change image",
            true },
        { "RGB", adjustment([](Vyk3dApp::IImageAdjust* a) { a->rgb(30, -20, 10, 0); }), "Change image",
            true },
        { "object mask stroke",
            [](VDocument& doc, VCmdImageAdaptor* adaptor) {
                // As the paint tools do: the stroke inside the masks bracket.
                VChangeBracket change(&doc, VChangeMasks);
                adaptor->beginPaint();
                VMaskRectOp op(QRect(0, 0, 400, 600), true, 0);
                adaptor->paint(&op);
                adaptor->endPaint();
            },
            "Paint", false },
    };
    const std::vector<figure_fixture::ImagePtr> photographs = patternPhotographs();
    // A case ends at its first fatal failure; the next one still runs.
    const auto run = [&](const auto& c) {
        auto doc = std::make_unique<VDocument>();
        doc->setSettings(pipeline_test::fastSettings());
        for (const figure_fixture::ImagePtr& photograph : photographs) {
            ImageRef image;
            image->setPixels(vyk_image_clone(photograph.get()), true);
            image->setGroupName(QStringLiteral("objects"));
            doc->addImage(image.get());
        }
        doc->setStep(3);
        ASSERT_TRUE(results_test::runToEnd(*doc, false));
        Vyk3dApp::IImage* image = doc->imageList()->at(1);
        ASSERT_TRUE(image->isCalibrated());
        const Seen before = seen(*doc, image);
        const History start = historyOf(*doc);
        ASSERT_FALSE(start.undo.isEmpty());

        auto* adaptor = new VCmdImageAdaptor;
        adaptor->setImage(image);
        adaptor->setDocument(doc.get());
        c.edit(*doc, adaptor);
        adaptor->Release();
        ASSERT_TRUE(results_test::runToEnd(*doc, false));
        const Seen edited = seen(*doc, image);
        ASSERT_NE(edited.pixels, before.pixels);
        ASSERT_TRUE(edited.calibrated) << "the edited photograph is calibrated";
        EXPECT_EQ(!samePose(edited.pose, before.pose), c.recalibrates)
            << "a calibration made from other pixels";
        ASSERT_FALSE(edited.voxels == before.voxels);
        expectResultsOfTodaysData(*doc);
        History changed = start;
        changed.undo << QStringLiteral("%1 ").arg(QLatin1String(c.step));
        EXPECT_EQ(historyOf(*doc), changed) << "one step, with the model made for it";

        History undoneTwice = start;
        undoneTwice.undo.removeLast();
        undoneTwice.redo = { start.undo.back(), changed.undo.back() };
        const struct {
            const char* step;
            bool undo;
            const Seen& shows;
            History history;
        } steps[] = {
            { "first undo", true, before, { start.undo, { changed.undo.back() } } },
            { "second undo", true, before, undoneTwice },
            { "first redo", false, before, { start.undo, { changed.undo.back() } } },
            { "second redo", false, edited, changed },
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(s.step);
            ASSERT_TRUE(s.undo ? doc->canUndo() : doc->canRedo());
            s.undo ? doc->undo() : doc->redo();
            ASSERT_TRUE(results_test::runToEnd(*doc, false));
            const Seen now = seen(*doc, image);
            EXPECT_EQ(now.pixels, s.shows.pixels);
            EXPECT_TRUE(samePose(now.pose, s.shows.pose));
            EXPECT_TRUE(now.voxels == s.shows.voxels) << "not the model of these pixels";
            expectResultsOfTodaysData(*doc);
            EXPECT_EQ(historyOf(*doc), s.history);
            EXPECT_EQ(doc->canRedo(), !s.history.redo.isEmpty());
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run(c);
    }
}

struct AdaptorLog : Vcom::Slots<> {
    void onAdjust(Vyk3dApp::IImageAdjust* a) { names.push_back(a ? "adjust" : "adjust null"); }
    void onPaint(Vyk3dApp::IImagePaint* p) { names.push_back(p ? "paint" : "paint null"); }
    std::vector<std::string> names;
};

TEST(CmdImageAdaptor, ManagerAnnouncesAdjustThenPaintOnANewCurrentImage)
{
    VDocument doc;
    AdaptorLog log;
    doc.imageAdaptorManager()->adjustAdaptorChangedSignal()->connect(&log, &AdaptorLog::onAdjust);
    doc.imageAdaptorManager()->paintAdaptorChangedSignal()->connect(&log, &AdaptorLog::onPaint);
    ImageRef image;
    image->setPixels(doc_test::makeImage(4, 4, [](int, int) { return 0u; }).release(), true);
    doc.imageList()->insert(image.get(), -1);
    doc.imageList()->setCurrent(0);
    doc.imageList()->setCurrent(-1);
    EXPECT_EQ(log.names, (std::vector<std::string> { "adjust", "paint", "adjust null", "paint null" }));
    doc.clear();
}

} // namespace
