#include "document.h"

#include "cmd_choice.h"
#include "cmd_image_adaptor_manager.h"
#include "cmd_step.h"
#include "image_group.h"
#include "image_list.h"
#include "image_load_queue.h"
#include "lighting.h"
#include "mesh_holder.h"
#include "paint.h"
#include "patterns.h"
#include "processing_settings.h"
#include "scene.h"
#include "texture_manager.h"
#include "view_state.h"
#include "voxel.h"
#include "voxel_commands.h"
#include "voxel_manager.h"
#include "worker_result.h"
#include "worker_results.h"
#include "worker_thread.h"

#include "component/lock.h"
#include "component/signal.h"
#include "component/transform.h"
#include "geometry/volume.h"
#include "libvqt/vqtcore/undo_command.h"
#include "libvqt/vqtcore/undo_manager.h"
#include "libvqt/vqtcore/undo_stack.h"
#include "libvyk/mem_heap.h"
#include "libvyk/progress.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr unsigned kUndoCostLimit = 64u << 20;
constexpr unsigned kUndoCountLimit = 128;

// Pipeline target per work step.
int targetForStep(int step)
{
    switch (step) {
    case 0: return 2;
    case 1:
    case 2: return 3;
    case 3:
    case 4: return 8;
    default: return -100; // leaves the target alone
    }
}

struct ProgressFree {
    void operator()(VykProgress* progress) const { vyk_progress_free(progress); }
};

} // namespace

struct VDocument::Data : public Vcom::Slots<> {
    // Never taken twice by one thread; a plain QMutex, whose locking a ThreadSanitizer build sees.
    QMutex resultMutex;
    VDocument* document = nullptr;
    std::vector<unsigned> changeStack;
    unsigned changeBits = 0;
    // Open read brackets; results wait in the queue while there is one.
    int reading = 0;
    bool modified = false;
    mutable QMutex intrinsicsMutex;
    VykIntrinsics intrinsics;
    // A child of the document.
    VViewState* viewState = nullptr;
    // Undos and redos running now.
    int undoing = 0;
    // The user cancelled the running load, save or image saving.
    bool progressCancelled = false;
    // Foreground operations open now (beginForeground).
    int foreground = 0;
    // checkResults runs now.
    bool checking = false;

    // What the document owns. Members go in the reverse order of their declaration: each one is
    // declared after what it uses, so that it goes first (the commands and the worker before the
    // managers, lists and scene they point at).
    std::unique_ptr<VProcessingSettings> settings;
    std::unique_ptr<VPatterns> patterns;
    std::unique_ptr<VPaint> paint;
    Vcom::Ref<VScene> scene;
    std::unique_ptr<VImageList> imageList;
    std::unique_ptr<VCmdImageAdaptorManager> adaptorManager;
    Vcom::Ref<VMesh> mesh;
    std::unique_ptr<VLighting> lighting;
    std::unique_ptr<VImageLoadQueue> loadQueue;
    Vcom::Ref<VVoxelManager> voxelManager;
    Vcom::Ref<VTextureManager> textureManager;
    std::unique_ptr<VWorkerThread> worker;
    // Under resultMutex.
    std::deque<std::unique_ptr<VWorkerResult>> results;
    // Told when a result is queued (waitForResults).
    std::condition_variable_any resultPosted;
    std::unique_ptr<QtUndoStack> undoStack;
    // Commands pushed while the stack undoes or redoes, pushed once it has finished.
    std::deque<std::unique_ptr<QtCommand>> deferred;
    std::unique_ptr<VykProgress, ProgressFree> progress;

    void onGroup(Vyk3dApp::IImageGroup* group)
    {
        auto* transform = dynamic_cast<Vcom::ITransform*>(group);
        if (group && transform && transform->hasParentTransform() && !group->images().isEmpty())
            document->clearVoxel();
    }
    void onActiveGroup(Vyk3dApp::IImageGroup* group)
    {
        if (group)
            document->clearVoxel();
    }
    void onImage(Vyk3dApp::IImage* image)
    {
        if (image && image->isCalibrated() && image->useForVoxel())
            document->clearVoxel();
    }
    void onVoxelInput(Vyk3dApp::IScene*) { document->clearVoxel(); }
    void onVoxelImages(VVoxelManager*) { document->clearVoxel(); }
    void onTextureInput(Vyk3dApp::IScene*) { document->clearTexture(); }
    void onTextureImages(VTextureManager*) { document->clearTexture(); }
    void onDetail(Vyk3dApp::IScene*) { document->clearProgMap(); }
    void onVoxel(Vyk3dApp::IVoxel* voxel)
    {
        if (!voxel)
            return;
        const auto locked = VLocked<Vcom::ILock>::acquire(dynamic_cast<Vcom::ILock*>(voxel));
        if (V3dVolume* volume = voxel->volume()) {
            VykVec3 centre;
            v3d_volume_centroid(volume, &centre);
            VLocked holder(document->lockMesh());
            holder->setProgMeshCenter(centre);
            holder->setTexMeshCenter(centre);
        }
    }
};

