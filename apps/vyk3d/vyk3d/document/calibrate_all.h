// Group calibration and the calibrate-all job.
//
// vdoc_calibrate_images refines the cameras of a group's calibrated photographs together by the
// named markers they share and fills the group's marker set; VImageGroup::calibrate runs it under
// the group's mutex. VCalibrateAllJob calibrates every group of the scene and then places each
// group relative to the active group by the markers they share. VCalibrateAllRunner runs the job
// inside the document's change bracket for the calibrations.
//
// Ownership: the document owns the runner and the job (VDocument::calibrateAllRunner).
// Threads: the job's mutex serialises runs; result() reads without it. Calibrations are locked only
// while they are read or written; their change signals run on the calling thread.
#pragma once

#include <QList>

class VDocument;
struct VykMarkerSet;
struct VykProgress;
struct VykStream;

namespace Vyk3dApp {
class IImage;
class IScene;
}

// Fills markers (empty on entry) from the calibrated, not fixed images and writes the refined
// cameras back. True when no image takes part or at least one marker is seen in two views.
bool vdoc_calibrate_images(const QList<Vyk3dApp::IImage*>& images, VykMarkerSet* markers,
    VykProgress* progress);

class VCalibrateAllJob
{
public:
    // Result codes.
    enum { Succeeded = 0, CalibrationFailed = 1, NotAligned = 2 };

    VCalibrateAllJob();
    virtual ~VCalibrateAllJob();
    VCalibrateAllJob(const VCalibrateAllJob&) = delete;
    VCalibrateAllJob& operator=(const VCalibrateAllJob&) = delete;

    // True when every group calibrated and every group was aligned to the active group.
    virtual bool run(Vyk3dApp::IScene* scene, VykProgress* progress);
    virtual int result();
    // The job's slot in the project file holds nothing: reads nothing, true.
    bool load(VykStream* stream, VykProgress* progress);

private:
    struct Data;
    Data* d_;
};

class VCalibrateAllRunner
{
public:
    VCalibrateAllRunner() = default;
    virtual ~VCalibrateAllRunner() = default;
    VCalibrateAllRunner(const VCalibrateAllRunner&) = delete;
    VCalibrateAllRunner& operator=(const VCalibrateAllRunner&) = delete;

    void setDocument(VDocument* document) { document_ = document; }
    void setJob(VCalibrateAllJob* job) { job_ = job; }
    VCalibrateAllJob* job() const { return job_; }

    // The job inside a change bracket of the calibrations and the groups it changes; false without
    // document or job.
    virtual bool run(Vyk3dApp::IScene* scene, VykProgress* progress);
    // The job's code; 0 without document or job.
    virtual int result();

private:
    VDocument* document_ = nullptr;
    VCalibrateAllJob* job_ = nullptr;
};
