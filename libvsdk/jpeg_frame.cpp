#include "libvsdk/jpeg_frame.h"

#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/jpeg_codec.h"
#include "libvyk/stream.h"

#include <memory>
#include <new>

namespace {

using Bytes = std::vector<uint8_t>;


struct StreamDeleter {
    void operator()(VykStream* stream) const { vyk_stream_free(stream); }
};

// The coder writes straight into the frame's vector, which grows with the data, so no frame is
// too large for it and the data is never copied out of a second buffer.
int64_t append(void* handle, const void* data, int64_t count)
{
    if (count <= 0)
        return 0;
    Bytes& out = *static_cast<Bytes*>(handle);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    try {
        out.insert(out.end(), bytes, bytes + count);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return count;
}

int64_t tell(void* handle)
{
    return static_cast<int64_t>(static_cast<Bytes*>(handle)->size());
}

int no_error(void*)
{
    return 0;
}

} // namespace

int vsdk_encode_jpeg_frame(const VykImage* image, int quality, std::vector<uint8_t>& out)
{
    out.clear();
    if (!image || !image->pixels || image->width <= 0 || image->height <= 0)
        return 0;
    VykImagePtr colour;
    if (image->format == VYK_PIXEL_GRAY8) {
        colour.reset(vyk_image_convert(image, VYK_PIXEL_RGB24));
        if (!colour)
            return 0;
        image = colour.get();
    }
    std::unique_ptr<VykStream, StreamDeleter> stream(
        vyk_stream_new(&out, no_error, nullptr, tell, nullptr, append));
    if (!stream || !vyk_image_write_jpeg(image, stream.get(), quality)) {
        out.clear();
        return 0;
    }
    return out.empty() ? 0 : 1;
}
