#include "document.h"

#include "cmd_image_adaptor_manager.h"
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
#include "worker_thread.h"

#include "component/lock.h"
#include "component/signal.h"
#include "component/transform.h"
#include "geometry/volume.h"
#include "libvqt/vqtcore/undo_manager.h"
#include "libvqt/vqtcore/undo_stack.h"
#include "libvyk/progress.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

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

} // namespace

struct VDocument::Data : public Vcom::Slots<> {
    // Never taken twice by one thread; a plain QMutex, whose locking a ThreadSanitizer build sees.
    QMutex resultMutex;
    VDocument* document = nullptr;
    VPaint* paint = nullptr;
    VCmdImageAdaptorManager* adaptorManager = nullptr;
    VWorkerThread* worker = nullptr;
    std::vector<unsigned> changeStack;
    unsigned changeBits = 0;
    // Open read brackets; results wait in the queue while there is one.
    int reading = 0;
    bool modified = false;
    mutable QMutex intrinsicsMutex;
    VykIntrinsics intrinsics;
    VykProgress* progress = nullptr;
    VProcessingSettings* settings = nullptr;
    VPatterns* patterns = nullptr;
    // A child of the document.
    VViewState* viewState = nullptr;
    VImageList* imageList = nullptr;
    VScene* scene = nullptr;
    QtUndoStack* undoStack = nullptr;
    VImageLoadQueue* loadQueue = nullptr;
    VMesh* mesh = nullptr;
    VVoxelManager* voxelManager = nullptr;
    VTextureManager* textureManager = nullptr;
    VLighting* lighting = nullptr;
    QList<VWorkerResult*> results;
    // Commands pushed while the stack undoes or redoes, pushed once it has finished.
    int undoing = 0;
    QList<QtCommand*> deferred;
    // The user cancelled the running load, save or image saving.
    bool progressCancelled = false;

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
        auto* lock = dynamic_cast<Vcom::ILock*>(voxel);
        if (lock)
            lock->lock();
        if (V3dVolume* volume = voxel->volume()) {
            VykVec3 centre;
            v3d_volume_centroid(volume, &centre);
            mesh->lock();
            mesh->setProgMeshCenter(centre);
            mesh->setTexMeshCenter(centre);
            mesh->unlock();
        }
        if (lock)
            lock->unlock();
    }
};

