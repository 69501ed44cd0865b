/*
 * Holds one photograph's calibration and what is derived from it, and reads and writes its share
 * of the image record. setCamera takes a record and derives from it the calibrated flag, the
 * projection and both fields of view; pose, intrinsicMatrix, view and the frustum methods are then
 * computed from these values and the world matrix. Manual calibration keeps two parallel arrays,
 * points and the ellipses centred on them, which exist only while it is on and are edited by
 * position within a radius. Every change that emits the changed signal does so after the state is
 * updated, and all state sits behind the one recursive mutex in Data.
 */
#include "apps/vyk3d/vyk3d/document/calib.h"

#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/record_io.h"
#include "calibration/calib_record.h"
#include "calibration/conic.h"
#include "calibration/intrinsics.h"
#include "libvyk/array.h"
#include "libvyk/chunk.h"
#include "libvyk/mat4.h"
#include "libvyk/progress.h"
#include "libvyk/quat.h"
#include "libvyk/ustring.h"
#include "libvyk/vec.h"
#include "libvyk/vec2.h"
#include "libvyk/vec_array.h"
#include "libvyk/view.h"

#include <mutex>

#include <cmath>

namespace {

// Default field of view, pi/4 radians, returned by both fov getters while not calibrated.
constexpr double kQuarterPi = 0.7853981633974483;

// Element (row, column) of a matrix stored by columns.
double at(const VykMat4& m, int row, int column)
{
    // Column-major layout: for example, row 0 of column 3 is m[12], the translation x.
    return m.m[4 * column + row];
}

} // namespace

VCalibMarker::VCalibMarker(const VykVec2& position, const VykString* name)
    : position_(position)
    , name_(name ? vyk_string_copy(name) : vyk_string_new())
{
}

VCalibMarker::VCalibMarker(const VCalibMarker& other)
    : position_(other.position_)
    , name_(vyk_string_copy(other.name_))
{
}

VCalibMarker& VCalibMarker::operator=(const VCalibMarker& other)
{
    if (this != &other) {
        // The copy is made before the old name is freed, so the marker never holds a freed handle.
        VykString* name = vyk_string_copy(other.name_);
        vyk_string_free(name_);
        name_ = name;
        position_ = other.position_;
    }
    return *this;
}

VCalibMarker::~VCalibMarker()
{
    vyk_string_free(name_);
}

struct VCalib::Data {
    std::recursive_mutex mutex; // not QRecursiveMutex, whose locking the thread checker cannot see
    // Owned: freed in the destructor and by setCamera when a different record replaces it.
    VykCalib* camera = nullptr;
    VykMat4 projection;
    // Corners cached by computeFrustum, in the order frustumCorners documents; meaningful only
    // while frustumValid is true.
    VykVec3 frustum[4] = {};
    bool frustumValid = false;
    // Null while manual calibration is off; isManual tests exactly this pointer.
    VykArray* points = nullptr;
    VykArray* ellipses = nullptr;
    std::vector<VCalibMarker> markers;
    bool calibrated = false;
    double horizontalFov = kQuarterPi;
    double verticalFov = kQuarterPi;
    // The world matrix the cached frustum was computed with, compared by frustumCorners to detect
    // movement.
    VykMat4 frustumMatrix;
    // Kept even when the frustum could not be computed, so a later recomputation reuses it.
    VykVec3 frustumTarget = {};
    Vcom::Signal<VCalib*> changed;
    uint64_t madeFrom = 0;
};

VCalib::VCalib()
    : d_(new Data)
{
    vyk_mat4_identity(&d_->projection);
    vyk_mat4_identity(&d_->frustumMatrix);
}

VCalib::~VCalib()
{
    vyk_calib_free(d_->camera);
    vyk_vec2array_free(d_->points);
    vyk_array_free(d_->ellipses);
    delete d_;
}