VDocument::VDocument()
    : d_(new Data)
{
    d_->document = this;
    vyk_intrinsics_init(&d_->intrinsics);
    d_->paint = std::make_unique<VPaint>();
    d_->adaptorManager = std::make_unique<VCmdImageAdaptorManager>(this);
    d_->settings = std::make_unique<VProcessingSettings>();
    d_->patterns = std::make_unique<VPatterns>();
    d_->progress.reset(vyk_progress_new(
        this, 0.01,
        // The progress is part of an operation: outside one it is an operation of its own.
        [](void* u) { static_cast<VDocument*>(u)->beginForeground(); },
        [](void* u) { return static_cast<VDocument*>(u)->d_->progressCancelled ? 1 : 0; },
        [](void* u, const char* text) {
            emit static_cast<VDocument*>(u)->progressMsg(QString::fromUtf8(text));
        },
        [](void* u, double f) { emit static_cast<VDocument*>(u)->progressPercent(f); },
        [](void* u) { static_cast<VDocument*>(u)->endForeground(); }, nullptr, 0));
    d_->scene = Vcom::Ref<VScene>::adopt(new VScene);
    d_->imageList = std::make_unique<VImageList>();
    d_->imageList->currentImageChangedSignal()->connect(
        d_->adaptorManager.get(), &VCmdImageAdaptorManager::currentImageChanged);
    QtUndoStack::setLimits(kUndoCostLimit, kUndoCountLimit);
    d_->undoStack = std::make_unique<QtUndoStack>();
    // Undo and redo mark the project and follow the pipeline whoever asks for them: the window's
    // Undo and Redo are the undo manager's, which goes to the stack directly.
    connect(d_->undoStack.get(), &QtUndoStack::undoRedoStarted, this, &VDocument::undoRedoStarted);
    connect(d_->undoStack.get(), &QtUndoStack::undoRedoFinished, this, &VDocument::undoRedoFinished);
    QtUndoManager::instance()->setCurrentStack(d_->undoStack.get());
    d_->loadQueue = std::make_unique<VImageLoadQueue>();
    d_->mesh = Vcom::Ref<VMesh>::adopt(new VMesh);
    d_->lighting = std::make_unique<VLighting>();
    connect(d_->lighting.get(), &VLighting::lightingChanged, this, &VDocument::lightingChanged);
    d_->worker = std::make_unique<VWorkerThread>(this);
    connect(this, &VDocument::changed, this, &VDocument::hasChanged);
    d_->viewState = new VViewState(this);
    connect(d_->viewState, &VViewState::stepChanged, this, &VDocument::stepChanged);
    connect(d_->viewState, &VViewState::iconIndexChanged, this, &VDocument::iconIndexChanged);
    connect(d_->viewState, &VViewState::zoomChanged, this, &VDocument::zoomChanged);
    connect(d_->viewState, &VViewState::shadingChanged, this, &VDocument::shadingChanged);
    connect(d_->viewState, &VViewState::changed, this, &VDocument::changed);
    d_->voxelManager = Vcom::Ref<VVoxelManager>::adopt(new VVoxelManager);
    d_->voxelManager->setScene(d_->scene.get());
    d_->voxelManager->voxelImagesChangedSignal()->connect(d_, &Data::onVoxelImages);
    d_->voxelManager->voxelChangedSignal()->connect(d_, &Data::onVoxel);
    d_->textureManager = Vcom::Ref<VTextureManager>::adopt(new VTextureManager);
    d_->textureManager->setScene(d_->scene.get());
    d_->textureManager->textureImagesChangedSignal()->connect(d_, &Data::onTextureImages);
    VScene* s = d_->scene.get();
    s->groupAddedSignal()->connect(d_, &Data::onGroup);
    s->groupRemovedSignal()->connect(d_, &Data::onGroup);
    s->activeGroupChangedSignal()->connect(d_, &Data::onActiveGroup);
    s->imageAddedSignal()->connect(d_, &Data::onImage);
    s->imageRemovedSignal()->connect(d_, &Data::onImage);
    s->voxelMaskChangedSignal()->connect(d_, &Data::onVoxelInput);
    s->calibrationChangedSignal()->connect(d_, &Data::onVoxelInput);
    s->textureDataChangedSignal()->connect(d_, &Data::onTextureInput);
    s->textureMaskChangedSignal()->connect(d_, &Data::onTextureInput);
    s->detailMaskChangedSignal()->connect(d_, &Data::onDetail);
}

