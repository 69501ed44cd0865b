// The table of the processing steps: what each step reads and makes, the input masks derived from
// it, and which settings each step reads.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/pipeline_steps.h"
#include "apps/vyk3d/vyk3d/document/processing_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

constexpr unsigned kSettings = VChangeCalibrationSettings | VChangeVoxelSettings | VChangeMeshSettings
    | VChangeAtlasSettings | VChangeTextureSettings;

TEST(PipelineSteps, EveryStepIsCancelledByWhatItReadsAndByWhatItsInputsWereMadeFrom)
{
    EXPECT_EQ(vPipelineStep(1), nullptr);
    EXPECT_EQ(vPipelineStep(9), nullptr);
    EXPECT_EQ(vStepInputMask(0), 0u);
    for (int k = kFirstPipelineStep; k <= kLastPipelineStep; ++k) {
        SCOPED_TRACE(k);
        const VPipelineStep* step = vPipelineStep(k);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->number, k);
        const unsigned mask = vStepInputMask(k);
        EXPECT_EQ(mask & step->reads, step->reads);
        // Replacing the project stops every step, the load step included.
        EXPECT_TRUE(mask & VChangeProject);
        // A step reads its own settings and no other step's.
        EXPECT_EQ(mask & kSettings, step->settingsBit);
        EXPECT_EQ(step->settingsBit != 0, step->settingsFields != nullptr);
        EXPECT_NE(step->makes, 0u);
        // What made the results it reads, it reads too: a change there cancels it.
        for (int j = kFirstPipelineStep; j < k; ++j) {
            if (vStepMakes(j) & step->reads) {
                EXPECT_EQ(mask & vStepInputMask(j) & ~kSettings, vStepInputMask(j) & ~kSettings)
                    << "from " << j;
            }
        }
        // The texture is read by no step: replacing it cancels nothing.
        EXPECT_FALSE(mask & VChangeTexture);
    }
    // The steps whose results are applied while they go on: the images loaded so far join the
    // document (through commands bracketing every kind of data) and the calibrations of the first
    // photographs land while the next ones calibrate. Neither may cancel its own step.
    EXPECT_EQ(vStepInputMask(2) & VChangeAll, 0u);
    EXPECT_EQ(vStepInputMask(3) & vStepMakes(3), 0u);
    // The masks along the main road: the data of the photographs and groups, then each result
    // before the step. Pixels and points make the calibrations the later steps read; the choice
    // for the texture and the texture mesh reach the texture step alone, the vertex count the
    // atlas and the texture steps.
    const unsigned data[] = { 0, 0x0003, 0x005f, 0x00df, 0x01df, 0x13df, 0x17ff };
    for (int k = kFirstPipelineStep; k <= kLastPipelineStep; ++k)
        EXPECT_EQ(vStepInputMask(k) & VChangeAll, data[k - kFirstPipelineStep]) << k;
    for (int k = kFirstPipelineStep; k < kLastPipelineStep; ++k)
        EXPECT_FALSE(vStepInputMask(k) & VChangeUseForTexture) << k;
    EXPECT_TRUE(vStepInputMask(kLastPipelineStep) & VChangeUseForTexture);
}

// Each field of the settings names the steps that read it; new settings bracket their bits and
// clear the result of the first of them that keeps one to clear.
TEST(PipelineSteps, EachSettingBelongsToTheStepsThatReadIt)
{
    const struct {
        const char* field;
        std::function<void(VProcessingSettings&)> change;
        std::set<int> readers;
        int cleared;
    } cases[] = {
        { "calibration threshold", [](VProcessingSettings& s) { s.calibrationThreshold = 7; }, { 3 }, 0 },
        { "voxel resolution", [](VProcessingSettings& s) { s.voxelResolution = 40; }, { 4 }, 4 },
        { "smoothing", [](VProcessingSettings& s) { s.smoothingIterations = 2; }, { 5 }, 5 },
        { "texturing", [](VProcessingSettings& s) { s.texturingOn = false; }, { 7, 8 }, 7 },
        { "integer B", [](VProcessingSettings& s) { s.integerB = 1; }, { 7 }, 7 },
        { "integer C", [](VProcessingSettings& s) { s.integerC = 1; }, { 7 }, 7 },
        { "integer D", [](VProcessingSettings& s) { s.integerD = 1; }, { 7 }, 7 },
        { "stretch", [](VProcessingSettings& s) { s.stretchLimit = 120; }, { 7 }, 7 },
        { "compactness", [](VProcessingSettings& s) { s.compactnessLimit = 120; }, { 7 }, 7 },
        { "texture width", [](VProcessingSettings& s) { s.textureWidth = 256; }, { 7, 8 }, 7 },
        { "texture height", [](VProcessingSettings& s) { s.textureHeight = 256; }, { 7, 8 }, 7 },
        { "supersampling", [](VProcessingSettings& s) { s.textureSupersampling = 3; }, { 8 }, 8 },
        { "flag A", [](VProcessingSettings& s) { s.flagA = true; }, {}, 0 },
    };
    const VProcessingSettings before;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        VProcessingSettings after;
        c.change(after);
        ASSERT_FALSE(after == before);
        unsigned bits = 0;
        for (int k = kFirstPipelineStep; k <= kLastPipelineStep; ++k) {
            const VPipelineStep* step = vPipelineStep(k);
            const bool reads = vStepSettingsDiffer(*step, before, after);
            EXPECT_EQ(reads, c.readers.count(k) == 1) << k;
            if (reads)
                bits |= step->settingsBit;
        }
        const VSettingsChange change = vSettingsChange(before, after);
        EXPECT_EQ(change.bits, bits);
        EXPECT_EQ(change.firstCleared, c.cleared);
        EXPECT_EQ(vSettingsChange(after, after).bits, 0u);
    }
}

} // namespace
