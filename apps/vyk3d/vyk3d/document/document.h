// VDocument: the project. It owns the image list, the scene of image groups, the voxel manager,
// the mesh holder, the texture manager, the lighting, the processing settings, the calibration
// patterns, the paint state, the undo stack, the image load queue and the pipeline with its result
// queue.
//
// Every change of document data runs inside a change bracket (beginChange / endChange) whose bits
// tell the pipeline which inputs are changing; every undoable change goes through addCommand. A
// command that only reads the document (saving, exporting) runs inside a read bracket (beginRead /
// endRead, or VReadBracket) instead: the worker goes on, but its results wait in the queue until
// the bracket ends, so the document stays as it was while the command reads it.
// Each changed() marks the document modified and raises the pipeline's target for the work step.
//
// Ownership: the document owns everything its accessors return; lockMesh, lockLighting and
// lockLoadQueue hand out the locked object and the caller unlocks it (VLocked below does it at
// scope end). VChangeBracket and VReadBracket hold a bracket for a scope.
// Threads: GUI thread, except postResult, lockMesh, lockLoadQueue, voxelManager, imageList and
// scene, which the pipeline's steps call.
#pragma once

#include "pipeline_steps.h"

#include "calibration/intrinsics.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

class QImage;

class QtCommand;
class VCmdImageAdaptorManager;
class QtUndoStack;
class VImageList;
class VImageLoadQueue;
class VLighting;
class VMesh;
class VPaint;
class VPatterns;
class VProcessingSettings;
class VScene;
class VTextureManager;
class VViewState;
class VVoxelManager;
class VWorkerResult;
class VWorkerThread;
class VCalib;
struct VykProgress;
struct VykStream;
struct VykVec2;

namespace Vcom {
template <class T> class Ref;
}

namespace Vyk3dApp {
class IImage;
class IImageGroup;
} // namespace Vyk3dApp

// What an image is chosen for: the voxel model (its silhouette carves the shape) or the texture.
enum class VImageUse { Shape, Texture };

// Why a project file did not load.
struct VProjectLoadResult {
    enum Outcome {
        Loaded,
        Unreadable, // the file cannot be opened or read
        NotProject, // it does not begin with a project container
        Damaged, // a record of the project cannot be read, or the file ends inside one
        Cancelled,
    };
    Outcome outcome = Loaded;
    // Damaged: the record of the project container that failed, from 1, and its offset in the file.
    int record = 0;
    qint64 offset = 0;
};

class VDocument : public QObject
{
    Q_OBJECT

public:
    VDocument();
    ~VDocument() override;

    // Brackets nest: the bits of an inner bracket are added and its end restores the enclosing
    // bits. The complete bits go to the pipeline at every begin and end.
    void beginChange(unsigned bits);
    void endChange();
    unsigned changeBits() const;

    // The read bracket: while one is open (they nest) processResults leaves the queued results
    // where they are; the end of the outermost one posts the document a VResultsWaitingEvent when
    // results wait. Marks no input changed, cancels nothing and makes no result stale.
    void beginRead();
    void endRead();
    bool isReading() const;

    // Pushes (and so executes) the command, sets modified and emits changed(). A command pushed
    // while the stack undoes or redoes waits until that undo or redo has finished.
    bool addCommand(QtCommand* command);
    bool canUndo() const;
    bool canRedo() const;
    // Takes back the command, when it is the newest applied step, and forgets it with what was
    // undone along: no Redo brings it back (a dialog's Cancel). False, changing nothing, for any
    // other command (document_editing.cpp).
    bool withdrawCommand(const QtCommand* command);

