// The main road without a window: photographs of a textured ball on the printed pattern are
// loaded, calibrated, carved, meshed, simplified, unwrapped and textured by the worker; the model,
// rendered from a camera that took no photograph, must look like that camera's view of the ball.
#include "figure_fixture.h"
#include "held_images.h"
#include "pipeline_test_support.h"

#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "component/registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using figure_fixture::ImagePtr;

// This test program's own folder: the programs that ctest runs side by side write photographs of
// the same names, of other rings of cameras, each into their own.
QString folder()
{
    static const QString dir = vqt_test::scratchDir(QStringLiteral("main_road"));
    return dir;
}

// Over the pixels both images cover.
double psnr(const VykImage* a, const VykImage* b)
{
    double sum = 0.0;
    int n = 0;
    for (int i = 0; i < a->width * a->height; ++i) {
        const uint8_t* p = a->pixels + 4 * i;
        const uint8_t* q = b->pixels + 4 * i;
        if (!p[3] || !q[3])
            continue;
        for (int k = 0; k < 3; ++k)
            sum += (p[k] - q[k]) * double(p[k] - q[k]);
        n += 3;
    }
    return n ? 10.0 * std::log10(255.0 * 255.0 / (sum / n + 1e-12)) : 0.0;
}

TEST(WorkerMainRoad, PhotographsBecomeATexturedModelThatMatchesAHeldOutView)
{
    const int count = 8, w = 640, h = 480;
    const QStringList files = figure_fixture::writePhotographs(folder(), count, w, h);

    pipeline_test::EventLog log;
    VDocument doc;
    doc.workerThread()->setEventReceiver(&log);
    doc.loadImages(files, QStringLiteral("objects"));
    doc.setStep(3);
    ASSERT_TRUE(pipeline_test::waitFor([&] { return doc.hasTexture(); }, 600000))
        << "target " << doc.workerThread()->target();

    ASSERT_EQ(doc.imageList()->count(), count);
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(doc.imageList()->at(i)->isCalibrated()) << i;

    // A camera between two photographs, lower than all of them.
    pattern_photo::Camera held = figure_fixture::camera(0, count, w, h);
    held.azimuth += 180.0 / count;
    held.elevation = 25.0;
    ViewPtr view = figure_fixture::viewOf(held);
    figure_fixture::MeshPtr truth = figure_fixture::ball();
    ImagePtr pattern = figure_fixture::bands();
    ImagePtr expected = figure_fixture::render(truth.get(), pattern.get(), view.get(), w, h);

    VMesh* holder = doc.lockMesh();
    ImagePtr rebuilt = figure_fixture::render(holder->texMesh(), holder->texture(), view.get(), w, h);
    // What the shape alone earns: the model painted in the view's mean colour.
    double mean[3] = { 0, 0, 0 };
    int covered = 0;
    for (int i = 0; i < w * h; ++i)
        if (expected->pixels[4 * i + 3]) {
            for (int k = 0; k < 3; ++k)
                mean[k] += expected->pixels[4 * i + k];
            ++covered;
        }
    ImagePtr flat(vyk_image_new(VYK_PIXEL_BGRA32, 2, 2), &vyk_image_free);
    for (int i = 0; i < 4; ++i) {
        uint8_t* p = flat->pixels + 4 * i;
        p[0] = static_cast<uint8_t>(mean[2] / covered);
        p[1] = static_cast<uint8_t>(mean[1] / covered);
        p[2] = static_cast<uint8_t>(mean[0] / covered);
    }
    ImagePtr painted = figure_fixture::render(holder->texMesh(), flat.get(), view.get(), w, h);
    holder->unlock();
    ASSERT_TRUE(expected && rebuilt && painted);

    int both = 0, either = 0;
    for (int i = 0; i < w * h; ++i) {
        const bool a = expected->pixels[4 * i + 3] != 0, b = rebuilt->pixels[4 * i + 3] != 0;
        both += a && b;
        either += a || b;
    }
    const double iou = either ? double(both) / either : 0.0;
    const double quality = psnr(expected.get(), rebuilt.get());
    const double baseline = psnr(expected.get(), painted.get());
    std::printf("held-out view: IoU %.3f, PSNR %.2f dB (mean colour %.2f dB)\n", iou, quality, baseline);
    EXPECT_GE(iou, 0.9);
    EXPECT_GE(quality, 25.0);
    EXPECT_GE(quality, baseline + 8.0);
}

