/*
 * Refines the cameras of calibrated images together and aligns image groups with one another.
 * vdoc_calibrate_images gathers each taking-part image's camera, pattern points and marker
 * observations into parallel arrays indexed by view, triangulates the markers, runs the group
 * calibration and writes the refined cameras back in a second pass over the same images.
 * VCalibrateAllJob calibrates every group of a scene, then places each group against the active
 * group through their common markers and marks it registered or not. VCalibrateAllRunner wraps the
 * job in a document change bracket and updates the scene size, and CalibrateAllHolder keeps one
 * job and runner per document.
 */
#include "calibrate_all.h"

#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "calib.h"
#include "document.h"
#include "image_group.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "scene.h"

#include "calibration/calib_record.h"
#include "calibration/camera.h"
#include "calibration/group_calibration.h"
#include "calibration/marker_set.h"
#include "component/transform.h"
#include "component/tree.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/array.h"
#include "libvyk/mat4.h"
#include "libvyk/progress.h"
#include "libvyk/vec_array.h"

#include <QMutex>
#include <QMutexLocker>
#include <QObject>

#include <utility>

namespace {

// The calibration of an image that takes part in the group calibration, locked; its camera() is
// a calibrated record. Empty (nothing locked) for an image that stays out.
VLocked<VCalib> lockTakingPart(Vyk3dApp::IImage* image)
{
    // Images already fixed or not calibrated are left out and never locked.
    if (!image->isCalibrated() || image->calibFixed())
        return {};
    // The lock is held for the returned object's lifetime, which covers each use in the loops
    // below.
    VLocked calib(image->calib());
    const VykCalib* record = calib ? calib->camera() : nullptr;
    if (!record || !record->calibrated)
        return {};
    return calib;
}

void freeArrays(VykPtrArray* arrays, void (*release)(VykArray*))
{
    // Each element is released with the matching free function before the container itself is
    // freed.
    for (int i = 0; i < vyk_ptrarray_count(arrays); ++i)
        release(static_cast<VykArray*>(vyk_ptrarray_get(arrays, i)));
    vyk_ptrarray_free(arrays);
}

QList<Vcom::Ref<Vyk3dApp::IImageGroup>> groupsOf(Vyk3dApp::IScene* scene)
{
    QList<Vcom::Ref<Vyk3dApp::IImageGroup>> groups;
    // A scene that is not a tree yields no groups.
    auto* tree = dynamic_cast<Vcom::ITree*>(scene);
    auto children = Vcom::Ref<Vcom::IIterator>::adopt(tree ? tree->createChildIterator() : nullptr);
    if (!children)
        return groups;
    for (children->reset(); !children->atEnd(); children->next()) {
        if (auto group = Vcom::query<Vyk3dApp::IImageGroup>(children->current(), Vyk3dApp::IID_IImageGroup))
            groups.append(std::move(group));
    }
    return groups;
}

} // namespace

