#include "worker_thread.h"

#include "worker.h"
#include "worker_result.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>

namespace {

// How long the end of the thread gives the reads the load step left behind to end: one about to
// end then ends before the program's own end takes down what it still uses (the library's pools
// and the component registry, at exit). One that hangs is left to the process's exit.
constexpr int kLeftReadsGraceMs = 300;

// The program steers the worker for as long as it runs: its logs keep only the recent values.
template <class T> void record(std::vector<T>& log, T value)
{
    if (log.size() >= VWorkerThread::kLogLimit)
        log.erase(log.begin(), log.begin() + VWorkerThread::kLogLimit / 2);
    log.push_back(value);
}

} // namespace

VWorkerThread::VWorkerThread(VDocument* document)
    : worker_(new VWorker(document))
{
    worker_->start();
}

VWorkerThread::~VWorkerThread()
{
    quit();
}

void VWorkerThread::setTarget(int step)
{
    record(targetLog_, step);
    QMutexLocker locker(&worker_->controlMutex);
    const bool raised = step > worker_->targetStep;
    worker_->targetStep = step;
    worker_->cancelChanged();
    if (raised) {
        worker_->wakePending = true;
        worker_->wake.notify_all();
    }
}

void VWorkerThread::filesQueued()
{
    QMutexLocker locker(&worker_->controlMutex);
    if (worker_->onQueued)
        worker_->onQueued();
}

int VWorkerThread::target() const
{
    QMutexLocker locker(&worker_->controlMutex);
    return worker_->targetStep;
}

void VWorkerThread::setChangeBits(unsigned bits)
{
    record(changeBitsLog_, bits);
    unsigned hit = 0;
    {
        QMutexLocker locker(&worker_->controlMutex);
        const unsigned ended = worker_->changeBits & ~bits;
        worker_->changeBits = bits;
        for (int b = 0; b < 32; ++b)
            if (bits & (1u << b))
                ++worker_->generations[b];
        hit = bits & worker_->runningMask;
        if (hit) {
            worker_->cancel = true;
            worker_->cancelChanged();
        }
        if (ended) {
            worker_->wakePending = true;
            worker_->wake.notify_all();
        }
    }
    if (!hit)
        return;
    record(cancelLog_, hit);
    // Waits for the pass to end; never with the control mutex held, which the running step needs
    // to answer its cancel queries.
    worker_->workMutex.lock();
    worker_->workMutex.unlock();
    QMutexLocker locker(&worker_->controlMutex);
    worker_->cancel = false;
}

unsigned VWorkerThread::changeBits() const
{
    QMutexLocker locker(&worker_->controlMutex);
    return worker_->changeBits;
}

void VWorkerThread::setSettings(const VProcessingSettings& settings)
{
    QMutexLocker locker(&worker_->controlMutex);
    worker_->settings = settings;
}

VProcessingSettings VWorkerThread::settings() const
{
    QMutexLocker locker(&worker_->controlMutex);
    return worker_->settings;
}

void VWorkerThread::setVoxelGridLimit(int64_t voxels)
{
    QMutexLocker locker(&worker_->controlMutex);
    worker_->voxelGridLimit = voxels;
}

void VWorkerThread::quit()
{
    {
        QMutexLocker locker(&worker_->controlMutex);
        if (worker_->quit && worker_->isFinished())
            return;
        worker_->quit = true;
        worker_->cancel = true;
        worker_->cancelChanged();
        worker_->wake.notify_all();
    }
    worker_->workMutex.lock();
    worker_->workMutex.unlock();
    while (!worker_->wait(QDeadlineTimer(1000))) {
    }
    // The count has no wait of its own: the reads outlive every document.
    const QDeadlineTimer grace(kLeftReadsGraceMs);
    while (loadThreads() > 0 && !grace.hasExpired())
        QThread::msleep(5);
    // Everything the thread wrote is seen from here on: it wrote it before its last unlock.
    QMutexLocker locker(&worker_->controlMutex);
}

bool VWorkerThread::isCancelled() const
{
    QMutexLocker locker(&worker_->controlMutex);
    return worker_->cancel || worker_->targetStep < 1;
}

unsigned VWorkerThread::runningMask() const
{
    QMutexLocker locker(&worker_->controlMutex);
    return worker_->runningMask;
}

VWorkerThread::Activity VWorkerThread::activity() const
{
    QMutexLocker locker(&worker_->controlMutex);
    return { worker_->passCount, worker_->waitCount, worker_->wakeCount };
}

uint64_t VWorkerThread::generation(unsigned mask) const
{
    QMutexLocker locker(&worker_->controlMutex);
    return worker_->generationLocked(mask);
}

bool VWorkerThread::isStale(const VWorkerResult* result) const
{
    return result && isStale(result->inputMask, result->stamp);
}

bool VWorkerThread::isStale(unsigned inputMask, uint64_t stamp) const
{
    return inputMask && generation(inputMask) != stamp;
}

void VWorkerThread::setEventReceiver(QObject* receiver)
{
    QMutexLocker locker(&worker_->controlMutex);
    worker_->receiver = receiver;
}

QObject* VWorkerThread::eventReceiver() const
{
    QMutexLocker locker(&worker_->controlMutex);
    return worker_->receiver;
}

void VWorkerThread::postEvent(QEvent* event) const
{
    worker_->postEvent(event);
}

const std::vector<unsigned>& VWorkerThread::changeBitsLog() const
{
    return changeBitsLog_;
}

const std::vector<int>& VWorkerThread::targetLog() const
{
    return targetLog_;
}

const std::vector<unsigned>& VWorkerThread::cancelLog() const
{
    return cancelLog_;
}

int VWorkerThread::loadThreads()
{
    return VWorker::loadThreads();
}
