#include "libvyk/bmp_codec.h"

#include "libvyk/tests/codec_test_support.h"

#include <climits>

using namespace codec_test;

namespace {

ImagePtr read_bmp(const Bytes& bytes)
{
    return decode(bytes, vyk_image_read_bmp);
}

TEST(BmpCodec, ReadsPalettesOfAnyLength)
{
    // 16 stored entries (the pixels follow at once), and the 1-bit file's two entries.
    ImagePtr p = read_bmp(fixture("pil_p.bmp"));
    ASSERT_TRUE(p);
    ASSERT_EQ(p->format, VYK_PIXEL_INDEXED8);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int index = (x + 3 * y) % 16;
            ASSERT_EQ(p->pixels[y * kWidth + x], index);
            const Rgba want = pattern(index, 1), got = pixel(p.get(), x, y);
            EXPECT_EQ((Rgba { got[0], got[1], got[2], 0 }), (Rgba { want[0], want[1], want[2], 0 }));
        }
    ImagePtr bw = read_bmp(fixture("pil_1.bmp"));
    ASSERT_TRUE(bw);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(bw->pixels[y * kWidth + x], (x + y) % 3 == 0 ? 1 : 0) << x << "," << y;
    EXPECT_EQ(pixel(bw.get(), 0, 0), (Rgba { 255, 255, 255, 255 }));
    EXPECT_EQ(pixel(bw.get(), 1, 0), (Rgba { 0, 0, 0, 255 }));
}

TEST(BmpCodec, TopDownFileReadsLikeBottomUp)
{
    Bytes file = fixture("pil_rgb.bmp");
    const size_t stride = 40, data = 54; // 13 pixels x 3 bytes, padded
    Bytes flipped = file;
    for (int r = 0; r < kHeight; ++r)
        std::memcpy(&flipped[data + r * stride], &file[data + (kHeight - 1 - r) * stride], stride);
    put_u32le(flipped, 22, static_cast<uint32_t>(-kHeight));
    ImagePtr image = read_bmp(flipped);
    ASSERT_TRUE(image);
    EXPECT_EQ(pattern_distance(image.get(), Show::Rgb), 0);
}

TEST(BmpCodec, WritesAndReadsBackEveryFormat)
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
        const Bytes file = encode([&](VykStream* s) { return vyk_image_write_bmp(source.get(), s); });
        const size_t stride = c.written == VYK_PIXEL_GRAY8 ? 16 : c.show == Show::Rgba ? 52 : 40;
        EXPECT_EQ(file.size(), (c.written == VYK_PIXEL_GRAY8 ? 1078u : 54u) + stride * kHeight);
        ImagePtr back = read_bmp(file);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->format, c.read);
        EXPECT_EQ(pattern_distance(back.get(), c.show), 0);
    }
    ImagePtr indexed = make_pattern(VYK_PIXEL_INDEXED8);
    ImagePtr back = read_bmp(encode([&](VykStream* s) { return vyk_image_write_bmp(indexed.get(), s); }));
    ASSERT_TRUE(back);
    EXPECT_EQ(0, std::memcmp(back->pixels, indexed->pixels, kWidth * kHeight));
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(back->palette[4 * i + c], indexed->palette[4 * i + c]) << i;
}

TEST(BmpCodec, DamagedAndRefusedFilesFailWithTheirCode)
{
    const Bytes good = fixture("pil_rgb.bmp");
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        int code;
    } cases[] = {
        { "signature", [](Bytes& b) { b[0] = 'X'; }, VYK_IMAGE_ERR_NOT_THIS_TYPE },
        { "run-length", [](Bytes& b) { put_u32le(b, 30, 1); }, VYK_IMAGE_ERR_UNKNOWN_TYPE },
        { "16 bits", [](Bytes& b) { put_u16le(b, 28, 16); }, VYK_IMAGE_ERR_UNKNOWN_TYPE },
        { "two planes", [](Bytes& b) { put_u16le(b, 26, 2); }, VYK_IMAGE_ERR_UNKNOWN_TYPE },
        { "zero width", [](Bytes& b) { put_u32le(b, 18, 0); }, VYK_IMAGE_ERR_NOT_THIS_TYPE },
        { "negative width", [](Bytes& b) { put_u32le(b, 18, static_cast<uint32_t>(-5)); },
            VYK_IMAGE_ERR_NOT_THIS_TYPE },
        { "zero height", [](Bytes& b) { put_u32le(b, 22, 0); }, VYK_IMAGE_ERR_NOT_THIS_TYPE },
        { "lowest height", [](Bytes& b) { put_u32le(b, 22, 0x80000000u); }, VYK_IMAGE_ERR_NOT_THIS_TYPE },
        { "huge size", [](Bytes& b) { put_u32le(b, 18, 0x7fffffff), put_u32le(b, 22, 0x7fffffff); },
            VYK_IMAGE_ERR_NO_MEMORY },
        { "rows missing", [](Bytes& b) { put_u32le(b, 22, 4000); }, VYK_IMAGE_ERR_IO },
        { "data offset past the end", [](Bytes& b) { put_u32le(b, 10, 0xfffffff0u); }, VYK_IMAGE_ERR_IO },
        { "last row cut", [](Bytes& b) { b.pop_back(); }, VYK_IMAGE_ERR_IO },
        { "header cut", [](Bytes& b) { b.resize(30); }, VYK_IMAGE_ERR_IO },
        { "empty", [](Bytes& b) { b.clear(); }, VYK_IMAGE_ERR_IO },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        c.damage(bytes);
        vyk_image_set_error(0);
        EXPECT_FALSE(read_bmp(bytes));
        EXPECT_EQ(vyk_image_get_error(), c.code);
    }
}