bool vdoc_calibrate_images(const QList<Vyk3dApp::IImage*>& images, VykMarkerSet* markers,
    VykProgress* progress)
{
    // Three parallel arrays, one entry per taking-part image, indexed by the view number used.
    VykPtrArray* imagePoints = vyk_ptrarray_new(8);
    VykPtrArray* modelPoints = vyk_ptrarray_new(8);
    VykPtrArray* cameras = vyk_ptrarray_new(8);
    const int n = int(images.size());
    int used = 0;

    vyk_progress_push(progress, 0, 0.3);
    for (int i = 0; i < n; ++i) {
        // Each image's calibration stays locked only for its own iteration.
        if (VLocked calib = lockTakingPart(images[i])) {
            VykCalib* record = calib->camera();
            VykMat3 A, R;
            VykVec3 t;
            vyk_calib_get_camera(record, &A, &R, &t);
            VykCamera* camera = vyk_camera_new();
            vyk_camera_copy_mat3(&camera->K, &A);
            vyk_camera_set_pose(camera, &R, &t);
            vyk_ptrarray_append(cameras, camera);
            VykMat4 projection;
            vyk_calib_matrix(record, &projection);
            // Views are numbered densely by used, not by the image index, so skipped images leave
            // no gaps.
            vyk_markerset_add_view(markers, used, &projection);
            for (const VCalibMarker& marker : calib->markers()) {
                const QByteArray name = VqtString(marker.name()).toQString().toUtf8();
                vyk_markerset_add_observation(markers, name.constData(), used, &marker.position());
            }
            vyk_ptrarray_append(imagePoints, vyk_calib_image_points(record));
            vyk_ptrarray_append(modelPoints, vyk_calib_model_points(record));
            ++used;
        }
        // Progress over images inside the first 0 to 0.3 range: with 4 images, after the second it
        // reads 0.5 of that range.
        vyk_progress_set(progress, double(i + 1) / n);
    }
    vyk_progress_set(progress, 1);
    vyk_progress_pop(progress);

    bool ok = true;
    if (used > 0) {
        vyk_markerset_triangulate(markers);
        // A marker that only one photograph shows keeps its count of 1.
        ok = false;
        // ok becomes true as soon as any marker is seen in more than one photograph; without such
        // a marker the group calibration is skipped and false returned.
        for (int m = 0; m < vyk_intarray_count(markers->counts); ++m)
            ok = ok || *static_cast<const int*>(vyk_array_at(markers->counts, m)) > 1;
        vyk_progress_set(progress, 0.4);
        vyk_progress_push(progress, 0.4, 1);
        if (ok) {
            VykGroupCalib* group = vyk_groupcalib_new();
            vyk_groupcalib_set_markerset(group, markers);
            vyk_groupcalib_set_cameras(group, cameras);
            for (int k = 0; k < used; ++k) {
                vyk_groupcalib_set_points(group, k, static_cast<VykArray*>(vyk_ptrarray_get(imagePoints, k)),
                    static_cast<VykArray*>(vyk_ptrarray_get(modelPoints, k)));
            }
            vyk_groupcalib_run(group, progress);
            vyk_groupcalib_free(group);

            // The second pass repeats lockTakingPart in the same order, so k matches the view
            // index used when the camera was appended, provided the same images take part in both
            // passes.
            int k = 0;
            for (Vyk3dApp::IImage* image : images) {
                VLocked calib = lockTakingPart(image);
                if (!calib)
                    continue;
                VykCalib* refined = vyk_calib_duplicate(calib->camera());
                auto* camera = static_cast<VykCamera*>(vyk_ptrarray_get(cameras, k));
                // The slot is cleared so the cleanup loop below does not free this camera again.
                vyk_ptrarray_set(cameras, k, nullptr);
                ++k;
                if (refined && camera) {
                    VykMat3 A, R;
                    VykVec3 t;
                    vyk_camera_get(camera, &A, &R, &t);
                    vyk_calib_set_camera(refined, &A, &R, &t);
                    // setCamera takes the duplicate and emits the calibration's changed signal
                    // while the lock is held.
                    calib->setCamera(refined);
                } else {
                    // With no refined camera the image keeps its previous record.
                    vyk_calib_free(refined);
                }
                vyk_camera_free(camera);
            }
            vyk_progress_set(progress, 1);
        }
        vyk_progress_pop(progress);
    }

    // Frees cameras that were never handed out, which is all of them when refinement was skipped.
    for (int k = 0; k < vyk_ptrarray_count(cameras); ++k)
        vyk_camera_free(static_cast<VykCamera*>(vyk_ptrarray_get(cameras, k)));
    vyk_ptrarray_free(cameras);
    freeArrays(imagePoints, vyk_vec2array_free);
    freeArrays(modelPoints, vyk_vec3array_free);
    // Also true when no image took part, since ok starts true and the refinement block is skipped.
    return ok;
}

struct VCalibrateAllJob::Data {
    QMutex mutex;
    int result = Succeeded;
};

VCalibrateAllJob::VCalibrateAllJob()
    : d_(new Data)
{
}

VCalibrateAllJob::~VCalibrateAllJob()
{
    delete d_;
}

