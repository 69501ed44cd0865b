// The load step: a batch of files reports its progress per file, a file that cannot be read is
// reported by name while the batch goes on, and the loaded photographs join the document in
// queue order. The calibrate step in manual mode calibrates from the points placed by hand, and
// no calibration of points that changed while it read them stays.
#include "pipeline_test_support.h"
#include "results_support.h"

#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/image.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/image_load_queue.h"
#include "apps/vyk3d/vyk3d/document/worker_result.h"

#include "calibration/pattern_model.h"
#include "calibration/tests/pattern_photo.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/image.h"
#include "libvyk/png_codec.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace {

using pipeline_test::EventLog;
using pipeline_test::Recorded;

// This test program's own folder: the programs that ctest runs side by side write their files each
// into their own, never over the files another one reads.
QString tempDir()
{
    static const QString dir = vqt_test::scratchDir(QStringLiteral("worker_steps"));
    return dir;
}

QString writePhoto(const QString& name, uint8_t shade, int w = 24, int h = 16)
{
    const QString path = tempDir() + "/" + name;
    VykImage* image = vyk_image_new(VYK_PIXEL_BGRA32, w, h);
    for (int i = 0; i < w * h; ++i) {
        uint8_t* p = image->pixels + 4 * i;
        p[0] = p[1] = p[2] = shade;
        p[3] = 255;
    }
    EXPECT_EQ(vyk_image_save_png(image, path.toUtf8().constData(), 6), 1);
    vyk_image_free(image);
    return path;
}

QString imageName(Vyk3dApp::IImage* image)
{
    return VqtString(dynamic_cast<Vcom::IName*>(image)->getName()).toQString();
}

TEST(WorkerSteps, ABatchLoadsInOrderAndReportsTheFileItCannotRead)
{
    EventLog log;
    auto doc = std::make_unique<VDocument>();
    doc->workerThread()->setEventReceiver(&log);
    const QString broken = tempDir() + "/broken.png";
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    const QStringList files
        = { writePhoto("a.png", 10), writePhoto("b.png", 20), broken, writePhoto("d.png", 40) };
    doc->loadImages(files, QStringLiteral("objects"));
    // The step's end comes after its last photograph, which may join first.
    ASSERT_TRUE(pipeline_test::waitFor([&] {
        return doc->imageList()->count() == 3 && !log.messages().empty()
            && log.count(VProgressEvent::End) >= 1;
    }));

    // The loaded photographs in queue order, named by the file, in the queued group.
    const char* names[] = { "a.png", "b.png", "d.png" };
    for (int i = 0; i < 3; ++i) {
        Vyk3dApp::IImage* image = doc->imageList()->at(i);
        EXPECT_EQ(imageName(image), QString::fromLatin1(names[i]));
        EXPECT_EQ(image->groupName(), QStringLiteral("objects"));
        EXPECT_EQ(image->width(), 24);
        // Made on the worker, living on the GUI thread.
        EXPECT_EQ(dynamic_cast<QObject*>(image)->thread(), QCoreApplication::instance()->thread());
        VCalib* calib = image->calib();
        EXPECT_EQ(calib->thread(), QCoreApplication::instance()->thread());
        calib->unlock();
    }
    // One progress range with a value per file taken.
    std::vector<double> values;
    for (const Recorded& r : log.events)
        if (r.type == 1001 && r.kind == VProgressEvent::Value)
            values.push_back(r.value);
    const std::vector<double> expected = { 0.125, 0.375, 0.625, 0.875 };
    // (The last take finds the queue empty and sets the whole range.)
    ASSERT_EQ(values.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(values[i], expected[i], 1e-9);
    EXPECT_EQ(values.back(), 1.0);
    EXPECT_EQ(log.count(VProgressEvent::Begin), 1);
    EXPECT_EQ(log.count(VProgressEvent::End), 1);
    // The unreadable file, reported as a critical message without a preference number.
    const std::vector<Recorded> messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, 2);
    EXPECT_EQ(messages[0].number, 0);
    EXPECT_TRUE(messages[0].text.contains(broken)) << qPrintable(messages[0].text);
}

