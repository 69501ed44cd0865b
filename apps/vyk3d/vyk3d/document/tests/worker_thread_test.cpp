// The pipeline on the worker thread, steered by a document: passes along the main road on
// calibrated photographs, events, a result made again that equals the first, steering by change
// brackets and cancel, reading commands that leave the running step alone, failure, stale results
// and destruction in the middle of a step.
#include "pipeline_test_support.h"

#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/image_group.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "apps/vyk3d/vyk3d/document/voxel_manager.h"
#include "apps/vyk3d/vyk3d/document/worker.h"

#include "geometry/mesh.h"
#include "geometry/progressive_mesh.h"
#include "geometry/volume.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/settings.h"
#include "libvyk/image.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using pipeline_test::EventLog;
using pipeline_test::fastSettings;
using pipeline_test::Recorded;
using pipeline_test::waitFor;

struct Pipeline {
    EventLog log; // outlives the document, whose worker posts to it
    std::unique_ptr<VDocument> doc = std::make_unique<VDocument>();

    explicit Pipeline(const VProcessingSettings& settings)
    {
        doc->workerThread()->setEventReceiver(&log);
        doc->setSettings(settings);
    }
    QString running() const { return log.running(); }
    bool runs(const char* word) const { return log.runs(word); }
};

// Whether the mesh holder has the progressive mesh's vertex map yet.
bool hasProgMap(VDocument& doc)
{
    VMesh* holder = doc.lockMesh();
    const bool ordered = holder->progMap() != nullptr;
    holder->unlock();
    return ordered;
}

TEST(WorkerThread, MainRoadOnCalibratedPhotographsAndIdleAfterwards)
{
    Pipeline p(fastSettings());
    pipeline_test::addPhotographs(*p.doc, 8, pipeline_test::ball());
    p.doc->setStep(3);
    ASSERT_TRUE(waitFor([&] { return p.doc->hasTexture(); }));
    EXPECT_TRUE(p.doc->hasVoxel());
    EXPECT_TRUE(p.doc->hasProgMesh());
    EXPECT_EQ(p.doc->workerThread()->target(), 8);

    // Voxel, mesh, progressive mesh, atlas and texture: one begin/end pair each, each with its text.
    ASSERT_TRUE(waitFor([&] { return p.log.count(VProgressEvent::End) >= 5; }));
    EXPECT_EQ(p.log.count(VProgressEvent::Begin), 5);
    EXPECT_EQ(p.log.count(VProgressEvent::End), 5);
    int texts = 0;
    bool open = false;
    for (const Recorded& r : p.log.events) {
        if (r.type != 1001)
            continue;
        if (r.kind == VProgressEvent::Begin)
            open = true, texts = 0;
        if (r.kind == VProgressEvent::Text)
            ++texts;
        if (r.kind == VProgressEvent::End) {
            EXPECT_TRUE(open);
            EXPECT_EQ(texts, 1);
            open = false;
        }
    }

    // Every result present: passes run and post nothing.
    const size_t seen = p.log.events.size();
    ASSERT_TRUE(pipeline_test::awaitPasses(*p.doc));
    EXPECT_EQ(p.log.events.size(), seen);
}

// Detail pixels over the upper or lower part of every photograph weigh that part of the model: its
// vertices are the ones the progressive mesh keeps longest.
TEST(WorkerThread, DetailPixelsKeepTheirPartOfTheModelLongest)
{
    // Mean height of the tenth of the vertices removed last (the progressive mesh's first ones).
    // detail: 0 none, 1 the rows above the middle band of every photograph, 2 the rows below it.
    auto keptHeight = [](int detail) {
        VProcessingSettings settings = fastSettings();
        settings.voxelResolution = 64;
        settings.texturingOn = false;
        Pipeline p(settings);
        const int w = 160, h = 120;
        pipeline_test::addPhotographs(*p.doc, 8, pipeline_test::ball(), w, h, 150, [&](VykImage* pixels) {
            const int first = detail == 1 ? 0 : h / 2 + 12, last = detail == 1 ? h / 2 - 12 : h;
            for (int y = first; detail && y < last; ++y)
                for (int x = 0; x < w; ++x)
                    pixels->pixels[4 * (size_t(y) * w + x) + 3] |= 8;
        });
        p.doc->setStep(3);
        // The mesh step's result already fills the progressive mesh; the order comes with the map.
        EXPECT_TRUE(waitFor([&] { return hasProgMap(*p.doc); }));
        VMesh* holder = p.doc->lockMesh();
        double sum = 0;
        int n = 0;
        if (const V3dMesh* mesh = holder->progMesh()) {
            n = std::max(1, mesh->vertex_count / 10);
            for (int i = 0; i < n && i < mesh->vertex_count; ++i)
                sum += mesh->vertices[i].z;
        }
        holder->unlock();
        return n ? sum / n : 0.0;
    };
    const double plain = keptHeight(0), upper = keptHeight(1), lower = keptHeight(2);
    std::printf(
        "[ kept     ] mean height of the last tenth: plain %.3f, upper detail %.3f, lower detail %.3f\n",
        plain, upper, lower);
    // Seen from a ring of cameras the hull stands taller than the ball, and the vertices near the
    // camera rays' depth (one unit behind the surface) are weighted too, so the shift is moderate.
    EXPECT_GT(upper, plain);
    EXPECT_LT(lower, plain);
    EXPECT_GT(upper - lower, 0.2);
}

