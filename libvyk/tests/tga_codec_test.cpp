#include "libvyk/tga_codec.h"

#include "libvyk/tests/codec_test_support.h"

using namespace codec_test;

namespace {

ImagePtr read_tga(const Bytes& bytes)
{
    return decode(bytes, vyk_image_read_tga);
}

Bytes header(int type, int depth, int descriptor, int width = kWidth, int height = kHeight)
{
    Bytes b(18, 0);
    b[2] = static_cast<uint8_t>(type);
    put_u16le(b, 12, static_cast<uint16_t>(width));
    put_u16le(b, 14, static_cast<uint16_t>(height));
    b[16] = static_cast<uint8_t>(depth);
    b[17] = static_cast<uint8_t>(descriptor);
    return b;
}

// The BGR-24 pixels of an image in the file order of an origin corner.
Bytes file_order(const VykImage* bgr, int origin)
{
    Bytes out;
    for (int r = 0; r < bgr->height; ++r)
        for (int c = 0; c < bgr->width; ++c) {
            const int y = origin & 2 ? r : bgr->height - 1 - r;
            const int x = origin & 1 ? bgr->width - 1 - c : c;
            const uint8_t* p = bgr->pixels + (y * bgr->width + x) * 3;
            out.insert(out.end(), p, p + 3);
        }
    return out;
}

// Run-length coding whose packets run across row ends: a run while pixels repeat, else raw
// packets of up to 7 pixels.
Bytes run_length(const Bytes& pixels)
{
    Bytes out;
    const size_t n = pixels.size() / 3;
    for (size_t i = 0; i < n;) {
        size_t run = 1;
        while (i + run < n && run < 128 && std::memcmp(&pixels[3 * i], &pixels[3 * (i + run)], 3) == 0)
            ++run;
        if (run > 1) {
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), &pixels[3 * i], &pixels[3 * i] + 3);
        } else {
            run = std::min<size_t>(7, n - i);
            out.push_back(static_cast<uint8_t>(run - 1));
            out.insert(out.end(), &pixels[3 * i], &pixels[3 * (i + run)]);
        }
        i += run;
    }
    return out;
}

TEST(TgaCodec, ReadsColourMappedFilesOfAnotherWriter)
{
    ImagePtr p = read_tga(fixture("pil_p.tga"));
    ASSERT_TRUE(p);
    ASSERT_EQ(p->format, VYK_PIXEL_INDEXED8);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int index = (x + 3 * y) % 16;
            ASSERT_EQ(p->pixels[y * kWidth + x], index);
            const Rgba want = pattern(index, 1);
            EXPECT_EQ(pixel(p.get(), x, y), (Rgba { want[0], want[1], want[2], 255 }));
        }
}

TEST(TgaCodec, EveryOriginCornerAndCodingReadsToTheSameImage)
{
    ImagePtr source = make_pattern(VYK_PIXEL_BGR24);
    // Rows 0 and 1 of one colour, so that a run crosses a row end as well.
    for (int i = 0; i < 2 * kWidth; ++i)
        std::memcpy(source->pixels + 3 * i, "\x10\x20\x30", 3);
    for (int origin = 0; origin < 4; ++origin)
        for (bool rle : { false, true }) {
            SCOPED_TRACE(origin * 2 + rle);
            const Bytes pixels = file_order(source.get(), origin);
            Bytes file = header(rle ? 10 : 2, 24, origin << 4);
            const Bytes data = rle ? run_length(pixels) : pixels;
            file.insert(file.end(), data.begin(), data.end());
            ImagePtr image = read_tga(file);
            ASSERT_TRUE(image);
            EXPECT_EQ(0, std::memcmp(image->pixels, source->pixels, kWidth * kHeight * 3));
        }
}

