// The processing steps of VWorker, in pipeline order. Each is entered with the control and work
// mutexes held, releases the control mutex while it computes (ControlReleased) and takes it back
// before returning.
#include "worker.h"
#include "worker_result.h"

#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "calib.h"
#include "calibrated_image_set.h"
#include "component_ids.h"
#include "document.h"
#include "image_list.h"
#include "image_load_queue.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "mesh_holder.h"
#include "message_event.h"
#include "scene.h"
#include "step_inputs.h"
#include "voxel.h"
#include "voxel_hull_builder.h"
#include "voxel_manager.h"
#include "worker_results.h"

#include "calibration/calib_record.h"
#include "calibration/calibrate.h"
#include "calibration/intrinsics.h"
#include "component/registry.h"
#include "geometry/atlas.h"
#include "geometry/chart.h"
#include "geometry/marching_cubes.h"
#include "geometry/mesh.h"
#include "geometry/progressive_mesh.h"
#include "geometry/smooth.h"
#include "geometry/texture_fill.h"
#include "geometry/volume.h"
#include "libvqt/vqtcore/app_services.h"
#include "libvqt/vqtcore/image_format.h"
#include "libvqt/vqtcore/settings.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/array.h"
#include "libvyk/byte_matrix_filter.h"
#include "libvyk/debug.h"
#include "libvyk/image.h"
#include "libvyk/image_ops.h"
#include "libvyk/mat4.h"
#include "libvyk/progress.h"
#include "libvyk/random.h"
#include "libvyk/sysinfo.h"
#include "libvyk/thread_pool.h"
#include "libvyk/vec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr double kSmoothFactor = 0.9;
constexpr double kSmoothPassBand = 0.01;
constexpr double kCreaseAngle = 2.0943951023931953; // 2 pi / 3
constexpr double kHardAngle = 0.5235987755982988; // 30 degrees
constexpr double kSoftAngle = 0.17453292519943295; // 10 degrees
constexpr float kDetailWeight = 10000.0f;

QString stepText(const char* key, const char* text)
{
    // Keys are "context:name"; the key translator looks the message up by the comment.
    const QByteArray k(key);
    const int colon = k.indexOf(':');
    return QCoreApplication::translate(k.left(colon).constData(), text, key);
}

void setText(VykProgress* progress, const QString& text)
{
    vyk_progress_set_text(progress, text.toUtf8().constData());
}

QString imageName(Vyk3dApp::IImage* image)
{
    auto* name = dynamic_cast<Vcom::IName*>(image);
    if (!name)
        return QString();
    return VqtString(name->getName()).toQString();
}

bool hasParentTransform(Vyk3dApp::IImage* image)
{
    auto* transform = dynamic_cast<Vcom::ITransform*>(image);
    return transform && transform->hasParentTransform();
}

struct MeshFree {
    void operator()(V3dMesh* mesh) const { v3d_mesh_free(mesh); }
};
using MeshPtr = std::unique_ptr<V3dMesh, MeshFree>;

} // namespace

namespace {

// The jobs of one step that run on the worker's pool and whose results the step hands on in the
// order it made them: each job marks itself finished under the batch's lock as the last thing it
// does, and the step waits for the oldest one it has not handed on yet.
struct JobBatch {
    std::mutex mutex;
    std::condition_variable finished;
};

struct OrderedJob {
    JobBatch* batch = nullptr;
    // Answers only the worker's cancel query: each job has its own.
    VykProgress* cancel = nullptr;
    bool done = false; // under batch->mutex

    OrderedJob() = default;
    OrderedJob(const OrderedJob&) = delete;
    OrderedJob& operator=(const OrderedJob&) = delete;
    virtual ~OrderedJob() { vyk_progress_free(cancel); }

    void finish()
    {
        std::lock_guard<std::mutex> lock(batch->mutex);
        done = true;
        batch->finished.notify_all();
    }
    bool isDone()
    {
        std::lock_guard<std::mutex> lock(batch->mutex);
        return done;
    }
    void waitUntilDone()
    {
        std::unique_lock<std::mutex> lock(batch->mutex);
        batch->finished.wait(lock, [this] { return done; });
    }
};

// How many jobs a step keeps made and not yet handed on: enough to keep every pool thread busy
// while the oldest one finishes, few enough to bound the memory of the results that wait.
size_t jobWindow(VykThreadPool* pool)
{
    return 2 * static_cast<size_t>(std::max(1, vyk_threadpool_size(pool)));
}

// Runs the job on the pool (in the caller when the pool has no threads of its own or is missing).
void submitJob(VykThreadPool* pool, VykJobFunc fn, OrderedJob* job)
{
    if (pool)
        vyk_threadpool_submit(pool, fn, job);
    else
        fn(job);
}

// With the control mutex held: waits until the document has applied or dropped every result the
// worker posted, unless the worker is cancelled meanwhile. The load and calibrate steps end with
// it: their last results (with many pool threads, most of them) are posted just before the step
// ends, and the next step of the pass would otherwise not find them in the document (images left
// uncalibrated, a voxel step without calibrated images). Applying a result needs no lock of the
// worker's but the control mutex, which the wait releases.
void awaitApplied(QMutex& control, std::condition_variable_any& wake, const std::atomic<int>& pending,
    const bool& cancel, const int& targetStep, uint64_t& waits)
{
    while (pending > 0 && !cancel && targetStep > 0) {
        ++waits;
        wake.wait_for(control, std::chrono::milliseconds(100));
    }
}

// Releases the worker's control mutex while a step computes and takes it back when the step
// returns, or earlier with relock() where the step's end needs it.
class ControlReleased
{
public:
    explicit ControlReleased(QMutex& mutex)
        : mutex_(mutex)
    {
        mutex_.unlock();
    }
    ~ControlReleased() { relock(); }
    ControlReleased(const ControlReleased&) = delete;
    ControlReleased& operator=(const ControlReleased&) = delete;