// What the mesh holder holds of the progressive-mesh and atlas steps, copied out.
struct MeshResults {
    std::vector<VykVec3> progVertices;
    std::vector<int> progTriangles;
    std::vector<int> map;
    std::vector<VykVec3> texVertices;
    std::vector<VykVec2> texcoords;
    std::vector<int> texTriangles;
    std::vector<int> texcoordTriangles;
};

MeshResults meshResults(VDocument& doc)
{
    MeshResults r;
    VLocked holder(doc.lockMesh());
    if (const V3dMesh* m = holder->progMesh()) {
        r.progVertices.assign(m->vertices, m->vertices + m->vertex_count);
        r.progTriangles.assign(m->triangles, m->triangles + 3 * m->triangle_count);
    }
    if (const V3dVertexMap* map = holder->progMap())
        r.map.assign(map->map, map->map + map->count);
    if (const V3dMesh* m = holder->texMesh()) {
        r.texVertices.assign(m->vertices, m->vertices + m->vertex_count);
        if (m->texcoords)
            r.texcoords.assign(m->texcoords, m->texcoords + m->texcoord_count);
        r.texTriangles.assign(m->triangles, m->triangles + 3 * m->triangle_count);
        if (m->texcoord_triangles)
            r.texcoordTriangles.assign(m->texcoord_triangles, m->texcoord_triangles + 3 * m->triangle_count);
    }
    return r;
}

bool samePoints(const std::vector<VykVec3>& a, const std::vector<VykVec3>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const VykVec3& p, const VykVec3& q) { return p.x == q.x && p.y == q.y && p.z == q.z; });
}

bool sameTexcoords(const std::vector<VykVec2>& a, const std::vector<VykVec2>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const VykVec2& p, const VykVec2& q) { return p.x == q.x && p.y == q.y; });
}

// A progressive map cleared and made again from the same mesh (which the first build renumbered,
// on a worker whose generator has moved on since) is the first map, and the texture mesh cut from
// it and unfolded is the first texture mesh. Detail pixels weigh part of the model.
TEST(WorkerThread, AProgressiveMapMadeAgainFromTheSameMeshIsTheSame)
{
    Pipeline p(fastSettings());
    const int w = 160, h = 120;
    pipeline_test::addPhotographs(*p.doc, 8, pipeline_test::ball(), w, h, 150, [&](VykImage* pixels) {
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w; ++x)
                pixels->pixels[4 * (size_t(y) * w + x) + 3] |= 8;
    });
    p.doc->setStep(3);
    ASSERT_TRUE(waitFor([&] { return p.doc->hasTexture(); }));
    ASSERT_TRUE(pipeline_test::awaitPasses(*p.doc));
    const MeshResults first = meshResults(*p.doc);
    ASSERT_FALSE(first.map.empty());
    ASSERT_FALSE(first.texcoords.empty());

    p.doc->clearProgMap();
    ASSERT_FALSE(hasProgMap(*p.doc));
    ASSERT_TRUE(waitFor([&] { return p.doc->hasTexture(); }));
    ASSERT_TRUE(pipeline_test::awaitPasses(*p.doc));
    const MeshResults again = meshResults(*p.doc);
    EXPECT_TRUE(samePoints(again.progVertices, first.progVertices));
    EXPECT_EQ(again.progTriangles, first.progTriangles);
    EXPECT_EQ(again.map, first.map);
    ASSERT_EQ(again.texVertices.size(), first.texVertices.size());
    ASSERT_EQ(again.texcoords.size(), first.texcoords.size());
    EXPECT_TRUE(samePoints(again.texVertices, first.texVertices));
    EXPECT_TRUE(sameTexcoords(again.texcoords, first.texcoords));
    EXPECT_EQ(again.texTriangles, first.texTriangles);
    EXPECT_EQ(again.texcoordTriangles, first.texcoordTriangles);
}

// A photograph without the pattern: its calibration fails once, and the passes after it (the
// worker wakes at least every second while the target stands) leave it alone instead of
// announcing another calibration each time.
TEST(WorkerThread, APhotographThatFailsToCalibrateIsTriedOnce)
{
    Pipeline p(fastSettings());
    Vyk3dApp::IImage* image = nullptr;
    Vcom::createInstance(
        CLSID_VImage, Vyk3dApp::IID_IImage, reinterpret_cast<void**>(&image), __FILE__, __LINE__);
    const voxel_test::Camera camera = voxel_test::ring(1, { 0, 0, 1 }, 6.0, 160, 120, 150)[0];
    image->setPixels(voxel_test::photograph(camera, pipeline_test::ball(), 0x3070C0), true);
    image->setGroupName(QStringLiteral("objects"));
    p.doc->addImage(image);
    image->Release();
    p.doc->workerThread()->setTarget(3);
    ASSERT_TRUE(waitFor([&] { return p.log.count(VProgressEvent::End) >= 1; }));
    ASSERT_TRUE(pipeline_test::awaitPasses(*p.doc));
    EXPECT_EQ(p.log.count(VProgressEvent::Begin), 1);
    EXPECT_EQ(p.log.count(VProgressEvent::End), 1);
    EXPECT_FALSE(p.doc->imageList()->at(0)->isCalibrated());
    // The target stands, so the passes went on.
    EXPECT_EQ(p.doc->workerThread()->target(), 3);
}

// A step slowed down, a bracket opened while it runs: whether it is cancelled (the bracket waits
// for the pass and the step leaves without a result) or goes on.
struct SteeringCase {
    const char* what;
    const char* step; // a word of the running step's status text
    unsigned bits;
    bool cancels;
};

