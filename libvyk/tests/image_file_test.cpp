#include "libvyk/image_file.h"

#include "libvyk/bmp_codec.h"
#include "libvyk/jpeg_codec.h"
#include "libvyk/png_codec.h"
#include "libvyk/progress.h"
#include "libvyk/psd_codec.h"
#include "libvyk/tests/codec_test_support.h"
#include "libvyk/tests/test_support.h"
#include "libvyk/tga_codec.h"
#include "libvyk/tiff_codec.h"

#include <filesystem>

using namespace codec_test;
namespace fs = std::filesystem;

namespace {

class ImageFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(scratch_.path().empty());
        dir_ = scratch_.path();
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    size_t entries() const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
    vyk_test::ScratchDir scratch_ { "vyk_image_file" };
    fs::path dir_;
};

TEST(ImageFileTypes, ExtensionsMatchWhole)
{
    struct Case {
        const char* ext;
        int type;
    } cases[] = {
        { "BMP", 1 },
        { ".bmp", 1 },
        { "jpg", 2 },
        { "JPEG", 2 },
        { ".Jpeg", 2 },
        { "pcd", 3 },
        { "png", 4 },
        { "psd", 5 },
        { "TIF", 6 },
        { "tiff", 6 },
        { "tga", 7 },
        { "xpm", 8 },
        { "JPGX", 0 },
        { "JP", 0 },
        { "", 0 },
        { ".", 0 },
        { "..png", 0 },
        { "gz", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(vyk_image_type_from_ext(c.ext), c.type) << c.ext;
    EXPECT_EQ(vyk_image_type_from_ext(nullptr), 0);
    EXPECT_EQ(vyk_image_type_from_ext(std::string(300, 'A').c_str()), 0);
}

TEST_F(ImageFileTest, LoadsAndSavesByNameWithTheCodecOfTheExtension)
{
    fs::create_directories(dir_ / "a.b");
    struct Case {
        const char* name;
        VykPixelFormat loaded;
        int tolerance;
    } cases[] = {
        { "photo.jpeg", VYK_PIXEL_RGB24, 40 },
        { "PHOTO.JPG", VYK_PIXEL_RGB24, 40 },
        { "a.b/c.Tif", VYK_PIXEL_RGBA32, 0 },
        { "x.bmp", VYK_PIXEL_BGR24, 0 },
        { "x.png", VYK_PIXEL_RGB24, 0 },
        { "x.psd", VYK_PIXEL_RGB24, 0 },
        { "x.tga", VYK_PIXEL_BGR24, 0 },
    };
    // Smooth colours, so that JPEG's loss stays small.
    ImagePtr source(vyk_image_new(VYK_PIXEL_RGB24, 32, 16));
    for (int i = 0; i < 32 * 16; ++i) {
        const uint8_t px[3] = { static_cast<uint8_t>(100 + i % 32), static_cast<uint8_t>(50 + i / 32), 200 };
        std::memcpy(source->pixels + 3 * i, px, 3);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(vyk_image_save(source.get(), path(c.name).c_str()), 1);
        ImagePtr image(vyk_image_load(path(c.name).c_str(), 0));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->format, c.loaded);
        int worst = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                for (int k = 0; k < 3; ++k)
                    worst = std::max(
                        worst, std::abs(pixel(image.get(), x, y)[k] - pixel(source.get(), x, y)[k]));
        EXPECT_LE(worst, c.tolerance);
    }
    EXPECT_EQ(entries(), 7u); // six files and the folder, no temporary file left
}

TEST_F(ImageFileTest, UnknownNamesFailBeforeAnyFileIsOpened)
{
    ImagePtr rgb = make_pattern(VYK_PIXEL_RGB24);
    for (const char* name : { "archive.tar.gz", "README", "dir.old/README" }) {
        SCOPED_TRACE(name);
        vyk_image_set_error(0);
        EXPECT_FALSE(vyk_image_load(path(name).c_str(), 0));
        EXPECT_EQ(vyk_image_get_error(), VYK_IMAGE_ERR_UNKNOWN_TYPE);
        vyk_image_set_error(0);
        EXPECT_EQ(vyk_image_save(rgb.get(), path(name).c_str()), 0);
        EXPECT_EQ(vyk_image_get_error(), VYK_IMAGE_ERR_UNKNOWN_TYPE);
    }
    EXPECT_EQ(entries(), 0u);
    vyk_image_set_error(0);
    EXPECT_FALSE(vyk_image_load(path("missing.png").c_str(), 0));
    EXPECT_EQ(vyk_image_get_error(), VYK_IMAGE_ERR_OPEN);
    vyk_image_set_error(0);
    EXPECT_EQ(vyk_image_save(rgb.get(), path("no/such/folder/x.png").c_str()), 0);
    EXPECT_EQ(vyk_image_get_error(), VYK_IMAGE_ERR_OPEN);
}

TEST_F(ImageFileTest, FailedSaveLeavesTheOldFileAlone)
{
    const std::string target = path("keep.bmp");
    ImagePtr rgb = make_pattern(VYK_PIXEL_RGB24);
    ASSERT_EQ(vyk_image_save(rgb.get(), target.c_str()), 1);
    const auto size = fs::file_size(target);
    struct Case {
        const char* name;
        VykPixelFormat format;
        int code;
    } cases[] = {
        { "keep.bmp", VYK_PIXEL_YCBCR24, VYK_IMAGE_ERR_UNKNOWN_TYPE }, // format refused by the codec
        { "keep.pcd", VYK_PIXEL_RGB24, VYK_IMAGE_ERR_UNKNOWN_TYPE }, // a type without writer
        { "keep.jpg", VYK_PIXEL_RGB24, VYK_IMAGE_ERR_IO }, // an empty image: no code from the codec
    };
    fs::copy_file(target, path("keep.pcd"));
    fs::copy_file(target, path("keep.jpg"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePtr image
            = c.code == VYK_IMAGE_ERR_IO ? ImagePtr(vyk_image_new(c.format, 0, 0)) : make_pattern(c.format);
        ASSERT_TRUE(image);
        vyk_image_set_error(0);
        EXPECT_EQ(vyk_image_save(image.get(), path(c.name).c_str()), 0);
        EXPECT_EQ(vyk_image_get_error(), c.code);
        EXPECT_EQ(fs::file_size(path(c.name)), size);
    }
    EXPECT_EQ(entries(), 3u);
    ImagePtr back(vyk_image_load(target.c_str(), VYK_PIXEL_RGB24));
    ASSERT_TRUE(back);
    EXPECT_EQ(pattern_distance(back.get(), Show::Rgb), 0);
}

TEST_F(ImageFileTest, XpmSymbolIsTheBaseName)
{
    ImagePtr rgb = make_pattern(VYK_PIXEL_RGB24);
    ASSERT_EQ(vyk_image_save(rgb.get(), path("shot.xpm").c_str()), 1);
    ASSERT_EQ(vyk_image_save(rgb.get(), path("my shot-2.v1.xpm").c_str()), 1);
    std::ifstream a(path("shot.xpm")), b(path("my shot-2.v1.xpm"));
    std::string line;
    std::getline(a, line);
    std::getline(a, line);
    EXPECT_EQ(line, "static const char *shot_xpm[] = {");
    std::getline(b, line);
    std::getline(b, line);
    EXPECT_EQ(line, "static const char *my_shot_2_v1_xpm[] = {");
    vyk_image_set_error(0);
    EXPECT_FALSE(vyk_image_load(path("shot.xpm").c_str(), 0));
    EXPECT_EQ(vyk_image_get_error(), VYK_IMAGE_ERR_UNKNOWN_TYPE);
}

TEST(ImageFileStreams, ReadConvertsToTheWantedFormat)
{
    const Bytes bmp = fixture("pil_rgb.bmp");
    struct Case {
        VykPixelFormat wanted;
        Show show;
    } cases[] = { { VYK_PIXEL_RGB24, Show::Rgb }, { VYK_PIXEL_BGR24, Show::Rgb },
        { VYK_PIXEL_RGBA32, Show::Rgb }, { 0, Show::Rgb } };
    for (const Case& c : cases) {
        ImagePtr image
            = decode(bmp, [&](VykStream* s) { return vyk_image_read(s, VYK_IMAGE_FILE_BMP, c.wanted); });
        ASSERT_TRUE(image);
        EXPECT_EQ(image->format, c.wanted ? c.wanted : VYK_PIXEL_BGR24);
        EXPECT_EQ(pattern_distance(image.get(), c.show), 0);
    }
    ImagePtr gray
        = decode(bmp, [](VykStream* s) { return vyk_image_read(s, VYK_IMAGE_FILE_BMP, VYK_PIXEL_GRAY8); });
    ASSERT_TRUE(gray);
    EXPECT_EQ(gray->format, VYK_PIXEL_GRAY8);

    // No reader for XPM or unknown types: nothing is read.
    for (int type : { int { VYK_IMAGE_FILE_XPM }, 0, 9 }) {
        vyk_image_set_error(0);
        decode(bmp, [&](VykStream* s) {
            VykImage* image = vyk_image_read(s, type, 0);
            EXPECT_EQ(vyk_stream_tell(s), 0);
            return image;
        });
        EXPECT_EQ(vyk_image_get_error(), VYK_IMAGE_ERR_UNKNOWN_TYPE);
    }
    ImagePtr rgb = make_pattern(VYK_PIXEL_RGB24);
    vyk_image_set_error(0);
    EXPECT_TRUE(
        encode([&](VykStream* s) { return vyk_image_write(rgb.get(), s, VYK_IMAGE_FILE_PCD); }).empty());
    EXPECT_EQ(vyk_image_get_error(), 0);
    EXPECT_TRUE(encode([&](VykStream* s) { return vyk_image_write(rgb.get(), s, 42); }).empty());
    EXPECT_EQ(vyk_image_get_error(), VYK_IMAGE_ERR_UNKNOWN_TYPE);
}

TEST(ImageFileStreams, EveryDecoderObeysThePixelLimit)
{
    struct Case {
        const char* file;
        int type;
    } cases[] = {
        { "pil_rgb.bmp", VYK_IMAGE_FILE_BMP },
        { "pil_rgb.jpg", VYK_IMAGE_FILE_JPEG },
        { "pil_rgb.png", VYK_IMAGE_FILE_PNG },
        { "im_rgb.psd", VYK_IMAGE_FILE_PSD },
        { "pil_rgb.tif", VYK_IMAGE_FILE_TIFF },
        { "pil_rgb.tga", VYK_IMAGE_FILE_TGA },
    };
    const int64_t saved = vyk_image_get_max_pixels();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes bytes = fixture(c.file);
        auto read = [&](VykStream* s) { return vyk_image_read(s, c.type, 0); };
        vyk_image_set_max_pixels(kWidth * kHeight);
        EXPECT_TRUE(decode(bytes, read));
        vyk_image_set_max_pixels(kWidth * kHeight - 1);
        EXPECT_FALSE(decode(bytes, read));
    }
    vyk_image_set_max_pixels(saved);
    EXPECT_EQ(vyk_image_get_max_pixels(), saved);
}

// Every reader on the files of other writers (data/codecs/make_fixtures.py): they must show the
// pattern exactly, or, for JPEG, Pillow's decoding of the same file (<file>.raw) within one step.
TEST(ImageFileStreams, ReadersTakeTheFilesOfOtherWriters)
{
    using Read = VykImage* (*)(VykStream*);
    struct Case {
        const char* file;
        Read read;
        VykPixelFormat format;
        Show show;
        bool lossy = false;
    } cases[] = {
        { "pil_rgb.bmp", vyk_image_read_bmp, VYK_PIXEL_BGR24, Show::Rgb },
        { "pil_rgba.bmp", vyk_image_read_bmp, VYK_PIXEL_BGRA32, Show::Rgba },
        { "pil_l.bmp", vyk_image_read_bmp, VYK_PIXEL_INDEXED8, Show::Gray },
        { "pil_rgb.tga", vyk_image_read_tga, VYK_PIXEL_BGR24, Show::Rgb },
        { "pil_rgb_rle.tga", vyk_image_read_tga, VYK_PIXEL_BGR24, Show::Rgb },
        { "pil_rgba_rle.tga", vyk_image_read_tga, VYK_PIXEL_BGRA32, Show::Rgba },
        { "pil_rgb.tif", vyk_image_read_tiff, VYK_PIXEL_RGBA32, Show::Rgb },
        { "pil_rgb_lzw.tif", vyk_image_read_tiff, VYK_PIXEL_RGBA32, Show::Rgb },
        { "pil_rgba.tif", vyk_image_read_tiff, VYK_PIXEL_RGBA32, Show::Rgba },
        { "pil_l.tif", vyk_image_read_tiff, VYK_PIXEL_RGBA32, Show::Gray },
        { "im_rgb.psd", vyk_image_read_psd, VYK_PIXEL_RGB24, Show::Rgb },
        { "im_rgba.psd", vyk_image_read_psd, VYK_PIXEL_RGBA32, Show::Rgba },
        { "im_gray.psd", vyk_image_read_psd, VYK_PIXEL_GRAY8, Show::Gray },
        { "pil_rgb.png", vyk_image_read_png, VYK_PIXEL_RGB24, Show::Rgb },
        { "pil_rgba.png", vyk_image_read_png, VYK_PIXEL_RGBA32, Show::Rgba },
        { "pil_l.png", vyk_image_read_png, VYK_PIXEL_GRAY8, Show::Gray },
        { "pil_la.png", vyk_image_read_png, VYK_PIXEL_GRAY8, Show::Gray }, // alpha dropped
        { "pil_i16.png", vyk_image_read_png, VYK_PIXEL_GRAY8, Show::Gray }, // high byte kept
        { "im_rgb16.png", vyk_image_read_png, VYK_PIXEL_RGB24, Show::Rgb },
        { "im_interlaced.png", vyk_image_read_png, VYK_PIXEL_RGB24, Show::Rgb },
        { "pil_rgb.jpg", vyk_image_read_jpeg, VYK_PIXEL_RGB24, Show::Rgb, true },
        { "pil_rgb_progressive.jpg", vyk_image_read_jpeg, VYK_PIXEL_RGB24, Show::Rgb, true },
        { "pil_l.jpg", vyk_image_read_jpeg, VYK_PIXEL_GRAY8, Show::Gray, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ImagePtr image = decode(fixture(c.file), c.read);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->format, c.format);
        EXPECT_EQ(image->width, kWidth);
        EXPECT_EQ(image->height, kHeight);
        if (!c.lossy) {
            EXPECT_EQ(pattern_distance(image.get(), c.show), 0);
        } else {
            const Bytes want = fixture(std::string(c.file) + ".raw");
            ASSERT_EQ(want.size(), size_t { kWidth } * kHeight * (image->format >> 28));
            int worst = 0;
            for (size_t i = 0; i < want.size(); ++i)
                worst = std::max(worst, std::abs(image->pixels[i] - want[i]));
            EXPECT_LE(worst, 1);
        }
        // Formats without alpha read as opaque.
        if (c.show != Show::Rgba) {
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    ASSERT_EQ(pixel(image.get(), x, y)[3], 255) << x << "," << y;
        }
    }
}

// Cut and scrambled copies of valid files never fault a reader. Readers that cannot use a partial
// file must also return nothing for every cut that loses more than the file's trailer.
TEST(ImageFileStreams, CutAndScrambledFilesNeverFaultAReader)
{
    struct Case {
        const char* file;
        VykImage* (*read)(VykStream*);
        bool cut_fails; // the TIFF library may read a part
        size_t trailer; // bytes a reader may do without
        size_t step; // between cut lengths tried
        size_t scramble_from; // first byte flipped, then every scramble_step-th; 0: no scrambling
        size_t scramble_step;
        uint8_t flip; // the bits flipped
    } cases[] = {
        { "pil_rgba.png", vyk_image_read_png, true, 12, 1, 0, 0, 0 }, // the end chunk
        { "pil_rgb_rle.tga", vyk_image_read_tga, true, 26, 1, 0, 0, 0 }, // Pillow's footer
        { "im_rgb.psd", vyk_image_read_psd, true, 0, 7, 0, 0, 0 },
        { "pil_rgb_lzw.tif", vyk_image_read_tiff, false, 0, 5, 8, 11, 0xa5 },
        { "pil_rgb.jpg", vyk_image_read_jpeg, true, 2, 1, 200, 3, 0x5a }, // the end marker
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes good = fixture(c.file);
        ASSERT_TRUE(decode(good, c.read));
        for (size_t n = 0; n + c.trailer < good.size(); n += c.step) {
            ImagePtr cut = decode(Bytes(good.begin(), good.begin() + static_cast<long>(n)), c.read);
            if (c.cut_fails) {
                EXPECT_FALSE(cut) << n;
            }
        }
        if (c.scramble_from) {
            Bytes garbage = good;
            for (size_t i = c.scramble_from; i < garbage.size(); i += c.scramble_step)
                garbage[i] ^= c.flip;
            decode(garbage, c.read); // whatever comes out, without a fault
        }
    }
}

// Our encodings of the pattern, checked once by independent decoders (data/codecs/make_fixtures.py,
// which runs this test with VYK_WRITE_FIXTURES set to collect them). Formats whose bytes we lay
// out must stay byte for byte what was checked. PNG and JPEG, whose bytes follow the library
// release, must still decode to what the checked file decodes to, and our decoding of the checked
// file must match what Pillow (PNG) and djpeg (JPEG) made of it.
TEST(ImageFileStreams, OurEncodingsMatchTheIndependentlyCheckedFiles)
{
    ImagePtr rgb = make_pattern(VYK_PIXEL_RGB24), rgba = make_pattern(VYK_PIXEL_RGBA32),
             gray = make_pattern(VYK_PIXEL_GRAY8), bgra = make_pattern(VYK_PIXEL_BGRA32),
             ycbcr = make_pattern(VYK_PIXEL_YCBCR24);
    struct Case {
        const char* name;
        const VykImage* image;
        int type;
        bool exact; // else: the independent decoding in <name>.<decoder>.rgba
        const char* decoder = nullptr;
        int tolerance = 0;
    } cases[] = {
        { "ours_rgb.bmp", rgb.get(), VYK_IMAGE_FILE_BMP, true },
        { "ours_rgba.bmp", rgba.get(), VYK_IMAGE_FILE_BMP, true },
        { "ours_gray.bmp", gray.get(), VYK_IMAGE_FILE_BMP, true },
        { "ours_rgb.tga", rgb.get(), VYK_IMAGE_FILE_TGA, true },
        { "ours_rgba.tga", rgba.get(), VYK_IMAGE_FILE_TGA, true },
        { "ours_gray.tga", gray.get(), VYK_IMAGE_FILE_TGA, true },
        { "ours_rgb.psd", rgb.get(), VYK_IMAGE_FILE_PSD, true },
        { "ours_rgba.psd", rgba.get(), VYK_IMAGE_FILE_PSD, true },
        { "ours_gray.psd", gray.get(), VYK_IMAGE_FILE_PSD, true },
        { "ours_rgb.tif", rgb.get(), VYK_IMAGE_FILE_TIFF, true },
        { "ours_rgba.tif", rgba.get(), VYK_IMAGE_FILE_TIFF, true },
        { "ours_gray.tif", gray.get(), VYK_IMAGE_FILE_TIFF, true },
        { "ours_ycbcr.tif", ycbcr.get(), VYK_IMAGE_FILE_TIFF, true },
        { "ours_rgb.xpm", rgb.get(), VYK_IMAGE_FILE_XPM, true },
        { "ours_rgb.png", rgb.get(), VYK_IMAGE_FILE_PNG, false, "pillow" },
        { "ours_bgra.png", bgra.get(), VYK_IMAGE_FILE_PNG, false, "pillow" },
        { "ours_gray.png", gray.get(), VYK_IMAGE_FILE_PNG, false, "pillow" },
        { "ours_rgb.jpg", rgb.get(), VYK_IMAGE_FILE_JPEG, false, "djpeg", 0 },
    };
    const char* collect = std::getenv("VYK_WRITE_FIXTURES");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = encode([&](VykStream* s) { return vyk_image_write(c.image, s, c.type); });
        ASSERT_FALSE(bytes.empty());
        if (collect) {
            write_file(collect, c.name, bytes);
            continue;
        }
        const Bytes checked = fixture(c.name);
        if (c.exact) {
            EXPECT_TRUE(bytes == checked);
            continue;
        }
        auto read = [&](VykStream* s) { return vyk_image_read(s, c.type, 0); };
        ImagePtr now = decode(bytes, read), then = decode(checked, read);
        ASSERT_TRUE(now && then);
        ASSERT_EQ(now->format, then->format);
        const size_t n = size_t { kWidth } * kHeight * (now->format >> 28);
        EXPECT_EQ(0, std::memcmp(now->pixels, then->pixels, n));
        const Bytes independent = fixture(std::string(c.name) + "." + c.decoder + ".rgba");
        ASSERT_EQ(independent.size(), size_t { kWidth } * kHeight * 4);
        int worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int k = 0; k < 4; ++k)
                    worst = std::max(worst,
                        std::abs(pixel(then.get(), x, y)[k] - independent[4 * (y * kWidth + x) + k]));
        EXPECT_LE(worst, c.tolerance);
    }
}

} // namespace