TEST(TgaCodec, ColorMapEntriesOfEverySize)
{
    struct Case {
        int bits;
        Bytes entry;
        Rgba color;
    } cases[] = {
        { 15, { 0x1f, 0x7c }, { 248, 0, 248, 255 } }, // red 31, blue 31
        { 16, { 0xe0, 0x03 }, { 0, 248, 0, 255 } },
        { 24, { 1, 2, 3 }, { 3, 2, 1, 255 } },
        { 32, { 1, 2, 3, 4 }, { 3, 2, 1, 255 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        Bytes file = header(1, 8, 0x20, 1, 1);
        file[1] = 1;
        put_u16le(file, 3, 7); // the one entry is index 7
        put_u16le(file, 5, 1);
        file[7] = static_cast<uint8_t>(c.bits);
        file.insert(file.end(), c.entry.begin(), c.entry.end());
        file.push_back(7);
        ImagePtr image = read_tga(file);
        ASSERT_TRUE(image);
        EXPECT_EQ(pixel(image.get(), 0, 0), c.color);
    }
}

TEST(TgaCodec, DamagedAndRefusedFilesFailWithTheirCode)
{
    auto mapped = [] {
        // Two 24-bit map entries of 9s and the two indices, laid out at once: growing the header
        // piecewise sends GCC's bounds checks astray in optimised builds.
        const Bytes head = header(1, 8, 0x20, 2, 1);
        Bytes b(head.size() + 8, 9);
        for (size_t i = 0; i < head.size(); ++i)
            b[i] = head[i];
        b[1] = 1;
        put_u16le(b, 5, 2);
        b[7] = 24;
        b[head.size() + 6] = 0;
        b[head.size() + 7] = 1;
        return b;
    };
    auto rle = [] {
        Bytes b = header(10, 24, 0x20, 2, 2);
        b.insert(b.end(), { 0x83, 1, 2, 3 }); // four pixels
        return b;
    };
    ASSERT_TRUE(read_tga(mapped()));
    ASSERT_TRUE(read_tga(rle()));
    struct Case {
        const char* what;
        Bytes bytes;
        int code;
    } cases[] = {
        { "gray type", fixture("pil_l.tga"), VYK_IMAGE_ERR_UNKNOWN_TYPE },
        { "type 0", header(0, 24, 0), VYK_IMAGE_ERR_UNKNOWN_TYPE },
        { "16-bit pixels", header(2, 16, 0), VYK_IMAGE_ERR_DEPTH },
        { "zero width", header(2, 24, 0, 0, 5), VYK_IMAGE_ERR_NOT_THIS_TYPE },
        { "huge", header(2, 32, 0, 65535, 65535), VYK_IMAGE_ERR_NO_MEMORY },
        { "pixels missing", header(2, 24, 0x20, 1000, 1000), VYK_IMAGE_ERR_IO },
        { "map 250 + 10",
            [&] {
                Bytes b = mapped();
                put_u16le(b, 3, 250);
                put_u16le(b, 5, 10);
                return b;
            }(),
            VYK_IMAGE_ERR_COLORMAP },
        { "map of 8-bit entries",
            [&] {
                Bytes b = mapped();
                b[7] = 8;
                return b;
            }(),
            VYK_IMAGE_ERR_COLORMAP },
        { "map cut",
            [&] {
                Bytes b = mapped();
                b.resize(20);
                return b;
            }(),
            VYK_IMAGE_ERR_IO },
        { "run past the last pixel",
            [&] {
                Bytes b = rle();
                b[18] = 0x84;
                return b;
            }(),
            VYK_IMAGE_ERR_IO },
        { "runs missing",
            [&] {
                Bytes b = rle();
                put_u16le(b, 14, 3);
                return b;
            }(),
            VYK_IMAGE_ERR_IO },
        { "header cut", Bytes(10, 0), VYK_IMAGE_ERR_IO },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vyk_image_set_error(0);
        EXPECT_FALSE(read_tga(c.bytes));
        EXPECT_EQ(vyk_image_get_error(), c.code);
    }
}

TEST(TgaCodec, WritesAndReadsBack)
{
    struct Case {
        VykPixelFormat written, read;
        Show show;
    } cases[] = {
        { VYK_PIXEL_GRAY8, VYK_PIXEL_INDEXED8, Show::Gray },
        { VYK_PIXEL_RGB24, VYK_PIXEL_BGR24, Show::Rgb },
        { VYK_PIXEL_BGR24, VYK_PIXEL_BGR24, Show::Rgb },
        { VYK_PIXEL_RGBA32, VYK_PIXEL_BGRA32, Show::Rgba },
        { VYK_PIXEL_BGRA32, VYK_PIXEL_BGRA32, Show::Rgba },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        ImagePtr source = make_pattern(c.written);
        const Bytes file = encode([&](VykStream* s) { return vyk_image_write_tga(source.get(), s); });
        ASSERT_GT(file.size(), 18u);
        EXPECT_EQ(file[17], 0x20);
        ImagePtr back = read_tga(file);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->format, c.read);
        EXPECT_EQ(pattern_distance(back.get(), c.show), 0);
    }
    ImagePtr indexed = make_pattern(VYK_PIXEL_INDEXED8);
    ImagePtr back = read_tga(encode([&](VykStream* s) { return vyk_image_write_tga(indexed.get(), s); }));
    ASSERT_TRUE(back);
    EXPECT_EQ(0, std::memcmp(back->pixels, indexed->pixels, kWidth * kHeight));
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(back->palette[4 * i + c], indexed->palette[4 * i + c]) << i;
}

TEST(TgaCodec, WriterReportsRefusedFormatsAndFailedWrites)
{
    ImagePtr ycbcr = make_pattern(VYK_PIXEL_YCBCR24);
    int result = -1;
    vyk_image_set_error(0);
    const Bytes nothing = encode(
        [&](VykStream* s) {
            const int r = vyk_image_write_tga(ycbcr.get(), s);
            EXPECT_EQ(vyk_stream_tell(s), 0);
            return r;
        },
        &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(vyk_image_get_error(), VYK_IMAGE_ERR_UNKNOWN_TYPE);

    ImagePtr rgb = make_pattern(VYK_PIXEL_RGB24);
    vyk_image_set_error(0);
    EXPECT_EQ(encode_into(100, [&](VykStream* s) { return vyk_image_write_tga(rgb.get(), s); }), 0);
    EXPECT_EQ(vyk_image_get_error(), VYK_IMAGE_ERR_IO);
}

} // namespace