VDocument::~VDocument()
{
    // First the worker stops, nothing reaches the document's slots any more, the scene lets go of
    // its groups, the undo manager forgets the stack and the queued results go; then the members
    // go, in the reverse order of their declaration in Data.
    d_->worker->quit();
    // Nothing is checked as the contents go.
    d_->checking = true;
    d_->disconnectAll();
    d_->scene->clear();
    if (QtUndoManager::instance()->currentStack() == d_->undoStack.get())
        QtUndoManager::instance()->setCurrentStack(nullptr);
    d_->results.clear();
    delete d_;
}

void VDocument::beginChange(unsigned bits)
{
    d_->changeStack.push_back(d_->changeBits);
    d_->changeBits |= bits;
    d_->worker->setChangeBits(d_->changeBits);
}

void VDocument::endChange()
{
    if (!d_->changeStack.empty()) {
        d_->changeBits = d_->changeStack.back();
        d_->changeStack.pop_back();
    }
    d_->worker->setChangeBits(d_->changeBits);
    checkResults();
}

unsigned VDocument::changeBits() const
{
    return d_->changeBits;
}

void VDocument::beginRead()
{
    ++d_->reading;
}

void VDocument::endRead()
{
    if (d_->reading <= 0 || --d_->reading > 0)
        return;
    // The results held back are applied, and the check held back runs, from the event loop, once
    // the reading command has finished what it does after its bracket (a save clears the modified
    // mark there).
    QCoreApplication::postEvent(this, new VResultsWaitingEvent);
}

bool VDocument::isReading() const
{
    return d_->reading > 0;
}

bool VDocument::addCommand(QtCommand* command)
{
    if (d_->undoing > 0) {
        // Pushing now would land the stack on top of a half-undone position; the command joins
        // the history once the undo or redo that caused it has finished.
        d_->deferred.emplace_back(command);
        return true;
    }
    // A model built again after a change of a choice it is made from (the images chosen for the
    // shape, the active group, a photograph's pixels) goes with that change: as a step of its
    // own, undo would take it away and the pipeline build it again at once, or bring back the
    // model of the old choice. Changes of the work step since (the user went to the 3-D view,
    // where the model is built) are passed over: they change nothing the model is made from.
    QtCommand* newest = d_->undoStack->currentCommand();
    for (int below = 1; qobject_cast<VCmdStep*>(newest); ++below)
        newest = d_->undoStack->appliedCommand(below);
    auto* chosen = qobject_cast<VCmdChoice*>(newest);
    if (!chosen || d_->undoStack->canRedo() || !chosen->takeResult(command))
        d_->undoStack->push(command);
    d_->modified = true;
    emit changed();
    return true;
}

bool VDocument::canUndo() const
{
    return d_->undoStack->canUndo();
}

bool VDocument::canRedo() const
{
    return d_->undoStack->canRedo();
}

void VDocument::undo()
{
    d_->undoStack->undo();
}

void VDocument::redo()
{
    d_->undoStack->redo();
}

void VDocument::undoRedoStarted()
{
    ++d_->undoing;
    // An undo may change any of the project's data, over several commands in a row (silent steps
    // go with the described one): no step runs until it has finished.
    beginChange(VChangeAll);
}

void VDocument::undoRedoFinished()
{
    endChange();
    --d_->undoing;
    d_->modified = true;
    emit changed();
    pushDeferred();
    // What the undo brought back counts only when it was made from today's data.
    checkResults();
}

void VDocument::pushDeferred()
{
    if (d_->undoing > 0 || d_->deferred.empty())
        return;
    VChangeBracket change(this, VChangeAll);
    while (!d_->deferred.empty()) {
        std::unique_ptr<QtCommand> command = std::move(d_->deferred.front());
        d_->deferred.pop_front();
        addCommand(command.release()); // the undo stack takes it
    }
}