    void relock()
    {
        if (!held_)
            mutex_.lock();
        held_ = true;
    }

private:
    QMutex& mutex_;
    bool held_ = false;
};

} // namespace

// The jobs of one load step, shared by the step and its jobs: a job the step leaves behind keeps
// it, and itself, until its read has ended.
struct VLoadBatch {
    std::mutex mutex;
    // Signalled when a job finishes and when the worker is cancelled.
    std::condition_variable changed;
    // Under mutex: jobs submitted whose thread has not let go of them yet (after they are done).
    int running = 0;
    // Under mutex: no job begins a read any more, and the step waits for none that has not
    // ended (the worker is cancelled or its target dropped).
    bool stop = false;
    // Under mutex: the worker is cancelled; the step hands on no job any more.
    bool abandon = false;
    // Under mutex: files were queued since the step last took one (VWorkerThread::filesQueued).
    bool queued = false;
};

namespace {

// One queued file: decoded, reduced and masked by the image's load on a thread of its own. The
// image is made and named by the worker thread, which hands it on; a job the step left behind
// releases it on the thread that read it.
struct LoadJob {
    enum Outcome { Loaded, Unreadable, Cancelled };
    std::shared_ptr<VLoadBatch> batch;
    QString path;
    int type = 0;
    Vcom::Ref<Vyk3dApp::IImage> image; // empty when it could not be made
    Outcome outcome = Cancelled;
    bool done = false; // under batch->mutex
};

void loadJob(std::shared_ptr<LoadJob> job)
{
    const std::shared_ptr<VLoadBatch> batch = job->batch;
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(batch->mutex);
        start = !batch->stop;
    }
    LoadJob::Outcome outcome = LoadJob::Cancelled;
    if (start)
        outcome
            = job->image && job->image->load(job->path, job->type) ? LoadJob::Loaded : LoadJob::Unreadable;
    {
        std::lock_guard<std::mutex> lock(batch->mutex);
        job->outcome = outcome;
        job->done = true;
        batch->changed.notify_all();
    }
    // The last owner of a job the step left behind: its image goes here. Only then does the job
    // stop counting as running.
    job.reset();
    std::lock_guard<std::mutex> lock(batch->mutex);
    --batch->running;
    batch->changed.notify_all();
}

} // namespace

// Test seam, null in the program: called by the load step on the worker thread just before it
// takes the queue's lock to take the next file, so that a test can cancel and queue files there.
std::atomic<void (*)()> vdoc_load_take_probe { nullptr };

namespace {

// Reads the job as a detached job, on a thread of its own that nobody waits for, so that the step
// (and the worker's end) can leave a read that hangs behind; the thread holds the job and nothing
// else, and its job returns once it has let go of it. In this thread when no thread can be made.
void startLoadJob(const std::shared_ptr<LoadJob>& job)
{
    const VykJobFunc read = [](void* argument) {
        auto* handed = static_cast<std::shared_ptr<LoadJob>*>(argument);
        loadJob(std::move(*handed));
        delete handed;
        return 0;
    };
    auto* handed = new std::shared_ptr<LoadJob>(job);
    if (vyk_threadpool_run_detached(read, handed))
        return;
    delete handed;
    loadJob(job);
}

// Under the worker's control mutex: tells the batch of a cancel.
void noteCancel(VLoadBatch& batch, bool cancelled, int targetStep)
{
    if (!cancelled && targetStep > 0)
        return;
    std::lock_guard<std::mutex> lock(batch.mutex);
    batch.stop = true;
    batch.abandon = batch.abandon || cancelled;
    batch.changed.notify_all();
}

} // namespace

int VWorker::loadThreads()
{
    // The load step's reads are the process's only detached jobs.
    return vyk_threadpool_detached_count();
}

