// VWorkerResult: a result of a processing step on its way from the worker to the document.
//
// The worker hands it to VDocument::postResult and posts a VResultsWaitingEvent; the document
// applies the queued results in order on the GUI thread and deletes each after applying it. A
// result carries the input mask of the step that made it and the change generations of those
// inputs when the step began, and the fingerprint of the data it was made from (step_inputs.h): a
// result whose inputs were changed meanwhile, or whose data is not today's, is dropped unapplied.
//
// Ownership: a result owns what it carries until apply hands it to the document; its destructor
// frees whatever it still owns (results dropped or still queued when the document goes).
#pragma once

#include <QEvent>
#include <QMutex>

#include <atomic>
#include <cstdint>
#include <memory>

class VDocument;
class VWorker;

// The worker's count of the results it posted that the document has not yet applied or dropped.
// The results share it, so it outlives the worker when results are still queued as the document
// goes. Releasing the last one wakes the worker, which starts no pass while results wait.
struct VResultTracker {
    std::atomic<int> pending { 0 };
    QMutex mutex; // guards worker
    VWorker* worker = nullptr;
};

class VWorkerResult
{
public:
    // Any thread that holds no lock of the worker.
    virtual ~VWorkerResult();
    // GUI thread; the document's result queue is not locked while this runs. Called only when
    // isCurrent says so; a result that a document keeps records that it was made from inputs.
    virtual void apply(VDocument* document) = 0;
    // GUI thread: whether inputs is the fingerprint of the step's inputs as the document holds
    // them now (step_inputs.h); true for a result without one (inputs 0).
    virtual bool isCurrent(VDocument* document) const;

    // The step that makes such a result (its class knows), the input mask of the step that made
    // it and the sum of its inputs' generations when the step began (VWorkerThread::generation).
    int step = 0;
    unsigned inputMask = 0;
    uint64_t stamp = 0;
    // The fingerprint of the data the result was made from, taken when the step read it.
    uint64_t inputs = 0;
    // Set by the worker when it posts the result.
    std::shared_ptr<VResultTracker> tracker;
};

// Tells the document that results wait in its queue.
constexpr QEvent::Type VResultsWaitingEventType = static_cast<QEvent::Type>(1002);

class VResultsWaitingEvent : public QEvent
{
public:
    VResultsWaitingEvent()
        : QEvent(VResultsWaitingEventType)
    {
    }
};