VViewState* VDocument::viewState() const
{
    return d_->viewState;
}

void VDocument::setStep(int step)
{
    d_->viewState->setStep(step);
}

int VDocument::step() const
{
    return d_->viewState->step();
}

void VDocument::setZoom(float zoom)
{
    d_->viewState->setZoom(zoom);
}

void VDocument::setZoom(float zoom, const QPoint& position)
{
    d_->viewState->setZoom(zoom, position);
}

float VDocument::zoom() const
{
    return d_->viewState->zoom();
}

QPoint VDocument::zoomPos() const
{
    return d_->viewState->zoomPos();
}

bool VDocument::hasZoomPos() const
{
    return d_->viewState->hasZoomPos();
}

void VDocument::setShading(unsigned shading)
{
    d_->viewState->setShading(shading);
}

unsigned VDocument::shading() const
{
    return d_->viewState->shading();
}

void VDocument::setSettings(const VProcessingSettings& requested)
{
    // Settings from the preferences enter the same ranges as those read from a file.
    VProcessingSettings s = requested;
    s.clampToRanges();
    if (s == *d_->settings)
        return;
    const VSettingsChange change = vSettingsChange(*d_->settings, s);
    {
        // A step reading a changed value stops, and its results on the way are dropped, before
        // the new values count: no result made with the old ones lands.
        VChangeBracket bracket(this, change.bits);
        d_->worker->setSettings(s);
        *d_->settings = s;
        d_->modified = true;
        if (const VPipelineStep* step = vPipelineStep(change.firstCleared))
            (this->*step->clearResult)();
    }
    emit preferencesChanged();
    emit changed();
}

const VProcessingSettings& VDocument::settings() const
{
    return *d_->settings;
}

bool VDocument::clear()
{
    // Photographs still loading and results on their way belong to the contents that go: the
    // project bit stops the step making them and makes them stale.
    VChangeBracket change(this, VChangeAll | VChangeProject);
    VLocked(lockLoadQueue())->reset();
    d_->imageList->clear();
    clearVoxel();
    d_->scene->clear();
    setStep(0);
    setZoom(1.0f);
    d_->undoStack->clear();
    d_->modified = false;
    emit changed();
    // changed() marks the document modified; a cleared document is not.
    d_->modified = false;
    // The old contents' memory goes back to the system; the heap would keep it for good.
    vyk_mem_trim();
    return true;
}

void VDocument::postResult(VWorkerResult* result)
{
    QMutexLocker locker(&d_->resultMutex);
    d_->results.emplace_back(result);
    d_->resultPosted.notify_all();
}

bool VDocument::waitForResults(int timeoutMs)
{
    std::unique_lock<QMutex> locker(d_->resultMutex);
    return d_->resultPosted.wait_for(
        locker, std::chrono::milliseconds(timeoutMs), [this] { return !d_->results.empty(); });
}

void VDocument::processResults()
{
    for (;;) {
        // A command reading the document sees it as it was when it began.
        if (d_->reading > 0)
            return;
        std::unique_ptr<VWorkerResult> result;
        {
            QMutexLocker locker(&d_->resultMutex);
            if (d_->results.empty())
                break;
            result = std::move(d_->results.front());
            d_->results.pop_front();
        }
        // A result whose inputs changed after its step began, or that was made from other data
        // than today's, is dropped; the step runs again.
        if (!d_->worker->isStale(result.get()) && result->isCurrent(this))
            result->apply(this);
    }
    // After the photographs a cancel's load handed on: the files it left out.
    reportNotLoaded();
    checkResults();
}

void VDocument::checkResults()
{
    // Inside a change, an undo or a read the data is on its way; the end of the outermost one
    // checks.
    if (d_->checking || !d_->changeStack.empty() || d_->undoing > 0 || d_->reading > 0)
        return;
    d_->checking = true;
    const bool modified = d_->modified;
    settleResults(Settle::Check);
    d_->modified = modified;
    d_->checking = false;
}

bool VDocument::event(QEvent* event)
{
    if (event->type() == VResultsWaitingEventType) {
        processResults();
        return true;
    }
    return QObject::event(event);
}

VImageList* VDocument::imageList() const
{
    return d_->imageList.get();
}

VScene* VDocument::scene() const
{
    return d_->scene.get();
}