void VWorker::loadImages()
{
    ControlReleased released(controlMutex);
    if (VLocked(document->lockLoadQueue())->isEmpty())
        return;
    // Reads at the same time: one per processor.
    const int threads = std::max(1, vyk_cpu_count());
    vyk_progress_push(progress, 0, 1);

    // The files load as jobs on threads of their own, at most threads at a time; their results
    // reach the document in queue order. Once the worker's target drops (the user cancelled), no
    // file is taken any more and the step waits for no read: every job whose read has finished by
    // then is handed on, in queue order, also behind one still reading, and the rest (reads still
    // running, or never begun) are left out and named to the document as not loaded. A read still
    // running may never return (a stalled network folder, a named pipe nobody writes). Once the
    // worker is cancelled (the project is replaced, or the thread quits) nothing more is handed
    // on. Either way every job not handed on is left behind, and those still reading go on alone.
    const auto batch = std::make_shared<VLoadBatch>();
    {
        QMutexLocker locker(&controlMutex);
        onCancel = [this, batch] { noteCancel(*batch, cancel, targetStep); };
        onQueued = [batch] {
            std::lock_guard<std::mutex> lock(batch->mutex);
            batch->queued = true;
            batch->changed.notify_all();
        };
        noteCancel(*batch, cancel, targetStep);
    }
    double fraction = 0;
    double shown = -1;
    QStringList entry;
    // The next file of the queue, with the queue's progress before it; files queued while the
    // step waits for its reads join the batch. None once a cancel has come: the stop is read
    // under the queue's lock, which the cancel takes only after it has set the stop to drop the
    // files queued, so a file taken here was queued before the cancel, and one queued after it
    // waits for the next pass.
    const auto takeEntry = [&] {
        if (const auto probe = vdoc_load_take_probe.load())
            probe();
        VLocked queue(document->lockLoadQueue());
        std::lock_guard<std::mutex> lock(batch->mutex);
        batch->queued = false;
        if (batch->stop)
            return false;
        fraction = queue->fraction();
        entry = queue->take();
        return true;
    };
    std::deque<std::shared_ptr<LoadJob>> pending;
    // Photographs read ahead of one still reading wait for it, made; the window bounds how many.
    // At least eight, so that one read that hangs (a stalled network folder) leaves a small
    // machine room to read the files behind it.
    const size_t window = std::max<size_t>(8, 2 * static_cast<size_t>(threads));
    bool stopped = false;
    QThread* gui = QCoreApplication::instance()->thread();
    // Hands a finished job's outcome to the document; a file that could not be read is reported
    // through a result without an image. Once the result is queued, the document counts it as
    // loading, and the queue no longer: both change under the queue's lock, under which the
    // document reads both (VDocument::loadingImages), so that no look finds the file in neither.
    const auto handOn = [&](LoadJob& job) {
        Vcom::Ref<Vyk3dApp::IImage> image;
        if (job.outcome == LoadJob::Loaded) {
            image = std::move(job.image);
            // Made here, used on the GUI thread: its objects live there from now on.
            if (auto* object = dynamic_cast<QObject*>(image.get()))
                object->moveToThread(gui);
            VLocked(image->calib())->moveToThread(gui);
        }
        VLocked queue(document->lockLoadQueue());
        post(new VLoadImageResult(job.path, std::move(image)));
        queue->settle(job.path);
    };
    for (;;) {
        for (;;) {
            std::shared_ptr<LoadJob> job;
            {
                std::lock_guard<std::mutex> lock(batch->mutex);
                stopped = batch->stop;
                if (stopped || pending.empty() || !pending.front()->done)
                    break;
                job = std::move(pending.front());
            }
            pending.pop_front();
            handOn(*job);
        }
        if (stopped)
            break;
        // The queue's progress as it moves: looking again at a queue still empty shows nothing.
        if (entry.isEmpty() && takeEntry() && fraction != shown) {
            vyk_progress_set(progress, fraction);
            shown = fraction;
        }
        const bool more = !entry.isEmpty() && pending.size() < window;
        bool submit = false;
        {
            std::unique_lock<std::mutex> lock(batch->mutex);
            if (more && batch->running < threads) {
                ++batch->running;
                submit = true;
            } else if (pending.empty() && !more) {
                stopped = batch->stop;
                break;
            } else {
                // Until the oldest job is done, a thread is free for the next file (a job is done
                // a little before its thread lets go of it), files are queued while none waits to
                // be read, or a cancel comes.
                batch->changed.wait(lock, [&] {
                    return (!pending.empty() && pending.front()->done) || (more && batch->running < threads)
                        || (entry.isEmpty() && batch->queued) || batch->stop;
                });
            }
        }
        if (!submit)
            continue;
        auto job = std::make_shared<LoadJob>();
        job->batch = batch;
        job->path = entry.value(0);
        const QString group = entry.value(1);
        const QString name
            = job->path.mid(std::max(job->path.lastIndexOf('/'), job->path.lastIndexOf('\\')) + 1);
        job->type = Vqt::imageFormatOf(job->path);
        job->image = Vcom::create<Vyk3dApp::IImage>(CLSID_VImage, Vyk3dApp::IID_IImage, __FILE__, __LINE__);
        if (job->image) {
            if (auto* named = dynamic_cast<Vcom::IName*>(job->image.get()))
                named->setName(Vfc::String(name.toUtf8().constData()));
            job->image->setGroupName(group);
        }
        pending.push_back(job);
        startLoadJob(job);
        // Told once the read is under way: its thread counts among loadThreads() by then.
        setText(progress, stepText("GUI_Workerthread:LoadImg_MSG", "Loading %1").arg(name));
        entry.clear();
    }
    if (stopped) {
        // Which jobs have finished their read is taken at one moment; one finishing later is left
        // behind like one that hangs. A job that saw the stop before it began read nothing.
        std::vector<bool> finished;
        finished.reserve(pending.size());
        {
            std::lock_guard<std::mutex> lock(batch->mutex);
            for (const auto& job : pending)
                finished.push_back(job->done && job->outcome != LoadJob::Cancelled);
        }
        // Once the contents went (the project replaced, the thread ending), for good: nothing more
        // is handed on, and the files of those contents are named to nobody.
        bool abandoned = false;
        const auto contentsWent = [&] {
            if (!abandoned) {
                std::lock_guard<std::mutex> lock(batch->mutex);
                abandoned = batch->abandon;
            }
            return abandoned;
        };
        // The outcome of a job left behind is never handed on.
        const auto leaveBehind = [&](const QString& file) {
            const bool named = !contentsWent();
            VLocked queue(document->lockLoadQueue());
            if (named)
                queue->leaveOut(file);
            else
                queue->settle(file);
        };
        for (size_t i = 0; i < pending.size(); ++i) {
            if (finished[i] && !contentsWent())
                handOn(*pending[i]);
            else
                leaveBehind(pending[i]->path);
        }
        // The file taken last, not begun. The files not taken yet were dropped by the cancel
        // (VDocument::cancel); files queued since then load in a later pass.
        if (!entry.isEmpty())
            leaveBehind(entry.value(0));
        // The document names the files left out once the step has let go of them all: it looks
        // when it takes its results.
        if (!abandoned)
            Vqt::postEvent(document, new VResultsWaitingEvent);
    }
    pending.clear();
    vyk_progress_pop(progress);
    if (!stopped) {
        // Nor does a step that waited for its jobs leave a thread holding one behind.
        std::unique_lock<std::mutex> lock(batch->mutex);
        batch->changed.wait(lock, [&] { return batch->running == 0 || batch->abandon; });
    }
    released.relock();
    onCancel = nullptr;
    onQueued = nullptr;
    awaitApplied(controlMutex, wake, tracker_->pending, cancel, targetStep, waitCount);
}

