#include "worker.h"

#include "document.h"
#include "message_event.h"
#include "pipeline_steps.h"
#include "progress_event.h"
#include "step_inputs.h"
#include "worker_result.h"

#include "libvqt/vqtcore/app_services.h"
#include "libvqt/vqtcore/settings.h"
#include "libvyk/progress.h"
#include "libvyk/thread_pool.h"

#include <QCoreApplication>
#include <QMutexLocker>

namespace {

constexpr unsigned long kPassWaitMs = 1000;

VWorker* workerOf(void* user)
{
    return static_cast<VWorker*>(user);
}

} // namespace

VWorkerResult::~VWorkerResult()
{
    if (!tracker || tracker->pending.fetch_sub(1) != 1)
        return;
    QMutexLocker locker(&tracker->mutex);
    if (VWorker* worker = tracker->worker) {
        QMutexLocker control(&worker->controlMutex);
        worker->wake.notify_all();
    }
}

VWorker::VWorker(VDocument* document)
    : document(document)
    , tracker_(std::make_shared<VResultTracker>())
{
    tracker_->worker = this;
    progress = vyk_progress_new(
        this, 0.01, [](void* u) { workerOf(u)->postEvent(new VProgressEvent(VProgressEvent::Begin, 0)); },
        [](void* u) {
            VWorker* w = workerOf(u);
            QMutexLocker locker(&w->controlMutex);
            return w->cancel || w->targetStep <= 0 ? 1 : 0;
        },
        [](void* u, const char* text) {
            workerOf(u)->postEvent(new VProgressEvent(VProgressEvent::Text, 0, QString::fromUtf8(text)));
        },
        [](void* u, double f) { workerOf(u)->postEvent(new VProgressEvent(VProgressEvent::Value, f)); },
        [](void* u) { workerOf(u)->postEvent(new VProgressEvent(VProgressEvent::End, 1.0)); }, nullptr, 0);
}

VWorker::~VWorker()
{
    {
        QMutexLocker locker(&tracker_->mutex);
        tracker_->worker = nullptr;
    }
    vyk_progress_free(progress);
}

unsigned VWorker::stepMask(int step)
{
    return vStepInputMask(step);
}

uint64_t VWorker::generationLocked(unsigned mask) const
{
    uint64_t sum = 0;
    for (int b = 0; b < 32; ++b)
        if (mask & (1u << b))
            sum += generations[b];
    return sum;
}

void VWorker::cancelChanged()
{
    if (onCancel)
        onCancel();
}

bool VWorker::isCancelled()
{
    QMutexLocker locker(&controlMutex);
    return cancel || targetStep < 1;
}

void VWorker::postEvent(QEvent* event)
{
    QObject* target = nullptr;
    {
        QMutexLocker locker(&controlMutex);
        target = receiver;
    }
    if (!target)
        target = Vqt::eventTarget();
    if (target)
        Vqt::postEvent(target, event);
    else
        delete event;
}

void VWorker::run()
{
    pool_ = vyk_threadpool_new(0, 0);
    controlMutex.lock();
    while (!quit) {
        if (!wakePending || tracker_->pending > 0) {
            ++waitCount;
            const std::cv_status ended = wake.wait_for(controlMutex, std::chrono::milliseconds(kPassWaitMs));
            if (ended == std::cv_status::no_timeout && wakePending)
                ++wakeCount;
        } else {
            ++wakeCount;
        }
        if (quit)
            break;
        // No pass while results of the last one wait to be applied: its steps would find their
        // results missing and compute them again (a photograph calibrated twice). A pending wake
        // keeps until the document has taken them.
        if (tracker_->pending > 0)
            continue;
        wakePending = false;
        workMutex.lock();
        for (int k = kFirstPipelineStep; k <= kLastPipelineStep; ++k) {
            if (cancel)
                break;
            const unsigned mask = vStepInputMask(k);
            if (targetStep >= k && (changeBits & mask) == 0) {
                runningMask = mask;
                runningStep_ = k;
                stamp_ = generationLocked(mask);
                inputs_ = 0;
                stepSettings_ = settings;
                runStep(k);
                // Between steps and passes no step reads anything: a bracket then has nothing
                // to cancel and nothing to wait for.
                runningMask = 0;
            }
        }
        workMutex.unlock();
        ++passCount;
    }
    // The thread's last writes come before its last unlock, which quit() takes after its wait:
    // the join through the toolkit's own wait is invisible to a ThreadSanitizer build. A read the
    // load step left behind is not waited for: its thread goes on alone.
    vyk_threadpool_free(pool_);
    pool_ = nullptr;
    controlMutex.unlock();
}

void VWorker::runStep(int step)
{
    switch (step) {
    case 2: loadImages(); break;
    case 3: calibrate(); break;
    case 4: buildVoxel(); break;
    case 5: buildMesh(); break;
    case 6: buildProgMesh(); break;
    case 7: buildAtlas(); break;
    case 8: buildTexture(); break;
    default: break;
    }
}

void VWorker::takeInputs(int step)
{
    inputs_ = vdoc_step_inputs(document, stepSettings_, step);
}

bool VWorker::keeps(bool present, uint64_t madeFrom)
{
    if (present && madeFrom != inputs_)
        askForCheck();
    return present;
}

void VWorker::askForCheck()
{
    Vqt::postEvent(document, new VResultsWaitingEvent);
}

void VWorker::post(VWorkerResult* result)
{
    result->inputMask = vStepInputMask(runningStep_);
    result->stamp = stamp_;
    if (!result->inputs)
        result->inputs = inputs_;
    result->tracker = tracker_;
    ++tracker_->pending;
    document->postResult(result);
    Vqt::postEvent(document, new VResultsWaitingEvent);
}

void VWorker::failUnlessCancelled()
{
    if (!cancel && targetStep > 0)
        targetStep = -1;
}

void VWorker::message(int number, const QString& argument)
{
    QString text = Vqt::preferenceMessage(number);
    // A text's place for the argument is filled, left empty without one rather than showing "%1".
    if (text.contains(QLatin1String("%1")))
        text = text.arg(argument);
    postEvent(new VMessageEvent(1, text, number, 2));
}
