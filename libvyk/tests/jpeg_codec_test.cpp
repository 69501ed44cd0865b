#include "libvyk/jpeg_codec.h"

#include "libvyk/image_file.h"
#include "libvyk/tests/codec_test_support.h"

using namespace codec_test;

namespace {

ImagePtr read_jpeg(const Bytes& bytes)
{
    return decode(bytes, vyk_image_read_jpeg);
}

Bytes write_jpeg(const VykImage* image, int quality, int* result = nullptr)
{
    return encode([&](VykStream* s) { return vyk_image_write_jpeg(image, s, quality); }, result);
}

// A gray image of smooth content, cheap to code.
ImagePtr gradient(int width, int height)
{
    ImagePtr image(vyk_image_new(VYK_PIXEL_GRAY8, width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((x + 2 * y) & 255);
    return image;
}

TEST(JpegCodec, RefusesCmykFiles)
{
    vyk_image_set_error(0);
    EXPECT_FALSE(read_jpeg(fixture("pil_cmyk.jpg")));
    EXPECT_EQ(vyk_image_get_error(), VYK_IMAGE_ERR_UNKNOWN_TYPE);
}

TEST(JpegCodec, WritesEveryAcceptedFormat)
{
    ImagePtr rgb = make_pattern(VYK_PIXEL_RGB24);
    const Bytes reference = write_jpeg(rgb.get(), 95);
    ASSERT_FALSE(reference.empty());
    // Every RGB order codes to the very bytes of the RGB image.
    for (VykPixelFormat f : { VYK_PIXEL_BGR24, VYK_PIXEL_RGBA32, VYK_PIXEL_BGRA32 }) {
        ImagePtr image = make_pattern(f);
        EXPECT_EQ(write_jpeg(image.get(), 95), reference) << f;
    }
    // Colours survive on smooth content.
    ImagePtr smooth(vyk_image_new(VYK_PIXEL_BGRA32, 32, 32));
    for (int i = 0; i < 32 * 32; ++i) {
        const uint8_t px[4]
            = { static_cast<uint8_t>(40 + i % 32), 90, static_cast<uint8_t>(200 - i / 32), 255 };
        std::memcpy(smooth->pixels + 4 * i, px, 4);
    }
    ImagePtr back = read_jpeg(write_jpeg(smooth.get(), 95));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->format, VYK_PIXEL_RGB24);
    int worst = 0;
    for (int i = 0; i < 32 * 32; ++i)
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(back->pixels[3 * i + c] - smooth->pixels[4 * i + 2 - c]));
    EXPECT_LE(worst, 4);

    ImagePtr gray = make_pattern(VYK_PIXEL_GRAY8);
    ImagePtr gray_back = read_jpeg(write_jpeg(gray.get(), 95));
    ASSERT_TRUE(gray_back);
    EXPECT_EQ(gray_back->format, VYK_PIXEL_GRAY8);
    EXPECT_LE(pattern_distance(gray_back.get(), Show::Gray), 8);

    for (VykPixelFormat f : { VYK_PIXEL_INDEXED8, VYK_PIXEL_YCBCR24, VYK_PIXEL_YCBCRA32 }) {
        ImagePtr image = make_pattern(f);
        ImagePtr decoded = read_jpeg(write_jpeg(image.get(), 95));
        ASSERT_TRUE(decoded) << f;
        EXPECT_EQ(decoded->format, VYK_PIXEL_RGB24);
    }
    for (VykPixelFormat f : { VYK_PIXEL_ARGB32, VYK_PIXEL_ABGR32, VYK_PIXEL_YCBCR24_FULL }) {
        ImagePtr image = make_pattern(f);
        vyk_image_set_error(0);
        int result = -1;
        EXPECT_TRUE(write_jpeg(image.get(), 95, &result).empty());
        EXPECT_EQ(result, 0);
        EXPECT_EQ(vyk_image_get_error(), VYK_IMAGE_ERR_UNKNOWN_TYPE) << f;
    }
}

TEST(JpegCodec, QualityIsClamped)
{
    ImagePtr rgb = make_pattern(VYK_PIXEL_RGB24);
    EXPECT_EQ(write_jpeg(rgb.get(), 0), write_jpeg(rgb.get(), 1));
    EXPECT_EQ(write_jpeg(rgb.get(), 250), write_jpeg(rgb.get(), 100));
    EXPECT_NE(write_jpeg(rgb.get(), 1), write_jpeg(rgb.get(), 100));
}

TEST(JpegCodec, ScaledReadingPicksTheLargestFittingDenominator)
{
    struct Case {
        int width, height, out_width, out_height;
    } cases[] = {
        { 4000, 3000, 500, 375 },
        { 2048, 1536, 256, 192 },
        { 1000, 700, 125, 88 },
        { 600, 400, 150, 100 },
        { 640, 480, 160, 120 },
        { 320, 240, 160, 120 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ImagePtr source = gradient(c.width, c.height);
        ImagePtr image = decode(write_jpeg(source.get(), 75),
            [](VykStream* s) { return vyk_image_read_jpeg_scaled(s, 320, 240); });
        ASSERT_TRUE(image);
        EXPECT_EQ(image->format, VYK_PIXEL_GRAY8);
        EXPECT_EQ(image->width, c.out_width);
        EXPECT_EQ(image->height, c.out_height);
    }
    ImagePtr rgb = make_pattern(VYK_PIXEL_RGB24, 64, 48);
    ImagePtr half = decode(
        write_jpeg(rgb.get(), 95), [](VykStream* s) { return vyk_image_read_jpeg_scaled(s, 64, 48); });
    ASSERT_TRUE(half);
    EXPECT_EQ(half->format, VYK_PIXEL_RGBA32);
    EXPECT_EQ(half->width, 32);
    for (int i = 0; i < 32 * 24; ++i)
        ASSERT_EQ(half->pixels[4 * i + 3], 0);
}

TEST(JpegCodec, EmptyCutAndFailingStreams)
{
    vyk_image_set_error(0);
    EXPECT_FALSE(read_jpeg(Bytes()));
    EXPECT_EQ(vyk_image_get_error(), 0);
    const Bytes good = fixture("pil_rgb.jpg");
    // Cut inside the headers (cuts inside the coded data: PartlyDecodablePicturesFail).
    EXPECT_FALSE(read_jpeg(Bytes(good.begin(), good.begin() + 100)));
    ImagePtr rgb = make_pattern(VYK_PIXEL_RGB24, 256, 256);
    EXPECT_EQ(encode_into(5000, [&](VykStream* s) { return vyk_image_write_jpeg(rgb.get(), s, 95); }), 0);

    const int64_t saved = vyk_image_get_max_pixels();
    vyk_image_set_max_pixels(50);
    vyk_image_set_error(0);
    EXPECT_FALSE(read_jpeg(good));
    EXPECT_EQ(vyk_image_get_error(), VYK_IMAGE_ERR_NO_MEMORY);
    vyk_image_set_max_pixels(saved);
}

// Where the first (last) start-of-scan marker begins, or 0.
size_t scan_marker(const Bytes& jpeg, bool last = false)
{
    size_t found = 0;
    for (size_t i = 2; i + 3 < jpeg.size(); ++i)
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xda) {
            found = i;
            if (!last)
                break;
        }
    return found;
}

// Where the coded data of the scan whose marker begins at sos begin.
size_t scan_data(const Bytes& jpeg, size_t sos)
{
    return sos + 2 + (static_cast<size_t>(jpeg[sos + 2]) << 8 | jpeg[sos + 3]);
}

Bytes cut(const Bytes& bytes, size_t size)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size));
}