bool VCalibrateAllJob::run(Vyk3dApp::IScene* scene, VykProgress* progress)
{
    QMutexLocker guard(&d_->mutex);
    // Reset on every run, so result describes only the latest run.
    d_->result = Succeeded;
    const QList<Vcom::Ref<Vyk3dApp::IImageGroup>> groups = groupsOf(scene);
    const int n = int(groups.size());

    bool ok = true;
    vyk_progress_push(progress, 0, 1);
    for (int i = 1; i <= n; ++i) {
        // Group i gets its own slice: with 4 groups, the second reports within 0.25 to 0.5.
        vyk_progress_push(progress, double(i - 1) / n, double(i) / n);
        // The call comes before && ok, so every group is calibrated even after an earlier one
        // failed.
        ok = groups[i - 1]->calibrate(progress) && ok;
        vyk_progress_pop(progress);
        vyk_progress_set(progress, double(i) / n);
    }
    vyk_progress_pop(progress);
    if (!ok) {
        d_->result = CalibrationFailed;
        return false;
    }

    Vyk3dApp::IImageGroup* reference = scene->activeGroup();
    bool allAligned = true;
    for (const Vcom::Ref<Vyk3dApp::IImageGroup>& group : groups) {
        VykMat4 transform;
        vyk_mat4_identity(&transform);
        bool aligned = true;
        // The reference group keeps the identity and counts as aligned; with no active group,
        // every group fails to align.
        if (group.get() != reference) {
            VykMarkerSet* mine = group->markerSet();
            VykMarkerSet* theirs = reference ? reference->markerSet() : nullptr;
            aligned = false;
            if (mine && theirs) {
                // Only markers present in both sets are used to compute the transform from this
                // group to the reference.
                VykPtrArray* names = vyk_markerset_common_markers(theirs, mine);
                aligned = vyk_markerset_align(theirs, mine, names, &transform) != 0;
                vyk_ptrarray_free(names);
            }
        }
        // A group that cannot be aligned keeps the identity and is no longer registered.
        if (auto* placed = dynamic_cast<Vcom::ITransform*>(group.get()))
            placed->setMatrix(&transform);
        group->setRegistered(aligned);
        allAligned = allAligned && aligned;
    }
    if (!allAligned)
        d_->result = NotAligned;
    return allAligned;
}

int VCalibrateAllJob::result()
{
    return d_->result;
}

// Nothing is read; the job keeps no saved state.
bool VCalibrateAllJob::load(VykStream*, VykProgress*)
{
    return true;
}

bool VCalibrateAllRunner::run(Vyk3dApp::IScene* scene, VykProgress* progress)
{
    if (!document_ || !job_)
        return false;
    bool done = false;
    {
        // The job writes refined cameras back and places and registers the groups: the steps
        // reading either stop first, and what they made from the old ones is not taken.
        VChangeBracket change(document_, VChangeCalibration | VChangeGroups);
        done = job_->run(scene, progress);
    }
    // Groups placed and registered anew move the scene box, which no group tells of.
    if (auto* own = dynamic_cast<VScene*>(scene))
        own->updateSceneSize();
    return done;
}

int VCalibrateAllRunner::result()
{
    // Without a document or job there is no result and 0 is returned.
    return document_ && job_ ? job_->result() : 0;
}

namespace {

// Ties the job and its runner to the document's lifetime.
class CalibrateAllHolder : public QObject
{
public:
    explicit CalibrateAllHolder(VDocument* document)
        : QObject(document)
    {
        runner.setDocument(document);
        runner.setJob(&job);
    }

    VCalibrateAllJob job;
    VCalibrateAllRunner runner;
};

} // namespace

VCalibrateAllRunner* VDocument::calibrateAllRunner()
{
    for (QObject* child : children()) {
        if (auto* holder = dynamic_cast<CalibrateAllHolder*>(child))
            return &holder->runner;
    }
    // Found among the document's children on later calls, so the same runner is returned; as a
    // child it is deleted with the document.
    return &(new CalibrateAllHolder(this))->runner;
}