namespace {

// A photograph's calibration from its pixels or from the points placed by hand, on a pool thread.
struct CalibJob : OrderedJob {
    Vyk3dApp::IImage* image = nullptr;
    bool manual = false;
    std::vector<VykVec2> points;
    std::vector<VykEllipse> features;
    int width = 0, height = 0;
    VykIntrinsics intrinsics {};
    double tolerance = 0;
    VykCalib* record = nullptr;
    // The fingerprint of what the calibration is made from, taken with the points.
    uint64_t inputs = 0;
    bool cancelled = false;
    // Whether the calibration drew from the calling thread's random sequence (see calibJob).
    bool drew = false;

    ~CalibJob() override { vyk_calib_free(record); }
};

// A seed no draw can leave behind (draws are below 2^15).
constexpr unsigned kProbeSeed = 0x80000000u;

int calibJob(void* argument)
{
    auto* job = static_cast<CalibJob*>(argument);
    if (vyk_progress_is_cancelled(job->cancel)) {
        job->cancelled = true;
        job->finish();
        return 0;
    }
    // A calibration starts its own random sequence and leaves the caller's moved on by one draw.
    // The job's thread keeps its own sequence; whether the calibration drew is noted, so that the
    // worker's sequence moves on as if the photograph had been calibrated there.
    const unsigned own = vyk_rand_state();
    vyk_srand(kProbeSeed);
    job->record = vyk_calib_new();
    if (job->manual) {
        if (!job->features.empty())
            vyk_calib_calibrate_features(job->record, int(job->features.size()), job->features.data(),
                int(job->points.size()), job->points.data(), job->width, job->height, &job->intrinsics,
                job->cancel, 0, job->tolerance, nullptr);
        else
            vyk_calib_calibrate_points(job->record, int(job->points.size()), job->points.data(), job->width,
                job->height, &job->intrinsics, job->cancel, 0, job->tolerance, nullptr);
    } else if (const Vyk3dApp::PixelLoan pixels(dynamic_cast<Vyk3dApp::IImageData*>(job->image)); pixels) {
        vyk_calib_calibrate_image(
            job->record, pixels.get(), &job->intrinsics, job->cancel, 0, job->tolerance, nullptr);
    }
    job->drew = vyk_rand_state() != kProbeSeed;
    vyk_srand(own);
    job->cancelled = vyk_progress_is_cancelled(job->cancel) != 0;
    job->finish();
    return 0;
}

} // namespace