    // The view state (VViewState): step, zoom and shading. The document emits its signals as its
    // own and raises the pipeline's target for a new step; the methods below forward to it.
    VViewState* viewState() const;
    // 0 adjust, 1 calibrate, 2 mask, 3 3-D, 4 texture.
    void setStep(int step);
    int step() const;
    // Clamped to 0.1..10.
    void setZoom(float zoom);
    void setZoom(float zoom, const QPoint& position);
    float zoom() const;
    QPoint zoomPos() const;
    bool hasZoomPos() const;
    // Only bit 0x20 (show cameras) is taken from the argument; 0x2 and 0x4 stay as they start.
    void setShading(unsigned shading);
    unsigned shading() const;

    // Stops the steps that read a changed field (their results on the way are dropped), clears
    // the result of the first of them that has one to clear and every result after it, then
    // emits preferencesChanged() and changed(). Which step reads which field: pipeline_steps.h.
    void setSettings(const VProcessingSettings& settings);
    const VProcessingSettings& settings() const;

    // The inputs of the steps that are neither photographs nor results change only through the
    // entries below and setVertices, setSettings, each inside a bracket of the data it changes
    // (pipeline_steps.h), so that no result made from the old data lands. Widgets do not call the
    // setters of the images, groups and calibrations behind them (tools/check-step-inputs.sh).
    //
    // Chooses the image for the shape or the texture, or not, as one undoable command (VCmdUseFor);
    // nothing when it already is so (document_editing.cpp).
    void setImageUse(Vyk3dApp::IImage* image, VImageUse use, bool on);
    // Both choices as one undoable command, so that one Undo takes back both with the model made
    // for them; nothing when both already are so.
    void setImageUses(Vyk3dApp::IImage* image, bool shape, bool texture);
    // Makes the group of that name the active one (the world frame, the group new photographs
    // join) as one undoable command (VCmdActiveGroup); nothing for the active group or a name of no
    // group (document_editing.cpp).
    void setActiveGroup(const QString& name);
    // The points placed by hand on an image's photograph (manual_points.cpp). Each works on the
    // image's calibration under its lock; a change of the points leaves the image uncalibrated
    // until it is calibrated again. Switching manual calibration or the marker mode does nothing
    // when it already is so.
    void setManualCalibration(Vyk3dApp::IImage* image, bool on);
    void setMarkerMode(Vyk3dApp::IImage* image, bool on);
    // A click at (x, y) in image coordinates with manual calibration on: removes the first point
    // within `near` pixels of it in both directions, else places one at the centre of the pattern
    // ellipse found under it (at (x, y) itself when none is found).
    void clickManualPoint(Vyk3dApp::IImage* image, double x, double y, double near);
    // Takes the first point within `near` of (x, y) for a drag: start receives its position. The
    // point stays in the calibration until the drop moves it, so that no calibration is ever made
    // without it. False when there is none or manual calibration is off.
    bool takeManualPoint(Vyk3dApp::IImage* image, double x, double y, double near, VykVec2* start);
    // Ends the drag of the point taken at start: dropped at (x, y) elsewhere, the point moves there
    // (its ellipse goes) and the image becomes uncalibrated; dropped at start, nothing changes.
    void dropManualPoint(VCalib* calib, double x, double y, const VykVec2& start);

    // Empties images, voxel model, groups and undo history; step 0, zoom 1, not modified. The
    // settings and patterns stay. Photographs still queued or loading are dropped, and every
    // result made for the old contents is stale (the project bit, pipeline_steps.h).
    bool clear();

    // The one check of the results (results_check.cpp): every result (the images' calibrations
    // but fixed ones, the voxel model, the meshes, the atlas, the texture) whose record of what it
    // was made from is not the fingerprint of today's data (step_inputs.h) is dropped, in the
    // order of the steps, and the pipeline builds it again; a result that came without a record
    // (from a file, a copy, the calibrate-all job) is taken as made from the data as it stands.
    // It runs as the outermost change bracket, undo or redo, or read bracket ends, after results
    // were applied, before open and load return, before a save or an export reads the results, and
    // when the worker finds a result made from other data; while one of those is open it waits for
    // its end. Dropping a result does not mark the project
    // modified: results are made from the project, not part of what the user made.
    void checkResults();

