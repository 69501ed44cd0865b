#include "calibration/histogram.h"

#include "calibration/float_matrix.h"
#include "calibration/gaussian.h"
#include "calibration/int_matrix.h"
#include "libvyk/vec_array.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using HistPtr = std::unique_ptr<VykHistogram, decltype(&vyk_hist_free)>;

struct Picture {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t*> rows;
    VykByteMatrix m;

    Picture(int w, int h, std::vector<uint8_t> values)
        : bytes(std::move(values))
        , rows(static_cast<size_t>(h))
        , m { w, h, nullptr }
    {
        for (int y = 0; y < h; ++y)
            rows[y] = bytes.data() + static_cast<size_t>(y) * w;
        m.rows = rows.data();
    }
};

TEST(Histogram, BinsAndValues)
{
    HistPtr h(vyk_hist_new(10, 0, 5), vyk_hist_free);
    EXPECT_EQ(vyk_hist_bin(h.get(), 5), 9);
    EXPECT_EQ(vyk_hist_bin(h.get(), -1), 0);
    EXPECT_EQ(vyk_hist_bin(h.get(), 2.49), 4);
    EXPECT_EQ(vyk_hist_bin(h.get(), NAN), 0);
    EXPECT_EQ(vyk_hist_value(h.get(), 3), 1.5);
    EXPECT_EQ(vyk_hist_value(h.get(), 30), 5);
    EXPECT_EQ(vyk_hist_new(0, 0, 1), nullptr);
}

TEST(Histogram, EqualisationTable)
{
    Picture p(2, 2, { 10, 10, 20, 30 });
    uint8_t table[256];
    vyk_bytemat_equalize_lut(&p.m, table);
    EXPECT_EQ(table[9], 0);
    EXPECT_EQ(table[10], 127);
    EXPECT_EQ(table[20], 191);
    EXPECT_EQ(table[30], 255);
    EXPECT_EQ(vyk_bytemat_equalize(&p.m), 1);
    EXPECT_EQ(p.bytes, (std::vector<uint8_t> { 127, 127, 191, 255 }));
    EXPECT_EQ(vyk_bytemat_equalize(nullptr), 0);
}

struct ThresholdCase {
    const char* name;
    std::vector<uint8_t> pixels;
    double factor;
    int threshold;
};

TEST(Histogram, RelativeThreshold)
{
    std::vector<uint8_t> ramp(100);
    for (int i = 0; i < 100; ++i)
        ramp[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> dark(100, 0);
    dark[99] = 200;
    std::vector<uint8_t> bright(100, 200);
    const ThresholdCase cases[] = {
        { "ramp", ramp, 0.5, 48 },
        { "mostly zero", dark, 0.5, 127 },
        // (lo + hi) * x passes 255: clamped, not wrapped to a low threshold.
        { "bright, large factor", bright, 0.9, 255 },
        { "negative factor", ramp, -1, 0 },
    };
    for (const ThresholdCase& c : cases) {
        Picture p(10, 10, c.pixels);
        uint8_t table[256];
        vyk_bytemat_threshold_lut(&p.m, table, c.factor);
        int t = 0;
        while (t < 256 && table[t] == 0)
            ++t;
        EXPECT_EQ(t, c.threshold) << c.name;
        for (int v = t; v < 256; ++v)
            ASSERT_EQ(table[v], 1) << c.name;
    }
    Picture p(10, 10, ramp);
    EXPECT_EQ(vyk_bytemat_threshold_relative(&p.m, 0.5), 1);
    EXPECT_EQ(p.bytes[47], 0);
    EXPECT_EQ(p.bytes[48], 1);
    EXPECT_EQ(vyk_bytemat_threshold_relative(nullptr, 0.5), 0);
}

TEST(Histogram, PercentilesOfLargePicturesDoNotOverflow)
{
    // 24 megapixels: n * 95 passes 2^31. A view repeats one row so that no large block is needed.
    const int w = 6000, h = 4000;
    std::vector<uint8_t> row(w);
    for (int x = 0; x < w; ++x)
        row[x] = static_cast<uint8_t>(x * 100 / w);
    std::vector<uint8_t*> rows(h, row.data());
    VykByteMatrix m { w, h, rows.data() };
    uint8_t table[256];
    vyk_bytemat_threshold_lut(&m, table, 0.5);
    // Grey v covers 60 columns: lo = 3, hi = 93 as for the 100-pixel ramp.
    int t = 0;
    while (t < 256 && table[t] == 0)
        ++t;
    EXPECT_EQ(t, 48);
}

TEST(Histogram, InnerBorderAndMaskedCounts)
{
    std::vector<uint8_t> v(5 * 4, 1);
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 4; ++x)
            v[y * 5 + x] = 9;
    Picture p(5, 4, v);
    HistPtr inner(vyk_hist_new_bytemat_inner(&p.m, 1, 1), vyk_hist_free);
    EXPECT_EQ(inner->counts[9], 6);
    EXPECT_EQ(inner->total, 6);
    HistPtr border(vyk_hist_new_bytemat_border(&p.m, 1, 1), vyk_hist_free);
    EXPECT_EQ(border->counts[1], 14);
    EXPECT_EQ(border->counts[9], 0);
    HistPtr masked(vyk_hist_new_bytemat_masked(&p.m, &p.m, 9), vyk_hist_free);
    EXPECT_EQ(masked->counts[9], 6);
    EXPECT_EQ(masked->total, 6);
}