void VWorker::calibrate()
{
    const double tolerance = vyk_calib_tolerance_from_sensitivity(settings.calibrationThreshold);
    ControlReleased released(controlMutex);
    VImageList* list = document->imageList();
    // Only images without any record count: a record that failed stays until recalibration, so
    // such an image does not start an empty progress range in every pass.
    // A record made from other inputs is left to the document's check (keeps), which drops it.
    std::vector<Vyk3dApp::IImage*> todo;
    for (int i = 0; i < list->count(); ++i) {
        Vyk3dApp::IImage* image = list->at(i);
        if (!image)
            continue;
        uint64_t madeFrom = 0;
        bool hasRecord = false;
        {
            VLocked calib(image->calib());
            hasRecord = calib->camera() != nullptr;
            madeFrom = calib->madeFrom();
        }
        if (!hasRecord)
            todo.push_back(image);
        else if (!image->calibFixed() && madeFrom != vdoc_calib_inputs(document, stepSettings_, image))
            askForCheck();
    }
    if (todo.empty())
        return;
    const int k = static_cast<int>(todo.size());
    vyk_progress_push(progress, 0, 1);

    // The photographs calibrate as jobs on the pool; their records are sent in list order, each as
    // soon as it and those before it are done. Once the worker is cancelled, no record is sent any
    // more (a calibration cut short would mark its image as tried).
    JobBatch batch;
    std::deque<std::unique_ptr<CalibJob>> pending;
    const size_t window = jobWindow(pool_);
    size_t next = 0;
    int done = 0;
    bool stopped = false;
    for (;;) {
        while (!pending.empty() && pending.front()->isDone()) {
            std::unique_ptr<CalibJob> job = std::move(pending.front());
            pending.pop_front();
            if (job->drew)
                vyk_srand(static_cast<unsigned>(vyk_rand()));
            if (stopped)
                continue;
            ++done;
            vyk_progress_set(progress, double(done) / k);
            if (job->cancelled || isCancelled()) {
                stopped = true;
                continue;
            }
            // Sent whatever the outcome: a record that did not calibrate marks the image as tried.
            auto* result = new VCalibResult(job->image->id(), job->record);
            result->inputs = job->inputs;
            post(result);
            job->record = nullptr;
        }
        if (!stopped && next < todo.size() && pending.size() < window) {
            if (isCancelled()) {
                stopped = true;
                continue;
            }
            auto job = std::make_unique<CalibJob>();
            job->batch = &batch;
            job->image = todo[next++];
            {
                // The points and their fingerprint under one lock: a change between the two would
                // stamp the points copied with the fingerprint of others.
                VLocked calib(job->image->calib());
                job->manual = calib->isManual();
                if (job->manual) {
                    if (VykArray* a = calib->points())
                        job->points.assign(
                            static_cast<VykVec2*>(a->data), static_cast<VykVec2*>(a->data) + a->count);
                    if (VykArray* a = calib->correspondences())
                        job->features.assign(
                            static_cast<VykEllipse*>(a->data), static_cast<VykEllipse*>(a->data) + a->count);
                }
                job->inputs = vdoc_calib_inputs(document, stepSettings_, job->image, calib.get());
            }
            job->width = job->image->width();
            job->height = job->image->height();
            job->intrinsics = document->defaultIntrinsics();
            job->tolerance = tolerance;
            setText(progress, stepText("GUI_Workerthread:Calib_MSG", "Calibrating %1").arg(imageName(job->image)));
            job->cancel = vyk_progress_new(
                this, 1.0, nullptr, progress->is_cancelled, nullptr, nullptr, nullptr, nullptr, 0);
            CalibJob* running = job.get();
            pending.push_back(std::move(job));
            submitJob(pool_, calibJob, running);
            continue;
        }
        if (pending.empty())
            break;
        pending.front()->waitUntilDone();
    }
    vyk_progress_pop(progress);
    released.relock();
    awaitApplied(controlMutex, wake, tracker_->pending, cancel, targetStep, waitCount);
}

void VWorker::buildVoxel()
{
    const int n = settings.voxelResolution;
    const int64_t gridLimit = voxelGridLimit;
    ControlReleased released(controlMutex);
    takeInputs(4);
    {
        const auto model = document->voxelManager()->voxel();
        auto* voxel = dynamic_cast<VVoxel*>(model.get());
        if (keeps(voxel != nullptr, voxel ? voxel->stamp().inputs : 0))
            return;
    }
    QElapsedTimer timer;
    timer.start();
    vyk_progress_push(progress, 0, 1);
    setText(progress, stepText("GUI_Workerthread:Voxel_MSG", "Building the voxel model"));
    V3dVolume* volume = nullptr;
    VScene* scene = document->scene();
    {
        VVoxelHullBuilder builder;
        builder.setGridSize(n, n, n);
        VykVec3 centre, size;
        scene->box(&centre, &size);
        builder.setCentre(centre);
        builder.setSize(size);
        builder.setGridLimit(gridLimit);
        const int code = builder.build(static_cast<Vyk3dApp::IScene*>(scene), &volume, progress);
        if (code == VHULL_NO_MEMORY) {
            message(VqtPrefCheckShowNoMemory, QString());
        } else if (code == VHULL_COARSE) {
            // An empty model as well, under its preference; the text tells what to change.
            postEvent(new VMessageEvent(1,
                stepText("GUI_Workerthread:VoxelTooCoarse_MSG",
                    "The voxel model is empty: its resolution is too coarse for the object."),
                VqtPrefCheckEmptyVoxel, 2));
        } else if ((code >> 16) == 1) {
            QString name;
            if (Vcom::Ref<Vyk3dApp::IImage> image = builder.image(code & 0xffff))
                name = imageName(image.get());
            message(VqtPrefCheckEmptyVoxel, name);
        }
    }
    if (volume)
        post(new VVoxelResult(volume));
    vyk_trace("building voxel took: %.3lf seconds\n", timer.nsecsElapsed() * 1e-9);
    vyk_progress_pop(progress);
    released.relock();
    if (!volume)
        failUnlessCancelled();
}

V3dMesh* VWorker::meshFromVolume(V3dVolume* volume, int iterations)
{
    v3d_volume_clear_border(volume);
    MeshPtr mesh(v3d_volume_marching_cubes(volume));
    if (!mesh)
        return nullptr;
    if (mesh->vertex_count > 0) {
        VykVec3 lo = mesh->vertices[0], hi = mesh->vertices[0];
        for (int i = 1; i < mesh->vertex_count; ++i) {
            const VykVec3& p = mesh->vertices[i];
            lo = { std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z) };
            hi = { std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z) };
        }
        VykVec3 pattern;
        vyk_calib_pattern_size(&pattern);
        if (std::max(hi.x - lo.x, hi.y - lo.y) < 2.0 / 3.0 * std::min(pattern.x, pattern.y))
            message(5, QString());
    }
    if (mesh->triangle_count == 0)
        return nullptr;
    vyk_trace("%i triangles have been generated.\n", mesh->triangle_count);
    if (vyk_progress_is_cancelled(progress))
        return nullptr;
    vyk_progress_set(progress, 0.15);
    vyk_progress_push(progress, 0.15, 1);
    const int smoothed
        = v3d_mesh_smooth(mesh.get(), iterations, kSmoothFactor, kSmoothPassBand, kCreaseAngle, progress);
    vyk_progress_set(progress, 1);
    vyk_progress_pop(progress);
    return smoothed ? mesh.release() : nullptr;
}