VVoxelManager* VDocument::voxelManager() const
{
    return d_->voxelManager.get();
}

VTextureManager* VDocument::textureManager() const
{
    return d_->textureManager.get();
}

VPatterns* VDocument::patterns() const
{
    return d_->patterns.get();
}

VPaint* VDocument::paint() const
{
    return d_->paint.get();
}

VykProgress* VDocument::progress() const
{
    return d_->progress.get();
}

QtUndoStack* VDocument::undoStack() const
{
    return d_->undoStack.get();
}

VWorkerThread* VDocument::workerThread() const
{
    return d_->worker.get();
}

VCmdImageAdaptorManager* VDocument::imageAdaptorManager() const
{
    return d_->adaptorManager.get();
}

bool VDocument::isModified() const
{
    return d_->modified;
}

void VDocument::setModified(bool modified)
{
    d_->modified = modified;
}

VykIntrinsics VDocument::defaultIntrinsics() const
{
    QMutexLocker lock(&d_->intrinsicsMutex);
    return d_->intrinsics;
}

void VDocument::setDefaultIntrinsics(const VykIntrinsics& intrinsics)
{
    {
        QMutexLocker lock(&d_->intrinsicsMutex);
        d_->intrinsics = intrinsics;
    }
    d_->modified = true;
}

VMesh* VDocument::lockMesh()
{
    d_->mesh->lock();
    return d_->mesh.get();
}

VLighting* VDocument::lockLighting()
{
    d_->lighting->lock();
    return d_->lighting.get();
}

VImageLoadQueue* VDocument::lockLoadQueue()
{
    d_->loadQueue->lock();
    return d_->loadQueue.get();
}

bool VDocument::hasImages() const
{
    return d_->imageList->count() != 0;
}

bool VDocument::isLoadingImages() const
{
    return !loadingImages().isEmpty();
}

QStringList VDocument::loadingImages() const
{
    // Both halves at one moment: the load step queues a photograph's result and settles its entry
    // under the queue's lock, so under that lock every file on its way is in exactly one of them.
    // Loaded photographs waiting to join count unless they belong to contents that went; they
    // arrive before any file the queue still names. The worker's lock, which tells a stale result,
    // is asked once the queue's is let go.
    std::vector<std::tuple<QString, unsigned, uint64_t>> loaded;
    QStringList queued;
    {
        const auto queue = VLocked<VImageLoadQueue>::acquire(d_->loadQueue.get());
        {
            QMutexLocker locker(&d_->resultMutex);
            for (const auto& result : d_->results) {
                if (const auto* load = dynamic_cast<const VLoadImageResult*>(result.get()))
                    loaded.emplace_back(load->fileName, load->inputMask, load->stamp);
            }
        }
        queued = queue->files();
    }
    QStringList files;
    for (const auto& [file, mask, stamp] : loaded) {
        if (!d_->worker->isStale(mask, stamp))
            files.append(file);
    }
    files.append(queued);
    return files;
}

bool VDocument::hasVoxel() const
{
    return d_->voxelManager->hasVoxel();
}

bool VDocument::hasProgMesh() const
{
    Vcom::CLocker locker(d_->mesh.get());
    return d_->mesh->progMesh() != nullptr;
}

bool VDocument::hasTexMesh() const
{
    Vcom::CLocker locker(d_->mesh.get());
    return d_->mesh->texMesh() != nullptr;
}

bool VDocument::hasAtlas() const
{
    Vcom::CLocker locker(d_->mesh.get());
    return d_->mesh->atlas() != nullptr;
}

bool VDocument::hasTexture() const
{
    Vcom::CLocker locker(d_->mesh.get());
    return d_->mesh->texMesh() != nullptr && d_->mesh->texture() != nullptr;
}

void VDocument::nextImage()
{
    const int next = d_->imageList->currentIndex() + 1;
    if (next < d_->imageList->count())
        d_->imageList->setCurrent(next);
}

void VDocument::prevImage()
{
    const int previous = d_->imageList->currentIndex() - 1;
    if (previous >= 0)
        d_->imageList->setCurrent(previous);
}

void VDocument::stickyImage()
{
    VImageList* list = d_->imageList.get();
    const int sticky = list->stickyIndex();
    Vyk3dApp::IImage* stickyImage = list->at(sticky);
    if (sticky < 0 || !stickyImage)
        return;
    Vyk3dApp::IImage* current = list->current();
    list->setSticky(current ? current->id() : -1);
    list->setCurrent(sticky);
}