TEST(Histogram, IntAndFloatMatrixHistograms)
{
    int32_t ints[4] = { 3, 5, 7, 7 };
    int32_t* irows[1] = { ints };
    VykIntMatrix im { 4, 1, irows };
    HistPtr h(vyk_hist_new_intmat(&im, 100), vyk_hist_free);
    ASSERT_EQ(h->bins, 4);
    EXPECT_EQ(h->counts[0], 1);
    EXPECT_EQ(h->counts[1], 1); // (5 - 3) * 3 / 4 = 1.5
    EXPECT_EQ(h->counts[3], 2);
    int32_t same[2] = { 4, 4 };
    int32_t* srows[1] = { same };
    VykIntMatrix flat { 2, 1, srows };
    HistPtr hf(vyk_hist_new_intmat(&flat, 10), vyk_hist_free);
    ASSERT_NE(hf, nullptr);
    EXPECT_EQ(hf->counts[0], 2);
    float floats[3] = { 0, 0.5f, 1 };
    float* frows[1] = { floats };
    VykFloatMatrix fm { 3, 1, frows };
    HistPtr hfl(vyk_hist_new_floatmat(&fm, 3), vyk_hist_free);
    EXPECT_EQ(std::vector<int>(hfl->counts, hfl->counts + 3), (std::vector<int> { 1, 1, 1 }));
}

TEST(Histogram, PeaksSmoothingAndText)
{
    HistPtr h(vyk_hist_new(20, 0, 20), vyk_hist_free);
    const int counts[20] = { 5, 1, 0, 0, 2, 9, 2, 0, 0, 0, 0, 0, 3, 3, 1, 0, 0, 0, 0, 4 };
    std::copy(counts, counts + 20, h->counts);
    h->total = 30;
    EXPECT_EQ(vyk_hist_argmax(h.get()), 5);
    EXPECT_EQ(vyk_hist_is_peak(h.get(), 0, 2), 1); // looks right only
    EXPECT_EQ(vyk_hist_is_peak(h.get(), 2, 2), 0); // empty bin
    EXPECT_EQ(vyk_hist_is_peak(h.get(), 13, 1), 1); // equal neighbour allowed
    std::unique_ptr<VykIntArray, decltype(&vyk_intarray_free)> peaks(
        vyk_hist_peaks(h.get(), 0.15), vyk_intarray_free);
    const int* p = static_cast<const int*>(peaks->data);
    std::vector<int> found(p, p + vyk_intarray_count(peaks.get()));
    EXPECT_EQ(found[0], 5);
    EXPECT_NE(std::find(found.begin(), found.end(), 19), found.end());
    EXPECT_EQ(std::find(found.begin(), found.end(), 4), found.end());

    HistPtr spike(vyk_hist_new(40, 0, 40), vyk_hist_free);
    spike->counts[20] = 1000000;
    vyk_hist_smooth(spike.get(), 1);
    std::unique_ptr<VykArray, decltype(&vyk_doublearray_free)> k(
        vyk_gauss_half_kernel(1), vyk_doublearray_free);
    const double* w = static_cast<const double*>(k->data);
    for (int i = 0; i < 40; ++i) {
        const int d = std::abs(i - 20);
        EXPECT_EQ(spike->counts[i], d < k->count ? static_cast<int>(w[d] * 1000000) : 0) << i;
    }

    const std::string path = testing::TempDir() + "histogram.txt";
    HistPtr small(vyk_hist_new(2, 0, 1), vyk_hist_free);
    small->counts[0] = 1, small->counts[1] = 3, small->total = 4;
    ASSERT_EQ(vyk_hist_write(small.get(), path.c_str()), 1);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "0.000000 0.250000\n0.500000 0.750000\n");
    std::remove(path.c_str());
    EXPECT_EQ(vyk_hist_write(small.get(), (testing::TempDir() + "no/such/folder/h.txt").c_str()), 0);
}

TEST(Histogram, TiledEqualisation)
{
    // Fewer than 3 tiles across: unchanged.
    Picture narrow(8, 40, std::vector<uint8_t>(320, 7));
    vyk_bytemat_equalize_tiled(&narrow.m, 4);
    EXPECT_EQ(narrow.bytes, std::vector<uint8_t>(320, 7));

    // A uniform picture equalises every tile to 255; blended blocks become 255, the outer half
    // tile stays.
    Picture flat(12, 12, std::vector<uint8_t>(144, 40));
    vyk_bytemat_equalize_tiled(&flat.m, 4);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool blended = x >= 2 && x < 6 && y >= 2 && y < 6;
            EXPECT_EQ(flat.bytes[y * 12 + x], blended ? 255 : 40) << x << "," << y;
        }
}

} // namespace