VProcessingSettings slowSettings(const char* step)
{
    VProcessingSettings s = fastSettings();
    if (std::string(step) == "mesh")
        s.smoothingIterations = 1000000;
    else {
        s.textureWidth = 4096;
        s.textureHeight = 4096;
        s.textureSupersampling = VProcessingSettings::kMaxSupersampling;
    }
    return s;
}

// Photographs of the ball without any calibration record (they show no pattern, so calibrating
// them fails).
void addUncalibrated(VDocument& doc, int count)
{
    for (const voxel_test::Camera& camera : voxel_test::ring(count, { 0, 0, 1 }, 6.0, 160, 120, 150)) {
        Vyk3dApp::IImage* image = nullptr;
        Vcom::createInstance(
            CLSID_VImage, Vyk3dApp::IID_IImage, reinterpret_cast<void**>(&image), __FILE__, __LINE__);
        image->setPixels(voxel_test::photograph(camera, pipeline_test::ball(), 0x3070C0), true);
        image->setGroupName(QStringLiteral("objects"));
        doc.addImage(image);
        image->Release();
    }
}

// The calibrations of a pass still wait in the document's queue (its event loop has not run):
// the passes after it wait for them instead of finding the photographs without a record and
// calibrating them again.
TEST(WorkerThread, NoPassStartsWhileResultsWaitToBeApplied)
{
    pipeline_test::ThreadedLog log; // progress arrives while this thread delivers nothing
    Pipeline p(fastSettings());
    VWorkerThread* worker = p.doc->workerThread();
    worker->setEventReceiver(&log);
    addUncalibrated(*p.doc, 3);
    worker->setTarget(3);
    ASSERT_TRUE(log.waitFor(VProgressEvent::End, 1));
    // The worker looks at its state twice more; had it not waited for the results, it would have
    // begun another pass (and posted its begin) before its second look.
    const uint64_t waits = worker->activity().waits;
    ASSERT_TRUE(pipeline_test::waitWithoutEvents([&] { return worker->activity().waits >= waits + 2; }));
    ASSERT_TRUE(log.sync());
    EXPECT_EQ(log.count(VProgressEvent::Begin), 1);

    QCoreApplication::sendPostedEvents(p.doc.get(), 0);
    for (int i = 0; i < 3; ++i) {
        VCalib* calib = p.doc->imageList()->at(i)->calib();
        EXPECT_NE(calib->camera(), nullptr) << "photograph " << i;
        calib->unlock();
    }
    ASSERT_TRUE(pipeline_test::awaitPasses(*p.doc));
    ASSERT_TRUE(log.sync());
    EXPECT_EQ(log.count(VProgressEvent::Begin), 1);
    EXPECT_EQ(log.count(VProgressEvent::End), 1);
}

// Between passes the worker sleeps a second at most, but a rising target or the end of a bracket
// wakes it at once.
TEST(WorkerThread, ARisingTargetOrAnEndedBracketWakesTheWorkerAtOnce)
{
    struct WakeCase {
        const char* name;
        bool bracket;
    };
    const WakeCase cases[] = { { "target raised", false }, { "mask bracket ended", true } };
    for (const WakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Pipeline p(fastSettings());
        pipeline_test::addPhotographs(*p.doc, 6, pipeline_test::ball());
        p.doc->workerThread()->setTarget(2);
        if (c.bracket) {
            p.doc->beginChange(VChangeMasks);
            p.doc->workerThread()->setTarget(4);
        }
        // Idle passes; the voxel step waits for the target or for the bracket.
        VWorkerThread* worker = p.doc->workerThread();
        ASSERT_TRUE(pipeline_test::awaitPasses(*p.doc));
        ASSERT_EQ(p.log.count(VProgressEvent::Begin), 0);
        // Right after the worker has begun its wait between passes, so that the pass with the
        // voxel step can begin before the wait is over only if the worker is woken.
        const uint64_t waits = worker->activity().waits;
        ASSERT_TRUE(waitFor([&] { return worker->activity().waits > waits; }));
        const uint64_t wakes = worker->activity().wakes;
        if (c.bracket)
            p.doc->endChange();
        else
            worker->setTarget(4);
        ASSERT_TRUE(waitFor([&] { return p.log.count(VProgressEvent::Begin) >= 1; }));
        EXPECT_GT(worker->activity().wakes, wakes) << "the pass began only when the wait was over";
        EXPECT_TRUE(waitFor([&] { return p.doc->hasVoxel(); }));
    }
}

// The steering logs live as long as the program: they keep the newest values, in order, and never
// more than their limit.
TEST(WorkerThread, SteeringLogsKeepTheNewestValuesWithinTheirLimit)
{
    VDocument doc;
    VWorkerThread* worker = doc.workerThread();
    std::vector<unsigned> fedBits;
    std::vector<int> fedTargets;
    for (int i = 0; i < 3 * int(VWorkerThread::kLogLimit) + 5; ++i) {
        fedBits.push_back(unsigned(i % 7) << 20);
        worker->setChangeBits(fedBits.back());
        fedTargets.push_back(i % 2);
        worker->setTarget(fedTargets.back());
    }
    worker->setTarget(0);
    fedTargets.push_back(0);
    const std::vector<unsigned>& bits = worker->changeBitsLog();
    const std::vector<int>& targets = worker->targetLog();
    ASSERT_LE(bits.size(), VWorkerThread::kLogLimit);
    ASSERT_LE(targets.size(), VWorkerThread::kLogLimit);
    ASSERT_GE(bits.size(), VWorkerThread::kLogLimit / 2);
    EXPECT_TRUE(std::equal(bits.rbegin(), bits.rend(), fedBits.rbegin()));
    EXPECT_TRUE(std::equal(targets.rbegin(), targets.rend(), fedTargets.rbegin()));
}

