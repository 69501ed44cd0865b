#include "processing_settings.h"

#include "libvyk/chunk.h"
#include "libvyk/progress.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr uint32_t kTagSettings = 0x80001100u;
constexpr uint32_t kTagLegacyVoxels = 0x1101;
constexpr uint32_t kTagSmoothing = 0x1102;
constexpr uint32_t kTagThreshold = 0x1103;
constexpr uint32_t kTagFlagA = 0x1104;
constexpr uint32_t kTagTexturingOff = 0x1105;
constexpr uint32_t kTagIntegerB = 0x1106;
constexpr uint32_t kTagIntegerC = 0x1107;
constexpr uint32_t kTagIntegerD = 0x1108;
constexpr uint32_t kTagTextureWidth = 0x1109;
constexpr uint32_t kTagTextureHeight = 0x1110;
constexpr uint32_t kTagSupersampling = 0x1111;
constexpr uint32_t kTagStretch = 0x1112;
constexpr uint32_t kTagVoxels = 0x1113;
constexpr uint32_t kTagCompactness = 0x1114;

int* intField(VProcessingSettings* s, uint32_t tag)
{
    switch (tag) {
    case kTagSmoothing: return &s->smoothingIterations;
    case kTagThreshold: return &s->calibrationThreshold;
    case kTagIntegerB: return &s->integerB;
    case kTagIntegerC: return &s->integerC;
    case kTagIntegerD: return &s->integerD;
    case kTagTextureWidth: return &s->textureWidth;
    case kTagTextureHeight: return &s->textureHeight;
    case kTagSupersampling: return &s->textureSupersampling;
    case kTagStretch: return &s->stretchLimit;
    case kTagVoxels: return &s->voxelResolution;
    case kTagCompactness: return &s->compactnessLimit;
    default: return nullptr;
    }
}

} // namespace

bool VProcessingSettings::write(VykStream* stream, VykProgress*) const
{
    VykChunk chunk{};
    if (!vyk_chunk_begin(&chunk, kTagSettings, stream))
        return false;
    const struct {
        uint32_t tag;
        int value;
    } leaves[] = {{kTagVoxels, voxelResolution}, {kTagSmoothing, smoothingIterations},
        {kTagThreshold, calibrationThreshold}};
    for (const auto& leaf : leaves)
        if (!vyk_chunk_write_s32(leaf.tag, leaf.value, stream))
            return false;
    if (!vyk_chunk_write_flag(kTagFlagA, flagA, stream)
        || !vyk_chunk_write_flag(kTagTexturingOff, !texturingOn, stream))
        return false;
    const struct {
        uint32_t tag;
        int value;
    } rest[] = {{kTagIntegerB, integerB}, {kTagIntegerC, integerC}, {kTagIntegerD, integerD},
        {kTagTextureWidth, textureWidth}, {kTagTextureHeight, textureHeight},
        {kTagSupersampling, textureSupersampling}, {kTagStretch, stretchLimit},
        {kTagCompactness, compactnessLimit}};
    for (const auto& leaf : rest)
        if (!vyk_chunk_write_s32(leaf.tag, leaf.value, stream))
            return false;
    return vyk_chunk_end(&chunk, stream) != 0;
}

bool VProcessingSettings::read(VykStream* stream, VykProgress* progress)
{
    const bool ok = readLeaves(stream, progress);
    // Also after a failure: the leaves read before it stay, and none of them may leave its range.
    clampToRanges();
    return ok;
}

bool VProcessingSettings::readLeaves(VykStream* stream, VykProgress* progress)
{
    flagA = false;
    texturingOn = true;
    VykChunk chunk{};
    if (!vyk_chunk_open(&chunk, kTagSettings, stream))
        return false;
    while (vyk_chunk_next(&chunk, stream)) {
        if (progress && vyk_progress_is_cancelled(progress))
            return false;
        if (chunk.tag == kTagLegacyVoxels) {
            if (chunk.size != 12)
                return false;
            // Computed wide: a damaged value must not overflow.
            const int64_t n = 2 * static_cast<int64_t>(vyk_stream_read_s32(stream)) + 64;
            voxelResolution = static_cast<int>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
        } else if (int* field = intField(this, chunk.tag)) {
            if (chunk.size != 12)
                return false;
            *field = vyk_stream_read_s32(stream);
        } else if (chunk.tag == kTagFlagA || chunk.tag == kTagTexturingOff) {
            if (chunk.size != 8)
                return false;
            (chunk.tag == kTagFlagA ? flagA : texturingOn) = chunk.tag == kTagFlagA;
        }
        if (vyk_stream_error(stream))
            return false;
    }
    // A child that did not fit the container leaves the cursor short of its end.
    if (chunk.cursor != chunk.end)
        return false;
    return vyk_chunk_skip(&chunk, stream) != 0;
}

void VProcessingSettings::clampToRanges()
{
    voxelResolution = std::clamp(voxelResolution, kMinVoxelResolution, kMaxVoxelResolution);
    smoothingIterations = std::clamp(smoothingIterations, 0, kMaxSmoothingIterations);
    calibrationThreshold = std::clamp(calibrationThreshold, kMinCalibrationThreshold, kMaxCalibrationThreshold);
    stretchLimit = std::clamp(stretchLimit, kMinChartLimit, kMaxChartLimit);
    compactnessLimit = std::clamp(compactnessLimit, kMinChartLimit, kMaxChartLimit);
    textureWidth = std::clamp(textureWidth, 1, kMaxTextureSize);
    textureHeight = std::clamp(textureHeight, 1, kMaxTextureSize);
    textureSupersampling = std::clamp(textureSupersampling, 0, kMaxSupersampling);
}