void VDocument::cancel()
{
    // The load ends with the rest of the pipeline: the files not taken yet are dropped here; the
    // load step hands on every photograph read by then and leaves the reads that have not
    // finished behind (VWorker::loadImages). Photographs loaded before stay.
    d_->worker->setTarget(0);
    VLocked(lockLoadQueue())->clear();
    // Without a load step holding files, the files dropped are all that is left out; else the
    // step's end tells the document, which names them as it takes its results.
    reportNotLoaded();
}

void VDocument::reportNotLoaded()
{
    const QStringList files = VLocked(lockLoadQueue())->takeLeftOut();
    if (!files.isEmpty())
        emit imagesNotLoaded(files);
}

void VDocument::cancelProgress()
{
    d_->progressCancelled = true;
}

void VDocument::beginForeground()
{
    if (d_->foreground++ > 0)
        return;
    // A cancel belongs to the operation it was given in.
    d_->progressCancelled = false;
    emit progressEnter();
}

void VDocument::endForeground()
{
    if (d_->foreground <= 0 || --d_->foreground > 0)
        return;
    emit progressLeave();
}

bool VDocument::isInForeground() const
{
    return d_->foreground > 0;
}

bool VDocument::progressCancelled() const
{
    return d_->progressCancelled;
}

void VDocument::adoptMesh(Vcom::Ref<VMesh> holder)
{
    // Declared before the lock: the old holder is given back once it is unlocked.
    Vcom::Ref<VMesh> old;
    const auto locked = VLocked<VMesh>::acquire(d_->mesh.get());
    // The centres come from the voxel model, not from the file.
    VykVec3 centre;
    locked->progMeshCenter(&centre);
    holder->setProgMeshCenter(centre);
    locked->texMeshCenter(&centre);
    holder->setTexMeshCenter(centre);
    const bool autoClear = locked->setAutoClear(true);
    locked->setAutoClear(autoClear);
    holder->setAutoClear(autoClear);
    old = std::exchange(d_->mesh, std::move(holder));
}

void VDocument::updatePatterns()
{
    emit patternsChanged();
}

void VDocument::setVertices(int count)
{
    {
        // The atlas step cuts the mesh to the count: one working on the old count stops, and its
        // result (which would bring the old count back) is not taken.
        VChangeBracket change(this, VChangeVertexCount | vStepMakes(7));
        VLocked mesh(lockMesh());
        mesh->setVertices(count);
        mesh->clearTexMesh();
    }
    emit verticesChanged(count);
    emit changed();
}

void VDocument::clearVoxel()
{
    {
        VChangeBracket change(this, vStepMakes(4));
        // voxel() hands out a reference.
        if (const auto model = d_->voxelManager->voxel()) {
            // Inside an undo or redo a removal of its own would join the history after it and throw
            // away what there is to redo: the model goes without one, and the commands that hold
            // it put it back or take it out as before. (Outside, the removal goes before the
            // command of the change that clears the model, and back with its undo.)
            if (d_->undoing > 0)
                d_->voxelManager->removeVoxel(model.get());
            else
                addCommand(new VCmdRemoveVoxel(d_->voxelManager.get(), dynamic_cast<VVoxel*>(model.get())));
        }
    }
    clearProgMesh();
}

void VDocument::clearProgMesh()
{
    {
        VChangeBracket change(this, vStepMakes(5));
        VLocked(lockMesh())->clearProgMesh();
    }
    emit meshChanged();
}

void VDocument::clearProgMap()
{
    {
        VChangeBracket change(this, vStepMakes(6));
        VLocked(lockMesh())->clearProgMap();
    }
    emit meshChanged();
}

void VDocument::clearTexMesh()
{
    {
        VChangeBracket change(this, vStepMakes(7));
        VLocked(lockMesh())->clearTexMesh();
    }
    emit meshChanged();
}

void VDocument::clearTexture()
{
    {
        VChangeBracket change(this, vStepMakes(8));
        VLocked(lockMesh())->clearTexture();
    }
    emit meshChanged();
}

void VDocument::paintToggle()
{
    d_->paint->toggleMode();
}

void VDocument::hasChanged()
{
    d_->modified = true;
    const int target = targetForStep(d_->viewState->step());
    if (target != -100)
        d_->worker->setTarget(target);
}
