// VCalib: the calibration of one photograph as a component, and VCalibMarker, a named point that
// the user placed on it.
//
// A VCalib holds the calibration record of the pattern calibration (VykCalib), the fields of view
// and projection derived from it, the camera frustum at a target's distance (for the scene box),
// the manual calibration points with the pattern ellipses found under them, and named markers.
// Every image owns one as its tree child; its world matrix (Vcom::ITransform) is the image's
// camera pose combined with the image's placement, so it maps world points into camera
// coordinates. The camera looks along its negative z axis.
//
// Ownership: the record passed to setCamera passes to the VCalib; camera(), points(),
// correspondences() and markers() are borrowed and valid until the next change. view() returns a
// new VykView for the caller to free.
//
// Threads: a recursive mutex guards everything. Callers hold it (lock/unlock, or the image's
// calib()) around every access; only save(), loadMarker() and loadManualPoints() lock by
// themselves. The changed signal runs in the thread that made the change, while that thread holds
// the lock.
#pragma once

#include "component/signal.h"
#include "component/transform.h"
#include "component/tree.h"
#include "libvyk/math_types.h"

#include <QObject>

#include <cstdint>
#include <vector>

struct VykArray;
struct VykCalib;
struct VykChunk;
struct VykEllipse;
struct VykProgress;
struct VykStream;
struct VykString;
struct VykView;

constexpr unsigned VCHUNK_CALIB_MANUAL = 0x2400u;
// The manual points and ellipses as they are: int32 n, int32 m, n points (x, y), then m ellipses
// (5 doubles each); size 16 + 16 n + 40 m. Written after the manual flag.
constexpr unsigned VCHUNK_CALIB_MANUAL_POINTS = 0x2410u;
// Points or ellipses in one manual points leaf: far more than anyone places by hand, or than a
// calibration record carries.
constexpr int VCALIB_MAX_MANUAL_POINTS = 1 << 16;
constexpr unsigned VCHUNK_CALIB_MARKER = 0x80002300u;
constexpr unsigned VCHUNK_CALIB_MARKER_NAME = 0x2310u;
constexpr unsigned VCHUNK_CALIB_MARKER_POSITION = 0x2320u;

class VCalibMarker
{
public:
    // Shares the name's text (the handle is copied, the body counted once more).
    VCalibMarker(const VykVec2& position, const VykString* name);
    VCalibMarker(const VCalibMarker& other);
    VCalibMarker& operator=(const VCalibMarker& other);
    ~VCalibMarker();

    const VykString* name() const { return name_; }
    // Image pixels.
    const VykVec2& position() const { return position_; }
    void setPosition(const VykVec2& position) { position_ = position; }

private:
    VykVec2 position_;
    VykString* name_;
};

class VCalib : public QObject, public virtual Vcom::CTransform, public virtual Vcom::CTree
{
    Q_OBJECT

public:
    VCalib();
    ~VCalib() override;

    bool QueryInterface(const GUID& interfaceId, void** out) override;
    const char* className() override;
    const GUID* classId() override;

    void lock();
    void unlock();

    VykCalib* camera();
    // Takes the record (null allowed), frees a different previous one, recomputes the calibrated
    // state, projection and fields of view, and always emits the changed signal. What the record
    // was made from becomes unknown (0).
    void setCamera(VykCalib* record);
    // The fingerprint of the inputs the record was made from (step_inputs.h); 0 for a record that
    // came from elsewhere, which the document's next check takes as made from the data then.
    uint64_t madeFrom();
    void setMadeFrom(uint64_t inputs);
    bool isCalibrated();
    // Radians; pi/4 while not calibrated.
    double horizontalFov();
    double verticalFov();
    // The record's [R|t]; out untouched without a record.
    void pose(VykMat4* out);
    // The projection times the inverse pose: the intrinsic part, scaling included. Identity-based
    // nonsense without a record; callers ask only for calibrated images.
    void intrinsicMatrix(VykMat4* out);
    // The projection matrix A [R|t], scaled along with the pixels.
    void projectionMatrix(VykMat4* out);
    VykView* view();

    void computeFrustum(const VykVec3& target);
    // Top-left, top-right, bottom-right, bottom-left in world coordinates, recomputed first when
    // the world matrix moved since the last computation. False while not calibrated or before
    // any computation.
    bool frustumCorners(VykVec3 corners[4]);

    bool isManual();
    // VykVec2 image points, or null while manual calibration is off.
    VykArray* points();
    // VykEllipse records whose centres are the points they belong to, or null.
    VykArray* correspondences();
    void enableManual(bool on);
    void addPoint(const VykVec2& position, double radius);
    void movePoint(const VykVec2& position, const VykEllipse* ellipse, double radius);
    bool removePoint(const VykVec2& position, double radius);

    bool hasMarkers();
    const std::vector<VCalibMarker>& markers();

    // Points, ellipses, markers and record follow pixels scaled by factor.
    void scale(double factor);

    // The calibration's share of the image record: the record's chunk, the manual flag with the
    // manual points and ellipses, and one container per marker. The result is the record's write
    // (true without a record) and those of the manual flag and points.
    bool save(VykStream* stream, VykProgress* progress);
    // Reads one marker container at the stream position and appends the marker; false when the
    // chunk is damaged, has no name, or the progress reports a cancel.
    bool loadMarker(VykStream* stream, VykProgress* progress);
    // Reads the manual points leaf that vyk_chunk_next has just stopped on: switches manual
    // calibration on and makes its points and ellipses those of the leaf, in their order. False,
    // with nothing changed, for a leaf whose counts disagree with its size or exceed
    // VCALIB_MAX_MANUAL_POINTS, or that holds a value that is not finite.
    bool loadManualPoints(const VykChunk* leaf, VykStream* stream);

    Vcom::Signal<VCalib*>* changedSignal();

private:
    struct Data;
    Data* d_;
};
