#include "libvsdk/jpeg_frame.h"

#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/jpeg_codec.h"
#include "libvyk/stream_memory.h"

#include <memory>
#include <new>

namespace {

struct StreamDeleter {
    void operator()(VykStream* stream) const { vyk_memstream_free(stream); }
};

struct ImageDeleter {
    void operator()(VykImage* image) const { vyk_image_free(image); }
};

} // namespace

int vsdk_encode_jpeg_frame(const VykImage* image, int quality, std::vector<uint8_t>& out)
{
    out.clear();
    if (!image || !image->pixels || image->width <= 0 || image->height <= 0)
        return 0;
    std::unique_ptr<VykImage, ImageDeleter> colour;
    if (image->format == VYK_PIXEL_GRAY8) {
        colour.reset(vyk_image_convert(image, VYK_PIXEL_RGB24));
        if (!colour)
            return 0;
        image = colour.get();
    }
    // The stream's own buffer grows with the data, so no frame is too large for it.
    std::unique_ptr<VykStream, StreamDeleter> stream(vyk_memstream_new(nullptr, 65536));
    if (!stream || !vyk_image_write_jpeg(image, stream.get(), quality))
        return 0;
    const uint8_t* data = vyk_memstream_get_data(stream.get());
    const int64_t size = vyk_memstream_get_size(stream.get());
    if (!data || size <= 0)
        return 0;
    try {
        out.assign(data, data + size);
    } catch (const std::bad_alloc&) {
        out.clear();
        return 0;
    }
    return 1;
}
