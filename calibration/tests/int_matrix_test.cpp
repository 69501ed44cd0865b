#include "calibration/int_matrix.h"

#include "libvyk/image.h"
#include "libvyk/image_file.h"
#include "libvyk/stream.h"
#include "libvyk/stream_memory.h"

#include "libvyk/tests/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using vyk_test::ImagePtr;

using IntPtr = std::unique_ptr<VykIntMatrix, decltype(&vyk_intmat_free)>;

IntPtr make(int w, int h, const std::vector<int32_t>& values)
{
    IntPtr m(vyk_intmat_new(w, h), vyk_intmat_free);
    for (int i = 0; i < w * h; ++i)
        m->rows[i / w][i % w] = values[i];
    return m;
}

std::vector<int32_t> values_of(const VykIntMatrix* m)
{
    std::vector<int32_t> v;
    for (int y = 0; y < m->height; ++y)
        for (int x = 0; x < m->width; ++x)
            v.push_back(m->rows[y][x]);
    return v;
}

std::vector<uint8_t> written(const VykIntMatrix* m, int byte_order)
{
    VykStream* s = vyk_memstream_new(nullptr, 0);
    vyk_stream_set_byte_order(s, byte_order);
    EXPECT_EQ(vyk_intmat_write(m, s), 1);
    std::vector<uint8_t> bytes(
        vyk_memstream_get_data(s), vyk_memstream_get_data(s) + vyk_memstream_get_size(s));
    vyk_memstream_free(s);
    return bytes;
}

IntPtr read_bytes(std::vector<uint8_t> bytes, int byte_order = 1)
{
    VykStream* s = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
    vyk_stream_set_byte_order(s, byte_order);
    IntPtr m(vyk_intmat_read(s), vyk_intmat_free);
    vyk_memstream_free(s);
    return m;
}

TEST(IntMatrix, FileFormatLayoutAndRoundTrip)
{
    IntPtr m = make(3, 2, { 0, 1, 65535, -1, 258, 40000 });
    const std::vector<uint8_t> le = written(m.get(), 1);
    ASSERT_EQ(le.size(), 20u);
    EXPECT_EQ(
        std::vector<uint8_t>(le.begin(), le.begin() + 8), (std::vector<uint8_t> { 3, 0, 0, 0, 2, 0, 0, 0 }));
    // Elements are low byte first whatever the stream's order; -1 becomes FF FF.
    EXPECT_EQ(le[14], 0xFF);
    EXPECT_EQ(le[15], 0xFF);
    EXPECT_EQ(le[16], 2);
    EXPECT_EQ(le[17], 1);
    IntPtr back = read_bytes(le);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(values_of(back.get()), (std::vector<int32_t> { 0, 1, 65535, 65535, 258, 40000 }));

    const std::vector<uint8_t> be = written(m.get(), 0);
    EXPECT_EQ(
        std::vector<uint8_t>(be.begin(), be.begin() + 8), (std::vector<uint8_t> { 0, 0, 0, 3, 0, 0, 0, 2 }));
    EXPECT_EQ(std::vector<uint8_t>(be.begin() + 8, be.end()), std::vector<uint8_t>(le.begin() + 8, le.end()));
    IntPtr back_be = read_bytes(be, 0);
    ASSERT_NE(back_be, nullptr);
    EXPECT_EQ(values_of(back_be.get()), values_of(back.get()));
}

TEST(IntMatrix, DamagedAndHostileFilesAreRefused)
{
    IntPtr m = make(3, 2, { 1, 2, 3, 4, 5, 6 });
    const std::vector<uint8_t> good = written(m.get(), 1);
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(read_bytes(std::vector<uint8_t>(good.begin(), good.begin() + n)), nullptr) << n;
    const std::vector<std::vector<uint8_t>> hostile = {
        { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2 }, // sizes beyond the int range
        { 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2 }, // 2^31 - 1 squared: no data behind
        { 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 1, 2 }, // 65536 x 65536, eight gigabytes promised
        { 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F }, // no columns but two billion row pointers
    };
    for (const auto& bytes : hostile)
        EXPECT_EQ(read_bytes(bytes), nullptr);
    IntPtr empty = read_bytes({ 0, 0, 0, 0, 5, 0, 0, 0 });
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->height, 5);
    EXPECT_EQ(vyk_intmat_read(nullptr), nullptr);
    EXPECT_EQ(vyk_intmat_write(nullptr, nullptr), 0);
}

TEST(IntMatrix, SaveLoadAndGreyImage)
{
    const std::string path = testing::TempDir() + "int_matrix_round_trip.bin";
    IntPtr m = make(2, 2, { 7, 65535, 0, 300 });
    ASSERT_EQ(vyk_intmat_save(m.get(), path.c_str()), 1);
    IntPtr back(vyk_intmat_load(path.c_str()), vyk_intmat_free);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(values_of(back.get()), values_of(m.get()));
    std::remove(path.c_str());
    EXPECT_EQ(vyk_intmat_load(path.c_str()), nullptr);

    const std::string png = testing::TempDir() + "int_matrix_grey.png";
    IntPtr two = make(2, 1, { 0, 255 });
    ASSERT_EQ(vyk_intmat_save_image(two.get(), png.c_str()), 1);
    ImagePtr img(vyk_image_load(png.c_str(), VYK_PIXEL_GRAY8));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->pixels[0], 2);
    EXPECT_EQ(img->pixels[1], 255);
    IntPtr flat = make(2, 1, { -9, -9 });
    ASSERT_EQ(vyk_intmat_save_image(flat.get(), png.c_str()), 1);
    img.reset(vyk_image_load(png.c_str(), VYK_PIXEL_GRAY8));
    EXPECT_EQ(img->pixels[0], 128);
    std::remove(png.c_str());
}

