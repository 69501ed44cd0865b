// The processing steps as the document and the worker see them: what each step reads (the
// document's data, earlier results, the settings it takes) and what its result replaces, as change
// bits. This one table is what the change brackets, the staleness of results and the settings
// change go by:
// - a step does not start while the document's open brackets meet its input mask, and a bracket
//   that meets the mask of the running step cancels it and waits for its pass to end;
// - a result carries the generations of its step's inputs when the step began, and is dropped when
//   any of them changed before it was applied;
// - what a result is made from is the fingerprint of the data its step reads (step_inputs.h):
//   the kinds of data the bits below name, of the images and planes the table gives, and the
//   settings fields; a result whose fingerprint is not that of today's data is dropped whether
//   or not a bracket told of the change;
// - a result is applied, and cleared, inside a bracket with the bits it makes;
// - new settings open a bracket with the settings bits of the steps that read the changed fields,
//   then clear the result of the first of those steps that has one to clear.
// The input mask of a step is what it reads itself, what the steps whose results it reads read
// (their data, not their settings: a change of those clears the result, which the bracket of the
// clear tells), and the project bit, which replacing the document's contents sets.
//
// Threads: constant data; any thread.
#pragma once

class VDocument;
class VInputHash;
class VProcessingSettings;

// Change bits: what a bracket changes. Every kind of data a step reads has a bit of its own, and
// whatever changes that data does so only inside a bracket of that bit, through the document's
// entries (VDocument::setImageUse, setActiveGroup, the manual point entries, setVertices,
// setSettings); widgets do not call the setters behind them.
enum : unsigned {
    // Every kind of the project's data below 0x10000 (images, masks, calibrations, groups, results).
    VChangeAll = 0xffff,
    // The points placed by hand on a photograph, and whether it is calibrated by them.
    VChangeManualPoints = 0x1,
    VChangePixels = 0x2,
    VChangeMasks = 0x4,
    VChangeCalibration = 0x8,
    // Whether an image is used for the voxel model, and whether for the texture: read by
    // different steps.
    VChangeUseForShape = 0x10,
    VChangeUseForTexture = 0x20,
    // The image groups: which there are, which is active, which are registered, where each stands
    // in the world, their ground planes and which images they hold.
    VChangeGroups = 0x40,
    // Every bit of image data.
    VChangeImageData = 0x7f,
    VChangeVoxel = 0x80,
    VChangeMesh = 0x100,
    VChangeProgMap = 0x200,
    VChangeTexMesh = 0x400,
    VChangeTexture = 0x800,
    // The number of vertices the texture mesh is cut to.
    VChangeVertexCount = 0x1000,
    // The document's contents are replaced (clear, open): photographs still loading and every
    // result on its way belong to the contents that go.
    VChangeProject = 0x10000,
    // The settings each step reads.
    VChangeCalibrationSettings = 0x20000,
    VChangeVoxelSettings = 0x40000,
    VChangeMeshSettings = 0x80000,
    VChangeAtlasSettings = 0x100000,
    VChangeTextureSettings = 0x200000,
};

// Which images' data a step reads: the calibrated ones of the registered groups chosen for the
// shape, or for the texture, or holding a detail mask; or every image on its own (the calibrate
// step, whose results are per image).
enum class VStepImages { None, Each, Shape, Texture, Detail };

struct VPipelineStep {
    // 2 load images, 3 calibrate, 4 voxel, 5 mesh, 6 progressive mesh, 7 texture atlas, 8 texture.
    int number;
    // What the step reads itself: document data, the results of earlier steps, its settings.
    unsigned reads;
    // What applying its result changes; a clear of the result changes the same.
    unsigned makes;
    // The images it reads, and which planes of their pixel stores (step_inputs.h): what
    // VChangePixels and VChangeMasks above stand for in this step.
    VStepImages images;
    unsigned planes;
    // The settings bit of the fields the step reads (0 for none), and the fields themselves as they
    // go into the fingerprint of its inputs (null for none).
    unsigned settingsBit;
    void (*settingsFields)(VInputHash& hash, const VProcessingSettings& settings);
    // Clears the step's result and every result after it; null where new settings keep the result
    // (a calibration stays until the user asks for another).
    void (VDocument::*clearResult)();
};

constexpr int kFirstPipelineStep = 2;
constexpr int kLastPipelineStep = 8;

// The step of that number; null outside 2..8.
const VPipelineStep* vPipelineStep(int number);
// The bits whose change cancels the step and makes its results stale (see above); 0 outside 2..8.
unsigned vStepInputMask(int number);
// What the result of the step changes; 0 outside 2..8.
unsigned vStepMakes(int number);
// Whether the fields the step reads differ between the two settings; false for a step that reads
// none.
bool vStepSettingsDiffer(
    const VPipelineStep& step, const VProcessingSettings& a, const VProcessingSettings& b);

// What new settings change: the settings bits of the steps reading a field that differs, and the
// first of those steps with a result to clear (0 for none).
struct VSettingsChange {
    unsigned bits = 0;
    int firstCleared = 0;
};
VSettingsChange vSettingsChange(const VProcessingSettings& from, const VProcessingSettings& to);
