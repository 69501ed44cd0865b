#include "libvsdk/swf_writer.h"

#include "libvsdk/swf_records.h"
#include "libvsdk/tests/movie_test_support.h"
#include "libvsdk/vsdk.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace movie_test;

namespace {

enum { End = 0, Show = 1, Shape = 2, Jpeg = 21, Place = 26, Remove = 28 };

// Writes a movie: the slot count first (when not negative), then each (index, image) in order.
Bytes write_swf(int count, const std::vector<std::pair<int, const VykImage*>>& frames, int* result = nullptr)
{
    return write_to_memory(
        [&](VykStream* s) {
            VsdkSwf* swf = vsdk_swf_new(s);
            EXPECT_TRUE(swf);
            if (count >= 0) {
                EXPECT_EQ(vsdk_swf_set_frame_count(swf, count), 1);
            }
            for (const auto& [index, image] : frames)
                EXPECT_EQ(vsdk_swf_add_frame(swf, index, image), 1) << index;
            return vsdk_swf_finish(swf);
        },
        result);
}

std::vector<int> codes(const SwfFile& swf)
{
    std::vector<int> out;
    for (const SwfTag& t : swf.tags)
        out.push_back(t.code);
    return out;
}

TEST(SwfWriter, ModuleComesUpOnce)
{
    EXPECT_EQ(vsdk_init(), 1);
    EXPECT_EQ(vsdk_init(), 1);
}

TEST(SwfWriter, ThirtySixFramesMakeAThreeSecondMovieOfTheFrameSize)
{
    std::vector<ImagePtr> images;
    std::vector<std::pair<int, const VykImage*>> frames;
    for (int k = 0; k < 36; ++k) {
        images.push_back(make_frame(320, 240, k, k % 2 ? VYK_PIXEL_BGRA32 : VYK_PIXEL_RGB24));
        frames.push_back({ k, images.back().get() });
    }
    int result = 0;
    const Bytes file = write_swf(36, frames, &result);
    EXPECT_EQ(result, 1);
    const SwfFile swf = parse_swf(file);
    ASSERT_TRUE(swf.ok);
    EXPECT_EQ(swf.signature, "FWS") << "uncompressed";
    EXPECT_EQ(swf.version, 6);
    EXPECT_EQ(swf.length, file.size());
    EXPECT_EQ(swf.frame.xmin, 0);
    EXPECT_EQ(swf.frame.xmax, 6400);
    EXPECT_EQ(swf.frame.ymin, 0);
    EXPECT_EQ(swf.frame.ymax, 4800);
    EXPECT_EQ(file[8 + 8], 0x00) << "rate 12.0 in 8.8, little-endian";
    EXPECT_EQ(file[8 + 9], 0x0c);
    EXPECT_EQ(swf.count, 36u);
    EXPECT_EQ(swf.count * 256 / swf.rate, 3u) << "seconds";
    int shown = 0;
    for (const SwfTag& t : swf.tags)
        shown += t.code == Show;
    EXPECT_EQ(shown, 36);
}

TEST(SwfWriter, EachSlotDefinesReplacesAndShowsItsPicture)
{
    ImagePtr a = make_frame(16, 12, 0), b = make_frame(16, 12, 1), c = make_frame(8, 4, 2);
    // Slot 2 stays empty: a bare ShowFrame that keeps slot 1's picture.
    const Bytes file = write_swf(4, { { 0, a.get() }, { 3, c.get() }, { 1, b.get() } });
    const SwfFile swf = parse_swf(file);
    ASSERT_TRUE(swf.ok);
    EXPECT_EQ(codes(swf),
        (std::vector<int> { Jpeg, Shape, Place, Show, Jpeg, Shape, Remove, Place, Show, Show, Jpeg, Shape,
            Remove, Place, Show, End }));
    EXPECT_EQ(swf.count, 4u);

    const VykImage* images[] = { a.get(), b.get(), nullptr, c.get() };
    size_t t = 0;
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        const VykImage* image = images[slot];
        if (!image) {
            EXPECT_EQ(swf.tags[t++].code, Show);
            continue;
        }
        const SwfTag& jpeg = swf.tags[t++];
        const uint32_t bitmap = le16(&file[jpeg.body]);
        ImagePtr decoded = decode_jpeg(&file[jpeg.body + 2], jpeg.length - 2);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, image->width);
        EXPECT_EQ(decoded->height, image->height);