    // Worker thread: queues a result (the document owns it from now on).
    void postResult(VWorkerResult* result);
    // Applies and deletes the queued results in order, without holding the queue's lock; nothing
    // while a read bracket is open.
    void processResults();

    VImageList* imageList() const;
    VScene* scene() const;
    VVoxelManager* voxelManager() const;
    VTextureManager* textureManager() const;
    VPatterns* patterns() const;
    VPaint* paint() const;
    VykProgress* progress() const;
    QtUndoStack* undoStack() const;
    VWorkerThread* workerThread() const;
    VCmdImageAdaptorManager* imageAdaptorManager() const;
    bool isModified() const;
    void setModified(bool modified);
    // The intrinsics every calibration starts from; safe from the worker thread.
    VykIntrinsics defaultIntrinsics() const;
    // Copies the intrinsics and marks the project modified; emits nothing.
    void setDefaultIntrinsics(const VykIntrinsics& intrinsics);

    VMesh* lockMesh();
    VLighting* lockLighting();
    VImageLoadQueue* lockLoadQueue();

    bool hasImages() const;
    // Photographs queued for the load step, loading, or loaded and waiting to join the document:
    // content the user would lose as much as the images in the list. A file counts from its
    // queuing until it has joined, or imagesNotLoaded has named it.
    bool isLoadingImages() const;
    // The files of the photographs isLoadingImages counts, in the order they would arrive; last
    // those a cancel left out, not named yet. GUI thread.
    QStringList loadingImages() const;
    bool hasVoxel() const;
    bool hasProgMesh() const;
    bool hasTexMesh() const;
    bool hasAtlas() const;
    bool hasTexture() const;

    bool event(QEvent* event) override;

    // Editing (document_editing.cpp). addImage joins the image to the group its group name names
    // (the active group's for none; a missing group is created and made active) through an
    // undoable command.
    void addImage(Vyk3dApp::IImage* image);
    void addImage(const QImage& picture, const QString& name);
    // Moves the image with that id to the list position (VImageList::move). The order is the
    // project's (a save writes it): a new order marks the project modified. No undo step.
    void moveImage(int id, int index);
    // Queues the files for the load step under the group, which gets the ground plane. The files
    // leave the modified mark alone: each photograph marks the project as it joins it.
    bool loadImages(const QStringList& files, const QString& groupName);
    // Writes image i to names[i] in the file type (1 BMP without mask, others with the mask as
    // alpha), each through a file that replaces names[i] only when complete. False when the counts
    // differ, a file cannot be made, a write fails or a cancel stopped it before the next image
    // (the files written until then stay).
    bool saveImages(const QStringList& names, int fileType);