TEST(WorkerThread, BracketsCancelOnlyTheStepsThatReadTheirBits)
{
    const SteeringCase cases[] = {
        { "voxel model replaced during the mesh step", "mesh", VChangeVoxel, true },
        { "mask stroke during the mesh step", "mesh", VChangeMasks, true },
        { "texture replaced during the mesh step", "mesh", VChangeTexture, false },
        { "texture replaced during the texture step", "generat", VChangeTexture, false },
        // The settings a step reads are among its inputs; those of another step are not.
        { "smoothing changed during the mesh step", "mesh", VChangeMeshSettings, true },
        { "texture size changed during the texture step", "generat", VChangeTextureSettings, true },
        { "voxel resolution changed during the mesh step", "mesh", VChangeVoxelSettings, false },
    };
    for (const SteeringCase& c : cases) {
        SCOPED_TRACE(c.what);
        Pipeline p(slowSettings(c.step));
        pipeline_test::addPhotographs(*p.doc, 6, pipeline_test::ball());
        p.doc->setStep(3);
        ASSERT_TRUE(waitFor([&] { return p.runs(c.step); }));
        const int ends = p.log.count(VProgressEvent::End);
        const unsigned mask = p.doc->workerThread()->runningMask();
        ASSERT_NE(mask, 0u);

        QElapsedTimer timer;
        timer.start();
        p.doc->beginChange(c.bits);
        // A cancelled step stops at its next cancel query, which a busy machine reaches late (the
        // texture step looks between bands of texels: seconds apart in a sanitizer build); left
        // alone, the slowed step would run for many minutes. The bound, the suite's usual wait,
        // only catches a bracket that waits for the step's end.
        EXPECT_LT(timer.elapsed(), 60000);
        if (c.cancels) {
            // The step ended without a result (the bracket returned after its pass) and does not
            // start again while the bracket is open.
            ASSERT_TRUE(pipeline_test::awaitPasses(*p.doc));
            EXPECT_EQ(p.log.count(VProgressEvent::End), ends + 1);
            EXPECT_FALSE(p.runs(c.step));
            EXPECT_FALSE(std::string(c.step) == "mesh" ? p.doc->hasProgMesh() : p.doc->hasTexture());
            EXPECT_EQ(p.doc->workerThread()->target(), 8);
        } else {
            // Not cancelled: a cancel would have ended the step before the bracket returned.
            vqt_test::settle();
            EXPECT_TRUE(p.runs(c.step));
            EXPECT_EQ(p.log.count(VProgressEvent::End), ends);
            EXPECT_EQ(p.doc->workerThread()->runningMask(), mask);
            EXPECT_FALSE(p.doc->workerThread()->isCancelled());
        }
        p.doc->endChange();
        if (c.cancels) {
            EXPECT_TRUE(waitFor([&] { return p.runs(c.step); })) << "computed again";
        }
    }
}

// Saving the project and the photographs while the texture is generated: the step goes on and runs
// only once, its result lands after the files are written, and the project file holds the
// document as it was when saving began.
TEST(WorkerThread, SavingWhileAStepRunsLeavesItAlone)
{
    VProcessingSettings settings = fastSettings();
    settings.textureWidth = 1024;
    settings.textureHeight = 1024;
    settings.textureSupersampling = 3;
    Pipeline p(settings);
    pipeline_test::addPhotographs(*p.doc, 6, pipeline_test::ball());
    {
        // The ground plane that photographs loaded from files bring: a load of the project would
        // give it to a group without one and drop the model the file holds, made without it.
        VChangeBracket change(p.doc.get(), VChangeGroups);
        VPlane ground;
        ground.setPoint({ 0, 0, 0, 0 });
        ground.setNormal({ 0, 0, -1 });
        p.doc->scene()->activeGroup()->addPlane(ground);
    }
    p.doc->setStep(3);
    ASSERT_TRUE(waitFor([&] { return p.runs("generat"); }));
    const int ends = p.log.count(VProgressEvent::End);
    const size_t told = p.doc->workerThread()->changeBitsLog().size();
    // The event loop runs while the file is written, as it does under the progress dialog.
    int turns = 0;
    const QMetaObject::Connection pump = QObject::connect(p.doc.get(), &VDocument::progressPercent, [&] {
        ++turns;
        QCoreApplication::processEvents();
    });
    QTemporaryDir dir;
    const QString during = dir.filePath("during.prj"), after = dir.filePath("after.prj");
    ASSERT_TRUE(p.doc->save(during));
    QStringList images;
    for (int i = 0; i < 6; ++i)
        images.append(dir.filePath(QStringLiteral("photo%1.png").arg(i)));
    ASSERT_TRUE(p.doc->saveImages(images, 4));
    QObject::disconnect(pump);
    EXPECT_GT(turns, 0);
    EXPECT_FALSE(p.doc->isModified());
    EXPECT_EQ(p.doc->workerThread()->changeBitsLog().size(), told) << "no input marked changing";
    EXPECT_TRUE(p.runs("generat")) << "the texture step was cancelled";
    EXPECT_EQ(p.log.count(VProgressEvent::End), ends);

    ASSERT_TRUE(waitFor([&] { return p.doc->hasTexture(); }));
    EXPECT_TRUE(p.doc->isModified()) << "the texture came after the save";
    ASSERT_TRUE(pipeline_test::awaitPasses(*p.doc));
    // Voxel, mesh, progressive mesh, atlas and texture, each once.
    EXPECT_EQ(p.log.count(VProgressEvent::Begin), 5);
    EXPECT_EQ(p.log.count(VProgressEvent::End), 5);
    ASSERT_TRUE(p.doc->save(after));

    struct Saved {
        QString file;
        bool texture;
    };
    for (const Saved& saved : { Saved { during, false }, Saved { after, true } }) {
        SCOPED_TRACE(saved.file.toStdString());
        VDocument loaded;
        ASSERT_TRUE(loaded.load(saved.file));
        EXPECT_EQ(loaded.imageList()->count(), 6);
        EXPECT_TRUE(loaded.hasVoxel());
        EXPECT_TRUE(loaded.hasProgMesh());
        EXPECT_TRUE(loaded.hasAtlas());
        EXPECT_EQ(loaded.hasTexture(), saved.texture);
    }
}