// A damaged file decodes only where every pixel comes from the file's data: libjpeg on its own
// goes on past a missing or corrupt part and fills it with gray. A file that lacks only its end
// marker holds every pixel, whether coded in one scan or in several: progressive, or sequential
// with a scan per component. The cj_ files have three rows of blocks, so their last scan can be
// cut before its last row.
TEST(JpegCodec, PartlyDecodablePicturesFail)
{
    ImagePtr source = make_pattern(VYK_PIXEL_RGB24, 64, 48);
    const Bytes whole = write_jpeg(source.get(), 90);
    const size_t sos = scan_marker(whole);
    ASSERT_GT(sos, 0u);
    const size_t data = scan_data(whole, sos);
    ASSERT_EQ(whole[whole.size() - 1], 0xd9);
    const size_t end = whole.size() - 2; // where the end marker begins

    // Sixteen stuffed 0xff bytes in the middle of the coded data: more ones in a row than any
    // Huffman code has.
    Bytes ones = whole;
    for (size_t i = 0; i < 16; ++i) {
        ones[(data + end) / 2 + 2 * i] = 0xff;
        ones[(data + end) / 2 + 2 * i + 1] = 0x00;
    }
    // Zero bytes in front of the start-of-scan marker.
    Bytes padded = cut(whole, sos);
    padded.insert(padded.end(), { 0, 0, 0 });
    padded.insert(padded.end(), whole.begin() + static_cast<long>(sos), whole.end());

    // A flat last row of blocks, coded in fewer bytes than the decoder reads ahead while it
    // decodes the rows above it.
    ImagePtr flat = make_pattern(VYK_PIXEL_GRAY8, 8, 24);
    std::memset(flat->pixels + 16 * 8, 128, 8 * 8);
    const Bytes flat_end = write_jpeg(flat.get(), 90);

    const Bytes small_progressive = fixture("pil_rgb_progressive.jpg");
    const Bytes progressive = fixture("cj_rgb_progressive.jpg");
    const Bytes scans = fixture("cj_rgb_scans.jpg");
    // Per multi-scan file: its last scan's marker and coded data, and its end marker.
    struct Layout {
        size_t last_scan, last_data, end;
    };
    const auto layout = [](const Bytes& jpeg) {
        const size_t last = scan_marker(jpeg, true);
        return Layout { last, last > 0 ? scan_data(jpeg, last) : 0, jpeg.size() - 2 };
    };
    const Layout lp = layout(progressive), ls = layout(scans), lsp = layout(small_progressive);
    for (const Layout& l : { lp, ls, lsp })
        ASSERT_TRUE(l.last_scan > 0 && l.last_data < l.end);

    struct Case {
        const char* what;
        const Bytes& file; // the whole file whose pixels a decodable cut must give
        Bytes bytes;
        bool decodes;
    } cases[] = {
        { "lower half missing", whole, cut(whole, whole.size() / 2), false },
        { "last byte of the coded data missing", whole, cut(whole, end - 1), false },
        { "coded data that do not decode", whole, ones, false },
        { "end marker missing", whole, cut(whole, end), true },
        { "extraneous bytes before a marker", whole, padded, true },
        { "end marker missing behind a flat last row", flat_end, cut(flat_end, flat_end.size() - 2), true },
        { "progressive without its end marker", progressive, cut(progressive, lp.end), true },
        { "progressive without its last scan", progressive, cut(progressive, lp.last_scan), false },
        { "progressive, last scan cut in half", progressive, cut(progressive, (lp.last_data + lp.end) / 2),
            false },
        { "progressive, last scan without its last byte", progressive, cut(progressive, lp.end - 1), false },
        { "one-row progressive without its end marker", small_progressive, cut(small_progressive, lsp.end),
            true },
        { "one-row progressive without its last scan", small_progressive,
            cut(small_progressive, lsp.last_scan), false },
        { "scan per component without its end marker", scans, cut(scans, ls.end), true },
        { "scan per component without the last component", scans, cut(scans, ls.last_scan), false },
        { "scan per component, last scan cut in half", scans, cut(scans, (ls.last_data + ls.end) / 2),
            false },
        { "scan per component, last scan without its last byte", scans, cut(scans, ls.end - 1), false },
    };
    using Reader = std::function<VykImage*(VykStream*)>;
    const Reader readers[]
        = { vyk_image_read_jpeg, [](VykStream* s) { return vyk_image_read_jpeg_scaled(s, 64, 48); } };
    for (const Reader& read : readers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ImagePtr reference = decode(c.file, read);
            ASSERT_TRUE(reference);
            vyk_image_set_error(0);
            ImagePtr image = decode(c.bytes, read);
            if (!c.decodes) {
                EXPECT_FALSE(image);
                EXPECT_EQ(vyk_image_get_error(), 0); // damaged data, as the contract says
                continue;
            }
            ASSERT_TRUE(image);
            ASSERT_EQ(image->width, reference->width);
            ASSERT_EQ(image->height, reference->height);
            const size_t bytes
                = static_cast<size_t>(reference->width) * reference->height * (reference->format >> 28);
            EXPECT_EQ(std::memcmp(image->pixels, reference->pixels, bytes), 0);
        }
    }
    // The lossless re-orientation does not turn a cut file into a whole one with gray blocks.
    int ok = -1;
    encode(
        [&](VykStream* out) {
            Bytes half = cut(whole, whole.size() / 2);
            StreamPtr in(vyk_memstream_new(half.data(), static_cast<int64_t>(half.size())));
            return vyk_jpeg_transform(in.get(), out, 3);
        },
        &ok);
    EXPECT_EQ(ok, 0);
}