bool VCalib::QueryInterface(const GUID& interfaceId, void** out)
{
    if (Vcom::guidEquals(interfaceId, Vcom::IID_IUnknown))
        return offerInterface(static_cast<Vcom::IUnknown*>(this), out);
    if (Vcom::guidEquals(interfaceId, Vcom::IID_ITransform))
        return offerInterface(static_cast<Vcom::ITransform*>(this), out);
    if (Vcom::guidEquals(interfaceId, Vcom::IID_ITree))
        return offerInterface(static_cast<Vcom::ITree*>(this), out);
    return refuseInterface(out);
}

const char* VCalib::className()
{
    return "VCalib";
}

const GUID* VCalib::classId()
{
    return &CLSID_VCalib;
}

void VCalib::lock()
{
    d_->mutex.lock();
}

void VCalib::unlock()
{
    d_->mutex.unlock();
}

VykCalib* VCalib::camera()
{
    return d_->camera;
}

void VCalib::setCamera(VykCalib* record)
{
    // Passing the current record again keeps it and only recomputes the derived values.
    if (d_->camera && d_->camera != record)
        vyk_calib_free(d_->camera);
    d_->camera = record;
    d_->madeFrom = 0;
    d_->calibrated = false;
    if (record) {
        // Only an exact value of 1 counts as calibrated; with a null record the flag stays false
        // and the fovs fall back to pi/4.
        d_->calibrated = record->calibrated == 1;
        vyk_calib_matrix(record, &d_->projection);
        const VykMat4& A = record->intrinsic;
        // w is the larger of the principal point's x (column 2 over its homogeneous entry) and the
        // negated column 3 entry; twice w is the extent passed with the x focal length.
        const double w = std::max(at(A, 0, 2) / at(A, 2, 2), -at(A, 0, 3));
        d_->horizontalFov = vyk_calib_fov_from_focal(at(A, 0, 0), 2 * w);
        // The y focal length is stored negative: image rows grow downwards.
        const double h = std::max(at(A, 1, 2) / at(A, 2, 2), -at(A, 1, 3));
        d_->verticalFov = vyk_calib_fov_from_focal(-at(A, 1, 1), 2 * h);
    }
    d_->changed.emitSignal(this);
}

uint64_t VCalib::madeFrom()
{
    return d_->madeFrom;
}

void VCalib::setMadeFrom(uint64_t inputs)
{
    d_->madeFrom = inputs;
}

bool VCalib::isCalibrated()
{
    return d_->calibrated;
}

double VCalib::horizontalFov()
{
    // The stored fov is kept but ignored while uncalibrated, so a record that drops calibration
    // falls back to pi/4.
    return d_->calibrated ? d_->horizontalFov : kQuarterPi;
}

double VCalib::verticalFov()
{
    return d_->calibrated ? d_->verticalFov : kQuarterPi;
}

void VCalib::pose(VykMat4* out)
{
    if (out && d_->camera)
        vyk_mat4_copy(out, &d_->camera->pose);
}

void VCalib::intrinsicMatrix(VykMat4* out)
{
    if (!out)
        return;
    VykMat4 inversePose;
    // Starts as identity because pose leaves it untouched without a record; the result is then the
    // projection itself.
    vyk_mat4_identity(&inversePose);
    pose(&inversePose);
    vyk_mat4_invert(&inversePose);
    vyk_mat4_mul(out, &d_->projection, &inversePose);
}

void VCalib::projectionMatrix(VykMat4* out)
{
    if (out)
        vyk_mat4_copy(out, &d_->projection);
}

VykView* VCalib::view()
{
    VykView* view = vyk_view_new();
    if (!view)
        return nullptr;
    VykMat4 world;
    worldMatrix(&world);
    VykQuat q;
    vyk_quat_from_mat4(&q, &world);
    vyk_view_set_rotation(view, &q);
    // The translation is read from column 3 of the column-major world matrix.
    const VykVec3 t = { world.m[12], world.m[13], world.m[14] };
    vyk_view_set_translation(view, &t);
    // Uses verticalFov, so an uncalibrated image gets a view with pi/4.
    vyk_view_set_fovy(view, verticalFov());
    return view;
}

