/*
 * Decodes one of the three lowest resolutions of a PhotoCD image pack. vyk_image_read_pcd checks
 * the signature at offsets from the stream's starting position, reads the interleaved luma and
 * half-size chroma planes, doubles the chroma planes, converts the three through
 * vyk_pcd_ycc_to_rgb and turns the result by the orientation byte. The conversion tables are one
 * function-local static shared by every call.
 */
#include "libvyk/pcd_codec.h"

#include "libvyk/codec_support.h"
#include "libvyk/image_ops.h"
#include "libvyk/stream.h"

#include <cstring>

using namespace vyk_codec;

namespace {

constexpr int64_t kOrientationOffset = 72;
constexpr int64_t kSignatureOffset = 2048;
constexpr int64_t kDataOffsets[3] = { 8192, 47104, 196608 };
constexpr int kWidths[3] = { 192, 384, 768 };

// Fixed-point (8 fractional bits) contributions of each byte value to the 10-bit channels.
struct Tables {
    int32_t luma[256], red_c2[256], green_c2[256], green_c1[256], blue_c1[256];
    Tables()
    {
        for (int i = 0; i < 256; ++i) {
            luma[i] = 1391 * i;
            red_c2[i] = 1865 * i - 255023;
            green_c2[i] = 199313 - 949 * i;
            green_c1[i] = -441 * i;
            blue_c1[i] = 2271 * i - 353784;
        }
    }
};

const Tables& tables()
{
    static const Tables t; // built once; concurrent first calls wait for it
    return t;
}

// Drops the 8 fractional bits, clamps to 0..1023 and keeps the top 8 bits; e.g. luma byte 100
// alone gives 139100, >> 8 is 543, >> 2 is 135.
uint8_t to_byte(int32_t v)
{
    v >>= 8;
    v = v < 0 ? 0 : v > 1023 ? 1023 : v;
    return static_cast<uint8_t>(v >> 2);
}

} // namespace

void vyk_pcd_init_tables(void)
{
    // Builds the tables ahead of the first conversion.
    tables();
}

VykImage* vyk_pcd_ycc_to_rgb(const VykImage* luma, const VykImage* c1, const VykImage* c2)
{
    if (!luma || !c1 || !c2)
        return nullptr;
    // All three planes must be gray-8 at luma's size, so the chroma planes have to be brought to
    // full size first.
    for (const VykImage* p : { luma, c1, c2 })
        if (p->format != VYK_PIXEL_GRAY8 || p->width != luma->width || p->height != luma->height)
            return nullptr;
    VykImage* rgb = vyk_image_new(VYK_PIXEL_RGB24, luma->width, luma->height);
    if (!rgb)
        return nullptr;
    const Tables& t = tables();
    const int64_t n = int64_t { luma->width } * luma->height;
    for (int64_t i = 0; i < n; ++i) {
        const int32_t l = t.luma[luma->pixels[i]];
        const uint8_t a = c1->pixels[i], b = c2->pixels[i];
        uint8_t* p = rgb->pixels + 3 * i;
        p[0] = to_byte(l + t.red_c2[b]);
        p[1] = to_byte(l + t.green_c1[a] + t.green_c2[b]);
        p[2] = to_byte(l + t.blue_c1[a]);
    }
    return rgb;
}

VykImage* vyk_image_read_pcd(VykStream* stream, int resolution)
{
    if (!stream || resolution < 1 || resolution > 3)
        return nullptr;
    // Height is two thirds of width: 192 gives 128, 384 gives 256, 768 gives 512.
    const int w = kWidths[resolution - 1], h = w * 2 / 3;
    // Every offset counts from where the stream stands now, so a pack inside a larger stream is
    // read in place.
    const int64_t start = vyk_stream_tell(stream);
    uint8_t orientation = 0;
    char signature[7];
    if (!vyk_stream_seek(stream, start + kOrientationOffset, 0)
        || vyk_stream_read(stream, &orientation, 1) != 1
        || !vyk_stream_seek(stream, start + kSignatureOffset, 0) || vyk_stream_read(stream, signature, 7) != 7
        || std::memcmp(signature, "PCD_IPI", 7) != 0)
        return nullptr;
    if (!vyk_stream_seek(stream, start + kDataOffsets[resolution - 1], 0))
        return nullptr;

    ImagePtr luma(vyk_image_new(VYK_PIXEL_GRAY8, w, h));
    ImagePtr c1(vyk_image_new(VYK_PIXEL_GRAY8, w / 2, h / 2));
    ImagePtr c2(vyk_image_new(VYK_PIXEL_GRAY8, w / 2, h / 2));
    if (!luma || !c1 || !c2)
        return nullptr;
    // Each of the h/2 groups holds two luma rows, then one row of each chroma plane; at resolution
    // 1 that is 64 groups of 384 + 96 + 96 bytes.
    for (int g = 0; g < h / 2; ++g) {
        if (vyk_stream_read(stream, luma->pixels + int64_t { 2 } * g * w, 2 * w) != 2 * w
            || vyk_stream_read(stream, c1->pixels + int64_t { g } * (w / 2), w / 2) != w / 2
            || vyk_stream_read(stream, c2->pixels + int64_t { g } * (w / 2), w / 2) != w / 2)
            return fail(VYK_IMAGE_ERR_IO);
    }
    ImagePtr c1_full(vyk_image_double(c1.get()));
    ImagePtr c2_full(vyk_image_double(c2.get()));
    if (!c1_full || !c2_full)
        return nullptr;
    ImagePtr rgb(vyk_pcd_ycc_to_rgb(luma.get(), c1_full.get(), c2_full.get()));
    // Only the low two bits of the orientation byte count; 0 returns the image as read, any other
    // code returns what vyk_image_rotate makes, while rgb is still freed by its ImagePtr.
    const int code = orientation & 3;
    if (!rgb || code == 0)
        return rgb.release();
    return vyk_image_rotate(rgb.get(), code);
}

VykImage* vyk_image_load_pcd(const char* path, int resolution)
{
    return load_file(path, 0, [=](VykStream* s) { return vyk_image_read_pcd(s, resolution); });
}
