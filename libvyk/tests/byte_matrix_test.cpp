#include "libvyk/byte_matrix.h"

#include "libvyk/image.h"

#include "libvyk/tests/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using vyk_test::ImagePtr;

using MatrixPtr = std::unique_ptr<VykByteMatrix, decltype(&vyk_bytemat_free)>;

MatrixPtr make(int w, int h, const std::vector<int>& values)
{
    MatrixPtr m(vyk_bytemat_new(w, h), vyk_bytemat_free);
    for (int i = 0; i < w * h; ++i)
        m->rows[i / w][i % w] = static_cast<uint8_t>(values[i]);
    return m;
}

std::vector<int> values_of(const VykByteMatrix* m)
{
    std::vector<int> v;
    for (int y = 0; y < m->height; ++y)
        for (int x = 0; x < m->width; ++x)
            v.push_back(m->rows[y][x]);
    return v;
}

TEST(ByteMatrix, NewRefusesNegativeAndHugeSizes)
{
    EXPECT_EQ(vyk_bytemat_new(-1, 3), nullptr);
    EXPECT_EQ(vyk_bytemat_new(3, -1), nullptr);
    EXPECT_EQ(vyk_bytemat_new(INT32_MAX, INT32_MAX), nullptr);
    MatrixPtr empty(vyk_bytemat_new(0, 0), vyk_bytemat_free);
    ASSERT_NE(empty, nullptr);
    uint8_t lo = 9, hi = 9;
    vyk_bytemat_minmax(empty.get(), &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(vyk_bytemat_mean(empty.get()), 0.0);
}

TEST(ByteMatrix, SubviewSharesBytesWithItsMatrix)
{
    MatrixPtr m(vyk_bytemat_new(8, 9), vyk_bytemat_free);
    vyk_bytemat_clear(m.get());
    m->rows[3][2] = 7;
    MatrixPtr view(vyk_bytemat_subview(m.get(), 2, 3, 4, 5), vyk_bytemat_free);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->rows[0][0], 7);
    view->rows[4][3] = 11;
    EXPECT_EQ(m->rows[7][5], 11);
    MatrixPtr copy(vyk_bytemat_clone(view.get()), vyk_bytemat_free);
    copy->rows[0][0] = 1;
    EXPECT_EQ(m->rows[3][2], 7);
}

TEST(ByteMatrix, StatisticsUseEveryRow)
{
    // 2 x 3: width 2, height 3; a loop over only `width` rows would miss the last one.
    MatrixPtr m = make(2, 3, { 1, 2, 3, 4, 5, 60 });
    const double mean = vyk_bytemat_mean(m.get());
    EXPECT_DOUBLE_EQ(mean, 75.0 / 6);
    double expected = 0;
    for (int v : { 1, 2, 3, 4, 5, 60 })
        expected += (v - mean) * (v - mean);
    EXPECT_DOUBLE_EQ(vyk_bytemat_variance(m.get(), mean), expected / 6);
    EXPECT_DOUBLE_EQ(vyk_bytemat_sum(m.get()), 75.0);
    uint8_t lo, hi;
    vyk_bytemat_minmax(m.get(), &lo, &hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 60);
}

TEST(ByteMatrix, NormalizeMapsRangeOntoZeroTo128)
{
    MatrixPtr m = make(3, 1, { 10, 20, 30 });
    vyk_bytemat_normalize(m.get());
    EXPECT_EQ(values_of(m.get()), (std::vector<int> { 0, 64, 128 }));
    MatrixPtr flat = make(2, 1, { 5, 5 });
    vyk_bytemat_normalize(flat.get());
    EXPECT_EQ(values_of(flat.get()), (std::vector<int> { 0, 0 }));
}