// A project that does not open or load (missing, not a project, cancelled while it was read)
// changes nothing, the pipeline included: no bracket, the running step goes on.
TEST(WorkerThread, AProjectThatDoesNotOpenLeavesThePipelineAlone)
{
    QTemporaryDir dir;
    const QString valid = dir.filePath("valid.prj"), noise = dir.filePath("noise.prj");
    {
        VDocument source;
        pipeline_test::addPhotographs(source, 2, pipeline_test::ball());
        ASSERT_TRUE(source.save(valid));
        QFile file(noise);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(500, 'x'));
    }
    Pipeline p(slowSettings("mesh"));
    pipeline_test::addPhotographs(*p.doc, 6, pipeline_test::ball());
    p.doc->setStep(3);
    ASSERT_TRUE(waitFor([&] { return p.runs("mesh"); }));
    const int ends = p.log.count(VProgressEvent::End);
    const size_t told = p.doc->workerThread()->changeBitsLog().size();
    VProjectLoadResult why;
    EXPECT_FALSE(p.doc->open(dir.filePath("missing.prj"), &why));
    EXPECT_EQ(why.outcome, VProjectLoadResult::Unreadable);
    EXPECT_FALSE(p.doc->load(noise, &why));
    EXPECT_EQ(why.outcome, VProjectLoadResult::NotProject);
    const QMetaObject::Connection cancel
        = QObject::connect(p.doc.get(), &VDocument::progressPercent, p.doc.get(), &VDocument::cancelProgress);
    EXPECT_FALSE(p.doc->open(valid, &why));
    QObject::disconnect(cancel);
    EXPECT_EQ(why.outcome, VProjectLoadResult::Cancelled);

    EXPECT_EQ(p.doc->workerThread()->changeBitsLog().size(), told) << "an input marked changing";
    vqt_test::settle();
    EXPECT_TRUE(p.runs("mesh")) << "the mesh step was cancelled";
    EXPECT_EQ(p.log.count(VProgressEvent::End), ends);
    EXPECT_FALSE(p.doc->workerThread()->isCancelled());
    EXPECT_EQ(p.doc->imageList()->count(), 6);
}

// A step's input mask counts only while the step runs: between passes a bracket has nothing to
// cancel, and what it clears is computed once in the next pass.
TEST(WorkerThread, TheRunningMaskIsClearedWhenAStepEnds)
{
    Pipeline p(slowSettings("mesh"));
    pipeline_test::addPhotographs(*p.doc, 6, pipeline_test::ball());
    p.doc->setStep(3);
    ASSERT_TRUE(waitFor([&] { return p.runs("mesh"); }));
    EXPECT_EQ(p.doc->workerThread()->runningMask(), VWorker::stepMask(5));
    p.doc->cancel();
    ASSERT_TRUE(waitFor([&] { return !p.runs("mesh"); }));
    // The passes after the cancel run no step at all.
    ASSERT_TRUE(pipeline_test::awaitPasses(*p.doc));
    EXPECT_EQ(p.doc->workerThread()->runningMask(), 0u);

    VProcessingSettings settings = slowSettings("mesh");
    settings.smoothingIterations = 4;
    p.doc->setSettings(settings); // clears the mesh results and raises the target again
    ASSERT_TRUE(waitFor([&] { return p.doc->hasTexture(); }));
    // Idle: every pass finds each result in place and leaves at once.
    EXPECT_TRUE(waitFor([&] { return p.doc->workerThread()->runningMask() == 0; }));
    const int begins = p.log.count(VProgressEvent::Begin);
    p.doc->clearTexMesh();
    ASSERT_TRUE(waitFor([&] { return p.doc->hasTexture(); }));
    ASSERT_TRUE(pipeline_test::awaitPasses(*p.doc));
    // Atlas and texture again, neither cancelled.
    EXPECT_EQ(p.log.count(VProgressEvent::Begin), begins + 2);
    EXPECT_EQ(p.log.count(VProgressEvent::End), begins + 2);
    EXPECT_FALSE(p.doc->workerThread()->isCancelled());
}