namespace {

struct ProgressLog {
    int begins = 0, ends = 0, updates = 0;
    double last = 0;
};

TEST(ImageFileStreams, ReadersReportProgressPerSixtyFourRows)
{
    struct Case {
        int type;
        int height;
        // Rows 64..127 and 192..199 of each plane report (JPEG counts lines read, 1..200, so
        // also line 200); a short image reports nothing.
        int updates;
    } cases[] = {
        { VYK_IMAGE_FILE_BMP, 200, 72 },
        { VYK_IMAGE_FILE_JPEG, 200, 73 },
        { VYK_IMAGE_FILE_PSD, 200, 72 * 3 },
        { VYK_IMAGE_FILE_BMP, 63, 0 },
        { VYK_IMAGE_FILE_JPEG, 63, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.height);
        ImagePtr image = make_pattern(VYK_PIXEL_RGB24, 16, c.height);
        const Bytes file = encode([&](VykStream* s) { return vyk_image_write(image.get(), s, c.type); });
        ProgressLog log;
        VykProgress* tracker = vyk_progress_new(
            &log, 0.0, [](void* u) { ++static_cast<ProgressLog*>(u)->begins; }, nullptr, nullptr,
            [](void* u, double f) {
                auto* l = static_cast<ProgressLog*>(u);
                ++l->updates;
                l->last = f;
            },
            [](void* u) { ++static_cast<ProgressLog*>(u)->ends; }, nullptr, 0);
        ImagePtr back = decode(file, [&](VykStream* s) {
            vyk_stream_set_progress(s, tracker);
            return vyk_image_read(s, c.type, 0);
        });
        vyk_progress_free(tracker);
        ASSERT_TRUE(back);
        EXPECT_EQ(log.begins, 1);
        EXPECT_EQ(log.ends, 1);
        EXPECT_EQ(log.updates, c.updates);
        if (c.updates) {
            EXPECT_DOUBLE_EQ(log.last, 1.0);
        }
    }
}

} // namespace
