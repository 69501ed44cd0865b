#include "calibration/float_matrix.h"

#include "libvyk/image.h"

#include "libvyk/tests/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using FloatPtr = std::unique_ptr<VykFloatMatrix, decltype(&vyk_floatmat_free)>;
using vyk_test::ImagePtr;

FloatPtr make(int w, int h, const std::vector<float>& values)
{
    FloatPtr m(vyk_floatmat_new(w, h), vyk_floatmat_free);
    for (int i = 0; i < w * h; ++i)
        m->rows[i / w][i % w] = values[i];
    return m;
}

std::vector<float> values_of(const VykFloatMatrix* m)
{
    std::vector<float> v;
    for (int y = 0; y < m->height; ++y)
        for (int x = 0; x < m->width; ++x)
            v.push_back(m->rows[y][x]);
    return v;
}

TEST(FloatMatrix, SelectionRanksAndRefusesEmptyInput)
{
    std::vector<float> v = { 5, -1, 3, 3, 9, 0.5f, 7 };
    std::vector<float> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < 7; ++k) {
        std::vector<float> copy = v;
        EXPECT_EQ(vyk_float_select(7, copy.data(), k), sorted[k]) << k;
    }
    EXPECT_EQ(vyk_float_select(0, v.data(), 0), 0.0f);
    EXPECT_EQ(vyk_float_select(3, v.data(), 3), 0.0f);
    EXPECT_EQ(vyk_float_select(3, nullptr, 0), 0.0f);
}

TEST(FloatMatrix, MedianClipsAtCorners)
{
    FloatPtr m = make(3, 3, { 1, 9, 50, 3, 7, 50, 50, 50, 50 });
    FloatPtr out(vyk_floatmat_new(3, 3), vyk_floatmat_free);
    vyk_floatmat_median(out.get(), m.get(), 3);
    EXPECT_EQ(out->rows[0][0], 7);
    EXPECT_EQ(out->rows[1][1], 50);
}

TEST(FloatMatrix, CentralDifferencesAndLaplacian)
{
    FloatPtr row = make(4, 1, { 0, 1, 4, 9 });
    FloatPtr gx(vyk_floatmat_grad_x(row.get()), vyk_floatmat_free);
    EXPECT_EQ(values_of(gx.get()), (std::vector<float> { 2, 2, 4, 4 }));
    FloatPtr gy(vyk_floatmat_grad_y(row.get()), vyk_floatmat_free);
    EXPECT_EQ(values_of(gy.get()), std::vector<float>(4, 0));

    uint8_t bytes[3] = { 5, 9, 3 };
    uint8_t* rows[3] = { bytes, bytes + 1, bytes + 2 };
    VykByteMatrix column { 1, 3, rows };
    FloatPtr gb(vyk_floatmat_grad_y_bytemat(&column), vyk_floatmat_free);
    EXPECT_EQ(values_of(gb.get()), (std::vector<float> { -1, -1, -1 })); // no byte wrap

    // x^2 along a row of spacing 1: second difference 2 on the inner columns.
    FloatPtr sq = make(7, 3, { 0, 1, 4, 9, 16, 25, 36, 0, 1, 4, 9, 16, 25, 36, 0, 1, 4, 9, 16, 25, 36 });
    FloatPtr lap(vyk_floatmat_laplacian(sq.get(), 1, 1), vyk_floatmat_free);
    EXPECT_FLOAT_EQ(lap->rows[1][3], 2);
    FloatPtr lap2(vyk_floatmat_laplacian(sq.get(), 2, 1), vyk_floatmat_free);
    EXPECT_FLOAT_EQ(lap2->rows[1][3], 0.5f);
}

TEST(FloatMatrix, ElementWiseFamiliesMixTypesWithoutWrapping)
{
    uint8_t a_bytes[2] = { 3, 200 };
    uint8_t b_bytes[2] = { 5, 100 };
    uint8_t* ar[1] = { a_bytes };
    uint8_t* br[1] = { b_bytes };
    VykByteMatrix a { 2, 1, ar }, b { 2, 1, br };
    FloatPtr out(vyk_floatmat_new(2, 1), vyk_floatmat_free);
    vyk_floatmat_sub_bb(out.get(), &a, &b);
    EXPECT_EQ(values_of(out.get()), (std::vector<float> { -2, 100 }));
    vyk_floatmat_div_bb(out.get(), &a, &b);
    EXPECT_EQ(values_of(out.get()), (std::vector<float> { 0.6f, 2 }));
    int32_t ints[2] = { 7, -2 };
    int32_t* ir[1] = { ints };
    VykIntMatrix i { 2, 1, ir };
    FloatPtr f = make(2, 1, { 0.5f, 1.5f });
    vyk_floatmat_mul_if(out.get(), &i, f.get());
    EXPECT_EQ(values_of(out.get()), (std::vector<float> { 3.5f, -3 }));
    vyk_floatmat_add(out.get(), out.get(), f.get());
    EXPECT_EQ(values_of(out.get()), (std::vector<float> { 4, -1.5f }));
    vyk_floatmat_div_scalar(out.get(), 2);
    vyk_floatmat_abs(out.get());
    EXPECT_EQ(values_of(out.get()), (std::vector<float> { 2, 0.75f }));
}

