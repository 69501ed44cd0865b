// What the results of the pipeline are made from. Each step's inputs as the document holds them
// (the data pipeline_steps.h's table says the step reads) condense into one 64-bit fingerprint,
// taken from the data itself: whoever changed the data, and however (a setter, an undo, a file),
// the fingerprint follows it, and data changed back gives the fingerprint back. Every result
// records the fingerprint of the inputs it was made from (VResultStamp); the document's one check
// (VDocument::checkResults) drops each result whose record is not the fingerprint of today's data,
// and the pipeline builds it again. A result carries a version of its own besides, new whenever
// it is set or changed, which the fingerprints of the steps after it take in.
//
// Threads: the fingerprints read what the step reads, under the same locks (an image's
// calibration lock and pixel store, the scene's, the voxel model's and the mesh holder's); they
// are taken on the GUI thread, and on the worker thread where the step itself may read, that is
// while no change bracket of its inputs is open. vdoc_new_version is safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

class VCalib;
class VDocument;
class VProcessingSettings;

namespace Vyk3dApp {
class IImage;
}

// A running 64-bit hash of the inputs of a step: values and byte runs in the order they are read.
// Not a cryptographic hash; two different inputs meet by chance about once in 2^64.
class VInputHash
{
public:
    void add(uint64_t value);
    // -0.0 counts as 0.0: a value compares equal, so it hashes equal.
    void add(double value);
    void add(bool value) { add(uint64_t(value ? 1 : 2)); }
    void add(int value) { add(uint64_t(int64_t(value))); }
    void add(unsigned value) { add(uint64_t(value)); }
    // The bytes as they are; the count goes in too.
    void addBytes(const void* data, size_t bytes);
    void addDoubles(const double* values, size_t count);
    // Never 0: 0 stands for "not known" in a result's record.
    uint64_t value() const { return hash_ ? hash_ : 1; }

private:
    uint64_t hash_ = 0x6a09e667f3bcc909u;
};

// A result's record of what it is. inputs: the fingerprint of its step's inputs it was made from;
// 0 for a result that came from elsewhere (a project file, a copy, a calibrate-all job), which the
// next check takes as made from the data as it stands then. version: the result itself, for the
// fingerprints of the steps that read it; new (vdoc_new_version) whenever the result is set or
// changed.
struct VResultStamp {
    uint64_t inputs = 0;
    uint64_t version = 0;
};

// A process-wide new version, never 0 and never given twice.
uint64_t vdoc_new_version();

// The planes of an image's pixel store a fingerprint takes (Vyk3dApp::IImage::contentHash): the
// colour bytes and each bit of the mask byte (VImage's mask bits: 1 object, 2 texture on,
// 4 texture off, 8 detail).
constexpr unsigned VPlaneColour = 0x100;
constexpr unsigned VPlaneMasks = 0xff;

// The fingerprint of the inputs of step 4 to 8 as the document holds them now, the settings given
// (the document's, or the worker's copy on the worker thread); 0 for other steps.
uint64_t vdoc_step_inputs(VDocument* document, const VProcessingSettings& settings, int step);
// The fingerprint of what the calibrate step reads of one image: its pixels, or the points placed
// by hand; the default intrinsics and the calibration settings.
uint64_t vdoc_calib_inputs(VDocument* document, const VProcessingSettings& settings, Vyk3dApp::IImage* image);
// The same while the caller holds the image's calibration lock (calib, as image->calib() locked
// it): what the caller copies of the calibration under that lock is what the fingerprint takes.
// The pixel store is taken under it, after the calibration, as every reader of both takes them.
uint64_t vdoc_calib_inputs(
    VDocument* document, const VProcessingSettings& settings, Vyk3dApp::IImage* image, VCalib* calib);