TEST(ByteMatrix, CorrelationOfSelfInverseAndConstant)
{
    MatrixPtr a = make(3, 2, { 3, 90, 17, 200, 45, 8 });
    MatrixPtr inverse = make(3, 2, { 252, 165, 238, 55, 210, 247 });
    MatrixPtr flat = make(3, 2, { 9, 9, 9, 9, 9, 9 });
    EXPECT_NEAR(vyk_bytemat_ncc(a.get(), a.get()), 1.0, 1e-12);
    EXPECT_NEAR(vyk_bytemat_ncc(a.get(), inverse.get()), -1.0, 1e-12);
    EXPECT_EQ(vyk_bytemat_ncc(a.get(), flat.get()), 0.0);
    EXPECT_DOUBLE_EQ(vyk_bytemat_msd(a.get(), flat.get()),
        ((3 - 9) * (3 - 9) + 81 * 81 + 8 * 8 + 191 * 191 + 36 * 36 + 1) / 6.0);
}

TEST(ByteMatrix, MasksAndTheirSizeChecks)
{
    MatrixPtr src = make(4, 1, { 0, 3, 7, 3 });
    MatrixPtr dst(vyk_bytemat_new(4, 1), vyk_bytemat_free);
    vyk_bytemat_equal_mask(dst.get(), src.get(), 3);
    EXPECT_EQ(values_of(dst.get()), (std::vector<int> { 0, 1, 0, 1 }));
    vyk_bytemat_greater_mask(dst.get(), src.get(), 3);
    EXPECT_EQ(values_of(dst.get()), (std::vector<int> { 0, 0, 1, 0 }));
    vyk_bytemat_nonzero_mask(dst.get(), src.get());
    EXPECT_EQ(values_of(dst.get()), (std::vector<int> { 0, 255, 255, 255 }));
    MatrixPtr other(vyk_bytemat_new(3, 1), vyk_bytemat_free);
    vyk_bytemat_fill(other.get(), 42);
    vyk_bytemat_greater_mask(other.get(), src.get(), 0);
    vyk_bytemat_nonzero_mask(other.get(), src.get());
    EXPECT_EQ(values_of(other.get()), (std::vector<int> { 42, 42, 42 }));
}

TEST(ByteMatrix, GainOffsetFitAndLookupTable)
{
    uint8_t table[256];
    vyk_lut_from_gain_offset(table, 2, -10);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[5], 0);
    EXPECT_EQ(table[6], 2);
    EXPECT_EQ(table[200], 255);

    MatrixPtr source = make(4, 1, { 10, 20, 30, 40 });
    MatrixPtr target = make(4, 1, { 25, 45, 65, 85 });
    double gain = 0, offset = 0;
    vyk_bytemat_fit_gain_offset(target.get(), source.get(), &gain, &offset);
    EXPECT_NEAR(gain, 2.0, 1e-9);
    EXPECT_NEAR(offset, 5.0, 1e-9);
    vyk_lut_from_gain_offset(table, gain, offset + 0.5);
    MatrixPtr mapped(vyk_bytemat_new(4, 1), vyk_bytemat_free);
    vyk_bytemat_apply_lut(mapped.get(), source.get(), table);
    EXPECT_EQ(values_of(mapped.get()), values_of(target.get()));

    MatrixPtr flat = make(3, 1, { 4, 4, 4 });
    vyk_bytemat_fit_gain_offset(target.get(), flat.get(), &gain, &offset);
    EXPECT_EQ(gain, 1.0);
    EXPECT_EQ(offset, 0.0);
}