TEST(FloatMatrix, ImagesConvertWithClamping)
{
    ImagePtr gray(vyk_image_new(VYK_PIXEL_GRAY8, 4, 1));
    FloatPtr m = make(4, 1, { 1.0f, 0.999f, -0.5f, 7.0f });
    ASSERT_EQ(vyk_floatmat_to_image(m.get(), gray.get()), 1);
    EXPECT_EQ(std::vector<int>(gray->pixels, gray->pixels + 4), (std::vector<int> { 255, 254, 0, 255 }));
    FloatPtr back(vyk_floatmat_from_image(gray.get()), vyk_floatmat_free);
    EXPECT_FLOAT_EQ(back->rows[0][1], 254 / 255.0f);
    ImagePtr rgb(vyk_image_new(VYK_PIXEL_RGB24, 4, 1));
    EXPECT_EQ(vyk_floatmat_to_image(m.get(), rgb.get()), 0);
    EXPECT_EQ(vyk_floatmat_from_image(rgb.get()), nullptr);
    ImagePtr wrong(vyk_image_new(VYK_PIXEL_GRAY8, 3, 1));
    EXPECT_EQ(vyk_floatmat_to_image(m.get(), wrong.get()), 0);
}

TEST(FloatMatrix, ResampleConvolveHalfDouble)
{
    std::unique_ptr<VykFilter, decltype(&vyk_filter_free)> tent(
        vyk_filter_new(1, vyk_filter_tent), vyk_filter_free);
    FloatPtr m = make(3, 2, { 1, 2, 3, 4, 5, 6 });
    FloatPtr same(vyk_floatmat_resample(m.get(), 3, 2, tent.get()), vyk_floatmat_free);
    EXPECT_EQ(values_of(same.get()), values_of(m.get()));
    FloatPtr up(vyk_floatmat_resample(m.get(), 6, 2, tent.get()), vyk_floatmat_free);
    EXPECT_FLOAT_EQ(up->rows[1][1], 4.5f);
    FloatPtr half(vyk_floatmat_half(m.get()), vyk_floatmat_free);
    EXPECT_EQ(values_of(half.get()), (std::vector<float> { 3 }));
    FloatPtr twice(vyk_floatmat_double(half.get()), vyk_floatmat_free);
    EXPECT_EQ(values_of(twice.get()), std::vector<float>(4, 3));

    FloatPtr kernel = make(3, 3, std::vector<float>(9, 1));
    FloatPtr flat = make(4, 3, std::vector<float>(12, 0.25f));
    vyk_floatmat_convolve(flat.get(), flat.get(), kernel.get());
    for (float v : values_of(flat.get()))
        EXPECT_FLOAT_EQ(v, 0.25f);
}

TEST(FloatMatrix, StatisticsAndNormalize)
{
    FloatPtr m = make(2, 2, { -1, 3, 1, 5 });
    EXPECT_DOUBLE_EQ(vyk_floatmat_mean(m.get()), 2);
    EXPECT_DOUBLE_EQ(vyk_floatmat_variance(m.get(), 2), 5);
    EXPECT_NEAR(vyk_floatmat_ncc(m.get(), m.get()), 1, 1e-12);
    vyk_floatmat_normalize(m.get());
    EXPECT_EQ(values_of(m.get()), (std::vector<float> { 0, 4 / 6.0f, 2 / 6.0f, 1 }));
    FloatPtr flat = make(2, 1, { 3, 3 });
    vyk_floatmat_normalize(flat.get());
    EXPECT_EQ(values_of(flat.get()), (std::vector<float> { 0, 0 }));
}

TEST(FloatMatrix, ColourProjectionAndChannelDerivative)
{
    ImagePtr rgb(vyk_image_new(VYK_PIXEL_RGB24, 3, 1));
    const uint8_t px[9] = { 0, 0, 0, 100, 50, 0, 255, 255, 255 };
    std::copy(px, px + 9, rgb->pixels);
    const VykVec3 d { 200, 0, 0 }, o { 0, 0, 0 };
    FloatPtr p(vyk_floatmat_colour_projection(rgb.get(), &d, &o), vyk_floatmat_free);
    EXPECT_EQ(values_of(p.get()), (std::vector<float> { 0, 0.5f, 1 }));
    const float weights[3] = { 1, 1, 0 };
    FloatPtr g(vyk_floatmat_image_grad_x(rgb.get(), weights), vyk_floatmat_free);
    // Column 0: right - here = (100 + 50) / 2; column 1: half of (255 + 255) / 2; column 2: one-sided.
    EXPECT_EQ(values_of(g.get()), (std::vector<float> { 75, 127.5f, (155 + 205) / 2.0f }));
}

} // namespace
