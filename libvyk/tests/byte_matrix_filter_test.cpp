#include "libvyk/byte_matrix_filter.h"

#include "libvyk/image.h"

#include "libvyk/tests/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

namespace {

using MatrixPtr = std::unique_ptr<VykByteMatrix, decltype(&vyk_bytemat_free)>;
using vyk_test::ImagePtr;

MatrixPtr make(int w, int h, const std::vector<int>& values)
{
    MatrixPtr m(vyk_bytemat_new(w, h), vyk_bytemat_free);
    for (int i = 0; i < w * h; ++i)
        m->rows[i / w][i % w] = static_cast<uint8_t>(values[i]);
    return m;
}

MatrixPtr read_matrix(std::istream& in, int w, int h)
{
    std::vector<int> v(static_cast<size_t>(w) * h);
    for (int& x : v)
        in >> x;
    return make(w, h, v);
}

std::vector<int> values_of(const VykByteMatrix* m)
{
    std::vector<int> v;
    for (int y = 0; y < m->height; ++y)
        for (int x = 0; x < m->width; ++x)
            v.push_back(m->rows[y][x]);
    return v;
}

void expect_inner_equal(const VykByteMatrix* ours, const VykByteMatrix* reference, const char* what)
{
    for (int y = 1; y + 1 < ours->height; ++y)
        for (int x = 1; x + 1 < ours->width; ++x)
            ASSERT_EQ(ours->rows[y][x], reference->rows[y][x]) << what << " at " << x << "," << y;
}

// Median, dilation and erosion against scipy.ndimage (make_byte_filter_fixtures.py).
TEST(ByteMatrixFilter, AgreesWithReferenceOnInnerPixels)
{
    std::ifstream in(VYK_TEST_DATA "/byte_filters.txt");
    ASSERT_TRUE(in.good());
    int cases = 0;
    in >> cases;
    for (int c = 0; c < cases; ++c) {
        int w, h;
        in >> w >> h;
        MatrixPtr img = read_matrix(in, w, h);
        MatrixPtr median = read_matrix(in, w, h);
        MatrixPtr binary = read_matrix(in, w, h);
        MatrixPtr dilated = read_matrix(in, w, h);
        MatrixPtr eroded = read_matrix(in, w, h);
        MatrixPtr out(vyk_bytemat_new(w, h), vyk_bytemat_free);
        vyk_bytemat_median(out.get(), img.get(), 3);
        expect_inner_equal(out.get(), median.get(), "median");
        MatrixPtr general(vyk_bytemat_clone(img.get()), vyk_bytemat_free);
        vyk_bytemat_median_inplace(general.get(), 3);
        EXPECT_EQ(values_of(general.get()), values_of(out.get()));
        vyk_bytemat_dilate(out.get(), binary.get());
        expect_inner_equal(out.get(), dilated.get(), "dilate");
        vyk_bytemat_erode(out.get(), binary.get());
        expect_inner_equal(out.get(), eroded.get(), "erode");
    }
}

TEST(ByteMatrixFilter, MedianBordersUseTheClippedWindow)
{
    MatrixPtr m = make(3, 3, { 1, 9, 50, 3, 7, 50, 50, 50, 50 });
    MatrixPtr out(vyk_bytemat_new(3, 3), vyk_bytemat_free);
    vyk_bytemat_median(out.get(), m.get(), 3);
    // Corner (0, 0): 1, 9, 3, 7 -> the upper of the two middle values.
    EXPECT_EQ(out->rows[0][0], 7);
    vyk_bytemat_median(out.get(), m.get(), 5);
    EXPECT_EQ(out->rows[0][0], 50);
    uint8_t none[1] = { 3 };
    EXPECT_EQ(vyk_byte_select(none, 0, 0), 0);
    EXPECT_EQ(vyk_byte_select(none, 1, 1), 0);
}

TEST(ByteMatrixFilter, DilateErodeCrossAndBorderRules)
{
    MatrixPtr dot = make(5, 5, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    MatrixPtr cross(vyk_bytemat_new(5, 5), vyk_bytemat_free);
    vyk_bytemat_dilate(cross.get(), dot.get());
    EXPECT_EQ(values_of(cross.get()),
        (std::vector<int> { 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0 }));
    MatrixPtr back(vyk_bytemat_new(5, 5), vyk_bytemat_free);
    vyk_bytemat_erode(back.get(), cross.get());
    EXPECT_EQ(values_of(back.get()), values_of(dot.get()));

    MatrixPtr corner = make(3, 3, { 0, 0, 0, 0, 0, 0, 1, 0, 0 });
    MatrixPtr grown(vyk_bytemat_new(3, 3), vyk_bytemat_free);
    vyk_bytemat_dilate(grown.get(), corner.get());
    EXPECT_EQ(values_of(grown.get()), (std::vector<int> { 0, 0, 0, 1, 0, 0, 1, 1, 0 }));

    // A full matrix stays full under erosion: border pixels count only the cells inside.
    MatrixPtr full = make(3, 2, { 1, 1, 1, 1, 1, 1 });
    ASSERT_EQ(vyk_bytemat_erode_inplace(full.get()), 1);
    EXPECT_EQ(values_of(full.get()), (std::vector<int> { 1, 1, 1, 1, 1, 1 }));

    // Refused: same matrix, size mismatch.
    MatrixPtr other(vyk_bytemat_new(4, 2), vyk_bytemat_free);
    vyk_bytemat_fill(other.get(), 7);
    vyk_bytemat_dilate(other.get(), full.get());
    vyk_bytemat_dilate(full.get(), full.get());
    EXPECT_EQ(values_of(other.get()), std::vector<int>(8, 7));
}

TEST(ByteMatrixFilter, SmoothHalfDouble)
{
    MatrixPtr m = make(2, 2, { 0, 4, 8, 12 });
    EXPECT_EQ(vyk_bytemat_smooth2x2(m.get()), 1);
    EXPECT_EQ(values_of(m.get()), (std::vector<int> { 6, 6, 6, 6 }));
    EXPECT_EQ(vyk_bytemat_smooth2x2(nullptr), 0);

    MatrixPtr rows = make(3, 3, { 0, 4, 8, 4, 8, 12, 100, 100, 100 });
    vyk_bytemat_smooth2x2(rows.get());
    // Row 0 from the unsmoothed rows 0 and 1; row 1 from the unsmoothed rows 1 and 2.
    EXPECT_EQ(values_of(rows.get()), (std::vector<int> { 4, 8, 8, 53, 55, 55, 53, 55, 55 }));

    MatrixPtr odd = make(3, 3, { 1, 2, 100, 3, 5, 100, 100, 100, 100 });
    MatrixPtr half(vyk_bytemat_half(odd.get()), vyk_bytemat_free);
    ASSERT_EQ(half->width, 1);
    EXPECT_EQ(half->rows[0][0], (1 + 2 + 3 + 5 + 2) / 4);
    MatrixPtr twice(vyk_bytemat_double(m.get()), vyk_bytemat_free);
    EXPECT_EQ(twice->width, 4);
    EXPECT_EQ(values_of(twice.get()), std::vector<int>(16, 6));
}

TEST(ByteMatrixFilter, ConvolutionRenormalisesAtBorders)
{
    std::unique_ptr<VykFloatMatrix, void (*)(VykFloatMatrix*)> kernel(
        [] {
            VykFloatMatrix* k = static_cast<VykFloatMatrix*>(malloc(sizeof(VykFloatMatrix)));
            static float cells[9] = { 1, 1, 1, 1, 1, 1, 1, 1, 1 };
            static float* rows[3] = { cells, cells + 3, cells + 6 };
            *k = VykFloatMatrix { 3, 3, rows };
            return k;
        }(),
        [](VykFloatMatrix* k) { free(k); });
    MatrixPtr flat = make(4, 3, std::vector<int>(12, 77));
    vyk_bytemat_convolve(flat.get(), flat.get(), kernel.get());
    EXPECT_EQ(values_of(flat.get()), std::vector<int>(12, 77));
    MatrixPtr ramp = make(3, 1, { 0, 30, 90 });
    MatrixPtr out(vyk_bytemat_convolved(ramp.get(), kernel.get()), vyk_bytemat_free);
    EXPECT_EQ(values_of(out.get()), (std::vector<int> { 15, 40, 60 }));
    EXPECT_EQ(vyk_bytemat_convolve_at(0, ramp.get(), 2, kernel.get()), 60);
}

TEST(ByteMatrixFilter, ResamplingCopiesEqualSizesAndKeepsConstants)
{
    std::unique_ptr<VykFilter, decltype(&vyk_filter_free)> tent(
        vyk_filter_new(1, vyk_filter_tent), vyk_filter_free);
    MatrixPtr m = make(4, 2, { 1, 50, 200, 3, 9, 8, 7, 6 });
    MatrixPtr same(vyk_bytemat_resample(m.get(), 4, 2, tent.get()), vyk_bytemat_free);
    EXPECT_EQ(values_of(same.get()), values_of(m.get()));
    MatrixPtr flat = make(5, 4, std::vector<int>(20, 120));
    for (const auto& [w, h] : { std::pair { 9, 3 }, { 2, 7 }, { 1, 1 }, { 13, 11 } }) {
        MatrixPtr out(vyk_bytemat_resample(flat.get(), w, h, tent.get()), vyk_bytemat_free);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->width, w);
        ASSERT_EQ(out->height, h);
        // Normalised weights sum to 1 only up to rounding, and the sums are truncated.
        for (int v : values_of(out.get()))
            EXPECT_TRUE(v == 120 || v == 119) << v << " in " << w << "x" << h;
    }
    EXPECT_EQ(vyk_bytemat_resample(flat.get(), 0, 3, tent.get()), nullptr);
    EXPECT_EQ(vyk_bytemat_weights(3, 0, 1, tent.get()), nullptr);

    // Doubling with a tent: output i sits at input i / 2.
    MatrixPtr row = make(3, 1, { 0, 100, 200 });
    MatrixPtr up(vyk_bytemat_resample(row.get(), 6, 1, tent.get()), vyk_bytemat_free);
    EXPECT_EQ(values_of(up.get()), (std::vector<int> { 0, 50, 100, 150, 200, 200 }));
}

TEST(ByteMatrixFilter, ImageMedianPicksWholeNeighbourPixel)
{
    ImagePtr img(vyk_image_new(VYK_PIXEL_RGB24, 3, 3));
    for (int i = 0; i < 9; ++i) {
        img->pixels[3 * i] = static_cast<uint8_t>(10 * i);
        img->pixels[3 * i + 1] = static_cast<uint8_t>(10 * i + 1);
        img->pixels[3 * i + 2] = static_cast<uint8_t>(10 * i + 2);
    }
    img->pixels[12] = 255, img->pixels[13] = 255, img->pixels[14] = 255; // outlier in the centre
    ImagePtr out(vyk_image_median_filter(img.get()));
    ASSERT_NE(out, nullptr);
    // Grey ranks: the pixels 0..8 rise in grey except the white centre, so rank 4 is pixel 5.
    EXPECT_EQ(out->pixels[12], 50);
    EXPECT_EQ(out->pixels[13], 51);
    EXPECT_EQ(out->pixels[14], 52);
    std::vector<uint8_t> expected(img->pixels, img->pixels + 27);
    expected[12] = 50, expected[13] = 51, expected[14] = 52;
    EXPECT_EQ(std::vector<uint8_t>(out->pixels, out->pixels + 27), expected);
}

TEST(ByteMatrixFilter, CircleOffsetsAndMaskedMedian)
{
    std::unique_ptr<VykIntArray, decltype(&vyk_intarray_free)> offsets(
        vyk_circle_offsets(1), vyk_intarray_free);
    ASSERT_EQ(vyk_intarray_count(offsets.get()), 5);
    const int expected[5][2] = { { 0, -1 }, { -1, 0 }, { 0, 0 }, { 1, 0 }, { 0, 1 } };
    for (int i = 0; i < 5; ++i) {
        int dx, dy;
        vyk_circle_offset_unpack(static_cast<int*>(offsets->data)[i], &dx, &dy);
        EXPECT_EQ(dx, expected[i][0]);
        EXPECT_EQ(dy, expected[i][1]);
    }
    // Only the masked neighbours vote: the unmasked 200s are ignored.
    MatrixPtr values = make(5, 1, { 200, 10, 200, 30, 20 });
    MatrixPtr mask = make(5, 1, { 0, 1, 0, 1, 1 });
    MatrixPtr dst(vyk_bytemat_clone(values.get()), vyk_bytemat_free);
    vyk_bytemat_masked_median(dst.get(), nullptr, 1, values.get(), mask.get(), 1);
    // x = 1: masked {10}; x = 2: {10, 30}: upper median 30; x = 3: {30, 20}: 30.
    EXPECT_EQ(values_of(dst.get()), (std::vector<int> { 200, 10, 30, 30, 20 }));
}

} // namespace