TEST(WorkerThread, CancelStopsTheRunningStepWithoutFailure)
{
    Pipeline p(slowSettings("mesh"));
    pipeline_test::addPhotographs(*p.doc, 6, pipeline_test::ball());
    p.doc->setStep(3);
    ASSERT_TRUE(waitFor([&] { return p.runs("mesh"); }));
    p.doc->cancel();
    ASSERT_TRUE(waitFor([&] { return !p.runs("mesh"); }));
    ASSERT_TRUE(pipeline_test::awaitPasses(*p.doc));
    EXPECT_EQ(p.doc->workerThread()->target(), 0);
    EXPECT_FALSE(p.doc->hasProgMesh());
    EXPECT_FALSE(p.runs("mesh"));
}

TEST(WorkerThread, DestroyingTheDocumentMidStepJoinsAtOnce)
{
    Pipeline p(slowSettings("mesh"));
    pipeline_test::addPhotographs(*p.doc, 6, pipeline_test::ball());
    p.doc->setStep(3);
    ASSERT_TRUE(waitFor([&] { return p.runs("mesh"); }));
    QElapsedTimer timer;
    timer.start();
    p.doc.reset();
    // Left alone, the slowed mesh step would run for half an hour and more; the quit cancels it at
    // its next cancel query and wakes the thread. The bound, the suite's usual wait, only catches a
    // join that waits for the step.
    EXPECT_LT(timer.elapsed(), 60000);
}

TEST(WorkerThread, CarvingEverythingAwayFailsWithTheImagesName)
{
    Pipeline p(fastSettings());
    // A photograph that sees the ball somewhere else, and six that agree. A group holds its latest
    // photograph first: the six are carved first and have the ball in common until this one.
    voxel_test::Camera camera({ 0, -6, 4 }, { 0, 0, 1 }, 160, 120, 150);
    Vyk3dApp::IImage* image = nullptr;
    Vcom::createInstance(
        CLSID_VImage, Vyk3dApp::IID_IImage, reinterpret_cast<void**>(&image), __FILE__, __LINE__);
    image->setPixels(
        voxel_test::photograph(camera, { voxel_test::Shape::ball({ 3, 3, 1 }, 0.3) }, 0xff0000), true);
    image->setCalibration(camera.record());
    image->setGroupName(QStringLiteral("objects"));
    dynamic_cast<Vcom::IName*>(image)->setName(Vfc::String("elsewhere.png"));
    p.doc->addImage(image);
    image->Release();
    pipeline_test::addPhotographs(*p.doc, 6, pipeline_test::ball());

    p.doc->setStep(3);
    ASSERT_TRUE(waitFor([&] { return p.doc->workerThread()->target() == -1; }));
    // The message was posted before the target fell.
    vqt_test::settle();
    const std::vector<Recorded> messages = p.log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].number, 2);
    EXPECT_EQ(messages[0].kind, 1);
    EXPECT_EQ(messages[0].text, Vqt::preferenceMessage(2).arg(QStringLiteral("elsewhere.png")));
    EXPECT_TRUE(messages[0].text.contains(QLatin1String("elsewhere.png"))) << qPrintable(messages[0].text);
    // The failed step ends after its message: its last events are in once no step runs.
    ASSERT_TRUE(waitFor([&] { return p.doc->workerThread()->runningMask() == 0; }));
    vqt_test::settle();
    const size_t seen = p.log.events.size();
    ASSERT_TRUE(pipeline_test::awaitPasses(*p.doc));
    EXPECT_EQ(p.log.events.size(), seen) << "nothing runs until the next changed()";
    EXPECT_FALSE(p.doc->hasVoxel());
}

// A ball a fifteenth of the scene's box across: the coarse resolutions give a voxel model too,
// and no message that it is empty.
TEST(WorkerThread, ASmallObjectGetsAVoxelModelAtCoarseResolutions)
{
    for (const int n : { 24, 32 }) {
        SCOPED_TRACE(n);
        VProcessingSettings s = fastSettings();
        s.voxelResolution = n;
        Pipeline p(s);
        pipeline_test::addPhotographs(*p.doc, 8, { voxel_test::Shape::ball({ 0, 0, 1 }, 0.25) });
        // The document's own steering from the additions comes first.
        vqt_test::settle();
        p.doc->workerThread()->setTarget(4);
        ASSERT_TRUE(waitFor([&] { return p.doc->hasVoxel() || p.doc->workerThread()->target() < 0; }));
        EXPECT_TRUE(p.doc->hasVoxel());
        vqt_test::settle();
        for (const Recorded& r : p.log.messages())
            EXPECT_NE(r.number, 2) << qPrintable(r.text);
    }
}

