#include "scene_test_support.h"

#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/image_file.h"
#include "webviewer/bits.h"
#include "webviewer/pdct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace vfk_test;

namespace {

using ImagePtr = VykImagePtr;

std::vector<std::vector<double>> read_rows(const std::string& name)
{
    std::vector<std::vector<double>> rows;
    std::ifstream in(data_path(name));
    for (std::string line; std::getline(in, line);) {
        std::istringstream ls(line);
        rows.emplace_back();
        for (double v; ls >> v;)
            rows.back().push_back(v);
    }
    return rows;
}

double psnr_rgb(const VykImage* a, const VykImage* b)
{
    ImagePtr ra(vyk_image_convert(a, VYK_PIXEL_RGB24)), rb(vyk_image_convert(b, VYK_PIXEL_RGB24));
    double sum = 0;
    const size_t n = static_cast<size_t>(a->width) * a->height * 3;
    for (size_t i = 0; i < n; ++i) {
        const double d = double(ra->pixels[i]) - double(rb->pixels[i]);
        sum += d * d;
    }
    return 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(n)));
}

// Codes an image through a written and read scene file; the decoded image.
ImagePtr pdct_round_trip(const VykImage* image, int quality)
{
    DocumentPtr doc(vfk_document_new());
    VfkTexture* t = vfk_texture_new(1);
    t->kind = VFK_TEXKIND_PDCT;
    t->quality = quality;
    ImagePtr rgba(vyk_image_convert(image, VYK_PIXEL_RGBA32));
    vfk_texture_set_rgba(t, image->width, image->height, rgba->pixels);
    vfk_document_add_texture(doc.get(), t);
    DocumentPtr back = read_bytes(write_bytes(doc.get()));
    if (!back || !back->textures || !back->textures->image)
        return nullptr;
    return ImagePtr(vyk_image_clone(back->textures->image));
}

} // namespace

TEST(Pdct, ZigZagIsTheStandardSequence)
{
    std::vector<std::vector<double>> rows = read_rows("zigzag.txt");
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 64u);
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(vfk_zigzag[k], rows[0][static_cast<size_t>(k)]) << k;
}

TEST(Pdct, TablesEqualLibjpegsScaledTables)
{
    std::vector<std::vector<double>> rows = read_rows("jpeg_tables.txt");
    ASSERT_EQ(rows.size(), 18u);
    for (const std::vector<double>& row : rows) {
        const int q = static_cast<int>(row[0]);
        uint8_t luma[64], chroma[64];
        vfk_pdct_tables(q, luma, chroma);
        const uint8_t* ours = row[1] == 0 ? luma : chroma;
        for (int k = 0; k < 64; ++k)
            ASSERT_EQ(ours[k], row[2 + static_cast<size_t>(k)]) << "quality " << q << " position " << k;
    }
    // Below 5 the quality codes as 1, above 100 as 100.
    struct Case {
        int quality, coded, scale, luma0;
    };
    const Case cases[] = { { 0, 1, 5000, 255 }, { 3, 1, 5000, 255 }, { 50, 50, 100, 16 }, { 75, 75, 50, 8 },
        { 150, 100, 0, 1 } };
    for (const Case& c : cases) {
        uint8_t luma[64], chroma[64];
        vfk_pdct_tables(c.quality, luma, chroma);
        EXPECT_EQ(vfk_pdct_quality(c.quality), c.coded);
        EXPECT_EQ(vfk_pdct_scale(c.quality), c.scale);
        EXPECT_EQ(luma[0], c.luma0);
        EXPECT_EQ(chroma[63], c.quality < 5 ? 255 : c.quality == 150 ? 1 : c.quality == 50 ? 99 : 50);
    }
}

// A value within 1e-3 of a rounding boundary may round either way in single precision.
TEST(Pdct, TransformsMatchScipyOutsideRoundingTies)
{
    std::vector<std::vector<double>> rows = read_rows("dct_forward.txt");
    ASSERT_EQ(rows.size(), 84u);
    int ties = 0;
    for (size_t r = 0; r < rows.size(); r += 2) {
        int16_t block[64];
        for (int i = 0; i < 64; ++i)
            block[i] = static_cast<int16_t>(rows[r][static_cast<size_t>(i)]);
        vfk_dct_forward(block);
        for (int i = 0; i < 64; ++i) {
            const double x = rows[r + 1][static_cast<size_t>(i)] + 0.499999;
            if (std::fabs(x - std::round(x)) < 1e-3) {
                ++ties;
                continue;
            }
            ASSERT_EQ(block[i], std::floor(x)) << "block " << r / 2 << " coefficient " << i;
        }
    }
    EXPECT_LT(ties, 84 / 2 * 64 / 20); // exact halves of the DC among them

    rows = read_rows("dct_inverse.txt");
    ASSERT_EQ(rows.size(), 80u);
    for (size_t r = 0; r < rows.size(); r += 2) {
        int16_t block[64];
        for (int i = 0; i < 64; ++i)
            block[i] = static_cast<int16_t>(rows[r][static_cast<size_t>(i)]);
        vfk_dct_inverse(block);
        for (int i = 0; i < 64; ++i) {
            const double s = rows[r + 1][static_cast<size_t>(i)] + 0.5;
            if (std::fabs(s - std::round(s)) < 1e-3)
                continue;
            ASSERT_EQ(block[i], std::clamp(std::floor(s), 0.0, 255.0)) << "block " << r / 2 << " sample " << i;
        }
    }
}