void VWorker::buildMesh()
{
    const int iterations = settings.smoothingIterations;
    ControlReleased released(controlMutex);
    takeInputs(5);
    {
        VLocked holder(document->lockMesh());
        if (keeps(holder->progMesh() != nullptr, holder->stamp(5).inputs))
            return;
    }
    // The model stays as it is: the border is cleared on a copy. Without a model (its result may
    // still wait in the queue) there is no work: no progress.
    V3dVolume* copy = nullptr;
    bool hadVolume = false;
    if (auto model = document->voxelManager()->voxel()) {
        if (const V3dVolume* volume = model->volume()) {
            hadVolume = true;
            copy = v3d_volume_convert(volume, volume->storage);
        }
    }
    if (!hadVolume)
        return;
    QElapsedTimer timer;
    timer.start();
    vyk_progress_push(progress, 0, 1);
    setText(progress, stepText("GUI_Workerthread:Mesh_MSG", "Building the mesh"));
    V3dMesh* mesh = copy ? meshFromVolume(copy, iterations) : nullptr;
    v3d_volume_free(copy);
    if (mesh)
        post(new VMeshResult(mesh, nullptr));
    vyk_trace("building mesh took: %.3lf seconds\n", timer.nsecsElapsed() * 1e-9);
    vyk_progress_pop(progress);
    released.relock();
    if (!mesh)
        failUnlessCancelled();
}

namespace {

// The depth of a mesh seen through one projection, as a job on the worker's pool: the depth image
// has the size of the photograph or mask it belongs to.
struct DepthJob {
    const V3dMesh* mesh = nullptr;
    const VykMat4* projection = nullptr;
    int width = 0, height = 0;
    std::vector<float> depth;
    // Answers only the cancel query (the worker's), so that a bracket waits for no whole job.
    VykProgress* cancel = nullptr;
    bool ok = false;
    bool outOfMemory = false;

    // False when cancelled, out of memory or not rendered.
    bool render()
    {
        if (vyk_progress_is_cancelled(cancel))
            return false;
        try {
            depth.resize(size_t(width) * height);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            return false;
        }
        return v3d_mesh_render_depth(mesh->vertex_count, mesh->triangle_count, mesh->vertices,
                   mesh->triangles, projection, width, height, depth.data(), cancel)
            != 0;
    }
};

// Runs fn on every job on the pool, each with a progress record of its own that asks progress's
// cancel query; returns when all have finished, with whether any ran out of memory.
template <class Job>
bool runOnPool(VykThreadPool* pool, void* user, VykProgress* progress, std::vector<Job>& jobs, VykJobFunc fn)
{
    for (Job& job : jobs) {
        job.cancel = vyk_progress_new(
            user, 1.0, nullptr, progress->is_cancelled, nullptr, nullptr, nullptr, nullptr, 0);
        vyk_threadpool_submit(pool, fn, &job);
    }
    vyk_threadpool_wait(pool);
    bool outOfMemory = false;
    for (Job& job : jobs) {
        vyk_progress_free(job.cancel);
        job.cancel = nullptr;
        outOfMemory = outOfMemory || job.outOfMemory;
    }
    return outOfMemory;
}

int depthJob(void* argument)
{
    auto* job = static_cast<DepthJob*>(argument);
    job->ok = job->render();
    return 0;
}

} // namespace

V3dVertexMap* VWorker::progMapWithDetail(V3dMesh* mesh)
{
    const int vertexCount = mesh->vertex_count;
    std::vector<float> weights(static_cast<size_t>(vertexCount), 1.0f);
    vyk_progress_push(progress, 0, 1);
    vyk_progress_push(progress, 0, 0.5);
    struct Detail {
        VykImage* mask;
        VykMat4 projection;
    };
    std::vector<Detail> details;
    VImageList* list = document->imageList();
    for (int i = 0; i < list->count(); ++i) {
        Vyk3dApp::IImage* image = list->at(i);
        if (!image || !image->isCalibrated() || !hasParentTransform(image))
            continue;
        VykImage* mask = image->maskPlane(3);
        if (!mask)
            continue;
        // Without a detail pixel the image raises no weight: no depth to render.
        const size_t size = size_t(mask->width) * mask->height;
        if (std::find_if(mask->pixels, mask->pixels + size, [](uint8_t v) { return v != 0; })
            == mask->pixels + size) {
            vyk_image_free(mask);
            continue;
        }
        Detail detail = { mask, {} };
        VykMat4 world, intrinsic;
        vyk_mat4_identity(&world);
        dynamic_cast<Vcom::ITransform*>(image)->worldMatrix(&world);
        VLocked(image->calib())->intrinsicMatrix(&intrinsic);
        vyk_mat4_mul(&detail.projection, &intrinsic, &world);
        details.push_back(detail);
    }
    // Each detail image's depth is its own job on the worker's pool, as the texture step's are.
    std::vector<DepthJob> jobs(details.size());
    for (size_t j = 0; j < details.size(); ++j) {
        jobs[j].mesh = mesh;
        jobs[j].projection = &details[j].projection;
        jobs[j].width = details[j].mask->width;
        jobs[j].height = details[j].mask->height;
    }
    const bool outOfMemory = runOnPool(pool_, this, progress, jobs, depthJob);
    for (size_t j = 0; j < details.size(); ++j) {
        const DepthJob& job = jobs[j];
        if (!job.ok)
            continue;
        const int w = job.width, h = job.height;
        const uint8_t* mask = details[j].mask->pixels;
        for (int v = 0; v < vertexCount; ++v) {
            VykVec3 p;
            vyk_vec3_transform(&p, job.projection, &mesh->vertices[v]);
            const int column = static_cast<int>(p.x / p.z), row = static_cast<int>(p.y / p.z);
            if (column >= 0 && column < w && row >= 0 && row < h && p.z <= job.depth[size_t(row) * w + column]
                && mask[size_t(row) * w + column])
                weights[v] = kDetailWeight;
        }
    }
    for (Detail& d : details)
        vyk_image_free(d.mask);
    vyk_progress_set(progress, 1);
    vyk_progress_pop(progress);
    if (outOfMemory || vyk_progress_is_cancelled(progress)) {
        vyk_progress_pop(progress);
        return nullptr;
    }
    vyk_progress_push(progress, 0.5, 1);
    V3dVertexMap* map = v3d_pm_build(mesh, weights.data(), progress);
    vyk_progress_pop(progress);
    vyk_progress_set(progress, 1);
    vyk_progress_pop(progress);
    return map;
}