        const SwfTag& shape_tag = swf.tags[t++];
        const SwfShape shape = parse_shape(&file[shape_tag.body], shape_tag.length);
        ASSERT_TRUE(shape.ok);
        const int32_t w = image->width * 20, h = image->height * 20;
        EXPECT_EQ(shape.bounds.xmax, w);
        EXPECT_EQ(shape.bounds.ymax, h);
        EXPECT_EQ(shape.fill_type, 0x41u) << "clipped bitmap fill";
        EXPECT_EQ(shape.bitmap, bitmap);
        EXPECT_EQ(shape.scale_x, 20 << 16);
        EXPECT_EQ(shape.scale_y, 20 << 16);
        EXPECT_FALSE(shape.rotates);
        EXPECT_EQ(shape.translate_x, 0);
        EXPECT_EQ(shape.fill1, 1u);
        const std::vector<std::pair<int32_t, int32_t>> outline { { 0, 0 }, { w, 0 }, { w, h }, { 0, h },
            { 0, 0 } };
        EXPECT_EQ(shape.path, outline);

        if (slot > 0) {
            const SwfTag& remove = swf.tags[t++];
            ASSERT_EQ(remove.code, Remove);
            EXPECT_EQ(le16(&file[remove.body]), 1u) << "depth";
        }
        const SwfTag& place = swf.tags[t++];
        ASSERT_EQ(place.length, 5u);
        EXPECT_EQ(file[place.body], 0x02) << "places a character";
        EXPECT_EQ(le16(&file[place.body + 1]), 1u) << "depth";
        EXPECT_EQ(le16(&file[place.body + 3]), shape.id);
        EXPECT_EQ(swf.tags[t++].code, Show);
    }
    // Character ids are unique across the movie.
    std::vector<uint32_t> ids;
    for (const SwfTag& tag : swf.tags)
        if (tag.code == Jpeg || tag.code == Shape)
            ids.push_back(le16(&file[tag.body]));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST(SwfWriter, SlotZeroSetsTheFrameSize)
{
    ImagePtr small = make_frame(10, 5, 0), other = make_frame(30, 20, 1);
    struct Case {
        std::vector<std::pair<int, const VykImage*>> frames;
        int32_t width, height;
    } cases[] = {
        { {}, 11000, 8000 }, { { { 1, other.get() } }, 11000, 8000 },
        { { { 1, other.get() }, { 0, small.get() } }, 200, 100 },
        { { { 0, small.get() }, { 0, other.get() } }, 600, 400 }, // the later image replaces
    };
    for (const Case& c : cases) {
        const SwfFile swf = parse_swf(write_swf(-1, c.frames));
        ASSERT_TRUE(swf.ok);
        EXPECT_EQ(swf.frame.xmax, c.width);
        EXPECT_EQ(swf.frame.ymax, c.height);
    }
}

TEST(SwfWriter, AnIndexBeyondTheCountGrowsIt)
{
    ImagePtr image = make_frame(4, 4, 0);
    struct Case {
        int count;
        int index;
        uint32_t expected;
    } cases[] = { { 0, 0, 1 }, { 3, 5, 6 }, { 10, 2, 10 }, { 0, VSDK_SWF_MAX_FRAMES - 1, 32767 } };
    for (const Case& c : cases) {
        const SwfFile swf = parse_swf(write_swf(c.count, { { c.index, image.get() } }));
        ASSERT_TRUE(swf.ok);
        EXPECT_EQ(swf.count, c.expected);
        int shown = 0;
        for (const SwfTag& t : swf.tags)
            shown += t.code == Show;
        EXPECT_EQ(shown, static_cast<int>(c.expected));
    }
}

TEST(SwfWriter, ASmallerCountDropsTheSlotsBeyond)
{
    ImagePtr image = make_frame(4, 4, 0);
    const Bytes file = write_to_memory([&](VykStream* s) {
        VsdkSwf* swf = vsdk_swf_new(s);
        vsdk_swf_add_frame(swf, 0, image.get());
        vsdk_swf_add_frame(swf, 4, image.get());
        EXPECT_EQ(vsdk_swf_set_frame_count(swf, 2), 1);
        return vsdk_swf_finish(swf);
    });
    const SwfFile swf = parse_swf(file);
    ASSERT_TRUE(swf.ok);
    EXPECT_EQ(swf.count, 2u);
    EXPECT_EQ(codes(swf), (std::vector<int> { Jpeg, Shape, Place, Show, Show, End }));
}