// Counts the results-waiting events the document receives and the images it holds as each one
// arrives, before the document handles it.
class WaitingEventWatch : public QObject
{
public:
    std::vector<int> countsSeen;
    VDocument* doc = nullptr;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == doc && event->type() == VResultsWaitingEventType)
            countsSeen.push_back(doc->imageList()->count());
        return false;
    }
};

TEST(WorkerSteps, LoadsQueuedMeanwhileApplyOnTheFirstWaitingEvent)
{
    pipeline_test::ThreadedLog log;
    auto doc = std::make_unique<VDocument>();
    doc->workerThread()->setEventReceiver(&log);
    WaitingEventWatch watch;
    watch.doc = doc.get();
    doc->installEventFilter(&watch);
    doc->loadImages({ writePhoto("w1.png", 1), writePhoto("w2.png", 2), writePhoto("w3.png", 3) },
        QStringLiteral("objects"));
    // The GUI thread delivers nothing while the worker loads the three small files: the step's end
    // comes after it has posted all three.
    ASSERT_TRUE(log.waitFor(VProgressEvent::End, 1));
    ASSERT_TRUE(pipeline_test::waitFor([&] { return doc->imageList()->count() == 3; }));
    vqt_test::settle();
    ASSERT_FALSE(watch.countsSeen.empty());
    // The first waiting event found none applied and applied all three; later ones find them.
    EXPECT_EQ(watch.countsSeen.front(), 0);
    for (size_t i = 1; i < watch.countsSeen.size(); ++i)
        EXPECT_EQ(watch.countsSeen[i], 3);
    doc->removeEventFilter(&watch);
}

TEST(WorkerSteps, CancellingABatchEmptiesTheQueue)
{
    EventLog log;
    auto doc = std::make_unique<VDocument>();
    doc->workerThread()->setEventReceiver(&log);
    // Photographs large enough that the batch is still loading when the cancel comes, also on a
    // fast machine whose test thread is slow to see the step begin.
    const QString first = writePhoto(QStringLiteral("c0.png"), 0, 640, 480);
    QStringList files { first };
    for (int i = 1; i < 40; ++i) {
        const QString path = tempDir() + QStringLiteral("/c%1.png").arg(i);
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(first, path));
        files << path;
    }
    doc->loadImages(files, QStringLiteral("objects"));
    ASSERT_TRUE(pipeline_test::waitFor([&] { return log.count(VProgressEvent::Begin) == 1; }));
    doc->cancel();
    ASSERT_TRUE(pipeline_test::waitFor([&] { return log.count(VProgressEvent::End) == 1; }));
    // The step posted its results before its end: what is left to deliver is delivered.
    vqt_test::settle();
    EXPECT_LT(doc->imageList()->count(), 40);
    VImageLoadQueue* queue = doc->lockLoadQueue();
    const bool empty = queue->isEmpty();
    queue->unlock();
    EXPECT_TRUE(empty);
}