void VWorker::buildProgMesh()
{
    ControlReleased released(controlMutex);
    takeInputs(6);
    // Without a mesh (its result may still wait in the queue) there is no work: no progress.
    bool has = false;
    bool hasMesh = false;
    V3dMesh* copy = nullptr;
    {
        VLocked holder(document->lockMesh());
        has = keeps(holder->progMap() != nullptr, holder->stamp(6).inputs);
        const V3dMesh* mesh = holder->progMesh();
        hasMesh = mesh != nullptr;
        copy = !has && mesh ? v3d_mesh_duplicate(mesh) : nullptr;
    }
    if (has || !hasMesh)
        return;
    QElapsedTimer timer;
    timer.start();
    vyk_progress_push(progress, 0, 1);
    setText(progress, stepText("GUI_Workerthread:Mesh_MSG", "Building the mesh"));
    V3dVertexMap* map = copy ? progMapWithDetail(copy) : nullptr;
    if (map)
        post(new VMeshResult(copy, map));
    else
        v3d_mesh_free(copy);
    vyk_trace("building progressive map took: %.3lf seconds\n", timer.nsecsElapsed() * 1e-9);
    vyk_progress_pop(progress);
    released.relock();
    if (!map)
        failUnlessCancelled();
}

void VWorker::buildAtlas()
{
    if (!settings.texturingOn)
        return;
    const int w = settings.textureWidth, h = settings.textureHeight;
    const double stretch = settings.stretchLimit / 100.0, compactness = settings.compactnessLimit / 100.0;
    ControlReleased released(controlMutex);
    takeInputs(7);
    V3dMesh* texMesh = nullptr;
    {
        VLocked holder(document->lockMesh());
        const bool has = keeps(holder->texMesh() && holder->atlas(), holder->stamp(7).inputs);
        const V3dMesh* mesh = holder->progMesh();
        const V3dVertexMap* map = holder->progMap();
        if (has || !mesh || !map)
            return; // the mesh first, then the control mutex
        texMesh = v3d_pm_extract_mesh(mesh, map, holder->vertices());
    }
    if (!texMesh) {
        released.relock();
        failUnlessCancelled();
        return;
    }
    vyk_progress_push(progress, 0, 1);
    setText(progress, stepText("GUI_Workerthread:Atlas_MSG", "Building the texture atlas"));
    V3dChartList* atlas
        = v3d_atlas_build(texMesh, kHardAngle, kSoftAngle, stretch, compactness, 0, w, h, progress);
    if (atlas && texMesh->texcoords) {
        for (int i = 0; i < texMesh->texcoord_count; ++i) {
            texMesh->texcoords[i].x /= w;
            texMesh->texcoords[i].y /= h;
        }
    }
    vyk_progress_pop(progress);
    const bool built = atlas != nullptr;
    if (built)
        post(new VAtlasResult(texMesh, atlas));
    else
        v3d_mesh_free(texMesh);
    released.relock();
    if (!built)
        failUnlessCancelled();
}

namespace {

// One photograph of the texture fill: its depth of the texture mesh and its weight image.
struct TextureJob : DepthJob {
    const VykImage* photograph = nullptr;
    VykImage* weight = nullptr;
};

int textureJob(void* argument)
{
    auto* job = static_cast<TextureJob*>(argument);
    if (!job->render())
        return 0;
    job->weight = vyk_image_new(VYK_PIXEL_GRAY8, job->width, job->height);
    if (!job->weight) {
        job->outOfMemory = true;
        return 0;
    }
    vyk_image_clear(job->weight);
    v3d_mask_from_flags(job->photograph, job->weight, 1);
    for (int k = 0; k < 4; ++k) {
        if (vyk_progress_is_cancelled(job->cancel))
            return 0;
        vyk_image_smooth2x2(job->weight);
    }
    v3d_mask_from_flags(job->photograph, job->weight, 0);
    job->ok = true;
    return 1;
}

} // namespace

