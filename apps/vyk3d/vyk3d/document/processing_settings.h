// VProcessingSettings: the parameters that steer the processing pipeline.
//
// A plain copyable value. The document owns one, writes it into the project file and hands a
// copy to the worker whenever it changes; the steps only read their copy. Reentrant.
#pragma once

struct VykProgress;
struct VykStream;

class VProcessingSettings
{
public:
    // The ranges of the values the steps read. The voxel resolution, texture sizes and
    // supersampling size memory, the texture sizes and the limits divide, the smoothing iterations
    // and the threshold steer loops and a tolerance.
    static constexpr int kMinVoxelResolution = 4;
    static constexpr int kMaxVoxelResolution = 1024;
    static constexpr int kMaxSmoothingIterations = 1000000;
    static constexpr int kMinCalibrationThreshold = 1;
    static constexpr int kMaxCalibrationThreshold = 100;
    static constexpr int kMinChartLimit = 1; // percent, stretch and compactness limits
    static constexpr int kMaxChartLimit = 10000;
    static constexpr int kMaxTextureSize = 8192;
    static constexpr int kMaxSupersampling = 7;

    bool operator==(const VProcessingSettings& other) const = default;

    // The settings container 0x80001100: 11 integer leaves, plus the flags 0x1104 (flag A set) and
    // 0x1105 (texturing off) only when they differ from their defaults. False at the first failed
    // write.
    bool write(VykStream* stream, VykProgress* progress) const;
    // Reads the container written by write(), and 0x1101 of older files. Flags absent from the
    // file read as their defaults; other fields keep their values until their leaf is read, and a
    // failed read keeps what was read before the failure. False on another tag, a known leaf of
    // the wrong size, a stream error or cancellation. Whatever the result, the values the steps
    // read are clamped into their ranges afterwards.
    bool read(VykStream* stream, VykProgress* progress);
    // Puts every value a step reads into its range (the constants above). Flag A and integers B,
    // C and D are read by no step and stay as they are.
    void clampToRanges();

    int voxelResolution = 96; // the voxel grid is n x n x n
    int smoothingIterations = 48;
    int calibrationThreshold = 50; // the calibrate step detects with (100 - value + 1) * 0.001
    bool flagA = false; // stored and compared, read by no step
    bool texturingOn = true;
    int integerB = 30; // stored and compared; a change clears the texture mesh
    int integerC = 10;
    int integerD = -1;
    int stretchLimit = 150; // percent
    int compactnessLimit = 125; // percent
    int textureWidth = 512;
    int textureHeight = 512;
    int textureSupersampling = 0; // samples value + 1 times per texel direction

private:
    bool readLeaves(VykStream* stream, VykProgress* progress);
};