// A mask stroke while the photographs are being calibrated: calibration reads no mask, so the
// bracket neither waits for the step nor cancels it, and every photograph is calibrated in one
// run of the step.
TEST(WorkerMainRoad, AMaskBracketDuringCalibrationCancelsNothing)
{
    const int count = 8, w = 640, h = 480;
    const QStringList files = figure_fixture::writePhotographs(folder(), count, w, h);

    pipeline_test::EventLog log;
    VDocument doc;
    doc.workerThread()->setEventReceiver(&log);
    doc.loadImages(files, QStringLiteral("objects"));
    ASSERT_TRUE(pipeline_test::waitFor([&] { return doc.imageList()->count() == count; }, 60000));
    const auto calibrating = [&] {
        int n = 0;
        for (const pipeline_test::Recorded& r : log.events)
            n += r.type == 1001 && r.kind == VProgressEvent::Text && r.text.contains(QLatin1String("Calibrat"));
        return n;
    };
    doc.workerThread()->setTarget(3);
    ASSERT_TRUE(pipeline_test::waitFor([&] { return calibrating() >= 1; }, 60000));
    const int begins = log.count(VProgressEvent::Begin);
    doc.beginChange(0x4);
    const bool stillRunning = log.count(VProgressEvent::End) < begins;
    doc.endChange();
    ASSERT_TRUE(pipeline_test::waitFor([&] {
        for (int i = 0; i < count; ++i)
            if (!doc.imageList()->at(i)->isCalibrated())
                return false;
        return true;
    }, 120000));
    ASSERT_TRUE(pipeline_test::waitFor([&] { return log.count(VProgressEvent::End) >= begins; }));
    EXPECT_TRUE(stillRunning) << "the step ended before the bracket opened";
    // One calibration range, one text per photograph: nothing began again.
    EXPECT_EQ(log.count(VProgressEvent::Begin), begins);
    EXPECT_EQ(calibrating(), count);
}

// New and Open let go of the project they replace before they return, where they give the heap's
// free memory back: nothing that freed the old photographs later (the undo stack, a result on its
// way, a view's reference) would return their pixels to the system. Checked after the whole road
// (models, texture and a mask command on the undo stack), over a project opened from its file, and
// while the photographs are being calibrated.
TEST(WorkerMainRoad, NewAndOpenReleaseTheOldPhotographsBeforeTheyReturn)
{
    const int count = 6, w = 640, h = 480;
    const QStringList files = figure_fixture::writePhotographs(folder(), count, w, h);
    const QString project = folder() + QStringLiteral("/released.v3d");
    Vcom::CClassRegistry* registry = Vcom::CClassRegistry::instance();

    pipeline_test::EventLog log;
    VDocument doc;
    doc.workerThread()->setEventReceiver(&log);
    const size_t empty = registry->liveObjectCount();

    doc.loadImages(files, QStringLiteral("objects"));
    doc.setStep(3);
    ASSERT_TRUE(pipeline_test::waitFor([&] { return doc.hasTexture(); }, 600000));
    doc.imageList()->setCurrent(1);
    doc.growMask();
    ASSERT_TRUE(doc.canUndo());
    ASSERT_TRUE(doc.save(project));
    {
        const pipeline_test::HeldImages held = pipeline_test::holdImages(doc);
        ASSERT_EQ(held.size(), size_t(count));
        doc.clear();
        EXPECT_EQ(pipeline_test::keptElsewhere(held), 0) << "after New";
    }
    EXPECT_EQ(registry->liveObjectCount(), empty);

    ASSERT_TRUE(doc.open(project));
    {
        const pipeline_test::HeldImages held = pipeline_test::holdImages(doc);
        ASSERT_EQ(held.size(), size_t(count));
        ASSERT_TRUE(doc.open(project));
        EXPECT_EQ(pipeline_test::keptElsewhere(held), 0) << "after Open";
    }

    doc.clear();
    doc.loadImages(files, QStringLiteral("objects"));
    ASSERT_TRUE(pipeline_test::waitFor([&] { return doc.imageList()->count() == count; }, 60000));
    const auto calibrating = [&] {
        for (const pipeline_test::Recorded& r : log.events)
            if (r.type == 1001 && r.kind == VProgressEvent::Text
                && r.text.contains(QLatin1String("Calibrat")))
                return true;
        return false;
    };
    log.events.clear();
    doc.workerThread()->setTarget(3);
    ASSERT_TRUE(pipeline_test::waitFor(calibrating, 60000));
    {
        const pipeline_test::HeldImages held = pipeline_test::holdImages(doc);
        doc.clear();
        EXPECT_EQ(pipeline_test::keptElsewhere(held), 0) << "after New while calibrating";
    }
    // Once the cancelled step has ended, and what its pass posted has been delivered, nothing of
    // the old project is left.
    ASSERT_TRUE(pipeline_test::waitFor(
        [&] { return log.count(VProgressEvent::End) >= log.count(VProgressEvent::Begin); }));
    ASSERT_TRUE(pipeline_test::awaitPasses(doc));
    EXPECT_EQ(registry->liveObjectCount(), empty);
}

} // namespace