    // The project file (project_file.cpp). save writes into a temporary file that replaces the
    // target only when everything was written; false (also when cancelled) leaves the old file
    // and the modified flag. Photographs still loading are part of the project: save first
    // applies the worker's results until they have joined the document, under its progress; a
    // cancel meanwhile writes nothing and leaves them loading, while cancel() meanwhile ends the
    // load and the save goes on with the photographs that arrived.
    // load reads the whole file before it changes anything, then adds the file's groups, images,
    // voxel model and meshes to the document and leaves the work step and zoom alone. open reads
    // the whole file, then replaces the document's contents with it (clear() and load in one).
    // A file that cannot be read whole changes nothing; result, when given, tells why.
    bool save(const QString& fileName);
    bool load(const QString& fileName, VProjectLoadResult* result = nullptr);
    bool open(const QString& fileName, VProjectLoadResult* result = nullptr);
    // Load, save and saving images report to progress() on the GUI thread. Cancelling makes their
    // progress report cancellation until the next of them begins (they fail then and change
    // nothing); progressCancelled() tells whether the last of them was cancelled. While one of
    // them runs, the worker's results wait in the queue.
    bool progressCancelled() const;
    // A foreground operation: a load, save or image saving on the GUI thread from its first step
    // to its last, the closing ones (committing the file, clearing the modified mark) included.
    // They nest; the outermost begin emits progressEnter() and its end progressLeave(), so the
    // window holds its input back for as long as the operation runs, and processes no events
    // once the operation said goodbye. Progress reported outside an operation is one of its own.
    // VForegroundOperation holds one for a scope.
    void beginForeground();
    void endForeground();
    bool isInForeground() const;
    // The runner of the calibrate-all job, owned by the document (calibrate_all.cpp).
    class VCalibrateAllRunner* calibrateAllRunner();
    // The Cut, Copy, Paste and Delete actions on the current image (image_edit_handler.cpp).
    class VImageEditHandler* editHandler();

signals:
    void percentChanged(double percent);
    void msgChanged(const QString& message);
    void stepChanged(int step);
    void zoomChanged(float zoom);
    void preferencesChanged();
    void meshChanged();
    void shadingChanged(unsigned shading);
    void lightingChanged();
    void changed();
    void progressEnter();
    void progressMsg(const QString& message);
    void progressPercent(double fraction);
    void progressLeave();
    void cancelPressed();
    void groupColorChanged(int id);
    void patternsChanged();
    void verticesChanged(int count);
    void iconIndexChanged(int index);
    // The files a cancel left out of the project, in queue order: reads that had not finished,
    // files taken or queued and not begun. Emitted once per cancel that left any out, after the
    // photographs read by then have joined.
    void imagesNotLoaded(const QStringList& files);

public slots:
    // Cancels the running load, save or image saving (not the pipeline: that is cancel()).
    void cancelProgress();
    void nextImage();
    void prevImage();
    void stickyImage();
    void undo();
    void redo();
    // Stops the pipeline (target 0) and with it the load: the files still queued are dropped, a
    // read still running is left behind, and every photograph read by then joins the project,
    // also one behind a read that has not finished. imagesNotLoaded names the files left out.
    void cancel();
    void updatePatterns();
    void setVertices(int count);
    void clearVoxel();
    void clearProgMesh();
    void clearProgMap();
    void clearTexMesh();
    void clearTexture();
    void paintToggle();
    // Hands the current image (or every image) a null calibration, sparing fixed calibrations.
    void recalibrate();
    void recalibrateAll();
    // Mask operations on the current image's painted bit, each one undoable command.
    void clearMask();
    void fillMask();
    void invertMask();
    void shrinkMask();
    void growMask();
    void useForVoxel(bool on);
    void useForTexture(bool on);

protected slots:
    void hasChanged();

private:
    void undoRedoStarted();
    void undoRedoFinished();
    void pushDeferred();
    // The group of that name, created, coloured and made active when missing.
    Vcom::Ref<Vyk3dApp::IImageGroup> findOrCreateGroup(const QString& name);
    void applyMaskOp(class VMaskOp* op);
    bool writeProject(VykStream* stream, VykProgress* progress);
    // Emits imagesNotLoaded with the files cancels left out, once the load step has let go of
    // them all.
    void reportNotLoaded();
    // Applies the worker's results until no photograph is loading any more (project_file.cpp);
    // false when the user cancelled meanwhile.
    bool awaitLoadingImages();
    // Returns once a result waits in the queue or timeoutMs have passed; true when one waits.
    bool waitForResults(int timeoutMs);
    struct PendingProject;
    // Reads the file whole into pending without touching the document; applyProject then adds
    // what was read.
    bool readProjectFile(const QString& fileName, PendingProject* pending, VProjectLoadResult* result);
    // load (replace false: adds to the document) and open (replace true: clears it first).
    bool loadProjectFile(const QString& fileName, VProjectLoadResult* result, bool replace);
    bool readProject(
        VykStream* stream, VykProgress* progress, PendingProject* pending, VProjectLoadResult* result);
    void applyProject(PendingProject* pending);
    // Takes the holder read from a file in place of the document's own.
    void adoptMesh(Vcom::Ref<VMesh> holder);
    // The results that came without a record of their inputs (inputs 0) are given one: Adopt, the
    // fingerprint of today's data; Foreign, one no data has (they were made from other data and
    // the next check drops them). Check does what checkResults does (results_check.cpp).
    enum class Settle { Adopt, Foreign, Check };
    void settleResults(Settle how);
    // Drops the voxel model made from other data (results_check.cpp).
    void dropVoxel();