VykImage* VWorker::textureFromImages(const V3dMesh* mesh, int w, int h, int supersampling, bool* outOfMemory)
{
    VCalibratedImageSet set(
        static_cast<Vyk3dApp::IScene*>(document->scene()), VCalibratedImageSet::Texture, -1);
    const int n = set.count();
    std::vector<TextureJob> jobs;
    jobs.reserve(n);
    vyk_progress_push(progress, 0, 0.2);
    for (int i = 0; i < n; ++i)
        if (const VykImage* pixels = set.pixels(i)) {
            TextureJob job;
            job.mesh = mesh;
            job.projection = &set.matrices()[i];
            job.width = pixels->width;
            job.height = pixels->height;
            job.photograph = pixels;
            jobs.push_back(std::move(job));
        }
    // Each photograph's depth and weight image is its own job on the worker's pool.
    *outOfMemory = runOnPool(pool_, this, progress, jobs, textureJob) || *outOfMemory;
    vyk_progress_set(progress, 1);
    vyk_progress_pop(progress);

    std::vector<const VykImage*> photographs, weights;
    std::vector<const float*> depths;
    std::vector<VykMat4> projections, views;
    std::vector<VykMat3> rotations;
    for (const TextureJob& job : jobs) {
        if (!job.ok)
            continue;
        const int k = static_cast<int>(job.projection - set.matrices());
        photographs.push_back(job.photograph);
        weights.push_back(job.weight);
        depths.push_back(job.depth.data());
        projections.push_back(set.matrices()[k]);
        views.push_back(set.worldMatrix(k));
        rotations.push_back(set.rotation(k));
    }
    auto freeSources = [&] {
        for (TextureJob& job : jobs)
            vyk_image_free(job.weight);
    };
    const int count = static_cast<int>(photographs.size());
    if (count == 0 || *outOfMemory || vyk_progress_is_cancelled(progress)) {
        freeSources();
        vyk_progress_set(progress, 1);
        return nullptr;
    }
    VykImage* texture = vyk_image_new(VYK_PIXEL_BGRA32, w, h);
    std::vector<double> colours;
    std::vector<VykVec3> vertexNormals, triangleNormals;
    std::vector<VykVec2> texcoords;
    try {
        colours.resize(4 * size_t(mesh->vertex_count));
        vertexNormals.resize(size_t(mesh->vertex_count));
        triangleNormals.resize(size_t(mesh->triangle_count));
        texcoords.resize(size_t(mesh->texcoord_count));
    } catch (const std::bad_alloc&) {
        vyk_image_free(texture);
        texture = nullptr;
    }
    if (!texture) {
        *outOfMemory = true;
        freeSources();
        return nullptr;
    }
    vyk_image_clear(texture);
    v3d_mesh_sample_colours(mesh->vertex_count, mesh->triangle_count, mesh->vertices, mesh->triangles,
        colours.data(), vertexNormals.data(), triangleNormals.data(), count, photographs.data(),
        projections.data(), views.data(), rotations.data());
    vyk_progress_set(progress, 0.25);
    // Pixel positions in a copy: the texture mesh belongs to the document.
    for (int i = 0; i < mesh->texcoord_count; ++i)
        texcoords[i] = { mesh->texcoords[i].x * w, mesh->texcoords[i].y * h };
    vyk_progress_push(progress, 0.25, 0.8);
    v3d_atlas_render_texture(mesh->texcoord_count, mesh->triangle_count, texcoords.data(),
        mesh->texcoord_triangles, mesh->vertices, mesh->triangles, colours.data(), vertexNormals.data(),
        triangleNormals.data(), count, photographs.data(), projections.data(), views.data(), rotations.data(),
        depths.data(), weights.data(), texture, supersampling + 1, progress);
    vyk_progress_set(progress, 1);
    vyk_progress_pop(progress);
    freeSources();
    vyk_progress_push(progress, 0.8, 1);
    const bool cancelled = vyk_progress_is_cancelled(progress);
    if (!cancelled)
        v3d_texture_dilate(texture, 0, 2, 4, progress);
    vyk_progress_set(progress, 1);
    vyk_progress_pop(progress);
    if (cancelled || vyk_progress_is_cancelled(progress)) {
        vyk_image_free(texture);
        return nullptr;
    }
    vyk_image_set_alpha(texture, 0);
    vyk_progress_set(progress, 1);
    return texture;
}

void VWorker::buildTexture()
{
    if (!settings.texturingOn)
        return;
    const int w = settings.textureWidth, h = settings.textureHeight;
    const int supersampling = settings.textureSupersampling;
    ControlReleased released(controlMutex);
    bool has = false;
    bool ready = false;
    // The texture mesh is read unlocked while the texture is made: a bracket that changes it
    // cancels this step and waits for its pass to end.
    const V3dMesh* mesh = nullptr;
    takeInputs(8);
    {
        VLocked holder(document->lockMesh());
        has = keeps(holder->texture() != nullptr, holder->stamp(8).inputs);
        mesh = holder->texMesh();
        ready = mesh && holder->atlas() && mesh->texcoords;
    }
    if (has || !ready)
        return;
    QElapsedTimer timer;
    timer.start();
    vyk_progress_push(progress, 0, 1);
    setText(progress, stepText("GUI_Workerthread:Map_MSG", "Generating the texture"));
    bool outOfMemory = false;
    VykImage* texture = textureFromImages(mesh, w, h, supersampling, &outOfMemory);
    if (texture)
        post(new VTextureResult(texture));
    else if (outOfMemory)
        message(7, QString());
    vyk_trace("generating texture took: %.3lf seconds\n", timer.nsecsElapsed() * 1e-9);
    vyk_progress_pop(progress);
    released.relock();
    if (!texture)
        failUnlessCancelled();
}
