#include "libvsdk/jpeg_frame.h"

#include "libvsdk/tests/movie_test_support.h"

#include <gtest/gtest.h>

using namespace movie_test;

namespace {

TEST(JpegFrame, EveryFrameLayoutCodesAsColour)
{
    for (VykPixelFormat format : { VYK_PIXEL_RGB24, VYK_PIXEL_BGRA32, VYK_PIXEL_RGBA32, VYK_PIXEL_GRAY8 }) {
        SCOPED_TRACE(format);
        ImagePtr image;
        if (format == VYK_PIXEL_GRAY8) {
            image.reset(vyk_image_new(format, 20, 10));
            for (int i = 0; i < 200; ++i)
                image->pixels[i] = static_cast<uint8_t>(i);
        } else {
            image = make_frame(20, 10, 1, format);
        }
        Bytes jpeg { 1, 2, 3 };
        ASSERT_EQ(vsdk_encode_jpeg_frame(image.get(), 90, jpeg), 1);
        ImagePtr back = decode_jpeg(jpeg.data(), jpeg.size());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->format, VYK_PIXEL_RGB24) << "three components";
        EXPECT_EQ(back->width, 20);
        EXPECT_EQ(back->height, 10);
    }
}

TEST(JpegFrame, NothingToCodeLeavesNoData)
{
    ImagePtr empty(vyk_image_new(VYK_PIXEL_RGB24, 0, 0));
    ImagePtr good = make_frame(4, 4, 0);
    VykImage no_pixels = *good;
    no_pixels.pixels = nullptr;
    const VykImage* cases[] = { nullptr, empty.get(), &no_pixels };
    for (const VykImage* image : cases) {
        Bytes jpeg { 1, 2, 3 };
        EXPECT_EQ(vsdk_encode_jpeg_frame(image, 90, jpeg), 0);
        EXPECT_TRUE(jpeg.empty());
    }
}

} // namespace