TEST(IntMatrix, IntegerArithmeticTruncatesAndNeverTraps)
{
    IntPtr a = make(4, 1, { -7, 7, INT32_MIN, 5 });
    IntPtr b = make(4, 1, { 2, -2, -1, 0 });
    IntPtr out(vyk_intmat_new(4, 1), vyk_intmat_free);
    vyk_intmat_div(out.get(), a.get(), b.get());
    EXPECT_EQ(values_of(out.get()), (std::vector<int32_t> { -3, -3, INT32_MIN, 0 }));
    float fa[2] = { 2.9f, -2.9f };
    float* far[1] = { fa };
    VykFloatMatrix f { 2, 1, far };
    uint8_t ones[2] = { 1, 1 };
    uint8_t* onr[1] = { ones };
    VykByteMatrix one { 2, 1, onr };
    IntPtr two(vyk_intmat_new(2, 1), vyk_intmat_free);
    vyk_intmat_add_fb(two.get(), &f, &one);
    EXPECT_EQ(values_of(two.get()), (std::vector<int32_t> { 3, -1 }));
    vyk_intmat_mul_bf(two.get(), &one, &f);
    EXPECT_EQ(values_of(two.get()), (std::vector<int32_t> { 2, -2 }));

    IntPtr s = make(3, 1, { -7, 7, INT32_MAX });
    vyk_intmat_mod_scalar(s.get(), 3);
    EXPECT_EQ(values_of(s.get()), (std::vector<int32_t> { -1, 1, 1 }));
    IntPtr w = make(2, 1, { INT32_MAX, -8 });
    vyk_intmat_add_scalar(w.get(), 1);
    EXPECT_EQ(values_of(w.get()), (std::vector<int32_t> { INT32_MIN, -7 }));
    vyk_intmat_shr(w.get(), 33);
    EXPECT_EQ(values_of(w.get()), (std::vector<int32_t> { INT32_MIN / 2, -4 }));
    vyk_intmat_div_scalar(w.get(), 0);
    EXPECT_EQ(values_of(w.get()), (std::vector<int32_t> { 0, 0 }));
    std::vector<int32_t> none;
    EXPECT_EQ(vyk_int_select(0, none.data(), 0), 0);
}

TEST(IntMatrix, HalfMedianAndImages)
{
    IntPtr m = make(2, 2, { 1, 2, 3, 4 });
    IntPtr half(vyk_intmat_half(m.get()), vyk_intmat_free);
    EXPECT_EQ(half->rows[0][0], 3);
    IntPtr out(vyk_intmat_new(2, 2), vyk_intmat_free);
    vyk_intmat_median(out.get(), m.get(), 3);
    EXPECT_EQ(values_of(out.get()), std::vector<int32_t>(4, 3));
    ImagePtr gray(vyk_image_new(VYK_PIXEL_GRAY8, 2, 2));
    IntPtr wide = make(2, 2, { -5, 300, 17, 255 });
    ASSERT_EQ(vyk_intmat_to_image(wide.get(), gray.get()), 1);
    EXPECT_EQ(std::vector<int>(gray->pixels, gray->pixels + 4), (std::vector<int> { 0, 255, 17, 255 }));
    IntPtr back(vyk_intmat_from_image(gray.get()), vyk_intmat_free);
    EXPECT_EQ(values_of(back.get()), (std::vector<int32_t> { 0, 255, 17, 255 }));
}

TEST(IntMatrix, LabelPropagationIsACityBlockTransform)
{
    const int w = 6, h = 5;
    IntPtr labels(vyk_intmat_new(w, h), vyk_intmat_free);
    IntPtr dist(vyk_intmat_new(w, h), vyk_intmat_free);
    vyk_intmat_zero(labels.get());
    vyk_intmat_fill(dist.get(), 2147483646);
    labels->rows[3][2] = 5;
    dist->rows[3][2] = 0;
    vyk_intmat_propagate_labels(labels.get(), dist.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            EXPECT_EQ(labels->rows[y][x], 5);
            EXPECT_EQ(dist->rows[y][x], std::abs(x - 2) + std::abs(y - 3));
        }

    // Two sources at equal distance from the middle: the forward pass (left, then above) wins,
    // the backward pass only replaces with a strictly nearer label.
    IntPtr l2 = make(3, 1, { 1, 0, 2 });
    IntPtr d2 = make(3, 1, { 0, 2147483646, 0 });
    vyk_intmat_propagate_labels(l2.get(), d2.get());
    EXPECT_EQ(values_of(l2.get()), (std::vector<int32_t> { 1, 1, 2 }));
}

} // namespace
