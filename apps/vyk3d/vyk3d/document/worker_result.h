// VWorkerResult: a result of a processing step on its way from the worker to the document.
//
// The worker hands it to VDocument::postResult and posts a VResultsWaitingEvent; the document
// applies the queued results in order on the GUI thread and deletes each after applying it. A
// result carries the input mask of the step that made it and the change generations of those
// inputs when the step began, so that a result whose inputs changed meanwhile is dropped unapplied.
//
// Ownership: a result owns what it carries until apply hands it to the document; its destructor
// frees whatever it still owns (results dropped or still queued when the document goes).
#pragma once

#include <QEvent>

#include <cstdint>

class VDocument;

class VWorkerResult
{
public:
    virtual ~VWorkerResult() = default;
    // GUI thread; the document's result queue is not locked while this runs.
    virtual void apply(VDocument* document) = 0;

    // The input mask of the step that made the result and the sum of its inputs' generations
    // when the step began (VWorkerThread::generation).
    unsigned inputMask = 0;
    uint64_t stamp = 0;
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
