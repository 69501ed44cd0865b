#include "calibration/gaussian.h"

#include "calibration/float_matrix.h"
#include "libvyk/image.h"
#include "libvyk/vec_array.h"

#include "libvyk/tests/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using vyk_test::ImagePtr;

using FloatPtr = std::unique_ptr<VykFloatMatrix, decltype(&vyk_floatmat_free)>;
using KernelPtr = std::unique_ptr<VykArray, decltype(&vyk_doublearray_free)>;

FloatPtr read_matrix(std::istream& in, int w, int h)
{
    FloatPtr m(vyk_floatmat_new(w, h), vyk_floatmat_free);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            in >> m->rows[y][x];
    return m;
}

TEST(Gaussian, HalfKernelLengthAndNormalisation)
{
    for (double sigma : { 0.3, 0.5, 1.0, 2.2, 7.0 }) {
        KernelPtr k(vyk_gauss_half_kernel(sigma), vyk_doublearray_free);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->count - 1, static_cast<int>(8 * sigma + 0.5)) << sigma;
        const double* w = static_cast<const double*>(k->data);
        double s = w[0];
        for (int j = 1; j < k->count; ++j)
            s += 2 * w[j];
        EXPECT_NEAR(s, 1.0, 1e-12);
    }
    KernelPtr one(vyk_gauss_half_kernel(1), vyk_doublearray_free);
    const double* w = static_cast<const double*>(one->data);
    EXPECT_EQ(one->count, 9);
    EXPECT_NEAR(w[0], 0.398942, 1e-6);
    EXPECT_NEAR(w[1], 0.241971, 1e-6);
    EXPECT_NEAR(w[4], 0.000134, 1e-6);
    KernelPtr zero(vyk_gauss_half_kernel(0), vyk_doublearray_free);
    ASSERT_EQ(zero->count, 1);
    EXPECT_EQ(static_cast<const double*>(zero->data)[0], 1.0);
    EXPECT_EQ(vyk_gauss_half_kernel(-1), nullptr);
    EXPECT_EQ(vyk_gauss_half_kernel(NAN), nullptr);
}

// Blur against scipy.ndimage.gaussian_filter, truncate 8, nearest edge (make_region_fixtures.py).
TEST(Gaussian, BlurMatchesReference)
{
    std::ifstream in(VYK_TEST_DATA "/gaussian.txt");
    ASSERT_TRUE(in.good());
    int cases;
    in >> cases;
    for (int k = 0; k < cases; ++k) {
        int w, h;
        double sigma;
        in >> w >> h >> sigma;
        FloatPtr m = read_matrix(in, w, h);
        FloatPtr expected = read_matrix(in, w, h);
        vyk_floatmat_gauss_blur(m.get(), sigma);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_NEAR(m->rows[y][x], expected->rows[y][x], 2e-6)
                    << "case " << k << " at " << x << "," << y;
    }
}

TEST(Gaussian, ZeroSigmaAndConstantsAreKept)
{
    FloatPtr m(vyk_floatmat_new(5, 4), vyk_floatmat_free);
    for (int i = 0; i < 20; ++i)
        m->rows[i / 5][i % 5] = static_cast<float>(i * i);
    FloatPtr copy(vyk_floatmat_clone(m.get()), vyk_floatmat_free);
    vyk_floatmat_gauss_blur(m.get(), 0);
    EXPECT_EQ(vyk_floatmat_msd(m.get(), copy.get()), 0.0);
    vyk_floatmat_fill(m.get(), 0.375f);
    vyk_floatmat_gauss_blur_f(m.get(), 1.7f);
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(m->rows[i / 5][i % 5], 0.375f, 1e-6);
}

TEST(Gaussian, ImageBlurKeepsFlatChannelsAndSpreadsAnEdge)
{
    ImagePtr img(vyk_image_new(VYK_PIXEL_RGB24, 8, 3));
    for (int i = 0; i < 24; ++i) {
        img->pixels[3 * i] = 255; // flat red
        img->pixels[3 * i + 1] = (i % 8) < 4 ? 0 : 255; // vertical edge in green
        img->pixels[3 * i + 2] = 0;
    }
    vyk_image_gauss_blur(img.get(), 1);
    for (int i = 0; i < 24; ++i) {
        EXPECT_GE(img->pixels[3 * i], 254);
        EXPECT_EQ(img->pixels[3 * i + 2], 0);
    }
    EXPECT_GT(img->pixels[3 * 3 + 1], 0);
    EXPECT_LT(img->pixels[3 * 4 + 1], 255);
}

TEST(Gaussian, DiscKernel)
{
    FloatPtr k(vyk_gauss_disc_kernel(2), vyk_floatmat_free);
    ASSERT_NE(k, nullptr);
    const float expected[5] = { 0.003922f, 0.250245f, 1, 0.250245f, 0.003922f };
    for (int j = 0; j < 5; ++j)
        EXPECT_NEAR(k->rows[2][j], expected[j], 1e-6);
    EXPECT_EQ(k->rows[0][0], 0);
    EXPECT_EQ(vyk_gauss_disc_kernel(0), nullptr);
}

} // namespace
