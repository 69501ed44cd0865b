// Reads any input as each of the calibration text files: the record dump, the intrinsics settings,
// the camera file (through a scratch file, as the readers take paths) and the camera description
// (through a memory stream). A record that was read must be writable again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "calibration/calib_record.h"
#include "calibration/calib_text.h"
#include "calibration/intrinsics.h"

#include "libvyk/stream_memory.h"
#include "libvyk/tests/test_support.h"

namespace {

// One scratch file per process in a folder of its own, removed at exit.
const std::string& scratch_path()
{
    static const vyk_test::ScratchDir dir("vyk_calib_text_fuzz");
    static const std::string path = dir.file("input.txt");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = scratch_path();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    VykCalib* calib = vyk_calib_new();
    if (calib && vyk_calib_read_text(calib, path.c_str()))
        vyk_calib_write_text(calib, path.c_str());
    vyk_calib_free(calib);

    VykIntrinsics intrinsics;
    vyk_intrinsics_init(&intrinsics);
    vyk_intrinsics_read_text(&intrinsics, path.c_str());
    VykMat3 K, R;
    VykVec3 t;
    vyk_camera_read_text(path.c_str(), &K, &R, &t);

    VykStream* stream = vyk_memstream_new(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
    vyk_calib_free(vyk_calib_read_camera_description(stream));
    vyk_memstream_free(stream);
    return 0;
}