VDocument::VDocument()
    : d_(new Data)
{
    d_->document = this;
    vyk_intrinsics_init(&d_->intrinsics);
    d_->paint = new VPaint;
    d_->adaptorManager = new VCmdImageAdaptorManager(this);
    d_->settings = new VProcessingSettings;
    d_->patterns = new VPatterns;
    d_->progress = vyk_progress_new(
        this, 0.01,
        [](void* u) {
            auto* doc = static_cast<VDocument*>(u);
            // A cancel belongs to the operation it was given in.
            doc->d_->progressCancelled = false;
            emit doc->progressEnter();
        },
        [](void* u) { return static_cast<VDocument*>(u)->d_->progressCancelled ? 1 : 0; },
        [](void* u, const char* text) { emit static_cast<VDocument*>(u)->progressMsg(QString::fromUtf8(text)); },
        [](void* u, double f) { emit static_cast<VDocument*>(u)->progressPercent(f); },
        [](void* u) { emit static_cast<VDocument*>(u)->progressLeave(); }, nullptr, 0);
    d_->scene = new VScene;
    d_->imageList = new VImageList;
    d_->imageList->currentImageChangedSignal()->connect(
        d_->adaptorManager, &VCmdImageAdaptorManager::currentImageChanged);
    QtUndoStack::setLimits(kUndoCostLimit, kUndoCountLimit);
    d_->undoStack = new QtUndoStack;
    QtUndoManager::instance()->setCurrentStack(d_->undoStack);
    d_->loadQueue = new VImageLoadQueue;
    d_->mesh = new VMesh;
    d_->lighting = new VLighting;
    connect(d_->lighting, &VLighting::lightingChanged, this, &VDocument::lightingChanged);
    d_->worker = new VWorkerThread(this);
    connect(this, &VDocument::changed, this, &VDocument::hasChanged);
    d_->viewState = new VViewState(this);
    connect(d_->viewState, &VViewState::stepChanged, this, &VDocument::stepChanged);
    connect(d_->viewState, &VViewState::iconIndexChanged, this, &VDocument::iconIndexChanged);
    connect(d_->viewState, &VViewState::zoomChanged, this, &VDocument::zoomChanged);
    connect(d_->viewState, &VViewState::shadingChanged, this, &VDocument::shadingChanged);
    connect(d_->viewState, &VViewState::changed, this, &VDocument::changed);
    d_->voxelManager = new VVoxelManager;
    d_->voxelManager->setScene(d_->scene);
    d_->voxelManager->voxelImagesChangedSignal()->connect(d_, &Data::onVoxelImages);
    d_->voxelManager->voxelChangedSignal()->connect(d_, &Data::onVoxel);
    d_->textureManager = new VTextureManager;
    d_->textureManager->setScene(d_->scene);
    d_->textureManager->textureImagesChangedSignal()->connect(d_, &Data::onTextureImages);
    VScene* s = d_->scene;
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
    d_->worker->quit();
    d_->disconnectAll();
    d_->scene->clear();
    vyk_progress_free(d_->progress);
    delete d_->loadQueue;
    d_->voxelManager->Release();
    d_->textureManager->Release();
    d_->mesh->Release();
    delete d_->imageList;
    delete d_->worker;
    delete d_->lighting;
    if (QtUndoManager::instance()->currentStack() == d_->undoStack)
        QtUndoManager::instance()->setCurrentStack(nullptr);
    d_->undoStack->clear();
    delete d_->undoStack;
    d_->scene->Release();
    qDeleteAll(d_->results);
    qDeleteAll(d_->deferred);
    delete d_->paint;
    delete d_->adaptorManager;
    delete d_->settings;
    delete d_->patterns;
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
    // The results held back are applied from the event loop, once the reading command has
    // finished what it does after its bracket (a save clears the modified mark there).
    bool waiting = false;
    {
        QMutexLocker locker(&d_->resultMutex);
        waiting = !d_->results.isEmpty();
    }
    if (waiting)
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
        d_->deferred.append(command);
        return true;
    }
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
    ++d_->undoing;
    d_->undoStack->undo();
    --d_->undoing;
    d_->modified = true;
    emit changed();
    pushDeferred();
}

void VDocument::redo()
{
    ++d_->undoing;
    d_->undoStack->redo();
    --d_->undoing;
    d_->modified = true;
    emit changed();
    pushDeferred();
}

void VDocument::pushDeferred()
{
    if (d_->undoing > 0 || d_->deferred.isEmpty())
        return;
    beginChange(VChangeAll);
    while (!d_->deferred.isEmpty())
        addCommand(d_->deferred.takeFirst());
    endChange();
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
    const VProcessingSettings& old = *d_->settings;
    if (s == old)
        return;
    const bool voxels = s.voxelResolution != old.voxelResolution;
    const bool smoothing = s.smoothingIterations != old.smoothingIterations;
    const bool texture = s.texturingOn != old.texturingOn || s.integerB != old.integerB
        || s.integerC != old.integerC || s.integerD != old.integerD || s.stretchLimit != old.stretchLimit
        || s.compactnessLimit != old.compactnessLimit || s.textureWidth != old.textureWidth
        || s.textureHeight != old.textureHeight;
    const bool supersampling = s.textureSupersampling != old.textureSupersampling;
    d_->worker->setSettings(s);
    *d_->settings = s;
    d_->modified = true;
    if (voxels)
        clearVoxel();
    if (smoothing)
        clearProgMesh();
    else if (texture)
        clearTexMesh();
    else if (supersampling)
        clearTexture();
    emit preferencesChanged();
    emit changed();
}

const VProcessingSettings& VDocument::settings() const
{
    return *d_->settings;
}

bool VDocument::clear()
{
    beginChange(VChangeAll);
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
    endChange();
    return true;
}

void VDocument::postResult(VWorkerResult* result)
{
    QMutexLocker locker(&d_->resultMutex);
    d_->results.append(result);
}

void VDocument::processResults()
{
    for (;;) {
        // A command reading the document sees it as it was when it began.
        if (d_->reading > 0)
            return;
        VWorkerResult* result = nullptr;
        {
            QMutexLocker locker(&d_->resultMutex);
            if (d_->results.isEmpty())
                return;
            result = d_->results.takeFirst();
        }
        // A result whose inputs changed after its step began is dropped; the step runs again.
        if (!d_->worker->isStale(result))
            result->apply(this);
        delete result;
    }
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
    return d_->imageList;
}

