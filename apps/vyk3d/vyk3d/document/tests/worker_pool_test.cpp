// The load and calibrate steps run their photographs as jobs on the worker's pools, which have one
// thread per processor the worker may use. Whatever the number of threads, the document ends up
// the same: the same images in the same order with the same pixels and masks, the same
// calibration records, the same messages in the same order and the same undo entries. A cancel
// during loading keeps every photograph read by then and names the files it left out; one during
// calibrating leaves a leading part of the work done and nothing else. Replacing
// the document's contents does not wait for a photograph whose read hangs: the read is left
// behind.
#include "held_file.h"
#include "processor_limit.h"
#include "pipeline_test_support.h"

#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/image_load_queue.h"
#include "apps/vyk3d/vyk3d/document/tests/figure_fixture.h"

#include "calibration/calib_record.h"
#include "component/registry.h"
#include "libvqt/vqtcore/undo_command.h"
#include "libvqt/vqtcore/undo_stack.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/image.h"
#include "libvyk/jpeg_codec.h"
#include "libvyk/png_codec.h"
#include "libvyk/stream_memory.h"
#include "libvyk/sysinfo.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// The load step's test seam (worker_steps.cpp).
extern std::atomic<void (*)()> vdoc_load_take_probe;

namespace {

using pipeline_test::EventLog;
using pipeline_test::HeldFile;

// A folder in this test program's own scratch folder: the programs that ctest runs side by side
// write their pictures each into their own, never over the files another one reads.
QString tempDir(const QString& name)
{
    static const QString root = vqt_test::scratchDir(QStringLiteral("worker_pool"));
    QDir(root).mkpath(name);
    return root + QLatin1Char('/') + name;
}

// The number of pool threads a worker started under the limit gets.
int poolThreadsUnder(int n)
{
    ProcessorLimit limit(n);
    int count = 0;
    std::thread probe([&] { count = vyk_cpu_count(); });
    probe.join();
    return count;
}

// Several threads: up to four, as many as the machine lets the test use.
int severalThreads()
{
    return std::min(4, vyk_cpu_count());
}

// Photographs of the ball on the pattern (larger than the document keeps, so that they are reduced
// on loading; their alpha is the silhouette), one of them again as a JPEG (without alpha), a plain
// grey picture in which no pattern can be found and a file that is no picture. Made once per test
// program.
struct Batch {
    QStringList files;
    QStringList photographs; // the pattern photographs among the files
    QString broken;
};

const Batch& batch()
{
    static const Batch b = [] {
        Batch out;
        const QString dir = tempDir(QStringLiteral("worker_pool"));
        out.photographs = figure_fixture::writePhotographs(dir, 5, 1280, 960);
        VykImage* first = vyk_image_load_png(out.photographs[0].toUtf8().constData());
        const QString jpeg = dir + QStringLiteral("/again.jpg");
        vyk_image_save_jpeg(first, jpeg.toUtf8().constData(), 90);
        vyk_image_free(first);
        VykImage* grey = vyk_image_new(VYK_PIXEL_BGRA32, 320, 240);
        for (int i = 0; i < 320 * 240; ++i) {
            uint8_t* p = grey->pixels + 4 * i;
            p[0] = p[1] = p[2] = static_cast<uint8_t>(100 + i % 7);
            p[3] = 255;
        }
        const QString plain = dir + QStringLiteral("/plain.png");
        vyk_image_save_png(grey, plain.toUtf8().constData(), 1);
        vyk_image_free(grey);
        out.broken = dir + QStringLiteral("/broken.png");
        QFile f(out.broken);
        if (f.open(QIODevice::WriteOnly))
            f.write("not a picture");
        f.close();
        const QStringList& p = out.photographs;
        out.files = { p[0], p[1], out.broken, jpeg, p[2], plain, p[3], p[4] };
        return out;
    }();
    return b;
}

QString nameOf(Vyk3dApp::IImage* image)
{
    return VqtString(dynamic_cast<Vcom::IName*>(image)->getName()).toQString();
}

QString fileName(const QString& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// The names of the document's images in list order.
QStringList namesIn(VDocument& doc)
{
    QStringList names;
    for (int i = 0; i < doc.imageList()->count(); ++i)
        names << nameOf(doc.imageList()->at(i));
    return names;
}

// A calibration record as the project file stores it.
QByteArray recordBytes(Vyk3dApp::IImage* image)
{
    VCalib* calib = image->calib();
    QByteArray bytes;
    if (const VykCalib* record = calib->camera()) {
        VykStream* stream = vyk_memstream_new(nullptr, 0);
        vyk_calib_write(record, stream);
        bytes = QByteArray(reinterpret_cast<const char*>(vyk_memstream_get_data(stream)),
            static_cast<qsizetype>(vyk_memstream_get_size(stream)));
        vyk_memstream_free(stream);
    }
    calib->unlock();
    return bytes;
}

bool hasRecord(Vyk3dApp::IImage* image)
{
    VCalib* calib = image->calib();
    const bool has = calib->camera() != nullptr;
    calib->unlock();
    return has;
}

// What the document holds after loading and calibrating, per image in list order.
struct Snapshot {
    QStringList names, groups;
    QList<QByteArray> pixels; // size and a digest of the pixels with their mask bytes
    QList<QByteArray> records;
    QList<bool> calibrated;
    QStringList messages; // kind, number and text
    QStringList undo;
    int calibrations = 0; // photographs the calibrate step took up
};

Snapshot snapshotOf(VDocument& doc, const EventLog& log)
{
    Snapshot s;
    for (int i = 0; i < doc.imageList()->count(); ++i) {
        Vyk3dApp::IImage* image = doc.imageList()->at(i);
        s.names << nameOf(image);
        s.groups << image->groupName();
        QByteArray digest;
        {
            const Vyk3dApp::PixelLoan pixels(dynamic_cast<Vyk3dApp::IImageData*>(image));
            digest = QByteArray::number(pixels->width) + 'x' + QByteArray::number(pixels->height) + ' ';
            digest += QCryptographicHash::hash(
                QByteArrayView(pixels->pixels, 4 * qsizetype(pixels->width) * pixels->height),
                QCryptographicHash::Sha1)
                          .toHex();
        }
        s.pixels << digest;
        s.records << recordBytes(image);
        s.calibrated << image->isCalibrated();
    }
    for (const pipeline_test::Recorded& m : log.messages())
        s.messages << QStringLiteral("%1 %2 %3").arg(m.kind).arg(m.number).arg(m.text);
    for (QtCommand* command : doc.undoStack()->undoCommands())
        s.undo << command->description();
    for (const pipeline_test::Recorded& r : log.events)
        s.calibrations += r.type == 1001 && r.kind == VProgressEvent::Text && r.text.startsWith(QLatin1String("Calibrating"));
    return s;
}

// Loads and calibrates the batch in a document whose worker's pool has the given thread count.
Snapshot loadAndCalibrate(int threads)
{
    const Batch& b = batch();
    EventLog log;
    std::unique_ptr<VDocument> doc;
    {
        ProcessorLimit limit(threads);
        doc = std::make_unique<VDocument>();
    }
    doc->workerThread()->setEventReceiver(&log);
    doc->loadImages(b.files, QStringLiteral("objects"));
    doc->setStep(1);
    const int loadable = b.files.size() - 1;
    const auto finished = [&] {
        if (doc->imageList()->count() != loadable || log.messages().empty())
            return false;
        for (int i = 0; i < loadable; ++i)
            if (!hasRecord(doc->imageList()->at(i)))
                return false;
        return true;
    };
    EXPECT_TRUE(pipeline_test::waitFor(finished, 600000)) << threads << " threads";
    // A whole pass more: nothing is loaded or calibrated twice.
    EXPECT_TRUE(pipeline_test::awaitPasses(*doc));
    return snapshotOf(*doc, log);
}

TEST(WorkerPool, OneThreadAndSeveralMakeTheSameDocument)
{
    const int several = severalThreads();
    ASSERT_EQ(poolThreadsUnder(1), 1);
    ASSERT_EQ(poolThreadsUnder(several), several);
    if (several < 2)
        GTEST_SKIP() << "one processor only";

    const Snapshot one = loadAndCalibrate(1);
    const Snapshot many = loadAndCalibrate(several);

    // What the batch must give, with one thread: the readable files in queue order, reduced to the
    // document's size, the pattern photographs calibrated (the JPEG copy too) and the plain
    // picture not; the broken file reported once by name; one undo entry per image.
    const Batch& b = batch();
    QStringList expectedNames;
    for (const QString& f : b.files)
        if (f != b.broken)
            expectedNames << fileName(f);
    EXPECT_EQ(one.names, expectedNames);
    for (const QString& group : one.groups)
        EXPECT_EQ(group, QStringLiteral("objects"));
    for (int i = 0; i < one.pixels.size(); ++i) {
        const QByteArray size = one.names[i] == QLatin1String("plain.png") ? "320x240 " : "1024x768 ";
        EXPECT_TRUE(one.pixels[i].startsWith(size)) << one.pixels[i].constData();
    }
    ASSERT_EQ(one.records.size(), expectedNames.size());
    for (int i = 0; i < one.records.size(); ++i) {
        EXPECT_FALSE(one.records[i].isEmpty());
        EXPECT_EQ(one.calibrated[i], one.names[i] != QLatin1String("plain.png")) << qPrintable(one.names[i]);
    }
    ASSERT_EQ(one.messages.size(), 1);
    EXPECT_TRUE(one.messages[0].contains(b.broken));
    EXPECT_EQ(one.undo.size(), expectedNames.size());
    // Loaded and calibrated in one pass, each photograph once: the calibrate step found every
    // loaded image in the document.
    EXPECT_EQ(one.calibrations, expectedNames.size());

    EXPECT_EQ(many.names, one.names);
    EXPECT_EQ(many.groups, one.groups);
    EXPECT_EQ(many.pixels, one.pixels);
    for (int i = 0; i < std::min(one.records.size(), many.records.size()); ++i)
        EXPECT_EQ(many.records[i], one.records[i]) << qPrintable(one.names[i]);
    EXPECT_EQ(many.records.size(), one.records.size());
    EXPECT_EQ(many.calibrated, one.calibrated);
    EXPECT_EQ(many.messages, one.messages);
    EXPECT_EQ(many.undo, one.undo);
    EXPECT_EQ(many.calibrations, one.calibrations);
}

// Whether the worker has announced the calibration of the named photograph: it does so when it
// makes the photograph's job, after it has read the photograph's calibration.
bool announced(const EventLog& log, const QString& name)
{
    const QString calibrating = QStringLiteral("Calibrating ") + name;
    return pipeline_test::told(log, [&](const QString& text) { return text == calibrating; });
}

// A cancel while many files load and again while they calibrate, with several pool threads: the
// document holds the photographs read by the cancel in queue order, one undo entry per image and
// an empty queue, the read running at the cancel is not waited for, the files left out are named
// in queue order, and queued again they follow; the calibrated images are a leading part of the
// list, and that cancel names no file; raising the target again calibrates the rest, every copy
// of a picture to the same record whether it was calibrated before the cancel or after it. Each
// cancel comes while the test holds work back, so it must cut something off, however fast the
// machine.
TEST(WorkerPool, CancelKeepsTheWorkDoneAndLeavesOutTheRest)
{
    const Batch& b = batch();
    const QString dir = tempDir(QStringLiteral("worker_pool_cancel"));
    QStringList files;
    std::map<QString, QString> sourceOf;
    constexpr int kHeldLoad = 2;
    for (int i = 0; i < 30; ++i) {
        const QString& source = b.photographs[i % b.photographs.size()];
        const QString path = dir + QStringLiteral("/c%1.png").arg(i, 2, 10, QLatin1Char('0'));
        QFile::remove(path);
        if (i != kHeldLoad) {
            ASSERT_TRUE(QFile::copy(source, path));
        }
        files << path;
        sourceOf[fileName(path)] = fileName(source);
    }

    EventLog log;
    std::unique_ptr<VDocument> doc;
    {
        ProcessorLimit limit(severalThreads());
        doc = std::make_unique<VDocument>();
    }
    doc->workerThread()->setEventReceiver(&log);
    QList<QStringList> notLoaded;
    QObject::connect(doc.get(), &VDocument::imagesNotLoaded, [&](const QStringList& f) { notLoaded << f; });
    // After the document, so that a load it holds goes on before the document ends.
    HeldFile held(files[kHeldLoad], b.photographs[kHeldLoad % b.photographs.size()]);
    ASSERT_TRUE(held.made());

    // The files before the held one arrive; the held one's load runs and so has not seen the
    // cancel, which comes while it waits and the rest of the batch waits behind it. The step ends
    // without it: a read that may never return is left behind, and those read beside it join.
    doc->loadImages(files, QStringLiteral("objects"));
    ASSERT_TRUE(pipeline_test::waitFor([&] { return doc->imageList()->count() >= kHeldLoad; }, 120000));
    ASSERT_TRUE(pipeline_test::waitFor([&] { return held.opened(); }, 120000));
    EXPECT_EQ(doc->imageList()->count(), kHeldLoad);
    doc->cancel();
    bool ended = false;
    ASSERT_TRUE(pipeline_test::returnsWhileHeld(held, [&] {
        ended = pipeline_test::waitFor([&] { return log.count(VProgressEvent::End) == 1; }, 120000);
    })) << "the step waited for the held read";
    ASSERT_TRUE(ended);
    // The step posted its results before its end, and then told the document that it let go of
    // the files: what is left to deliver is delivered, and the files left out are named.
    ASSERT_TRUE(pipeline_test::waitFor([&] { return !notLoaded.isEmpty(); }, 120000));
    vqt_test::settle();
    ASSERT_TRUE(held.release());
    ASSERT_TRUE(pipeline_test::waitFor([] { return VWorkerThread::loadThreads() == 0; }, 120000));
    vqt_test::settle();

    // The photographs before the held one and those read behind it, and the files left out, the
    // held one first: together the batch, each in queue order.
    const QStringList present = namesIn(*doc);
    ASSERT_EQ(notLoaded.size(), 1);
    const QStringList leftOut = notLoaded.front();
    const int cut = int(present.size());
    EXPECT_GE(cut, kHeldLoad);
    ASSERT_FALSE(leftOut.isEmpty()) << "the cancel stopped no load";
    EXPECT_EQ(leftOut.front(), files[kHeldLoad]);
    qsizetype p = 0, l = 0;
    for (const QString& file : files) {
        if (p < present.size() && present[p] == fileName(file))
            ++p;
        else if (l < leftOut.size() && leftOut[l] == file)
            ++l;
        else
            ADD_FAILURE() << qPrintable(fileName(file)) << " neither loaded nor left out in its place";
    }
    EXPECT_EQ(p, present.size());
    EXPECT_EQ(l, leftOut.size());
    for (int i = 0; i < cut; ++i)
        EXPECT_EQ(doc->imageList()->at(i)->width(), 1024);
    EXPECT_EQ(doc->undoStack()->undoCommands().size(), cut);
    VImageLoadQueue* queue = doc->lockLoadQueue();
    EXPECT_TRUE(queue->isEmpty());
    queue->unlock();

    // The files the cancel left out, queued again, follow in order; the held one is a picture now.
    ASSERT_TRUE(QFile::remove(files[kHeldLoad]));
    ASSERT_TRUE(QFile::copy(b.photographs[kHeldLoad % b.photographs.size()], files[kHeldLoad]));
    doc->loadImages(leftOut, QStringLiteral("objects"));
    const int loaded = files.size();
    ASSERT_TRUE(pipeline_test::waitFor([&] { return doc->imageList()->count() == loaded; }, 120000));
    QStringList order = present;
    for (const QString& file : leftOut)
        order << fileName(file);
    EXPECT_EQ(namesIn(*doc), order);
    const int ends = log.count(VProgressEvent::End);

    // Calibrate. The worker reads each photograph's calibration under its lock when it makes the
    // photograph's job, and hands records on in list order; holding the calibrations of two
    // photographs next to each other stops it at one of them. The hold is placed once the worker
    // has looked at every photograph (it announces the first job after that), on a pair it has
    // not passed: had it passed them, it would have announced the first of the two before it took
    // the second's lock. The pair lies more than a pool's worth of jobs in, so that the first
    // record arrives while the hold stands; the cancel then comes with the rest of the list held
    // back.
    doc->setStep(1);
    ASSERT_TRUE(pipeline_test::waitFor([&] { return announced(log, fileName(files[0])); }, 120000));
    int heldAt = 10;
    VLocked<VCalib> first, second;
    for (;;) {
        ASSERT_LT(heldAt + 1, loaded) << "the calibration ran past every hold";
        first = VLocked(doc->imageList()->at(heldAt)->calib());
        second = VLocked(doc->imageList()->at(heldAt + 1)->calib());
        QCoreApplication::sendPostedEvents(&log);
        if (!announced(log, nameOf(doc->imageList()->at(heldAt))))
            break;
        second.unlock();
        first.unlock();
        heldAt += 2;
    }
    ASSERT_TRUE(pipeline_test::waitFor([&] { return hasRecord(doc->imageList()->at(0)); }, 120000));
    doc->cancel();
    second.unlock();
    first.unlock();
    ASSERT_TRUE(pipeline_test::waitFor([&] { return log.count(VProgressEvent::End) == ends + 1; }, 120000));
    vqt_test::settle();
    int calibrated = 0;
    while (calibrated < loaded && hasRecord(doc->imageList()->at(calibrated)))
        ++calibrated;
    EXPECT_GT(calibrated, 0);
    EXPECT_LE(calibrated, heldAt + 1) << "the cancel stopped no calibration";
    for (int i = calibrated; i < loaded; ++i)
        EXPECT_FALSE(hasRecord(doc->imageList()->at(i))) << "image " << i << " after a gap";

    // The rest; copies of one picture get one record.
    doc->workerThread()->setTarget(3);
    ASSERT_TRUE(pipeline_test::waitFor(
        [&] {
            for (int i = 0; i < loaded; ++i)
                if (!hasRecord(doc->imageList()->at(i)))
                    return false;
            return true;
        },
        600000));
    std::map<QString, QByteArray> recordOf;
    for (int i = 0; i < loaded; ++i) {
        Vyk3dApp::IImage* image = doc->imageList()->at(i);
        const QString source = sourceOf[nameOf(image)];
        const QByteArray record = recordBytes(image);
        EXPECT_TRUE(image->isCalibrated()) << qPrintable(nameOf(image));
        if (!recordOf.count(source))
            recordOf[source] = record;
        EXPECT_EQ(record, recordOf[source]) << qPrintable(nameOf(image));
    }
    EXPECT_EQ(notLoaded.size(), 1);
}

// How many descriptors of this process are open on the file whose resolved path is target.
int descriptorsOn(const QByteArray& target)
{
    int n = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    while (const dirent* entry = readdir(dir)) {
        const QByteArray link = QByteArray("/proc/self/fd/") + entry->d_name;
        char path[PATH_MAX];
        const ssize_t length = readlink(link.constData(), path, sizeof path);
        n += length > 0 && QByteArray(path, length) == target;
    }
    closedir(dir);
    return n;
}

// New and Open while a photograph's read hangs (a named pipe whose writer has not written yet)
// return without waiting for it: the writer writes only after they have returned, or after a
// long time in which they did not. Nothing of the photograph reaches the new contents, nor counts
// as loading; photographs queued next load while the read still hangs, and the pipe is closed
// once its writer is done.
TEST(WorkerPool, NewAndOpenDoNotWaitForAPhotographBeingRead)
{
    const QString dir = tempDir(QStringLiteral("worker_pool_left"));
    // Small pictures: what matters is when they are read.
    QStringList pictures;
    for (int i = 0; i < 3; ++i) {
        QImage picture(64, 48, QImage::Format_ARGB32);
        picture.fill(QColor(40 * i, 80, 120));
        pictures << dir + QStringLiteral("/small%1.png").arg(i);
        ASSERT_TRUE(picture.save(pictures.back()));
    }
    const QString project = dir + QStringLiteral("/two.prj");
    {
        VDocument source;
        for (int i = 0; i < 2; ++i)
            source.addImage(QImage(24, 16, QImage::Format_ARGB32), QStringLiteral("p%1").arg(i));
        ASSERT_TRUE(source.save(project));
    }
    const struct {
        const char* what;
        std::function<bool(VDocument&)> replace;
        QStringList names;
    } cases[] = {
        { "new", [](VDocument& doc) { return doc.clear(); }, {} },
        { "open", [&](VDocument& doc) { return doc.open(project); },
            { QStringLiteral("p0"), QStringLiteral("p1") } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EventLog log;
        auto doc = std::make_unique<VDocument>();
        doc->workerThread()->setEventReceiver(&log);
        // After the document, so that the read goes on before the document ends.
        const QString path = dir + QStringLiteral("/held.png");
        HeldFile held(path, pictures[0]);
        ASSERT_TRUE(held.made());
        char resolved[PATH_MAX];
        ASSERT_NE(realpath(QFile::encodeName(path).constData(), resolved), nullptr);
        const QByteArray target(resolved);

        doc->loadImages({ path }, QStringLiteral("objects"));
        // The reader's descriptor appears once its open has returned, after the writer's.
        ASSERT_TRUE(
            pipeline_test::waitFor([&] { return held.opened() && descriptorsOn(target) == 2; }, 120000));

        bool ok = false;
        const bool returned = pipeline_test::returnsWhileHeld(held, [&] { ok = c.replace(*doc); });
        ASSERT_TRUE(ok);
        ASSERT_TRUE(returned) << "the replace returned only once the read had ended";
        EXPECT_FALSE(doc->isLoadingImages());
        // The reader and the test's writer hold the pipe: the read still hangs.
        EXPECT_EQ(descriptorsOn(target), 2);

        // Photographs queued now arrive while it still hangs.
        doc->loadImages({ pictures[1], pictures[2] }, QStringLiteral("objects"));
        QStringList names = c.names;
        names << fileName(pictures[1]) << fileName(pictures[2]);
        ASSERT_TRUE(
            pipeline_test::waitFor([&] { return doc->imageList()->count() == names.size(); }, 120000));
        // The step settles the last file's entry after it has posted the photograph, which may
        // join first: once its pass has ended, nothing is loading.
        ASSERT_TRUE(pipeline_test::awaitPasses(*doc));
        EXPECT_FALSE(doc->isLoadingImages());
        EXPECT_EQ(descriptorsOn(target), 2);

        // Its writer done, the read ends and closes the pipe, and its thread ends; its photograph
        // lands nowhere.
        ASSERT_TRUE(held.release());
        ASSERT_TRUE(pipeline_test::waitFor([&] { return descriptorsOn(target) == 0; }, 120000));
        EXPECT_TRUE(pipeline_test::waitFor([] { return VWorkerThread::loadThreads() == 0; }, 120000));
        ASSERT_TRUE(pipeline_test::awaitPasses(*doc));
        QStringList present;
        for (int i = 0; i < doc->imageList()->count(); ++i)
            present << nameOf(doc->imageList()->at(i));
        EXPECT_EQ(present, names);
        EXPECT_FALSE(doc->isLoadingImages());
        EXPECT_TRUE(log.messages().empty());
    }
}

// Small pictures written once per test program: what matters is when they are read.
QStringList smallPictures()
{
    static const QStringList pictures = [] {
        QStringList out;
        const QString dir = tempDir(QStringLiteral("worker_pool_small"));
        for (int i = 0; i < 2; ++i) {
            QImage picture(64, 48, QImage::Format_ARGB32);
            picture.fill(QColor(40 * i, 80, 120));
            out << dir + QStringLiteral("/small%1.png").arg(i);
            picture.save(out.back());
        }
        return out;
    }();
    return pictures;
}

// The resolved path of a file, as /proc names the files a process has open.
QByteArray resolvedPath(const QString& path)
{
    char resolved[PATH_MAX];
    return realpath(QFile::encodeName(path).constData(), resolved) ? QByteArray(resolved) : QByteArray();
}

// The document's end, and the worker's before it, return while a photograph's read hangs (a named
// pipe whose writer writes only once they have returned, or after a long time in which they did
// not): the read goes on alone on its own thread. When the writer writes, the read ends and its
// thread with it, touching nothing of the document that is gone (a sanitizer build would see it),
// and the photograph is freed with it.
TEST(WorkerPool, TheDocumentEndsWithoutWaitingForAPhotographBeingRead)
{
    const QString picture = smallPictures()[0];
    const QString path = tempDir(QStringLiteral("worker_pool_end")) + QStringLiteral("/held.png");
    Vcom::CClassRegistry* registry = Vcom::CClassRegistry::instance();
    const struct {
        const char* what;
        bool quitFirst;
    } cases[] = { { "document", false }, { "worker, then document", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t live = registry->liveObjectCount();
        auto doc = std::make_unique<VDocument>();
        pipeline_test::HeldFile held(path, picture);
        ASSERT_TRUE(held.made());
        const QByteArray target = resolvedPath(path);
        doc->loadImages({ path }, QStringLiteral("objects"));
        ASSERT_TRUE(
            pipeline_test::waitFor([&] { return held.opened() && descriptorsOn(target) == 2; }, 120000));
        EXPECT_EQ(VWorkerThread::loadThreads(), 1);

        const bool returned = pipeline_test::returnsWhileHeld(held, [&] {
            if (c.quitFirst)
                doc->workerThread()->quit();
            doc.reset();
        });
        ASSERT_TRUE(returned) << "the end waited for the read";
        // The read still hangs, on its own thread.
        EXPECT_EQ(descriptorsOn(target), 2);
        EXPECT_EQ(VWorkerThread::loadThreads(), 1);

        ASSERT_TRUE(held.release());
        ASSERT_TRUE(pipeline_test::waitFor(
            [&] { return VWorkerThread::loadThreads() == 0 && descriptorsOn(target) == 0; }, 120000));
        EXPECT_EQ(registry->liveObjectCount(), live);
    }
}

// The pipeline's cancel (the status bar's Cancel) while a photograph's read hangs ends the load
// all the same, and keeps every photograph read by then, also those queued behind the one that
// hangs, with it or while it hung: only the read that has not finished is left out, left behind on
// its own thread, and the document names its file once. Files queued next load while the read
// still hangs; what it reads once it returns lands nowhere.
TEST(WorkerPool, CancelKeepsThePhotographsReadBehindOneThatHangs)
{
    // The held read takes one of the worker's reads at once; the files behind it need another.
    if (vyk_cpu_count() < 2)
        GTEST_SKIP() << "one processor only";
    const QStringList pictures = smallPictures();
    const QString dir = tempDir(QStringLiteral("worker_pool_cancel_held"));
    const QString path = dir + QStringLiteral("/held.png");
    QStringList behind, later;
    for (int i = 0; i < 5; ++i) {
        behind << dir + QStringLiteral("/behind%1.png").arg(i, 2, 10, QLatin1Char('0'));
        later << dir + QStringLiteral("/later%1.png").arg(i, 2, 10, QLatin1Char('0'));
        for (const QString& file : { behind.back(), later.back() }) {
            QFile::remove(file);
            ASSERT_TRUE(QFile::copy(pictures[1], file));
        }
    }
    EventLog log;
    auto doc = std::make_unique<VDocument>();
    doc->workerThread()->setEventReceiver(&log);
    pipeline_test::HeldFile held(path, pictures[0]);
    ASSERT_TRUE(held.made());
    QList<QStringList> notLoaded;
    QObject::connect(
        doc.get(), &VDocument::imagesNotLoaded, [&](const QStringList& files) { notLoaded << files; });
    const QStringList files = QStringList { path } + behind;
    doc->loadImages(files.mid(0, 3), QStringLiteral("objects"));
    ASSERT_TRUE(pipeline_test::waitFor([&] { return held.opened(); }, 120000));
    doc->loadImages(files.mid(3), QStringLiteral("objects"));
    // The five behind the held read have been read, and wait for it.
    ASSERT_TRUE(pipeline_test::waitFor(
        [&] {
            return pipeline_test::readBegun(log, fileName(behind.back()))
                && VWorkerThread::loadThreads() == 1;
        },
        120000));
    EXPECT_EQ(doc->imageList()->count(), 0);
    EXPECT_EQ(doc->loadingImages(), files);

    doc->cancel();
    bool ended = false;
    ASSERT_TRUE(pipeline_test::returnsWhileHeld(held, [&] {
        ended
            = pipeline_test::waitFor([&] { return !doc->isLoadingImages() && !notLoaded.isEmpty(); }, 30000);
    })) << "the load waited for the read";
    EXPECT_TRUE(ended);
    QStringList names;
    for (const QString& file : behind)
        names << fileName(file);
    EXPECT_EQ(namesIn(*doc), names);
    EXPECT_EQ(notLoaded, QList<QStringList> { { path } });
    EXPECT_EQ(doc->undoStack()->undoCommands().size(), behind.size());
    EXPECT_TRUE(doc->loadingImages().isEmpty());
    EXPECT_TRUE(VLocked(doc->lockLoadQueue())->isEmpty());
    EXPECT_EQ(VWorkerThread::loadThreads(), 1);

    // Files queued next arrive while the read still hangs.
    doc->loadImages(later, QStringLiteral("objects"));
    ASSERT_TRUE(pipeline_test::waitFor(
        [&] { return doc->imageList()->count() == behind.size() + later.size(); }, 120000));
    EXPECT_EQ(VWorkerThread::loadThreads(), 1);

    ASSERT_TRUE(held.release());
    EXPECT_TRUE(pipeline_test::waitFor([] { return VWorkerThread::loadThreads() == 0; }, 120000));
    ASSERT_TRUE(pipeline_test::awaitPasses(*doc));
    for (const QString& file : later)
        names << fileName(file);
    EXPECT_EQ(namesIn(*doc), names);
    EXPECT_FALSE(doc->isLoadingImages());
    EXPECT_EQ(notLoaded.size(), 1);
}

// A cancel while no load step holds a file drops the files queued and names them at once; a
// photograph read before joins all the same. The worker begins no pass while results of the last
// one wait, here held back by a read bracket, so the files queued meanwhile stay in the queue.
TEST(WorkerPool, CancelWithoutALoadRunningNamesTheFilesItDrops)
{
    const QStringList pictures = smallPictures();
    const QString dir = tempDir(QStringLiteral("worker_pool_cancel_queued"));
    QStringList queued;
    for (int i = 0; i < 3; ++i) {
        queued << dir + QStringLiteral("/queued%1.png").arg(i);
        QFile::remove(queued.back());
        ASSERT_TRUE(QFile::copy(pictures[1], queued.back()));
    }
    VDocument doc;
    QList<QStringList> notLoaded;
    QObject::connect(
        &doc, &VDocument::imagesNotLoaded, [&](const QStringList& files) { notLoaded << files; });
    {
        VReadBracket reading(&doc);
        doc.loadImages({ pictures[0] }, QStringLiteral("objects"));
        ASSERT_TRUE(pipeline_test::waitFor([&] {
            VLocked queue(doc.lockLoadQueue());
            return queue->done() == 1 && queue->inFlight() == 0;
        }));
        // The step takes files queued while it runs: it must have ended first. Once it has handed
        // the photograph on, the next wait that begins is its wait for the photograph to be
        // applied, which it renews every 100 ms while the bracket holds the photograph back.
        const uint64_t waits = doc.workerThread()->activity().waits;
        ASSERT_TRUE(pipeline_test::waitFor([&] { return doc.workerThread()->activity().waits > waits; }));
        doc.loadImages(queued, QStringLiteral("objects"));
        EXPECT_EQ(doc.loadingImages(), QStringList { pictures[0] } + queued);
        doc.cancel();
        EXPECT_EQ(notLoaded, QList<QStringList> { queued });
        EXPECT_EQ(doc.loadingImages(), QStringList { pictures[0] });
    }
    ASSERT_TRUE(pipeline_test::waitFor([&] { return doc.imageList()->count() == 1; }));
    ASSERT_TRUE(pipeline_test::awaitPasses(doc));
    EXPECT_EQ(namesIn(doc), QStringList { fileName(pictures[0]) });
    EXPECT_FALSE(doc.isLoadingImages());
    EXPECT_EQ(notLoaded.size(), 1);
}

// A read that New leaves behind keeps one thread, its own, and nothing else of the load step: the
// thread of a read that ended meanwhile is gone too. Once the read ends its thread goes, with no
// further step run.
TEST(WorkerPool, AReadLeftBehindKeepsOnlyItsOwnThreadUntilItEnds)
{
    const QStringList pictures = smallPictures();
    const QString path = tempDir(QStringLiteral("worker_pool_aside")) + QStringLiteral("/held.png");
    auto doc = std::make_unique<VDocument>();
    pipeline_test::HeldFile held(path, pictures[0]);
    ASSERT_TRUE(held.made());
    const QByteArray target = resolvedPath(path);
    // The held read first: the picture after it is read beside it when the worker may read two at
    // once, and waits to be handed on.
    doc->loadImages({ path, pictures[1] }, QStringLiteral("objects"));
    ASSERT_TRUE(pipeline_test::waitFor([&] { return held.opened() && descriptorsOn(target) == 2; }, 120000));

    bool ok = false;
    ASSERT_TRUE(pipeline_test::returnsWhileHeld(held, [&] { ok = doc->clear(); }));
    ASSERT_TRUE(ok);
    // No step runs from here on: only the read's end may free its thread.
    doc->workerThread()->setTarget(0);
    EXPECT_TRUE(pipeline_test::waitFor([] { return VWorkerThread::loadThreads() == 1; }))
        << VWorkerThread::loadThreads() << " threads for one read";
    EXPECT_EQ(descriptorsOn(target), 2);

    ASSERT_TRUE(held.release());
    EXPECT_TRUE(pipeline_test::waitFor([] { return VWorkerThread::loadThreads() == 0; }))
        << VWorkerThread::loadThreads() << " threads after the read ended";
    EXPECT_EQ(descriptorsOn(target), 0);
    EXPECT_EQ(doc->imageList()->count(), 0);
    EXPECT_FALSE(doc->isLoadingImages());
}

// Every photograph on its way is named at every look until it joins: the load step queues a
// photograph's result and lets go of its queue entry at one moment. Looked at without events, so
// that none of them joins, a batch of 160 is named whole, in its order, at every look until the
// last has been read, and then once more.
TEST(WorkerPool, EveryPhotographOnItsWayIsNamedAtEveryLook)
{
    const QStringList pictures = smallPictures();
    const QString dir = tempDir(QStringLiteral("worker_pool_looks"));
    QStringList files;
    for (int i = 0; i < 160; ++i) {
        files << dir + QStringLiteral("/look%1.png").arg(i, 3, 10, QLatin1Char('0'));
        QFile::remove(files.back());
        ASSERT_TRUE(QFile::copy(pictures[i % 2], files.back()));
    }
    VDocument doc;
    doc.loadImages(files, QStringLiteral("objects"));
    const auto allRead = [&] {
        VLocked queue(doc.lockLoadQueue());
        return queue->isEmpty() && queue->inFlight() == 0;
    };
    int looks = 0, wrong = 0;
    qsizetype fewest = files.size();
    bool read = false;
    QElapsedTimer timer;
    timer.start();
    while (!read && timer.elapsed() < 60000) {
        read = allRead();
        const QStringList named = doc.loadingImages();
        ++looks;
        if (named != files) {
            ++wrong;
            fewest = std::min(fewest, named.size());
        }
    }
    ASSERT_TRUE(read);
    EXPECT_EQ(wrong, 0) << wrong << " of " << looks << " looks named too few, as few as " << fewest;
    EXPECT_EQ(doc.imageList()->count(), 0);

    ASSERT_TRUE(pipeline_test::waitFor([&] { return doc.imageList()->count() == files.size(); }));
    EXPECT_FALSE(doc.isLoadingImages());
}

// The files the queue names are a list of the caller's own, whichever of the queue's lists hold
// them: the document reads the list once the queue's lock is let go, while the load step settles
// taken entries, and a list shared with the queue's would have its strings moved in place beneath
// the reader (the thread checker caught it under load).
TEST(WorkerPool, TheFilesNamedShareNoListWithTheQueue)
{
    VImageLoadQueue queue;
    std::lock_guard lock(queue);
    const QStringList files = { QStringLiteral("a.png"), QStringLiteral("b.png") };
    queue.append(files, QStringLiteral("objects"));
    ASSERT_EQ(queue.take().value(0), files[0]);
    ASSERT_EQ(queue.take().value(0), files[1]);
    const QStringList taken = queue.files();
    EXPECT_EQ(taken, files);
    EXPECT_FALSE(taken.isSharedWith(queue.files()));
    for (const QString& file : files)
        queue.leaveOut(file);
    const QStringList leftOut = queue.files();
    EXPECT_EQ(leftOut, files);
    EXPECT_FALSE(leftOut.isSharedWith(queue.files()));
}

// A cancel while the batch's only read hangs: no photograph arrives after it, and the document
// names the file all the same, once the step has let go of it. Until then the file is on its way:
// nobody has been told that it will not arrive.
TEST(WorkerPool, AFileLeftOutIsOnItsWayUntilNamedAlsoWithNoResultAfterTheCancel)
{
    const QString path = tempDir(QStringLiteral("worker_pool_left_alone")) + QStringLiteral("/held.png");
    VDocument doc;
    HeldFile held(path, smallPictures()[0]);
    ASSERT_TRUE(held.made());
    QList<QStringList> notLoaded;
    QObject::connect(
        &doc, &VDocument::imagesNotLoaded, [&](const QStringList& files) { notLoaded << files; });
    doc.loadImages({ path }, QStringLiteral("objects"));
    ASSERT_TRUE(pipeline_test::waitFor([&] { return held.opened(); }));

    // The queue's lock, held through the cancel, keeps the step from letting go of the file until
    // the cancel has returned: had it let go before, the cancel would name the file itself.
    {
        VLocked queue(doc.lockLoadQueue());
        doc.cancel();
        EXPECT_TRUE(notLoaded.isEmpty());
        EXPECT_EQ(doc.loadingImages(), QStringList { path });
    }
    ASSERT_TRUE(
        pipeline_test::waitWithoutEvents([&] { return VLocked(doc.lockLoadQueue())->inFlight() == 0; }));
    EXPECT_TRUE(notLoaded.isEmpty());
    EXPECT_EQ(doc.loadingImages(), QStringList { path });

    bool named = false;
    const bool whileHeld = pipeline_test::returnsWhileHeld(
        held, [&] { named = pipeline_test::waitFor([&] { return !notLoaded.isEmpty(); }); }, 90000);
    EXPECT_TRUE(whileHeld && named) << "nothing named the file while its read hung";
    EXPECT_EQ(notLoaded, QList<QStringList> { { path } });
    EXPECT_FALSE(doc.isLoadingImages());
    EXPECT_EQ(doc.imageList()->count(), 0);

    ASSERT_TRUE(held.release());
    EXPECT_TRUE(pipeline_test::waitFor([] { return VWorkerThread::loadThreads() == 0; }));
}

// The load step held where it takes its next file (vdoc_load_take_probe): the first time it gets
// there once armed, it waits until the test lets it go.
struct TakeHold {
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool reached = false;
    bool released = false;
};

TakeHold& takeHold()
{
    static TakeHold hold;
    return hold;
}

void holdTheTake()
{
    TakeHold& hold = takeHold();
    std::unique_lock<std::mutex> lock(hold.mutex);
    if (!hold.armed)
        return;
    hold.armed = false;
    hold.reached = true;
    hold.changed.notify_all();
    hold.changed.wait_for(lock, std::chrono::seconds(60), [&] { return hold.released; });
}

// A file queued right after a cancel, which the load step has not seen yet, is not taken by the
// step the cancel ends, where it would be left out with the files cancelled: it loads in the next
// pass, and only the file the cancel dropped is named. The step is held just before it takes a
// file while the test cancels and queues.
TEST(WorkerPool, AFileQueuedRightAfterACancelLoadsInTheNextPass)
{
    const QStringList pictures = smallPictures();
    const QString dir = tempDir(QStringLiteral("worker_pool_after_cancel"));
    const QString dropped = dir + QStringLiteral("/dropped.png");
    const QString after = dir + QStringLiteral("/after.png");
    for (const QString& file : { dropped, after }) {
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(pictures[0], file));
    }
    VDocument doc;
    QList<QStringList> notLoaded;
    QObject::connect(
        &doc, &VDocument::imagesNotLoaded, [&](const QStringList& files) { notLoaded << files; });
    TakeHold& hold = takeHold();
    {
        std::lock_guard<std::mutex> lock(hold.mutex);
        hold.armed = true;
        hold.reached = hold.released = false;
    }
    vdoc_load_take_probe = holdTheTake;
    doc.loadImages({ dropped }, QStringLiteral("objects"));
    bool reached = false;
    {
        std::unique_lock<std::mutex> lock(hold.mutex);
        reached = hold.changed.wait_for(lock, std::chrono::seconds(60), [&] { return hold.reached; });
    }
    if (reached) {
        doc.cancel();
        doc.loadImages({ after }, QStringLiteral("objects"));
    }
    {
        std::lock_guard<std::mutex> lock(hold.mutex);
        hold.armed = false;
        hold.released = true;
    }
    hold.changed.notify_all();
    ASSERT_TRUE(reached);

    EXPECT_TRUE(
        pipeline_test::waitFor([&] { return doc.imageList()->count() == 1 || notLoaded.size() > 1; }));
    ASSERT_TRUE(pipeline_test::awaitPasses(doc));
    vdoc_load_take_probe = nullptr;
    EXPECT_EQ(namesIn(doc), QStringList { fileName(after) });
    EXPECT_EQ(notLoaded, QList<QStringList> { { dropped } });
    EXPECT_FALSE(doc.isLoadingImages());
}

} // namespace