// Adds a comment marker behind the start-of-image marker.
Bytes with_comment(const Bytes& jpeg, const std::string& text)
{
    // Laid out in one block: growing the vector piecewise sends GCC's bounds checks astray.
    const size_t length = text.size() + 2;
    Bytes out(jpeg.size() + 2 + length);
    out[0] = jpeg[0];
    out[1] = jpeg[1];
    out[2] = 0xff;
    out[3] = 0xfe;
    out[4] = static_cast<uint8_t>(length >> 8);
    out[5] = static_cast<uint8_t>(length);
    std::copy(text.begin(), text.end(), out.begin() + 6);
    std::copy(jpeg.begin() + 2, jpeg.end(), out.begin() + 6 + static_cast<long>(text.size()));
    return out;
}

TEST(JpegCodec, LosslessReorientationsKeepMarkers)
{
    // A gray 32 x 16 image: whole blocks, so every transformation is exact up to rounding.
    constexpr int w = 32, h = 16;
    ImagePtr source = gradient(w, h);
    for (int i = 0; i < w * h; ++i)
        source->pixels[i] = static_cast<uint8_t>((i * 7) % 200 + 20);
    const Bytes jpeg = with_comment(write_jpeg(source.get(), 100), "kept marker");
    ImagePtr original = read_jpeg(jpeg);
    ASSERT_TRUE(original);
    // For each code: whether width and height swap, and the source pixel of output (x, y).
    using Map = std::function<std::pair<int, int>(int, int)>;
    struct Case {
        int code;
        bool swap;
        Map from;
    } cases[] = {
        { 1, true, [](int x, int y) { return std::pair(w - 1 - y, x); } }, // 90 counter-clockwise
        { 6, true, [](int x, int y) { return std::pair(w - 1 - y, x); } },
        { 2, false, [](int x, int y) { return std::pair(w - 1 - x, h - 1 - y); } },
        { 3, true, [](int x, int y) { return std::pair(y, h - 1 - x); } }, // 90 clockwise
        { 7, false, [](int x, int y) { return std::pair(w - 1 - x, y); } },
        { 8, false, [](int x, int y) { return std::pair(x, h - 1 - y); } },
        { 9, true, [](int x, int y) { return std::pair(y, x); } },
        { 10, true, [](int x, int y) { return std::pair(w - 1 - y, h - 1 - x); } },
        { 0, false, [](int x, int y) { return std::pair(x, y); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        int ok = 0;
        const Bytes turned = encode(
            [&](VykStream* out) {
                Bytes copy = jpeg;
                StreamPtr in(vyk_memstream_new(copy.data(), static_cast<int64_t>(copy.size())));
                return vyk_jpeg_transform(in.get(), out, c.code);
            },
            &ok);
        ASSERT_EQ(ok, 1);
        const std::string text(turned.begin(), turned.end());
        EXPECT_NE(text.find("kept marker"), std::string::npos);
        ImagePtr image = read_jpeg(turned);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->width, c.swap ? h : w);
        int worst = 0;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const auto [sx, sy] = c.from(x, y);
                worst = std::max(
                    worst, std::abs(image->pixels[y * image->width + x] - original->pixels[sy * w + sx]));
            }
        EXPECT_LE(worst, 2);
    }
    int ok = -1;
    encode(
        [&](VykStream* out) {
            Bytes junk(100, 7);
            StreamPtr in(vyk_memstream_new(junk.data(), 100));
            return vyk_jpeg_transform(in.get(), out, 3);
        },
        &ok);
    EXPECT_EQ(ok, 0);
}

} // namespace