VScene* VDocument::scene() const
{
    return d_->scene;
}

VVoxelManager* VDocument::voxelManager() const
{
    return d_->voxelManager;
}

VTextureManager* VDocument::textureManager() const
{
    return d_->textureManager;
}

VPatterns* VDocument::patterns() const
{
    return d_->patterns;
}

VPaint* VDocument::paint() const
{
    return d_->paint;
}

VykProgress* VDocument::progress() const
{
    return d_->progress;
}

QtUndoStack* VDocument::undoStack() const
{
    return d_->undoStack;
}

VWorkerThread* VDocument::workerThread() const
{
    return d_->worker;
}

VCmdImageAdaptorManager* VDocument::imageAdaptorManager() const
{
    return d_->adaptorManager;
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
    return d_->mesh;
}

VLighting* VDocument::lockLighting()
{
    d_->lighting->lock();
    return d_->lighting;
}

VImageLoadQueue* VDocument::lockLoadQueue()
{
    d_->loadQueue->lock();
    return d_->loadQueue;
}

bool VDocument::hasImages() const
{
    return d_->imageList->count() != 0;
}

bool VDocument::hasVoxel() const
{
    return d_->voxelManager->hasVoxel();
}

bool VDocument::hasProgMesh() const
{
    Vcom::CLocker locker(d_->mesh);
    return d_->mesh->progMesh() != nullptr;
}

bool VDocument::hasTexMesh() const
{
    Vcom::CLocker locker(d_->mesh);
    return d_->mesh->texMesh() != nullptr;
}

bool VDocument::hasAtlas() const
{
    Vcom::CLocker locker(d_->mesh);
    return d_->mesh->atlas() != nullptr;
}

bool VDocument::hasTexture() const
{
    Vcom::CLocker locker(d_->mesh);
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
    VImageList* list = d_->imageList;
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
    d_->worker->setTarget(0);
}

void VDocument::cancelProgress()
{
    d_->progressCancelled = true;
}

bool VDocument::progressCancelled() const
{
    return d_->progressCancelled;
}

void VDocument::adoptMesh(VMesh* holder)
{
    VMesh* old = d_->mesh;
    old->lock();
    // The centres come from the voxel model, not from the file.
    VykVec3 centre;
    old->progMeshCenter(&centre);
    holder->setProgMeshCenter(centre);
    old->texMeshCenter(&centre);
    holder->setTexMeshCenter(centre);
    const bool autoClear = old->setAutoClear(true);
    old->setAutoClear(autoClear);
    holder->setAutoClear(autoClear);
    d_->mesh = holder;
    old->unlock();
    old->Release();
}

void VDocument::updatePatterns()
{
    emit patternsChanged();
}

void VDocument::setVertices(int count)
{
    beginChange(VChangeTexMesh);
    d_->mesh->lock();
    d_->mesh->setVertices(count);
    d_->mesh->clearTexMesh();
    d_->mesh->unlock();
    endChange();
    emit verticesChanged(count);
    emit changed();
}

void VDocument::clearVoxel()
{
    beginChange(VChangeVoxel);
    Vyk3dApp::IVoxel* model = d_->voxelManager->voxel();
    if (model) {
        addCommand(new VCmdRemoveVoxel(d_->voxelManager, dynamic_cast<VVoxel*>(model)));
        model->Release();
    }
    endChange();
    clearProgMesh();
}

void VDocument::clearProgMesh()
{
    beginChange(VChangeMesh);
    d_->mesh->lock();
    d_->mesh->clearProgMesh();
    d_->mesh->unlock();
    endChange();
    emit meshChanged();
}

void VDocument::clearProgMap()
{
    beginChange(VChangeProgMap);
    d_->mesh->lock();
    d_->mesh->clearProgMap();
    d_->mesh->unlock();
    endChange();
    emit meshChanged();
}

void VDocument::clearTexMesh()
{
    beginChange(VChangeTexMesh);
    d_->mesh->lock();
    d_->mesh->clearTexMesh();
    d_->mesh->unlock();
    endChange();
    emit meshChanged();
}

void VDocument::clearTexture()
{
    beginChange(VChangeTexture);
    d_->mesh->lock();
    d_->mesh->clearTexture();
    d_->mesh->unlock();
    endChange();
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
