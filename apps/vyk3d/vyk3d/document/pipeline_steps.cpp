#include "pipeline_steps.h"

#include "document.h"
#include "processing_settings.h"
#include "step_inputs.h"

#include <array>

namespace {

constexpr unsigned kSettingsBits = VChangeCalibrationSettings | VChangeVoxelSettings | VChangeMeshSettings
    | VChangeAtlasSettings | VChangeTextureSettings;

void calibrationFields(VInputHash& h, const VProcessingSettings& s)
{
    h.add(s.calibrationThreshold);
}

void voxelFields(VInputHash& h, const VProcessingSettings& s)
{
    h.add(s.voxelResolution);
}

void meshFields(VInputHash& h, const VProcessingSettings& s)
{
    h.add(s.smoothingIterations);
}

// Integers B, C and D are read by no step; a change of them still makes the atlas again.
void atlasFields(VInputHash& h, const VProcessingSettings& s)
{
    h.add(s.texturingOn);
    h.add(s.integerB);
    h.add(s.integerC);
    h.add(s.integerD);
    h.add(s.stretchLimit);
    h.add(s.compactnessLimit);
    h.add(s.textureWidth);
    h.add(s.textureHeight);
}

void textureFields(VInputHash& h, const VProcessingSettings& s)
{
    h.add(s.texturingOn);
    h.add(s.textureWidth);
    h.add(s.textureHeight);
    h.add(s.textureSupersampling);
}

constexpr VPipelineStep kSteps[] = {
    // Load reads only the load queue, which has a lock of its own; its images join the document
    // through commands that open their own brackets.
    { 2, 0, VChangePixels | VChangeMasks, VStepImages::None, 0, 0, nullptr, nullptr },
    // Calibrating reads the colours of each photograph, or the points placed by hand. Applying a
    // calibration must not cancel the calibration of the next photographs.
    { 3, VChangePixels | VChangeManualPoints | VChangeCalibrationSettings, VChangeCalibration,
        VStepImages::Each, VPlaneColour, VChangeCalibrationSettings, calibrationFields, nullptr },
    // Carving reads the object masks of the calibrated photographs chosen for the shape, placed in
    // the world by their groups, inside the scene box their cameras give.
    { 4, VChangeMasks | VChangeCalibration | VChangeUseForShape | VChangeGroups | VChangeVoxelSettings,
        VChangeVoxel, VStepImages::Shape, 0x1, VChangeVoxelSettings, voxelFields, &VDocument::clearVoxel },
    { 5, VChangeVoxel | VChangeMeshSettings, VChangeMesh, VStepImages::None, 0, VChangeMeshSettings,
        meshFields, &VDocument::clearProgMesh },
    // The collapse order weighs the detail masks seen through the calibrated photographs, placed by
    // their groups (a photograph without a detail pixel weighs nothing); its result replaces the
    // mesh by the copy it was made from, with the map.
    { 6, VChangeMesh | VChangeMasks | VChangeCalibration | VChangeGroups, VChangeMesh | VChangeProgMap,
        VStepImages::Detail, 0x8, 0, nullptr, &VDocument::clearProgMap },
    // The texture mesh is the progressive mesh cut to the vertex count.
    { 7, VChangeMesh | VChangeProgMap | VChangeVertexCount | VChangeAtlasSettings, VChangeTexMesh,
        VStepImages::None, 0, VChangeAtlasSettings, atlasFields, &VDocument::clearTexMesh },
    // The texture is sampled from the photographs chosen for it, colours and mask bytes, through
    // their calibrations and groups.
    { 8,
        VChangeTexMesh | VChangePixels | VChangeMasks | VChangeCalibration | VChangeUseForTexture
            | VChangeGroups | VChangeTextureSettings,
        VChangeTexture, VStepImages::Texture, VPlaneColour | VPlaneMasks, VChangeTextureSettings,
        textureFields, &VDocument::clearTexture },
};

constexpr int kStepCount = kLastPipelineStep - kFirstPipelineStep + 1;
static_assert(sizeof kSteps / sizeof kSteps[0] == kStepCount);

// What a step reads, and through the results it reads what their steps read: the data bits of
// the earlier steps whose results meet its reads; their settings stay theirs.
constexpr std::array<unsigned, kStepCount> inputMasks()
{
    std::array<unsigned, kStepCount> masks {};
    for (int i = 0; i < kStepCount; ++i) {
        unsigned mask = kSteps[i].reads | VChangeProject;
        for (int j = 0; j < i; ++j) {
            if (kSteps[j].makes & kSteps[i].reads)
                mask |= masks[j] & ~kSettingsBits;
        }
        masks[i] = mask;
    }
    return masks;
}

constexpr std::array<unsigned, kStepCount> kInputMasks = inputMasks();

// The data each step's results depend on: the calibrations come from the pixels or the points
// placed by hand. The choices for the shape and for the texture are apart: choosing a photograph
// for the texture stops only the texture step.
constexpr unsigned kCalibrationData = VChangePixels | VChangeManualPoints;
constexpr unsigned kShapeData
    = kCalibrationData | VChangeMasks | VChangeCalibration | VChangeUseForShape | VChangeGroups;
constexpr unsigned kCutMeshData
    = kShapeData | VChangeVoxel | VChangeMesh | VChangeProgMap | VChangeVertexCount;
static_assert((kInputMasks[0] & VChangeAll) == 0);
static_assert((kInputMasks[1] & VChangeAll) == kCalibrationData);
static_assert((kInputMasks[2] & VChangeAll) == kShapeData);
static_assert((kInputMasks[3] & VChangeAll) == (kShapeData | VChangeVoxel));
static_assert((kInputMasks[4] & VChangeAll) == (kShapeData | VChangeVoxel | VChangeMesh));
static_assert((kInputMasks[5] & VChangeAll) == kCutMeshData);
static_assert((kInputMasks[6] & VChangeAll) == (kCutMeshData | VChangeTexMesh | VChangeUseForTexture));

} // namespace

const VPipelineStep* vPipelineStep(int number)
{
    if (number < kFirstPipelineStep || number > kLastPipelineStep)
        return nullptr;
    return &kSteps[number - kFirstPipelineStep];
}

unsigned vStepInputMask(int number)
{
    if (number < kFirstPipelineStep || number > kLastPipelineStep)
        return 0;
    return kInputMasks[number - kFirstPipelineStep];
}

unsigned vStepMakes(int number)
{
    const VPipelineStep* step = vPipelineStep(number);
    return step ? step->makes : 0;
}

// Settings differ for a step when the fields it reads hash apart.
bool vStepSettingsDiffer(
    const VPipelineStep& step, const VProcessingSettings& a, const VProcessingSettings& b)
{
    if (!step.settingsFields)
        return false;
    VInputHash ha, hb;
    step.settingsFields(ha, a);
    step.settingsFields(hb, b);
    return ha.value() != hb.value();
}

VSettingsChange vSettingsChange(const VProcessingSettings& from, const VProcessingSettings& to)
{
    VSettingsChange change;
    for (const VPipelineStep& step : kSteps) {
        if (!vStepSettingsDiffer(step, from, to))
            continue;
        change.bits |= step.settingsBit;
        if (change.firstCleared == 0 && step.clearResult)
            change.firstCleared = step.number;
    }
    return change;
}
