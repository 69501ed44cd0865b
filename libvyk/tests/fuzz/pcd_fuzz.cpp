// Reads arbitrary bytes as a PhotoCD image pack at the lowest resolution: as they are (cut files),
// and padded with zeros to the length of that resolution's data, so that the decoding itself runs.
#include "libvyk/image_file.h"
#include "libvyk/pcd_codec.h"
#include "libvyk/stream_memory.h"

#include <vector>

namespace {

constexpr size_t kResolution1End = 8192 + 192 * 128 * 3 / 2;

void read(std::vector<uint8_t>& bytes)
{
    VykStream* stream = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
    vyk_image_free(vyk_image_read_pcd(stream, 1));
    vyk_memstream_free(stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    read(bytes);
    if (bytes.size() < kResolution1End) {
        bytes.resize(kResolution1End, 0);
        read(bytes);
    }
    return 0;
}
