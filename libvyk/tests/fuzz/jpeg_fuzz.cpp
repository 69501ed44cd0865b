// Reads arbitrary bytes as a JPEG file with the full-size reader and with the scaled reader of the
// previews, which the dispatch of image_file_fuzz never reaches.
#include "libvyk/image_file.h"
#include "libvyk/jpeg_codec.h"
#include "libvyk/stream_memory.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vyk_image_set_max_pixels(1 << 22);
    std::vector<uint8_t> bytes(data, data + size);
    VykStream* stream = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
    vyk_image_free(vyk_image_read_jpeg(stream));
    vyk_memstream_free(stream);
    stream = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
    vyk_image_free(vyk_image_read_jpeg_scaled(stream, 320, 240));
    vyk_memstream_free(stream);
    return 0;
}
