// Automatic background removal against OpenCV's floodFill run pass by pass
// (tests/data/make_document_fixtures.py), and its edge cases.
#include "apps/vyk3d/vyk3d/document/background_removal.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"

#include <gtest/gtest.h>

namespace {

using doc_test::ImagePtr;
using doc_test::makeImage;
using doc_test::maskAt;

TEST(BackgroundRemoval, EqualsTheOpenCvPasses)
{
    for (const char* name : { "bg_object", "bg_ramp", "bg_noise" }) {
        SCOPED_TRACE(name);
        ImagePtr rgb = doc_test::loadFixture(std::string(name) + ".png");
        ImagePtr expected = doc_test::loadFixture(std::string(name) + "_mask.png");
        ASSERT_TRUE(rgb && expected);
        // Start from a mask byte with every bit set: the removal owns the whole byte.
        ImagePtr image = makeImage(rgb->width, rgb->height, [&](int x, int y) {
            const uint8_t* p = rgb->pixels + (static_cast<size_t>(y) * rgb->width + x) * 3;
            return 0xff000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        });
        EXPECT_GE(vdoc_remove_background(image.get()), 1);
        int differences = 0;
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                const uint8_t want = expected->pixels[static_cast<size_t>(y) * expected->width + x] > 127;
                differences += maskAt(image.get(), x, y) != want;
            }
        }
        EXPECT_EQ(differences, 0);
    }
}

TEST(BackgroundRemoval, PassCountsAndEdgeCases)
{
    // One colour: everything is background after the first pass.
    ImagePtr uniform = makeImage(10, 8, [](int, int) { return 0x0f336699u; });
    EXPECT_EQ(vdoc_remove_background(uniform.get()), 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(maskAt(uniform.get(), x, y), 0);

    // A dark quarter on a light background: three quarters go in the first pass.
    ImagePtr quarter = makeImage(8, 8, [](int x, int y) {
        return (x >= 2 && x < 6 && y >= 2 && y < 6) ? 0u : 0x00f0f0f0u;
    });
    EXPECT_EQ(vdoc_remove_background(quarter.get()), 1);
    EXPECT_EQ(maskAt(quarter.get(), 3, 3), 1);
    EXPECT_EQ(maskAt(quarter.get(), 0, 0), 0);

    // A checkerboard of black and white: no tolerance below 255 joins them, so all 16 passes run
    // and only the seeds themselves are cleared.
    ImagePtr checker = makeImage(9, 9, [](int x, int y) { return (x + y) % 2 ? 0xffffffu : 0u; });
    EXPECT_EQ(vdoc_remove_background(checker.get()), 16);
    int cleared = 0;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            cleared += maskAt(checker.get(), x, y) == 0;
    EXPECT_EQ(cleared, 4);

    // One pixel wide: the seeds all lie in column 0.
    ImagePtr column = makeImage(1, 6, [](int, int) { return 0x00808080u; });
    EXPECT_EQ(vdoc_remove_background(column.get()), 1);
    EXPECT_EQ(maskAt(column.get(), 0, 5), 0);

    EXPECT_EQ(vdoc_remove_background(nullptr), 0);
}

} // namespace