// A voxel step that makes no model says why: a grid for which there is no memory (the worker's
// grid limit stands in for the machine's memory: below the search's first grid of 12^3 voxels,
// and below the final grid of 48^3), or a resolution too coarse for the object (two small balls
// far apart: the final grid of 4 has no voxel centre in either).
TEST(WorkerThread, AVoxelStepWithoutAModelSaysWhy)
{
    // The worker's own texts, installed while no worker runs.
    vqt_test::ScopedTranslator english(vqt_test::appDir() + QStringLiteral("/1033/app.qm"));
    ASSERT_TRUE(english.loaded());
    const std::vector<voxel_test::Shape> apart
        = { voxel_test::Shape::ball({ -1, 0, 1 }, 0.08), voxel_test::Shape::ball({ 1, 0, 1 }, 0.08) };
    const struct {
        const char* what;
        int resolution;
        int64_t gridLimit;
        std::vector<voxel_test::Shape> shapes;
        int number;
        QString text;
    } cases[] = {
        { "no memory for the search", 48, 1000, pipeline_test::ball(), VqtPrefCheckShowNoMemory,
            Vqt::preferenceMessage(VqtPrefCheckShowNoMemory) },
        { "no memory for the final grid", 48, 100000, pipeline_test::ball(), VqtPrefCheckShowNoMemory,
            Vqt::preferenceMessage(VqtPrefCheckShowNoMemory) },
        { "too coarse", 4, 0, apart, VqtPrefCheckEmptyVoxel,
            Vqt::translate("GUI_Workerthread:VoxelTooCoarse_MSG") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.text.isEmpty());
        VProcessingSettings s = fastSettings();
        s.voxelResolution = c.resolution;
        Pipeline p(s);
        p.doc->workerThread()->setVoxelGridLimit(c.gridLimit);
        pipeline_test::addPhotographs(*p.doc, 8, c.shapes);
        // The document's own steering from the additions comes first.
        vqt_test::settle();
        p.doc->workerThread()->setTarget(4);
        ASSERT_TRUE(waitFor([&] { return p.doc->hasVoxel() || p.doc->workerThread()->target() < 0; }));
        EXPECT_FALSE(p.doc->hasVoxel());
        // The message was posted before the target fell.
        vqt_test::settle();
        const std::vector<Recorded> messages = p.log.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].number, c.number);
        EXPECT_EQ(messages[0].kind, 1);
        EXPECT_EQ(messages[0].text, c.text);
    }
}

// The resolution of the voxel model is no setting the user reaches. The message of a model it left
// empty sends them to what they can change instead, under the names the window shows: the masks
// of the Mask step and the choice Use for Shape in the Edit menu, in each language.
TEST(WorkerThread, TheTooCoarseMessageNamesWhatTheUserCanChange)
{
    for (const char* folder : { "1033", "1031" }) {
        SCOPED_TRACE(folder);
        vqt_test::ScopedTranslator texts(vqt_test::appDir() + QStringLiteral("/%1/app.qm").arg(folder));
        ASSERT_TRUE(texts.loaded());
        const QString message = Vqt::translate("GUI_Workerthread:VoxelTooCoarse_MSG");
        for (const char* key : { "GUI_TabBar:Mask_BTT", "ACN_UseForVoxel:MIT", "GUI_Menubar:Edit_PUT" }) {
            const QString name = Vqt::translate(key).remove(QLatin1Char('&'));
            ASSERT_FALSE(name.isEmpty()) << key;
            EXPECT_TRUE(message.contains(name)) << qPrintable(name) << " missing in " << qPrintable(message);
        }
        EXPECT_FALSE(message.contains(Vqt::translate("DLG_Pref:Reconstruction"))) << qPrintable(message);
    }
}

TEST(WorkerThread, TexturingOffLeavesAtlasAndTextureIdle)
{
    VProcessingSettings s = fastSettings();
    s.texturingOn = false;
    Pipeline p(s);
    pipeline_test::addPhotographs(*p.doc, 6, pipeline_test::ball());
    p.doc->setStep(3);
    ASSERT_TRUE(waitFor([&] { return hasProgMap(*p.doc); }));
    ASSERT_TRUE(pipeline_test::awaitPasses(*p.doc));
    EXPECT_FALSE(p.doc->hasTexMesh());
    EXPECT_FALSE(p.doc->hasTexture());
    EXPECT_EQ(p.doc->workerThread()->target(), 8);
    // The small ball (well below the pattern's size) was reported, and meshed all the same.
    bool small = false;
    for (const Recorded& r : p.log.messages())
        small = small || r.number == 5;
    EXPECT_TRUE(small);
}

uint64_t hashed(const void* data, size_t bytes, uint64_t h = 1469598103934665603ull)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// What the pipeline made, as far as it does not depend on the order in which earlier builds drew
// their tie breaks: the voxel grid, the mesh's vertices as a set, the texture's size and bytes.
struct Made {
    int grid = 0;
    int triangles = 0;
    uint64_t vertices = 0;
    QSize textureSize;
    uint64_t texture = 0;
    // The texture's bytes count only where the step that reads the setting makes the texture: the
    // atlas of a rebuilt progressive mesh differs from a first one's.
    bool sameAs(const Made& other, bool textureBytes) const
    {
        return grid == other.grid && triangles == other.triangles && vertices == other.vertices
            && textureSize == other.textureSize && (!textureBytes || texture == other.texture);
    }
};

std::ostream& operator<<(std::ostream& out, const Made& m)
{
    return out << "grid " << m.grid << ", " << m.triangles << " triangles, vertices " << m.vertices
               << ", texture " << m.textureSize.width() << " x " << m.textureSize.height() << " "
               << m.texture;
}

Made madeBy(VDocument& doc)
{
    Made made;
    if (const auto model = doc.voxelManager()->voxel()) {
        if (const V3dVolume* volume = model->volume())
            made.grid = volume->nx;
    }
    VMesh* holder = doc.lockMesh();
    if (const V3dMesh* mesh = holder->progMesh()) {
        std::vector<std::array<double, 3>> points;
        for (int i = 0; i < mesh->vertex_count; ++i)
            points.push_back({ mesh->vertices[i].x, mesh->vertices[i].y, mesh->vertices[i].z });
        std::sort(points.begin(), points.end());
        made.vertices = hashed(points.data(), sizeof(points[0]) * points.size());
        made.triangles = mesh->triangle_count;
    }
    if (const VykImage* texture = holder->texture()) {
        made.textureSize = QSize(texture->width, texture->height);
        made.texture = hashed(texture->pixels, size_t(texture->width) * texture->height * 4);
    }
    holder->unlock();
    return made;
}