// Photographs still loading belong to the project they were queued for: emptying the document or
// opening another project drops them, also once loaded and waiting (here held back by a read
// bracket, as the Open dialog holds them) to join the document. Until then they count as content.
TEST(WorkerSteps, PhotographsStillLoadingStayWithTheProjectTheyWereQueuedFor)
{
    const QString project = tempDir() + "/two.prj";
    {
        VDocument source;
        for (int i = 0; i < 2; ++i)
            source.addImage(QImage(24, 16, QImage::Format_ARGB32), QStringLiteral("p%1").arg(i));
        ASSERT_TRUE(source.save(project));
    }
    const QStringList files = { writePhoto("l1.png", 1), writePhoto("l2.png", 2), writePhoto("l3.png", 3) };
    const struct {
        const char* what;
        std::function<bool(VDocument&)> replace;
        int images;
    } cases[] = {
        { "cleared", [](VDocument& doc) { return doc.clear(); }, 0 },
        { "another project opened", [&](VDocument& doc) { return doc.open(project); }, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EventLog log;
        auto doc = std::make_unique<VDocument>();
        doc->workerThread()->setEventReceiver(&log);
        {
            VReadBracket held(doc.get());
            doc->loadImages(files, QStringLiteral("objects"));
            EXPECT_TRUE(doc->isLoadingImages());
            // They mark the project only as they join it.
            EXPECT_FALSE(doc->isModified());
            // The step has loaded and posted all three: they wait in the queue.
            ASSERT_TRUE(pipeline_test::waitFor([&] { return log.count(VProgressEvent::End) == 1; }));
            EXPECT_FALSE(doc->hasImages());
            EXPECT_TRUE(doc->isLoadingImages());
            ASSERT_TRUE(c.replace(*doc));
            EXPECT_FALSE(doc->isLoadingImages());
        }
        ASSERT_TRUE(pipeline_test::awaitPasses(*doc));
        EXPECT_EQ(doc->imageList()->count(), c.images);
        EXPECT_FALSE(doc->isModified());
        EXPECT_FALSE(doc->isLoadingImages());
        // The queue starts a batch of its own for the next photographs.
        doc->loadImages({ files[0] }, QStringLiteral("objects"));
        ASSERT_TRUE(pipeline_test::waitFor([&] { return doc->imageList()->count() == c.images + 1; }));
        // The step settles the file's entry after it has posted the photograph, which may join
        // first: once its pass has ended, nothing is loading.
        ASSERT_TRUE(pipeline_test::awaitPasses(*doc));
        EXPECT_FALSE(doc->isLoadingImages());
        VLocked queue(doc->lockLoadQueue());
        EXPECT_EQ(queue->total(), 1);
    }
}

// Manual mode: the calibrate step calibrates from the points placed by hand, not from the pixels
// (a ball without the pattern, which the automatic search cannot calibrate); points that hold no
// pattern leave a record that is not calibrated, and the image is not tried again.
TEST(WorkerSteps, ManualPointsCalibrateWithoutThePixels)
{
    const pattern_photo::Camera cam = { 640, 480, 560.0, 720.0, -110.0, 48.0, 0.0, { -5, 5 } };
    const pattern_photo::Truth truth = pattern_photo::make_truth(cam);
    struct ManualCase {
        const char* name;
        bool marks; // the sixteen marks where the camera sees them, else scattered points
    };
    const ManualCase cases[] = { { "marks", true }, { "scattered points", false } };

    EventLog log;
    VDocument doc;
    doc.workerThread()->setEventReceiver(&log);
    const voxel_test::Camera view = voxel_test::ring(1, { 0, 0, 1 }, 6.0, cam.width, cam.height, 150)[0];
    for (const ManualCase& c : cases) {
        Vyk3dApp::IImage* image = nullptr;
        Vcom::createInstance(
            CLSID_VImage, Vyk3dApp::IID_IImage, reinterpret_cast<void**>(&image), __FILE__, __LINE__);
        image->setPixels(voxel_test::photograph(view, pipeline_test::ball(), 0x3070C0), true);
        image->setGroupName(QStringLiteral("objects"));
        image->setManualCalib(true);
        VCalib* calib = image->calib();
        for (int i = 0; i < 16; ++i)
            calib->addPoint(c.marks ? pattern_photo::project(truth, vyk_pattern_init_marks()[i])
                                    : VykVec2 { 31.0 * i, 7.0 * i * i },
                0.5);
        calib->unlock();
        doc.addImage(image);
        image->Release();
    }
    doc.workerThread()->setTarget(3);
    const auto hasRecord = [&](int i) {
        VCalib* calib = doc.imageList()->at(i)->calib();
        const bool has = calib->camera() != nullptr;
        calib->unlock();
        return has;
    };
    ASSERT_TRUE(pipeline_test::waitFor([&] { return hasRecord(0) && hasRecord(1); }, 60000));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].name);
        Vyk3dApp::IImage* image = doc.imageList()->at(i);
        EXPECT_EQ(image->isCalibrated(), cases[i].marks);
        if (!cases[i].marks)
            continue;
        VCalib* calib = image->calib();
        VykMat4 intrinsic;
        calib->intrinsicMatrix(&intrinsic);
        calib->unlock();
        EXPECT_NEAR(intrinsic.m[0], cam.focal, 0.01 * cam.focal);
    }
    // A whole pass after the records arrived calibrates nothing again.
    ASSERT_TRUE(pipeline_test::awaitPasses(doc));
    EXPECT_EQ(log.count(VProgressEvent::Begin), 1);
    EXPECT_EQ(log.count(VProgressEvent::End), 1);
}