TEST(BmpCodec, WriterReportsRefusedFormatsAndFailedWrites)
{
    ImagePtr ycbcr = make_pattern(VYK_PIXEL_YCBCR24);
    vyk_image_set_error(0);
    EXPECT_EQ(encode_into(1000, [&](VykStream* s) { return vyk_image_write_bmp(ycbcr.get(), s); }), 0);
    EXPECT_EQ(vyk_image_get_error(), VYK_IMAGE_ERR_UNKNOWN_TYPE);

    // A memory stream too small for the file: the writer must not report success.
    ImagePtr rgb = make_pattern(VYK_PIXEL_RGB24);
    vyk_image_set_error(0);
    EXPECT_EQ(encode_into(100, [&](VykStream* s) { return vyk_image_write_bmp(rgb.get(), s); }), 0);
    EXPECT_EQ(vyk_image_get_error(), VYK_IMAGE_ERR_IO);
}

// An indexed image whose pixels use the indices 0 .. largest.
ImagePtr indexed_ramp(int largest)
{
    ImagePtr image(vyk_image_new(VYK_PIXEL_INDEXED8, largest + 1, 1));
    for (int i = 0; i <= largest; ++i)
        image->pixels[i] = static_cast<uint8_t>(i);
    std::memset(image->palette, 0, 1024);
    return image;
}

TEST(XpmWriter, CodesGrowToTwoCharactersFromTwentySixEntries)
{
    struct Case {
        int largest, entries;
        const char *last, *transparent;
    } cases[]
        = { { 23, 25, "X", "Y" }, { 24, 26, "YA", "ZA" }, { 29, 31, "DB", "EB" }, { 255, 257, "VJ", "WJ" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.largest);
        ImagePtr image = indexed_ramp(c.largest);
        char codes[258][3];
        ASSERT_EQ(vyk_xpm_make_codes(image.get(), codes), c.entries);
        EXPECT_STREQ(codes[c.largest], c.last);
        EXPECT_STREQ(codes[c.entries - 1], c.transparent);
    }
}

std::string xpm_text(const VykImage* image, const char* name)
{
    const Bytes b = encode([&](VykStream* s) { return vyk_image_write_xpm(image, s, name); });
    return std::string(b.begin(), b.end());
}

// The pixel rows of an XPM text: the lines after the transparent entry, without the closing one.
std::vector<std::string> xpm_rows(const std::string& text, char* transparent)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    size_t i = 0;
    while (i < lines.size() && lines[i].find("\tc none") == std::string::npos)
        ++i;
    *transparent = lines.at(i).at(1);
    std::vector<std::string> rows;
    for (++i; i < lines.size(); ++i)
        rows.push_back(lines[i].substr(1, lines[i].find('"', 1) - 1));
    return rows;
}

TEST(XpmWriter, WritesHeaderPaletteAndTransparentPixels)
{
    ImagePtr rgba(vyk_image_new(VYK_PIXEL_RGBA32, 2, 2));
    const uint8_t pixels[16] = { 255, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 255, 255 };
    std::memcpy(rgba->pixels, pixels, 16);
    const std::string text = xpm_text(rgba.get(), "my photo-1.v2.xpm");
    EXPECT_EQ(text.rfind("/* XPM */\nstatic const char *my_photo_1_v2_xpm[] = {\n\"2 2 ", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 3), "\n};");
    char transparent = 0;
    const std::vector<std::string> rows = xpm_rows(text, &transparent);
    ASSERT_EQ(rows.size(), 2u) << text;
    EXPECT_EQ(rows[1][0], transparent) << text;
    EXPECT_NE(rows[0][0], transparent);
    EXPECT_NE(rows[0][0], rows[0][1]);
    EXPECT_EQ(rows[0][1], rows[1][1]);
}

TEST(XpmWriter, FullyTransparentImageUsesOnlyTheTransparentCode)
{
    ImagePtr rgba = make_pattern(VYK_PIXEL_RGBA32, 4, 3);
    for (int i = 0; i < 12; ++i)
        rgba->pixels[4 * i + 3] = 0;
    char transparent = 0;
    const std::vector<std::string> rows = xpm_rows(xpm_text(rgba.get(), "t"), &transparent);
    ASSERT_EQ(rows.size(), 3u);
    for (const std::string& row : rows)
        EXPECT_EQ(row, std::string(4, transparent));
}

TEST(XpmWriter, ReportsAFailedWrite)
{
    ImagePtr rgb = make_pattern(VYK_PIXEL_RGB24);
    EXPECT_EQ(encode_into(60, [&](VykStream* s) { return vyk_image_write_xpm(rgb.get(), s, "x"); }), 0);
}

} // namespace
