// Reads arbitrary bytes as a BMP file.
#include "libvyk/bmp_codec.h"
#include "libvyk/image_file.h"
#include "libvyk/stream_memory.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vyk_image_set_max_pixels(1 << 22);
    std::vector<uint8_t> bytes(data, data + size);
    VykStream* stream = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
    vyk_image_free(vyk_image_read_bmp(stream));
    vyk_memstream_free(stream);
    return 0;
}
