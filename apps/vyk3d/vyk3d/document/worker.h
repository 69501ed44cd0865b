// VWorker: the pipeline's thread. It runs passes of the steps 2 (load images), 3 (calibrate),
// 4 (voxel), 5 (mesh), 6 (progressive mesh), 7 (texture atlas) and 8 (texture map); each step
// skips itself when its result exists, so a cleared result is what makes a pass recompute it.
// No pass starts while results of the previous one still wait in the document's queue.
//
// A step runs when the target reaches it and the change bits miss its input mask (pipeline_steps.h,
// the load step included: replacing the project stops it). It is entered
// holding the control mutex and the work mutex, releases the control mutex while it computes and
// takes it back before it returns; a step from voxel on that had work and made nothing sets the
// target to -1 unless it was cancelled.
//
// The load step reads each file on a thread of its own, which nobody joins. Once the worker is
// cancelled (a bracket that meets its inputs, or quit), or its target dropped, it waits for no
// read still running: such a read goes on alone, its outcome unused, and its thread ends when the
// read returns, touching nothing but what it owns (its job, the job's batch and the image it reads
// into). A read that hangs (a stalled network folder, a named pipe) so holds back neither New,
// Open, a cancel of the pipeline nor the end of the thread (VWorkerThread::quit gives such reads a
// moment only), and one still hanging when the program ends is left to the process's exit.
//
// Ownership: VWorkerThread owns it. Threads: the fields under the control mutex are shared with
// the GUI thread; everything else belongs to the worker thread.
#pragma once

#include "processing_settings.h"

#include <QMutex>
#include <QThread>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>

class QEvent;
class QObject;
class VDocument;
class VWorkerResult;
struct VResultTracker;
struct V3dMesh;
struct V3dVertexMap;
struct V3dVolume;
struct VykImage;
struct VykProgress;
struct VykThreadPool;

class VWorker : public QThread
{
public:
    explicit VWorker(VDocument* document);
    ~VWorker() override;

    // The input mask of a step (vStepInputMask); 0 for numbers outside 2..8.
    static unsigned stepMask(int step);
    // The load step's threads running in this process (VWorkerThread::loadThreads).
    static int loadThreads();

    VDocument* document;
    VykProgress* progress;
    QMutex workMutex;
    QMutex controlMutex;
    // Under the control mutex. A standard condition rather than QWaitCondition, whose unlocking
    // and relocking of the mutex inside the Qt library the thread checker cannot see.
    std::condition_variable_any wake;
    bool wakePending = false;
    int targetStep = 2;
    // The input mask of the step running now; 0 between steps and passes.
    unsigned runningMask = 0;
    unsigned changeBits = 0;
    bool cancel = false;
    bool quit = false;
    VProcessingSettings settings;
    // The most voxels one grid of the voxel step may hold (VWorkerThread::setVoxelGridLimit).
    int64_t voxelGridLimit = 0;
    uint64_t generations[32] = {};
    QObject* receiver = nullptr;
    // Under the control mutex, for the tests (VWorkerThread::activity): passes run to their end,
    // waits begun (between passes, or inside a step for its results to be applied), and passes
    // begun on a wake rather than at the end of the pass wait.
    uint64_t passCount = 0;
    uint64_t waitCount = 0;
    uint64_t wakeCount = 0;
    // Under the control mutex: set by a step for as long as it waits for jobs of its own, so that
    // it hears of a cancel at once rather than when a job returns. Called by cancelChanged.
    std::function<void()> onCancel;
    // Under the control mutex: set by the load step while it runs, so that it takes files queued
    // meanwhile rather than only when a read returns. Called by VWorkerThread::filesQueued.
    std::function<void()> onQueued;

    // Under the control mutex.
    uint64_t generationLocked(unsigned mask) const;
    // Under the control mutex, after the cancel flag or the target changed.
    void cancelChanged();
    // Locks the control mutex.
    bool isCancelled();
    void postEvent(QEvent* event);

protected:
    void run() override;

private:
    void runStep(int step);
    // Stamps the result with the running step's inputs (their generations, and the fingerprint
    // inputs_ unless the result has its own), queues it and tells the document.
    void post(VWorkerResult* result);
    // Without the control mutex, where the step begins to read: the fingerprint of the step's
    // inputs (inputs_). Then whether the step's result is there (present), so that the step has
    // nothing to do; one made from other inputs (madeFrom) is left to the document's check, asked
    // for here, which drops it, and the pass after builds it again.
    void takeInputs(int step);
    bool keeps(bool present, uint64_t madeFrom);
    // Asks the document to check its results (VDocument::checkResults).
    void askForCheck();
    // With the control mutex held again: the failure rule of the steps from voxel on.
    void failUnlessCancelled();
    void message(int number, const QString& argument);

    void loadImages();
    void calibrate();
    void buildVoxel();
    void buildMesh();
    void buildProgMesh();
    void buildAtlas();
    void buildTexture();
    // Marching cubes on the volume (which it changes), the small-object test and smoothing.
    V3dMesh* meshFromVolume(V3dVolume* volume, int iterations);
    // The collapse order of the mesh, detail-masked vertices last to go.
    V3dVertexMap* progMapWithDetail(V3dMesh* mesh);
    VykImage* textureFromImages(const V3dMesh* mesh, int w, int h, int supersampling, bool* outOfMemory);

    std::shared_ptr<VResultTracker> tracker_;
    // The step running now, the generations of its inputs when it began and the fingerprint of
    // its inputs (0 until taken, and for the load and calibrate steps, whose results have their
    // own).
    int runningStep_ = 0;
    uint64_t stamp_ = 0;
    uint64_t inputs_ = 0;
    // The settings as the running step began (a copy the step reads without the control mutex).
    VProcessingSettings stepSettings_;
    // Per-photograph work of the calibrate, progressive-mesh and texture steps.
    VykThreadPool* pool_ = nullptr;
};