void VCalib::computeFrustum(const VykVec3& target)
{
    d_->frustumTarget = target;
    if (!d_->calibrated) {
        d_->frustumValid = false;
        return;
    }
    VykMat4 M;
    worldMatrix(&M);
    d_->frustumMatrix = M;
    // The world matrix maps world to camera; its inverse maps camera to world, and its translation
    // column is the camera centre in world coordinates.
    vyk_mat4_invert(&M);
    const VykVec3 centre = { M.m[12], M.m[13], M.m[14] };
    const double d = vyk_vec3_distance(&centre, &target);
    // Half extents at the target's distance: with fov pi/4 and d = 10, sx = 10 tan(pi/8), about
    // 4.14.
    const double sx = d * std::tan(horizontalFov() / 2);
    const double sy = d * std::tan(verticalFov() / 2);
    // Corners lie on the plane z = -d, since the camera looks along negative z.
    const VykVec3 local[4] = { { -sx, sy, -d }, { sx, sy, -d }, { sx, -sy, -d }, { -sx, -sy, -d } };
    for (int i = 0; i < 4; ++i)
        vyk_vec3_transform(&d_->frustum[i], &M, &local[i]);
    d_->frustumValid = true;
}

bool VCalib::frustumCorners(VykVec3 corners[4])
{
    if (!d_->calibrated || !d_->frustumValid)
        return false;
    VykMat4 world;
    worldMatrix(&world);
    // Recomputes only when the world matrix has moved by more than 1e-8 since the cached frustum
    // was made.
    if (vyk_mat4_distance(&world, &d_->frustumMatrix) > 1e-8)
        computeFrustum(d_->frustumTarget);
    for (int i = 0; i < 4; ++i)
        corners[i] = d_->frustum[i];
    return true;
}

bool VCalib::isManual()
{
    return d_->points != nullptr;
}

VykArray* VCalib::points()
{
    return d_->points;
}

VykArray* VCalib::correspondences()
{
    return d_->ellipses;
}

void VCalib::enableManual(bool on)
{
    // Turning manual off also drops the record through setCamera, which emits the changed signal.
    if (!on) {
        vyk_vec2array_free(d_->points);
        vyk_array_free(d_->ellipses);
        d_->points = nullptr;
        d_->ellipses = nullptr;
        setCamera(nullptr);
        return;
    }
    // Already on: the existing points are kept untouched.
    if (d_->points)
        return;
    // The arrays are seeded from the record's point pairs and ellipses, so manual editing starts
    // from what the pattern calibration found.
    const VykCalib* record = d_->camera;
    const int pairs = record ? record->pair_count : 0;
    const int ellipses = record ? record->ellipse_count : 0;
    d_->points = vyk_vec2array_new(pairs + 1);
    d_->ellipses = vyk_array_new(sizeof(VykEllipse), ellipses + 5);
    for (int i = 0; i < pairs; ++i)
        vyk_vec2array_append(d_->points, &record->pair_image[i]);
    for (int i = 0; i < ellipses; ++i)
        vyk_array_append(d_->ellipses, &record->ellipse_image[i]);
}

