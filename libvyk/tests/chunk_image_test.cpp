#include "libvyk/chunk_image.h"

#include "libvyk/chunk.h"
#include "libvyk/png_codec.h"
#include "libvyk/tests/codec_test_support.h"

using namespace codec_test;

namespace {

// Noise compresses worse than its raw size: the case a fixed 1.5 x buffer could not hold.
ImagePtr noise(VykPixelFormat format, int width, int height)
{
    ImagePtr image(vyk_image_new(format, width, height));
    uint32_t state = 12345;
    const size_t n = size_t { (format >> 28) } * width * height;
    for (size_t i = 0; i < n; ++i) {
        state = state * 1103515245u + 12345u;
        image->pixels[i] = static_cast<uint8_t>(state >> 23);
    }
    return image;
}

TEST(ChunkImage, LeafHoldsAPngOfAnySize)
{
    struct Case {
        VykPixelFormat format;
        int width, height;
    } cases[] = {
        { VYK_PIXEL_RGBA32, 1, 1 },
        { VYK_PIXEL_GRAY8, 1, 1 },
        { VYK_PIXEL_RGB24, 2, 3 },
        { VYK_PIXEL_GRAY8, 5, 1 },
        { VYK_PIXEL_RGBA32, 64, 48 },
        { VYK_PIXEL_RGB24, 300, 7 },
    };
    for (int order : { 1, 0 })
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " order " << order);
            ImagePtr image = noise(c.format, c.width, c.height);
            StreamPtr stream(vyk_memstream_new(nullptr, 0));
            vyk_stream_set_byte_order(stream.get(), order);
            ASSERT_TRUE(vyk_chunk_write_u32(0x10, 7, stream.get()));
            ASSERT_EQ(vyk_chunk_write_image(0x20, image.get(), stream.get()), 1);
            ASSERT_TRUE(vyk_chunk_write_u32(0x30, 9, stream.get()));
            const int64_t total = vyk_stream_tell(stream.get());

            ASSERT_TRUE(vyk_stream_seek(stream.get(), 12, 0));
            VykChunk leaf {};
            ASSERT_TRUE(vyk_chunk_read_header(&leaf, stream.get()));
            EXPECT_EQ(leaf.tag, 0x20u);
            EXPECT_EQ(leaf.end, total - 12);
            ImagePtr back(vyk_image_read_png(stream.get()));
            ASSERT_TRUE(back);
            EXPECT_EQ(vyk_stream_tell(stream.get()), leaf.end); // the PNG fills the payload exactly
            EXPECT_EQ(back->format, c.format);
            EXPECT_EQ(
                0, std::memcmp(back->pixels, image->pixels, size_t { c.format >> 28 } * c.width * c.height));
        }
}

TEST(ChunkImage, RefusedImagesAndFailedWritesLeaveNoLeaf)
{
    ImagePtr ycbcr = make_pattern(VYK_PIXEL_YCBCR24);
    StreamPtr stream(vyk_memstream_new(nullptr, 0));
    EXPECT_EQ(vyk_chunk_write_image(0x20, ycbcr.get(), stream.get()), 0);
    EXPECT_EQ(vyk_stream_tell(stream.get()), 0);
    EXPECT_EQ(vyk_chunk_write_image(0x20, nullptr, stream.get()), 0);
    ImagePtr rgb = make_pattern(VYK_PIXEL_RGB24);
    for (size_t capacity : { 0, 4, 8, 60 })
        EXPECT_EQ(
            encode_into(capacity, [&](VykStream* s) { return vyk_chunk_write_image(0x20, rgb.get(), s); }),
            0);
}

} // namespace