TEST(ByteMatrix, ImagesViewsCopiesAndFormats)
{
    ImagePtr rgb(vyk_image_new(VYK_PIXEL_RGB24, 10, 4));
    for (int i = 0; i < 120; ++i)
        rgb->pixels[i] = static_cast<uint8_t>(i);
    MatrixPtr view(vyk_bytemat_from_image(rgb.get(), 0), vyk_bytemat_free);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->width, 30);
    EXPECT_EQ(view->height, 4);
    EXPECT_EQ(view->rows[2][5], 65);
    view->rows[0][0] = 200;
    EXPECT_EQ(rgb->pixels[0], 200);
    MatrixPtr copy(vyk_bytemat_from_image(rgb.get(), 1), vyk_bytemat_free);
    copy->rows[0][1] = 99;
    EXPECT_EQ(rgb->pixels[1], 1);
    EXPECT_EQ(vyk_bytemat_from_image(nullptr, 1), nullptr);

    const std::vector<uint8_t> before(rgb->pixels, rgb->pixels + 120);
    MatrixPtr small(vyk_bytemat_new(10, 4), vyk_bytemat_free);
    vyk_bytemat_fill(small.get(), 1);
    EXPECT_EQ(vyk_bytemat_to_image(small.get(), rgb.get()), 0);
    EXPECT_EQ(std::vector<uint8_t>(rgb->pixels, rgb->pixels + 120), before);

    ImagePtr gray(vyk_image_new(VYK_PIXEL_GRAY8, 10, 4));
    EXPECT_EQ(vyk_bytemat_to_image(small.get(), gray.get()), 1);
    EXPECT_EQ(gray->pixels[39], 1);
    MatrixPtr wrong(vyk_bytemat_new(10, 3), vyk_bytemat_free);
    EXPECT_EQ(vyk_bytemat_to_image(wrong.get(), gray.get()), 0);
}

TEST(ByteMatrix, SaveAndLoadRoundTrip)
{
    MatrixPtr m = make(5, 3, { 0, 1, 2, 3, 4, 50, 60, 70, 80, 90, 255, 254, 253, 252, 251 });
    const std::string path = testing::TempDir() + "byte_matrix_round_trip.png";
    ASSERT_EQ(vyk_bytemat_save(m.get(), path.c_str()), 1);
    MatrixPtr back(vyk_bytemat_load(path.c_str()), vyk_bytemat_free);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(values_of(back.get()), values_of(m.get()));
    std::remove(path.c_str());
    EXPECT_EQ(vyk_bytemat_load((testing::TempDir() + "missing.png").c_str()), nullptr);
    EXPECT_EQ(vyk_bytemat_save(nullptr, path.c_str()), 0);
}

struct KernelCase {
    VykFilterKernel kernel;
    double support, x, expected;
};

TEST(ByteMatrix, FilterKernels)
{
    const KernelCase cases[] = {
        { vyk_filter_tent, 2, 0, 2 },
        { vyk_filter_tent, 2, 1, 1 },
        { vyk_filter_tent, 2, -1, 1 },
        { vyk_filter_tent, 2, 2, 0 },
        { vyk_filter_box, 0.5, 0.5, 1 },
        { vyk_filter_box, 0.5, 0.51, 0 },
        { vyk_filter_gaussian, 3, 0, 1 / std::sqrt(2 * M_PI) },
        { vyk_filter_gaussian, 3, 1, std::exp(-0.5) / std::sqrt(2 * M_PI) },
        { vyk_filter_gaussian, 3, 3.5, 0 },
        { vyk_filter_hamming, 3, 0, 1 },
        { vyk_filter_hamming, 3, 1, 0 },
        { vyk_filter_blackman, 2, 0, 1 },
        { vyk_filter_blackman, 2, 2, 0.42 - 0.5 + 0.08 },
    };
    for (const KernelCase& c : cases) {
        std::unique_ptr<VykFilter, decltype(&vyk_filter_free)> f(
            vyk_filter_new(c.support, c.kernel), vyk_filter_free);
        EXPECT_NEAR(vyk_filter_eval(f.get(), c.x), c.expected, 1e-12) << c.x;
        EXPECT_EQ(vyk_filter_support(f.get()), c.support);
    }
}

TEST(ByteMatrix, ModuleInitialiserIsIdempotent)
{
    EXPECT_EQ(vyk_bytemat_init(), 1);
    EXPECT_EQ(vyk_bytemat_init(), 1);
}

} // namespace