namespace {

// The first ellipse whose centre lies within radius of the point, or -1.
int findEllipse(const VykArray* ellipses, const VykVec2& point, double radius)
{
    // Linear scan; the distance test includes the radius itself, and the lowest index wins when
    // several centres are close.
    const int n = vyk_array_count(ellipses);
    for (int i = 0; i < n; ++i) {
        const auto* ellipse = static_cast<const VykEllipse*>(vyk_array_at(ellipses, i));
        if (vyk_vec2_distance(&ellipse->centre, &point) <= radius)
            return i;
    }
    return -1;
}

template <typename T> std::vector<T> copyOf(const VykArray* array)
{
    const int n = vyk_array_count(array);
    std::vector<T> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out[i] = *static_cast<const T*>(vyk_array_at(array, i));
    return out;
}

// Example: 3 points and 2 ellipses make a leaf of 16 + 3·16 + 2·40 = 144 bytes.
constexpr int64_t kManualPointsHeader = 16; // chunk header, point count, ellipse count
constexpr int64_t kPointBytes = 2 * 8;
constexpr int64_t kEllipseBytes = 5 * 8;

bool writeManualPoints(
    const std::vector<VykVec2>& points, const std::vector<VykEllipse>& ellipses, VykStream* stream)
{
    // More than a reader takes is not written: the file stays readable, the points are rebuilt
    // from the record.
    constexpr size_t most = VCALIB_MAX_MANUAL_POINTS;
    // Checked before anything is written, so an oversized set leaves no partial leaf in the
    // stream.
    if (points.size() > most || ellipses.size() > most)
        return false;
    const int64_t size = kManualPointsHeader + kPointBytes * int64_t(points.size())
        + kEllipseBytes * int64_t(ellipses.size());
    VykChunk leaf { VCHUNK_CALIB_MANUAL_POINTS, static_cast<uint32_t>(size), 0, 0 };
    if (!vyk_chunk_write_header(&leaf, stream) || !vyk_stream_write_s32(stream, int32_t(points.size()))
        || !vyk_stream_write_s32(stream, int32_t(ellipses.size())))
        return false;
    for (const VykVec2& p : points)
        if (!vyk_stream_write_double(stream, p.x) || !vyk_stream_write_double(stream, p.y))
            return false;
    for (const VykEllipse& e : ellipses)
        if (!vyk_ellipse_write(&e, stream))
            return false;
    return true;
}

bool finite(const VykVec2& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool finite(const VykEllipse& e)
{
    return finite(e.axes) && finite(e.centre) && std::isfinite(e.angle);
}

// The payload of a manual points leaf of the given size. The counts are checked against the
// leaf's size before anything is allocated, and the leaf lies inside the stream's data, so
// nothing larger than the data is asked for.
bool readManualPoints(
    uint32_t size, VykStream* stream, std::vector<VykVec2>* points, std::vector<VykEllipse>* ellipses)
{
    if (size < kManualPointsHeader)
        return false;
    // Both counts are read before the stream error is checked; a failed read is caught by the test
    // below.
    const int32_t n = vyk_stream_read_s32(stream);
    const int32_t m = vyk_stream_read_s32(stream);
    // The counts multiply int64 constants, so the size sum cannot overflow for any int32 value.
    if (vyk_stream_error(stream) || n < 0 || m < 0 || n > VCALIB_MAX_MANUAL_POINTS
        || m > VCALIB_MAX_MANUAL_POINTS
        || kManualPointsHeader + kPointBytes * n + kEllipseBytes * m != int64_t(size))
        return false;
    points->resize(static_cast<size_t>(n));
    for (VykVec2& p : *points) {
        p.x = vyk_stream_read_double(stream);
        p.y = vyk_stream_read_double(stream);
        // Each point is rejected as soon as it reads as NaN or infinite, leaving the vectors
        // partly filled; the caller discards them.
        if (vyk_stream_error(stream) || !finite(p))
            return false;
    }
    ellipses->resize(static_cast<size_t>(m));
    for (VykEllipse& e : *ellipses)
        if (!vyk_ellipse_read(&e, stream) || !finite(e))
            return false;
    return true;
}

} // namespace

void VCalib::addPoint(const VykVec2& position, double radius)
{
    // A click within radius of an existing point is taken as a duplicate and ignored, without a
    // signal.
    if (!d_->points || vyk_vec2array_find(d_->points, &position, radius) >= 0)
        return;
    vyk_vec2array_append(d_->points, &position);
    d_->changed.emitSignal(this);
}

void VCalib::movePoint(const VykVec2& position, const VykEllipse* ellipse, double radius)
{
    if (!d_->points)
        return;
    // With an ellipse, its centre replaces the given position, so the point and ellipse arrays
    // stay aligned by centre.
    const VykVec2 point = ellipse ? ellipse->centre : position;
    const int index = vyk_vec2array_find(d_->points, &point, radius);
    // The nearest existing point within radius is moved; otherwise the point is added.
    if (index >= 0)
        *vyk_vec2array_at(d_->points, index) = point;
    else
        vyk_vec2array_append(d_->points, &point);
    if (ellipse) {
        const int e = findEllipse(d_->ellipses, ellipse->centre, radius);
        if (e >= 0)
            vyk_ellipse_copy(static_cast<VykEllipse*>(vyk_array_at(d_->ellipses, e)), ellipse);
        else
            vyk_array_append(d_->ellipses, ellipse);
    }
    // Emits whenever manual calibration is on, even when nothing was changed.
    d_->changed.emitSignal(this);
}

bool VCalib::removePoint(const VykVec2& position, double radius)
{
    if (!d_->points)
        return false;
    bool removed = false;
    // The ellipse is sought around the removed point's stored centre, or around the given position
    // when no point matched.
    VykVec2 around = position;
    const int index = vyk_vec2array_find(d_->points, &position, radius);
    if (index >= 0) {
        around = *vyk_vec2array_at(d_->points, index);
        vyk_vec2array_remove(d_->points, index);
        removed = true;
    }
    const int e = findEllipse(d_->ellipses, around, radius);
    if (e >= 0) {
        vyk_array_remove(d_->ellipses, e, nullptr);
        removed = true;
    }
    // The signal is emitted only when a point or an ellipse was removed.
    if (removed)
        d_->changed.emitSignal(this);
    return removed;
}

bool VCalib::hasMarkers()
{
    return !d_->markers.empty();
}

const std::vector<VCalibMarker>& VCalib::markers()
{
    return d_->markers;
}

void VCalib::scale(double factor)
{
    const int points = vyk_vec2array_count(d_->points);
    for (int i = 0; i < points; ++i) {
        VykVec2* p = vyk_vec2array_at(d_->points, i);
        p->x *= factor;
        p->y *= factor;
    }
    const int ellipses = vyk_array_count(d_->ellipses);
    for (int i = 0; i < ellipses; ++i)
        vyk_ellipse_scale(static_cast<VykEllipse*>(vyk_array_at(d_->ellipses, i)), factor);
    // Markers are scaled too, so their pixel positions stay on the same image features.
    for (VCalibMarker& marker : d_->markers)
        marker.setPosition({ marker.position().x * factor, marker.position().y * factor });
    if (d_->camera)
        vyk_calib_scale(d_->camera, factor);
    // The record follows the pixels it was made from.
    d_->madeFrom = 0;
    // diag(f, f, 1, 1) from the left scales the first two rows.
    for (int column = 0; column < 4; ++column) {
        // Column-major storage: indices 4c and 4c+1 are rows 0 and 1 of column c; for factor 0.5
        // both rows halve.
        d_->projection.m[4 * column] *= factor;
        d_->projection.m[4 * column + 1] *= factor;
    }
    d_->changed.emitSignal(this);
}

bool VCalib::save(VykStream* stream, VykProgress* /*progress*/)
{
    bool ok = true;
    lock();
    // The record is written under the lock; the rest is copied under it so the stream writes after
    // unlock see a consistent snapshot.
    if (d_->camera)
        ok = vyk_calib_write(d_->camera, stream) != 0;
    const bool manual = d_->points != nullptr;
    const std::vector<VykVec2> points = copyOf<VykVec2>(d_->points);
    const std::vector<VykEllipse> ellipses = copyOf<VykEllipse>(d_->ellipses);
    const std::vector<VCalibMarker> markers = d_->markers;
    unlock();
    // A failure of the manual flag or points makes the whole save fail; marker writes below do
    // not.
    if (manual
        && (!vyk_chunk_write_flag(VCHUNK_CALIB_MANUAL, 1, stream)
            || !writeManualPoints(points, ellipses, stream)))
        return false;
    // A marker that cannot be written is lost with the stream's state; the caller's next write
    // reports it.
    for (const VCalibMarker& marker : markers) {
        VykChunk chunk {};
        if (!vyk_chunk_begin(&chunk, VCHUNK_CALIB_MARKER, stream))
            continue;
        vyk_chunk_write_vec2(VCHUNK_CALIB_MARKER_POSITION, &marker.position().x, stream);
        vyk_chunk_write_string(VCHUNK_CALIB_MARKER_NAME, marker.name(), stream);
        vyk_chunk_end(&chunk, stream);
    }
    return ok;
}

bool VCalib::loadMarker(VykStream* stream, VykProgress* progress)
{
    // Recursive, so a caller already holding the lock can load.
    std::lock_guard guard(d_->mutex);
    VykChunk chunk {};
    if (!vyk_chunk_open(&chunk, VCHUNK_CALIB_MARKER, stream))
        return false;
    VykVec2 position = { 0, 0 };
    VykString* name = nullptr;
    bool ok = true;
    while (ok && vyk_chunk_next(&chunk, stream)) {
        if (vyk_progress_is_cancelled(progress)) {
            ok = false;
            break;
        }
        switch (chunk.tag) {
        case VCHUNK_CALIB_MARKER_POSITION:
            // A position leaf is accepted only with size 24.
            ok = chunk.size == 24 && vyk_stream_read_vec2(stream, &position.x) != 0;
            break;
        case VCHUNK_CALIB_MARKER_NAME: {
            VykString* read = vyk_string_new();
            // The leaf's size must match the size computed from the string read; a mismatch fails
            // the marker.
            ok = read && vdoc_read_leaf_string(&chunk, stream, read)
                && chunk.size == vdoc_string_leaf_size(vyk_string_length(read));
            // A later name leaf replaces an earlier one, whose string is freed here.
            vyk_string_free(name);
            name = read;
            break;
        }
        // Unknown leaves are passed over so that newer tags do not stop loading.
        default:
            break;
        }
        if (vyk_stream_error(stream))
            ok = false;
    }
    // A marker without a name leaf is rejected; the position defaults to (0, 0) when absent.
    ok = ok && name != nullptr && vyk_chunk_skip(&chunk, stream);
    if (ok)
        d_->markers.emplace_back(position, name);
    // The marker made its own copy of the name, so the local string is freed in every case.
    vyk_string_free(name);
    return ok;
}

bool VCalib::loadManualPoints(const VykChunk* leaf, VykStream* stream)
{
    std::vector<VykVec2> points;
    std::vector<VykEllipse> ellipses;
    if (!leaf || !readManualPoints(leaf->size, stream, &points, &ellipses))
        return false;
    // Built outside the lock so a failure leaves the existing points untouched.
    VykArray* pointArray = vyk_vec2array_new(int(points.size()) + 1);
    VykArray* ellipseArray = vyk_array_new(sizeof(VykEllipse), int(ellipses.size()) + 5);
    bool ok = pointArray && ellipseArray;
    for (const VykVec2& p : points)
        ok = ok && vyk_vec2array_append(pointArray, &p);
    for (const VykEllipse& e : ellipses)
        ok = ok && vyk_array_append(ellipseArray, &e);
    if (!ok) {
        vyk_vec2array_free(pointArray);
        vyk_array_free(ellipseArray);
        return false;
    }
    // Only the swap happens under the lock; the old arrays are freed there and no changed signal
    // is emitted.
    std::lock_guard guard(d_->mutex);
    vyk_vec2array_free(d_->points);
    vyk_array_free(d_->ellipses);
    d_->points = pointArray;
    d_->ellipses = ellipseArray;
    return true;
}

Vcom::Signal<VCalib*>* VCalib::changedSignal()
{
    return &d_->changed;
}
