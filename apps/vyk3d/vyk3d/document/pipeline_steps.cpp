#include "pipeline_steps.h"

#include "document.h"
#include "processing_settings.h"

#include <array>

namespace {

constexpr unsigned kSettingsBits = VChangeCalibrationSettings | VChangeVoxelSettings | VChangeMeshSettings
    | VChangeAtlasSettings | VChangeTextureSettings;

bool calibrationDiffers(const VProcessingSettings& a, const VProcessingSettings& b)
{
    return a.calibrationThreshold != b.calibrationThreshold;
}

bool voxelDiffers(const VProcessingSettings& a, const VProcessingSettings& b)
{
    return a.voxelResolution != b.voxelResolution;
}

bool meshDiffers(const VProcessingSettings& a, const VProcessingSettings& b)
{
    return a.smoothingIterations != b.smoothingIterations;
}

// Integers B, C and D are read by no step; a change of them still makes the atlas again.
bool atlasDiffers(const VProcessingSettings& a, const VProcessingSettings& b)
{
    return a.texturingOn != b.texturingOn || a.integerB != b.integerB || a.integerC != b.integerC
        || a.integerD != b.integerD || a.stretchLimit != b.stretchLimit
        || a.compactnessLimit != b.compactnessLimit || a.textureWidth != b.textureWidth
        || a.textureHeight != b.textureHeight;
}

bool textureDiffers(const VProcessingSettings& a, const VProcessingSettings& b)
{
    return a.texturingOn != b.texturingOn || a.textureWidth != b.textureWidth
        || a.textureHeight != b.textureHeight || a.textureSupersampling != b.textureSupersampling;
}

constexpr VPipelineStep kSteps[] = {
    // Load reads only the load queue, which has a lock of its own; its images join the document
    // through commands that open their own brackets.
    { 2, 0, VChangePixels | VChangeMasks, 0, nullptr, nullptr },
    // Calibrating reads the pixels (and the points placed by hand, which recalibration brackets as
    // pixels). Applying a calibration must not cancel the calibration of the next photographs.
    { 3, VChangePixels | VChangeCalibrationSettings, VChangeCalibration, VChangeCalibrationSettings,
        calibrationDiffers, nullptr },
    { 4, VChangeImageData | VChangeVoxelSettings, VChangeVoxel, VChangeVoxelSettings, voxelDiffers,
        &VDocument::clearVoxel },
    { 5, VChangeVoxel | VChangeMeshSettings, VChangeMesh, VChangeMeshSettings, meshDiffers,
        &VDocument::clearProgMesh },
    // The collapse order weighs the detail masks seen through the calibrated photographs; its
    // result replaces the mesh by the copy it was made from, with the map.
    { 6, VChangeMesh | VChangeMasks | VChangeCalibration, VChangeMesh | VChangeProgMap, 0, nullptr,
        &VDocument::clearProgMap },
    { 7, VChangeMesh | VChangeProgMap | VChangeAtlasSettings, VChangeTexMesh, VChangeAtlasSettings,
        atlasDiffers, &VDocument::clearTexMesh },
    // The texture is sampled from the photographs through their masks and calibrations.
    { 8, VChangeTexMesh | VChangeImageData | VChangeTextureSettings, VChangeTexture, VChangeTextureSettings,
        textureDiffers, &VDocument::clearTexture },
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

// The masks the steps had before settings and projects had bits of their own.
static_assert((kInputMasks[1] & VChangeAll) == 0x002 && (kInputMasks[2] & VChangeAll) == 0x07f
    && (kInputMasks[3] & VChangeAll) == 0x0ff && (kInputMasks[4] & VChangeAll) == 0x1ff
    && (kInputMasks[5] & VChangeAll) == 0x3ff && (kInputMasks[6] & VChangeAll) == 0x7ff);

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

VSettingsChange vSettingsChange(const VProcessingSettings& from, const VProcessingSettings& to)
{
    VSettingsChange change;
    for (const VPipelineStep& step : kSteps) {
        if (!step.settingsDiffer || !step.settingsDiffer(from, to))
            continue;
        change.bits |= step.settingsBit;
        if (change.firstCleared == 0 && step.clearResult)
            change.firstCleared = step.number;
    }
    return change;
}