TEST(Pdct, BlocksCodeTheirLastCoefficientAndWidth)
{
    // A constant block: DC only, 6 bits in the update.
    int16_t samples[64];
    std::fill(samples, samples + 64, int16_t(100));
    vfk_dct_forward(samples);
    EXPECT_EQ(samples[0], 800);
    VfkPdctBlock block{};
    for (int k = 0; k < 64; ++k)
        block.coef[k] = samples[vfk_zigzag[k]];
    vfk_pdct_block_measure(&block);
    EXPECT_EQ(block.last, 0);
    VykStream* s = vyk_memstream_new(nullptr, 0);
    VfkBits* bits = vfk_bits_open(s, 1);
    vfk_pdct_write_block(bits, &block);
    EXPECT_EQ(bits->count, 2); // 6 bits used
    vfk_bits_close(bits);
    vyk_memstream_free(s);

    // The lone AC -3 at position 5: n 5, b 3, the values 3, 3, 3, 3, 0.
    VfkPdctBlock lone{};
    lone.coef[0] = 50;
    lone.coef[5] = -3;
    vfk_pdct_block_measure(&lone);
    EXPECT_EQ(lone.last, 5);
    EXPECT_EQ(lone.bits, 3);
    EXPECT_EQ(lone.offset, 3);
    s = vyk_memstream_new(nullptr, 0);
    bits = vfk_bits_open(s, 1);
    EXPECT_EQ(vfk_pdct_write_block(bits, &lone), 1);
    vfk_bits_close(bits);
    // 000101 0011 011 011 011 011 000: 25 bits, padded
    const std::vector<uint8_t> expected = { 0x14, 0xDB, 0x6C, 0x00 };
    EXPECT_EQ(std::vector<uint8_t>(vyk_memstream_get_data(s), vyk_memstream_get_data(s) + vyk_memstream_get_size(s)), expected);
    vyk_memstream_free(s);
}

TEST(Pdct, PreviewIsTheBlockMeans)
{
    // Four 8 x 8 quadrants of flat grey in a 16 x 16 image: the preview shows them exactly.
    ImagePtr image(vyk_image_new(VYK_PIXEL_RGBA32, 16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint8_t g = static_cast<uint8_t>(40 + 60 * (x / 8) + 100 * (y / 8));
            uint8_t* p = image->pixels + 4 * (y * 16 + x);
            p[0] = p[1] = p[2] = g;
            p[3] = 255;
        }
    VfkPdct* pdct = vfk_pdct_new(16, 16);
    ASSERT_TRUE(pdct);
    ASSERT_EQ(vfk_pdct_encode(pdct, image.get(), 100), 1);
    VykStream* s = vyk_memstream_new(nullptr, 0);
    vyk_stream_set_byte_order(s, 0);
    ASSERT_EQ(vfk_pdct_write_data(pdct, s), 1);
    EXPECT_EQ(vyk_memstream_get_size(s), (6 * 12 + 7) / 8 + 144);
    vfk_pdct_free(pdct);
    vyk_stream_seek(s, 8, 0);
    VykImage* preview = nullptr;
    pdct = vfk_pdct_read_data(s, vyk_memstream_get_size(s) - 8, &preview);
    ASSERT_TRUE(pdct && preview);
    ImagePtr ycc(vyk_image_convert(image.get(), VYK_PIXEL_YCBCRA32));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(preview->pixels[4 * (y * 16 + x)], ycc->pixels[4 * (y * 16 + x)]) << x << "," << y;
    vyk_image_free(preview);
    vfk_pdct_free(pdct);
    vyk_memstream_free(s);
}

TEST(Pdct, PhotographsReachLibjpegsQuality)
{
    std::vector<std::vector<double>> rows;
    std::ifstream in(data_path("photo_psnr.txt"));
    int checked = 0;
    for (std::string name; in >> name;) {
        int quality;
        double reference;
        in >> quality >> reference;
        SCOPED_TRACE(name + " quality " + std::to_string(quality));
        ImagePtr photo(vyk_image_load(data_path("photo_" + name + ".png").c_str(), VYK_PIXEL_RGB24));
        ASSERT_TRUE(photo);
        ImagePtr decoded = pdct_round_trip(photo.get(), quality);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->width, photo->width);
        const double ours = psnr_rgb(decoded.get(), photo.get());
        // At high quality the format's chroma, repeated 2 x 2 where libjpeg interpolates, bounds
        // the result: repetition alone leaves 38.7 to 41.4 dB on these photographs.
        const double margin = quality <= 75 ? 1.5 : 2.0;
        EXPECT_GT(ours, reference - margin) << "ours " << ours << " libjpeg " << reference;
        ++checked;
    }
    EXPECT_EQ(checked, 12);
}