TEST(SwfWriter, RefusedFramesAreReportedAndLeaveTheMovieAlone)
{
    ImagePtr good = make_frame(8, 8, 0);
    ImagePtr empty(vyk_image_new(VYK_PIXEL_RGB24, 0, 8));
    VykImage no_pixels = *good;
    no_pixels.pixels = nullptr;
    struct Case {
        const char* what;
        int index;
        const VykImage* image;
    } cases[] = {
        { "negative index", -1, good.get() },
        { "index at the frame limit", VSDK_SWF_MAX_FRAMES, good.get() },
        { "no image", 0, nullptr },
        { "empty image", 0, empty.get() },
        { "no pixels", 0, &no_pixels },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int result = 0;
        const Bytes file = write_to_memory(
            [&](VykStream* s) {
                VsdkSwf* swf = vsdk_swf_new(s);
                EXPECT_EQ(vsdk_swf_set_frame_count(swf, 2), 1);
                EXPECT_EQ(vsdk_swf_add_frame(swf, c.index, c.image), 0);
                return vsdk_swf_finish(swf);
            },
            &result);
        EXPECT_EQ(result, 1);
        const SwfFile swf = parse_swf(file);
        ASSERT_TRUE(swf.ok);
        EXPECT_EQ(swf.count, 2u);
        EXPECT_EQ(codes(swf), (std::vector<int> { Show, Show, End }));
    }
    EXPECT_EQ(vsdk_swf_add_frame(nullptr, 0, good.get()), 0);
    EXPECT_EQ(vsdk_swf_set_frame_count(nullptr, 1), 0);
    EXPECT_EQ(vsdk_swf_new(nullptr), nullptr);
    EXPECT_EQ(vsdk_swf_finish(nullptr), 0);
    vsdk_swf_free(nullptr);
    StreamPtr stream(vyk_memstream_new(nullptr, 0));
    VsdkSwf* swf = vsdk_swf_new(stream.get());
    EXPECT_EQ(vsdk_swf_set_frame_count(swf, -1), 0);
    EXPECT_EQ(vsdk_swf_set_frame_count(swf, VSDK_SWF_MAX_FRAMES + 1), 0);
    EXPECT_EQ(vsdk_swf_set_frame_count(swf, VSDK_SWF_MAX_FRAMES), 1);
    EXPECT_EQ(vsdk_swf_add_frame(swf, 1, good.get()), 1);
    vsdk_swf_free(swf);
    EXPECT_EQ(vyk_memstream_get_size(stream.get()), 0) << "an abandoned writer writes nothing";
}

TEST(SwfWriter, NoisyFramesNeedNotFitTheirPixelCount)
{
    // JPEG data of a tiny noisy frame is many times its w * h bytes.
    ImagePtr noise(vyk_image_new(VYK_PIXEL_RGB24, 6, 5));
    uint32_t state = 1;
    for (int i = 0; i < 6 * 5 * 3; ++i) {
        state = state * 214013 + 2531011;
        noise->pixels[i] = static_cast<uint8_t>(state >> 16);
    }
    const Bytes file = write_swf(1, { { 0, noise.get() } });
    const SwfFile swf = parse_swf(file);
    ASSERT_TRUE(swf.ok);
    ASSERT_EQ(swf.tags[0].code, Jpeg);
    EXPECT_GT(swf.tags[0].length - 2, 6u * 5u);
    ImagePtr back = decode_jpeg(&file[swf.tags[0].body + 2], swf.tags[0].length - 2);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 6);
}

TEST(SwfWriter, WideFramesSplitEdgesIntoReachableSteps)
{
    // 4000 pixels are 80000 twips, more than one straight edge can cover.
    ImagePtr wide = make_frame(4000, 2, 0);
    const Bytes file = write_swf(1, { { 0, wide.get() } });
    const SwfFile swf = parse_swf(file);
    ASSERT_TRUE(swf.ok);
    const SwfTag& tag = swf.tags[1];
    ASSERT_EQ(tag.code, Shape);
    const SwfShape shape = parse_shape(&file[tag.body], tag.length);
    ASSERT_TRUE(shape.ok);
    EXPECT_EQ(shape.bounds.xmax, 80000);
    ASSERT_GT(shape.path.size(), 5u);
    const std::pair<int32_t, int32_t> corners[] = { { 80000, 0 }, { 80000, 40 }, { 0, 40 }, { 0, 0 } };
    for (const auto& corner : corners)
        EXPECT_NE(std::find(shape.path.begin(), shape.path.end(), corner), shape.path.end());
    EXPECT_EQ(shape.path.back(), std::make_pair(0, 0));
    for (size_t i = 1; i < shape.path.size(); ++i) {
        const auto [x0, y0] = shape.path[i - 1];
        const auto [x1, y1] = shape.path[i];
        EXPECT_TRUE(x0 == x1 || y0 == y1) << "axis-aligned";
        EXPECT_LE(std::abs(x1 - x0) + std::abs(y1 - y0), 65535);
    }
}

TEST(SwfWriter, AFailingStreamIsReported)
{
    ImagePtr image = make_frame(16, 16, 0);
    uint8_t small[64];
    StreamPtr stream(vyk_memstream_new(small, sizeof small));
    VsdkSwf* swf = vsdk_swf_new(stream.get());
    ASSERT_EQ(vsdk_swf_add_frame(swf, 0, image.get()), 1);
    EXPECT_EQ(vsdk_swf_finish(swf), 0);
}

} // namespace
