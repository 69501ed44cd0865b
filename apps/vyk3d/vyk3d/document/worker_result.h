// VWorkerResult: a result of a processing step on its way from the worker to the document.
//
// The worker hands it to VDocument::postResult and posts a VResultsWaitingEvent; the document
// applies the queued results in order on the GUI thread and deletes each after applying it.
#pragma once

#include <QEvent>

class VDocument;

class VWorkerResult
{
public:
    virtual ~VWorkerResult() = default;
    // GUI thread; the document's result queue is not locked while this runs.
    virtual void apply(VDocument* document) = 0;
};

// Tells the document that results wait in its queue.
constexpr QEvent::Type VResultsWaitingEventType = static_cast<QEvent::Type>(1002);
