// Reads arbitrary bytes through the codec dispatch: the first byte chooses the file type (its
// value modulo 9), the rest is the file. Covers the PNG, JPEG and TIFF readers with the others.
#include "libvyk/image_file.h"
#include "libvyk/stream_memory.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    vyk_image_set_max_pixels(1 << 22);
    std::vector<uint8_t> bytes(data + 1, data + size);
    VykStream* stream = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
    vyk_image_free(vyk_image_read(stream, data[0] % 9, VYK_PIXEL_RGB24));
    vyk_memstream_free(stream);
    return 0;
}