    struct Data;
    Data* d_;
};

// A read bracket for the lifetime of the object (VDocument::beginRead / endRead); nothing without
// a document.
class VReadBracket
{
public:
    explicit VReadBracket(VDocument* document)
        : document_(document)
    {
        if (document_)
            document_->beginRead();
    }
    ~VReadBracket()
    {
        if (document_)
            document_->endRead();
    }
    VReadBracket(const VReadBracket&) = delete;
    VReadBracket& operator=(const VReadBracket&) = delete;

private:
    VDocument* document_;
};

// A foreground operation for the lifetime of the object (VDocument::beginForeground /
// endForeground); nothing without a document.
class VForegroundOperation
{
public:
    explicit VForegroundOperation(VDocument* document)
        : document_(document)
    {
        if (document_)
            document_->beginForeground();
    }
    ~VForegroundOperation()
    {
        if (document_)
            document_->endForeground();
    }
    VForegroundOperation(const VForegroundOperation&) = delete;
    VForegroundOperation& operator=(const VForegroundOperation&) = delete;

private:
    VDocument* document_;
};

// A change bracket for the lifetime of the object (VDocument::beginChange / endChange); nothing
// without a document.
class VChangeBracket
{
public:
    VChangeBracket(VDocument* document, unsigned bits)
        : document_(document)
    {
        if (document_)
            document_->beginChange(bits);
    }
    ~VChangeBracket()
    {
        if (document_)
            document_->endChange();
    }
    VChangeBracket(const VChangeBracket&) = delete;
    VChangeBracket& operator=(const VChangeBracket&) = delete;

private:
    VDocument* document_;
};

// Takes over an object a locked getter handed out (lockMesh, lockLighting, lockLoadQueue, an
// image's calib()) and unlocks it at scope end; null holds nothing. Movable, so a function may
// return the lock it took.
//     VLocked mesh(document->lockMesh());
//     VLocked calib(image->calib());
template <class T> class VLocked
{
public:
    VLocked() = default;
    explicit VLocked(T* locked)
        : object_(locked)
    {
    }
    VLocked(VLocked&& other) noexcept
        : object_(other.object_)
    {
        other.object_ = nullptr;
    }
    VLocked& operator=(VLocked&& other) noexcept
    {
        if (this != &other) {
            unlock();
            object_ = other.object_;
            other.object_ = nullptr;
        }
        return *this;
    }
    // Locks the object (one with lock and unlock, such as VLighting) and holds it.
    static VLocked acquire(T* object)
    {
        if (object)
            object->lock();
        return VLocked(object);
    }
    ~VLocked() { unlock(); }
    VLocked(const VLocked&) = delete;
    VLocked& operator=(const VLocked&) = delete;

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // Unlocks before scope end (a signal the unlock emits must run now); afterwards holds nothing.
    void unlock()
    {
        if (object_) {
            T* object = object_;
            object_ = nullptr;
            object->unlock();
        }
    }

private:
    T* object_ = nullptr;
};

// The image's calibration, locked, when manual calibration is on; else empty (and unlocked): what
// the manual point entries work on, and the calibration tools read (manual_points.cpp).
VLocked<VCalib> vdoc_manual_calib(Vyk3dApp::IImage* image);
// The first manual point of a locked calibration within `near` pixels of (x, y) in both
// directions; null for none or without a calibration (manual_points.cpp).
const VykVec2* vdoc_manual_point_near(VCalib* calib, double x, double y, double near);
