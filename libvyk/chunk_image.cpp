#include "libvyk/chunk_image.h"

#include "libvyk/image_file.h"
#include "libvyk/stream.h"
#include "libvyk/stream_memory.h"

int vyk_chunk_write_image(uint32_t tag, const VykImage* image, VykStream* stream)
{
    if (!image || !stream || image->width <= 0 || image->height <= 0)
        return 0;
    // Photographs compress to well below their raw size; the buffer grows for the rare image that
    // does not (tiny and noisy ones).
    const int64_t raw = int64_t { image->format >> 28 } * image->width * image->height;
    VykStream* memory = vyk_memstream_new(nullptr, raw * 3 / 2 + 4096);
    if (!memory)
        return 0;
    int result = vyk_image_write(image, memory, VYK_IMAGE_FILE_PNG);
    const int64_t length = vyk_memstream_get_size(memory);
    if (result && length + 8 <= int64_t { UINT32_MAX }) {
        result = vyk_stream_write_u32(stream, tag)
            && vyk_stream_write_u32(stream, static_cast<uint32_t>(8 + length)) && !vyk_stream_error(stream)
            && vyk_stream_write(stream, vyk_memstream_get_data(memory), length) == length;
    } else {
        result = 0;
    }
    vyk_memstream_free(memory);
    return result ? 1 : 0;
}