// A photograph that holds up the pipeline's thread the pauseAt-th time it asks for its
// calibration, before the lock is taken, until the GUI thread has changed the points (for as long
// as the suite waits, however slow the test thread is to see the pause): the moments a change can
// fall between what the calibrate step reads under that lock.
class PausingImage : public VImage
{
public:
    explicit PausingImage(int pauseAt)
        : pauseAt_(pauseAt)
    {
    }
    // GUI thread: runs the event loop until the pause, runs change, and lets the pipeline go on.
    bool changeAtThePause(const std::function<void()>& change)
    {
        if (!pipeline_test::waitFor([&] {
                std::lock_guard<std::mutex> lock(mutex_);
                return paused_;
            }))
            return false;
        change();
        std::lock_guard<std::mutex> lock(mutex_);
        changed_ = true;
        resumed_.notify_all();
        return true;
    }
    VCalib* calib() override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread() && ++asked_ == pauseAt_) {
            std::unique_lock<std::mutex> lock(mutex_);
            paused_ = true;
            resumed_.wait_for(lock, std::chrono::seconds(60), [&] { return changed_; });
        }
        return VImage::calib();
    }

private:
    const int pauseAt_;
    std::atomic<int> asked_ { 0 };
    std::mutex mutex_;
    std::condition_variable resumed_;
    bool paused_ = false;
    bool changed_ = false;
};

// The points placed by hand change past the document's entries (which would make the step's
// result stale) as the calibrate step reads them: wherever the change falls, before the step
// looks, between its looks or after them, the calibration that stays is the one of the points as
// they are, never one of the points before recorded as made from those after.
TEST(WorkerSteps, PointsChangedAsTheStepReadsThemLeaveNoCalibrationOfOthers)
{
    const pattern_photo::Camera cam = { 640, 480, 560.0, 720.0, -110.0, 48.0, 0.0, { -5, 5 } };
    const pattern_photo::Truth truth = pattern_photo::make_truth(cam);
    const voxel_test::Camera view = voxel_test::ring(1, { 0, 0, 1 }, 6.0, cam.width, cam.height, 150)[0];
    // The pipeline asks for the calibration as its pass looks for images to calibrate, then as it
    // reads the points, and on every later pass.
    for (int pauseAt = 1; pauseAt <= 4; ++pauseAt) {
        SCOPED_TRACE(pauseAt);
        VDocument doc;
        auto* image = new PausingImage(pauseAt);
        image->setPixels(voxel_test::photograph(view, pipeline_test::ball(), 0x3070C0), true);
        image->setGroupName(QStringLiteral("objects"));
        image->setManualCalib(true);
        {
            // The sixteen marks where the camera sees them: a calibration.
            VLocked calib(image->VImage::calib());
            for (int i = 0; i < 16; ++i)
                calib->addPoint(pattern_photo::project(truth, vyk_pattern_init_marks()[i]), 0.5);
        }
        doc.addImage(image);
        image->Release();
        doc.workerThread()->setTarget(3);
        // The marks give way to scattered points, which hold no pattern.
        ASSERT_TRUE(image->changeAtThePause([&] {
            VLocked calib(image->VImage::calib());
            for (int i = 0; i < 16; ++i)
                calib->removePoint(pattern_photo::project(truth, vyk_pattern_init_marks()[i]), 0.5);
            for (int i = 0; i < 16; ++i)
                calib->addPoint(VykVec2 { 31.0 * i, 7.0 * i * i }, 0.5);
        }));
        doc.workerThread()->setTarget(3);
        ASSERT_TRUE(results_test::runToEnd(doc, false));
        VLocked calib(image->VImage::calib());
        ASSERT_NE(calib->camera(), nullptr) << "the points as they are were tried";
        EXPECT_FALSE(calib->isCalibrated());
        EXPECT_EQ(calib->madeFrom(), vdoc_calib_inputs(&doc, doc.settings(), image, calib.get()));
    }
}

} // namespace
