// VWorkerThread: the document's handle on the processing pipeline.
//
// The document steers the pipeline through three values: the target step (the highest step that
// may run; 0 cancelled, -1 failed), the change bits of its open change brackets and a copy of the
// processing settings. The worker thread (VWorker) runs the steps 2 (load) to 8 (texture map) in
// passes; a pass starts at the latest a second after the previous one, and at once when the
// target rises, a change bracket ends or the thread must quit.
//
// Every change of the bits advances a generation per bit that is set; a step's results carry the
// sum of its inputs' generations when it began, so the document can drop a result whose inputs
// changed meanwhile (isStale).
//
// Progress and messages go as posted events to the receiver: the one installed with
// setEventReceiver, else the application's main widget; without either they are dropped.
//
// Ownership: the document owns it; quit() comes before the destructor.
// Threads: GUI thread, except generation, postEvent and eventReceiver, which the worker calls.
#pragma once

#include "processing_settings.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class QEvent;
class VDocument;
class VWorker;
class VWorkerResult;

class VWorkerThread : public QObject
{
    Q_OBJECT

public:
    explicit VWorkerThread(VDocument* document);
    ~VWorkerThread() override;

    // Raising the target wakes the worker.
    void setTarget(int step);
    // Files were queued for the load step: a load step running takes them into its batch, also
    // while it waits for a read that does not return. Without the queue's lock.
    void filesQueued();
    int target() const;
    // The document's complete change bits, passed at every begin and end of a bracket. Bits that
    // meet the running step's inputs cancel it and wait for its pass to end.
    void setChangeBits(unsigned bits);
    unsigned changeBits() const;
    void setSettings(const VProcessingSettings& settings);
    VProcessingSettings settings() const;
    // The most voxels one grid of the voxel step may hold; 0 (the default) sets none. A larger grid
    // fails the step as when memory runs out, for the tests of that failure.
    void setVoxelGridLimit(int64_t voxels);
    // Ends the thread; returns once it has finished, and reads the load step left behind have
    // ended or had a moment (a fraction of a second) to: one that hangs is not waited for.
    void quit();
    bool isCancelled() const;
    // The input mask of the step running now; 0 while none runs (between steps and passes).
    unsigned runningMask() const;
    // What the worker thread has done so far, for the tests: they wait for it to have looked at
    // the state again rather than for some time. Once waits has grown by two, the worker has acted
    // on the state of the moment it was read; once passes has grown by two, a whole pass began
    // after that moment and ended. wakes counts the passes that a rising target or an ended
    // bracket started before the pass wait was over.
    struct Activity {
        uint64_t passes = 0;
        uint64_t waits = 0;
        uint64_t wakes = 0;
    };
    Activity activity() const;

    // The sum of the change generations of the bits in mask.
    uint64_t generation(unsigned mask) const;
    // Whether the inputs of the result changed after its step began; the second form for a result's
    // input mask and stamp.
    bool isStale(const VWorkerResult* result) const;
    bool isStale(unsigned inputMask, uint64_t stamp) const;

    void setEventReceiver(QObject* receiver);
    QObject* eventReceiver() const;
    // Posts to the receiver, or deletes the event when there is none.
    void postEvent(QEvent* event) const;

    // The values the document passed to setChangeBits and setTarget, oldest first (GUI thread),
    // for the tests to follow the steering. Each log is bounded: when it reaches kLogLimit values
    // the older half is dropped, so a position taken with size() stays valid until then.
    static constexpr size_t kLogLimit = 2048;
    const std::vector<unsigned>& changeBitsLog() const;
    const std::vector<int>& targetLog() const;
    // Of each change of the bits that cancelled the running step, the bits that met its inputs,
    // oldest first (bounded like the logs above): a test tells from it that a change landed while
    // the step that reads it was working.
    const std::vector<unsigned>& cancelLog() const;
    // The threads of the load step running in this process, one per photograph being read,
    // those of reads a replaced or ended document left behind included (they outlive their
    // worker), for the tests. From any thread.
    static int loadThreads();

private:
    std::unique_ptr<VWorker> worker_;
    std::vector<unsigned> changeBitsLog_;
    std::vector<int> targetLog_;
    std::vector<unsigned> cancelLog_;
};