// Everything made from the calibrated photographs on the settings.
Made madeFromScratch(const VProcessingSettings& settings)
{
    Pipeline p(settings);
    pipeline_test::addPhotographs(*p.doc, 6, pipeline_test::ball());
    p.doc->setStep(3);
    EXPECT_TRUE(waitFor([&] { return p.doc->hasTexture(); }));
    EXPECT_TRUE(pipeline_test::awaitPasses(*p.doc));
    return madeBy(*p.doc);
}

// New settings while the step reading them computes, or while its result waits to be applied (held
// back here by a read bracket): what lands is what the new settings make, as a run on them from
// the start makes it, never the result of the old ones.
TEST(WorkerThread, ASettingChangedWhileItsStepWorksGivesTheResultOfTheNewValue)
{
    const struct {
        const char* what;
        int step;
        std::function<void(VProcessingSettings&)> change;
    } cases[] = {
        { "voxel resolution", 4, [](VProcessingSettings& s) { s.voxelResolution = 40; } },
        { "smoothing", 5, [](VProcessingSettings& s) { s.smoothingIterations = 1; } },
        { "texture width", 7, [](VProcessingSettings& s) { s.textureWidth = 96; } },
        { "supersampling", 8, [](VProcessingSettings& s) { s.textureSupersampling = 1; } },
    };
    const VProcessingSettings first = fastSettings();
    const Made fromFirst = madeFromScratch(first);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VProcessingSettings second = first;
        c.change(second);
        const Made fromSecond = madeFromScratch(second);
        const bool textureBytes = c.step == kLastPipelineStep;
        ASSERT_FALSE(fromSecond.sameAs(fromFirst, textureBytes)) << "the setting changes nothing";

        Pipeline p(first);
        pipeline_test::addPhotographs(*p.doc, 6, pipeline_test::ball());
        p.doc->setStep(3);
        ASSERT_TRUE(waitFor([&] { return p.doc->hasTexture(); }));
        ASSERT_TRUE(pipeline_test::awaitPasses(*p.doc));
        ASSERT_TRUE(madeBy(*p.doc).sameAs(fromFirst, true)) << madeBy(*p.doc) << "\n" << fromFirst;
        // The step computes its result again; the settings change once it has posted it, then
        // back while it works. A change that comes when the step has already ended shows
        // nothing: the turn is tried again until the cancel log shows that the change met the
        // step at work.
        const unsigned settingsBit = vPipelineStep(c.step)->settingsBit;
        const struct {
            const VProcessingSettings* from;
            const VProcessingSettings* to;
            const Made* expected;
            bool waiting;
        } turns[] = { { &first, &second, &fromSecond, true }, { &second, &first, &fromFirst, false } };
        for (const auto& turn : turns) {
            SCOPED_TRACE(turn.waiting ? "result waiting" : "step working");
            for (int attempt = 0;; ++attempt) {
                const std::vector<unsigned>& cancels = p.doc->workerThread()->cancelLog();
                const size_t cancelsBefore = cancels.size();
                {
                    VReadBracket held(p.doc.get());
                    const int begins = p.log.count(VProgressEvent::Begin);
                    const int ends = p.log.count(VProgressEvent::End);
                    (p.doc.get()->*vPipelineStep(c.step)->clearResult)();
                    if (turn.waiting)
                        ASSERT_TRUE(waitFor([&] { return p.log.count(VProgressEvent::End) > ends; }));
                    else
                        ASSERT_TRUE(waitFor([&] { return p.log.count(VProgressEvent::Begin) > begins; }));
                    p.doc->setSettings(*turn.to);
                }
                ASSERT_TRUE(waitFor([&] { return p.doc->hasTexture(); }));
                ASSERT_TRUE(pipeline_test::awaitPasses(*p.doc));
                const Made made = madeBy(*p.doc);
                EXPECT_TRUE(made.sameAs(*turn.expected, textureBytes)) << made << "\n" << *turn.expected;
                const bool caught = std::any_of(cancels.begin() + cancelsBefore, cancels.end(),
                    [&](unsigned hit) { return (hit & settingsBit) != 0; });
                if (turn.waiting || caught)
                    break;
                ASSERT_LT(attempt, 20) << "the change never met the step at work";
                p.doc->setSettings(*turn.from);
                ASSERT_TRUE(waitFor([&] { return p.doc->hasTexture(); }));
                ASSERT_TRUE(pipeline_test::awaitPasses(*p.doc));
            }
        }
    }
}

TEST(WorkerThread, AResultWhoseInputsChangedIsDroppedAndComputedAgain)
{
    pipeline_test::ThreadedLog log; // progress arrives while this thread delivers nothing
    Pipeline p(fastSettings());
    p.doc->workerThread()->setEventReceiver(&log);
    pipeline_test::addPhotographs(*p.doc, 6, pipeline_test::ball());
    p.doc->setStep(3);
    // No event of this thread is delivered until the voxel step has ended: its result waits
    // unapplied.
    ASSERT_TRUE(log.waitFor(VProgressEvent::End, 1));
    p.doc->beginChange(VChangeMasks);
    p.doc->endChange();
    QCoreApplication::sendPostedEvents(p.doc.get(), 0);
    EXPECT_FALSE(p.doc->hasVoxel());
    EXPECT_TRUE(waitFor([&] { return p.doc->hasVoxel(); }));
    // Its end reaches the log's thread in its own time.
    EXPECT_TRUE(log.waitFor(VProgressEvent::End, 2));
}

} // namespace
