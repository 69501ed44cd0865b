/*
 * Builds histograms and the grey-level operations that rest on them. Byte matrices are counted
 * into 256-bin histograms in which bin v holds byte v directly, while int and float matrices are
 * binned over their own minimum and maximum. Equalisation cumulates such a histogram and scales it
 * into a 256-entry table. The tiled form computes one table per tile from the untouched pixels and
 * then blends neighbouring tables bilinearly. The relative threshold turns the 5 % and 95 % grey
 * levels into a table of 0 and 1. Both kinds of table are applied in place through
 * vyk_bytemat_apply_lut.
 */
#include "calibration/histogram.h"

#include "calibration/float_matrix.h"
#include "calibration/gaussian.h"
#include "calibration/int_matrix.h"
#include "libvyk/mem.h"
#include "libvyk/stream.h"
#include "libvyk/stream_file.h"
#include "libvyk/vec_array.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using HistPtr = std::unique_ptr<VykHistogram, void (*)(VykHistogram*)>;
using ByteViewPtr = std::unique_ptr<VykByteMatrix, void (*)(VykByteMatrix*)>;

// These are the 256 bins over 0 to 255 used by every byte histogram built here. The add functions
// index counts by the byte itself, so no byte is ever mapped through vyk_hist_bin.
VykHistogram* new_byte_hist()
{
    return vyk_hist_new(256, 0, 255);
}

void add_region(VykHistogram* hist, const VykByteMatrix* matrix, int x, int y, int w, int h)
{
    // Empty strips are skipped before a subview is made. An inner region that vanishes, for
    // example a = 5 on a width of 10, leaves the histogram empty instead of failing. A failed
    // subview counts nothing, because vyk_hist_add_bytemat returns on null.
    if (w <= 0 || h <= 0)
        return;
    ByteViewPtr view(vyk_bytemat_subview(matrix, x, y, w, h), vyk_bytemat_free);
    vyk_hist_add_bytemat(hist, view.get());
}

// Fixed-point text independent of the user's locale ("%f").
void append_fixed(std::string& out, double v)
{
    // 400 bytes hold the widest fixed rendering of a double: about 309 integer digits, a sign, a
    // point and six decimals. If to_chars still fails, nothing is appended.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
    out.append(buffer, result.ec == std::errc() ? result.ptr : buffer);
}

} // namespace

VykHistogram* vyk_hist_new(int bins, double min, double max)
{
    if (bins < 1)
        return nullptr;
    VykHistogram* h = static_cast<VykHistogram*>(vyk_mem_alloc(sizeof(VykHistogram)));
    if (!h)
        return nullptr;
    // The allocation is zeroed, so every count starts at 0. The byte size is computed in size_t,
    // so a large bin count cannot overflow int.
    h->counts = static_cast<int*>(vyk_mem_calloc(static_cast<size_t>(bins) * sizeof(int)));
    if (!h->counts) {
        vyk_mem_free(h);
        return nullptr;
    }
    h->min = min;
    h->max = max;
    h->bins = bins;
    h->total = 0;
    return h;
}

VykHistogram* vyk_hist_clone(const VykHistogram* hist)
{
    if (!hist)
        return nullptr;
    VykHistogram* h = vyk_hist_new(hist->bins, hist->min, hist->max);
    if (!h)
        return nullptr;
    std::memcpy(h->counts, hist->counts, static_cast<size_t>(hist->bins) * sizeof(int));
    h->total = hist->total;
    return h;
}

void vyk_hist_free(VykHistogram* hist)
{
    if (!hist)
        return;
    vyk_mem_free(hist->counts);
    vyk_mem_free(hist);
}

void vyk_hist_clear(VykHistogram* hist)
{
    if (!hist)
        return;
    std::fill(hist->counts, hist->counts + hist->bins, 0);
    hist->total = 0;
}

int vyk_hist_bin(const VykHistogram* hist, double x)
{
    if (!hist)
        return 0;
    // With the byte layout (min 0, max 255, 256 bins), x = 100 gives trunc(100 * 256 / 255) = 100.
    // x = 255 gives 256, which the return clamps to 255.
    const double b = std::trunc((x - hist->min) * hist->bins / (hist->max - hist->min));
    // The negated test also catches NaN, which arises for a NaN x or for x equal to min when min
    // equals max. Such values land in bin 0.
    if (!(b >= 0))
        return 0;
    return b >= hist->bins ? hist->bins - 1 : static_cast<int>(b);
}

double vyk_hist_value(const VykHistogram* hist, int i)
{
    if (!hist)
        return 0;
    // With min 0, max 255 and 256 bins, i = 128 gives 127.5. An i outside 0 to bins is held to the
    // value range, whichever of min and max is larger.
    const double v = hist->min + (hist->max - hist->min) * i / hist->bins;
    return std::clamp(v, std::min(hist->min, hist->max), std::max(hist->min, hist->max));
}

void vyk_hist_add_bytemat(VykHistogram* hist, const VykByteMatrix* matrix)
{
    if (!hist || !matrix || hist->bins < 256)
        return;
    // Four tables counted in turn: successive equal bytes, the rule in a smooth picture, would
    // otherwise wait on each other's increment of one counter.
    std::vector<uint32_t> tables(4 * 256, 0);
    // The four tables of 256 counters are contiguous and zeroed by the vector. They are added to
    // the histogram only after the whole matrix has been scanned.
    uint32_t* t0 = tables.data();
    uint32_t *t1 = t0 + 256, *t2 = t0 + 512, *t3 = t0 + 768;
    for (int y = 0; y < matrix->height; ++y) {
        const uint8_t* row = matrix->rows[y];
        int x = 0;
        // Columns are taken in blocks of four. The leftover columns, for example 8 and 9 of a
        // width of 10, go to the first table.
        for (; x + 4 <= matrix->width; x += 4) {
            ++t0[row[x]];
            ++t1[row[x + 1]];
            ++t2[row[x + 2]];
            ++t3[row[x + 3]];
        }
        for (; x < matrix->width; ++x)
            ++t0[row[x]];
    }
    int* counts = hist->counts;
    for (int v = 0; v < 256; ++v)
        counts[v] += static_cast<int>(t0[v] + t1[v] + t2[v] + t3[v]);
    hist->total += matrix->width * matrix->height;
}

void vyk_hist_add_bytemat_masked(
    VykHistogram* hist, const VykByteMatrix* matrix, const VykByteMatrix* mask, uint8_t value)
{
    // The mask is indexed with the matrix's coordinates, so it must be at least as wide and tall
    // as the matrix. Only pixels whose mask byte equals value are counted.
    if (!hist || !matrix || !mask || hist->bins < 256)
        return;
    for (int y = 0; y < matrix->height; ++y)
        for (int x = 0; x < matrix->width; ++x)
            if (mask->rows[y][x] == value) {
                ++hist->counts[matrix->rows[y][x]];
                ++hist->total;
            }
}

VykHistogram* vyk_hist_new_bytemat(const VykByteMatrix* matrix)
{
    if (!matrix)
        return nullptr;
    // A failed allocation leaves h null, which vyk_hist_add_bytemat ignores, so null is returned.
    VykHistogram* h = new_byte_hist();
    vyk_hist_add_bytemat(h, matrix);
    return h;
}

VykHistogram* vyk_hist_new_bytemat_inner(const VykByteMatrix* matrix, int a, int b)
{
    if (!matrix || a < 0 || b < 0)
        return nullptr;
    VykHistogram* h = new_byte_hist();
    // The kept region starts at (a, b) and measures width - 2a by height - 2b. For width 10 and a
    // = 3 that is columns 3 to 6.
    if (h)
        add_region(h, matrix, a, b, matrix->width - 2 * a, matrix->height - 2 * b);
    return h;
}

VykHistogram* vyk_hist_new_bytemat_border(const VykByteMatrix* matrix, int a, int b)
{
    // Borders wider than half the matrix are refused, because the four strips could not then cover
    // them without overlapping.
    if (!matrix || a < 0 || b < 0 || 2 * a > matrix->width || 2 * b > matrix->height)
        return nullptr;
    VykHistogram* h = new_byte_hist();
    if (!h)
        return nullptr;
    const int w = matrix->width, ht = matrix->height;
    // The four strips do not overlap: full-width top and bottom rows, plus left and right columns
    // between them. For 10 x 8 with a = 2 and b = 1 they hold 10 + 12 + 12 + 10 = 44 pixels, which
    // is 80 minus the inner 6 x 6.
    add_region(h, matrix, 0, 0, w, b);
    add_region(h, matrix, 0, b, a, ht - 2 * b);
    add_region(h, matrix, w - a, b, a, ht - 2 * b);
    add_region(h, matrix, 0, ht - b, w, b);
    return h;
}

VykHistogram* vyk_hist_new_bytemat_masked(
    const VykByteMatrix* matrix, const VykByteMatrix* mask, uint8_t value)
{
    if (!matrix || !mask)
        return nullptr;
    VykHistogram* h = new_byte_hist();
    vyk_hist_add_bytemat_masked(h, matrix, mask, value);
    return h;
}

VykHistogram* vyk_hist_new_intmat(const VykIntMatrix* matrix, int max_bins)
{
    if (!matrix || matrix->width < 1 || matrix->height < 1 || max_bins < 1)
        return nullptr;
    int32_t lo, hi;
    vyk_intmat_minmax(matrix, &lo, &hi);
    // The range is taken in 64 bits because hi - lo of two int32 values can exceed INT32_MAX.
    const int64_t range = static_cast<int64_t>(hi) - lo;
    // The bin count is the range, held between 1 and max_bins. lo 0 and hi 10 with max_bins 256
    // give 10 bins; a constant matrix gives one.
    const int bins = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(max_bins, range)));
    VykHistogram* h = vyk_hist_new(bins, lo, hi);
    if (!h)
        return nullptr;
    // The scale maps lo to bin 0 and hi to bin bins - 1. For lo 0, hi 10 and 10 bins it is 0.9, so
    // 10 lands in bin 9 and 5 lands in bin 4.
    const float scale = range > 0 ? static_cast<float>(bins - 1) / static_cast<float>(range) : 0.0f;
    for (int y = 0; y < matrix->height; ++y)
        for (int x = 0; x < matrix->width; ++x) {
            const int b = static_cast<int>((static_cast<int64_t>(matrix->rows[y][x]) - lo) * scale);
            // The clamp keeps float rounding of the product from indexing past either end.
            ++h->counts[std::clamp(b, 0, bins - 1)];
        }
    h->total = matrix->width * matrix->height;
    return h;
}

VykHistogram* vyk_hist_new_floatmat(const VykFloatMatrix* matrix, int bins)
{
    if (!matrix || matrix->width < 1 || matrix->height < 1)
        return nullptr;
    float lo, hi;
    vyk_floatmat_minmax(matrix, &lo, &hi);
    VykHistogram* h = vyk_hist_new(bins, lo, hi);
    if (!h)
        return nullptr;
    // The mapping is the same as for int matrices: hi goes to bin bins - 1, and an empty range
    // gives scale 0 with everything in bin 0. A bin count below 1 was already refused by
    // vyk_hist_new.
    const float scale = hi > lo ? static_cast<float>(bins - 1) / (hi - lo) : 0.0f;
    for (int y = 0; y < matrix->height; ++y)
        for (int x = 0; x < matrix->width; ++x) {
            const float b = std::trunc((matrix->rows[y][x] - lo) * scale);
            // Products at or above bins, from float rounding, go to the last bin. NaN fails both b
            // >= 0 tests and goes to bin 0.
            ++h->counts[b >= 0 && b < static_cast<float>(bins) ? static_cast<int>(b) : b >= 0 ? bins - 1 : 0];
        }
    h->total = matrix->width * matrix->height;
    return h;
}

void vyk_hist_cumulate(VykHistogram* hist)
{
    if (!hist)
        return;
    // Running sums are formed in place, so counts[i] becomes the count of bins 0 to i. total is
    // left unchanged.
    for (int i = 1; i < hist->bins; ++i)
        hist->counts[i] += hist->counts[i - 1];
}

VykFloatMatrix* vyk_hist_to_floatmat(const VykHistogram* hist, float factor)
{
    if (!hist)
        return nullptr;
    // The matrix is bins wide and 1 high, so all values sit in row 0.
    VykFloatMatrix* m = vyk_floatmat_new(hist->bins, 1);
    if (!m)
        return nullptr;
    for (int i = 0; i < hist->bins; ++i)
        m->rows[0][i] = factor * static_cast<float>(hist->counts[i]);
    return m;
}

int vyk_hist_argmax(const VykHistogram* hist)
{
    if (!hist || hist->bins < 2)
        return 0;
    // max_element returns the first of equal maxima, so a tie resolves to the lowest bin.
    return static_cast<int>(std::max_element(hist->counts, hist->counts + hist->bins) - hist->counts);
}

int vyk_hist_is_peak(const VykHistogram* hist, int i, int n)
{
    if (!hist || i < 0 || i >= hist->bins || hist->counts[i] == 0)
        return 0;
    // Equal counts do not disqualify a bin: for counts 1, 3, 3, 2 and n = 1, both bin 1 and bin 2
    // are peaks. The window is clipped at both ends.
    n = std::max(n, 1);
    const int lo = std::max(i - n, 0), hi = std::min(i + n, hist->bins - 1);
    for (int j = lo; j <= hi; ++j)
        if (hist->counts[j] > hist->counts[i])
            return 0;
    return 1;
}

int vyk_hist_compare_counts(const void* a, const void* b)
{
    const int ca = static_cast<const int*>(a)[1];
    const int cb = static_cast<const int*>(b)[1];
    // Only the count, the second int of each pair, is compared. Bins of equal count may come out
    // in any order, because qsort is not stable.
    return ca > cb ? -1 : ca < cb ? 1 : 0;
}

VykIntArray* vyk_hist_peaks(const VykHistogram* hist, double fraction)
{
    if (!hist)
        return nullptr;
    // s is the minimum distance in bins; 256 bins with fraction 0.05 give 12.
    const int s = static_cast<int>(hist->bins * fraction);
    // The (bin, count) pairs are interleaved so that qsort moves both together with an element
    // size of two ints.
    std::vector<int> pairs(static_cast<size_t>(hist->bins) * 2);
    for (int i = 0; i < hist->bins; ++i) {
        pairs[2 * i] = i;
        pairs[2 * i + 1] = hist->counts[i];
    }
    std::qsort(pairs.data(), static_cast<size_t>(hist->bins), 2 * sizeof(int), vyk_hist_compare_counts);
    VykIntArray* peaks = vyk_intarray_new(5);
    if (!peaks)
        return nullptr;
    // The strongest bins are seen first, so each accepted peak suppresses weaker peaks closer than
    // s. With s = 0, is_peak uses a window of 1 and every distance passes, so every local maximum
    // is listed.
    for (int i = 0; i < hist->bins; ++i) {
        const int bin = pairs[2 * i];
        if (!vyk_hist_is_peak(hist, bin, s))
            continue;
        bool apart = true;
        for (int j = 0; j < vyk_intarray_count(peaks) && apart; ++j)
            apart = std::abs(static_cast<const int*>(peaks->data)[j] - bin) >= s;
        if (apart)
            vyk_intarray_append(peaks, bin);
    }
    return peaks;
}

void vyk_hist_smooth(VykHistogram* hist, double sigma)
{
    if (!hist)
        return;
    // In the kernel, k[0] weighs the bin itself and k[j] weighs both bins j away.
    std::unique_ptr<VykArray, void (*)(VykArray*)> kernel(vyk_gauss_half_kernel(sigma), vyk_doublearray_free);
    if (!kernel)
        return;
    const double* k = static_cast<const double*>(kernel->data);
    const int m = kernel->count, n = hist->bins;
    // Smoothing reads from this copy. Reading the counts being overwritten would feed already
    // smoothed bins into later ones.
    const std::vector<int> counts(hist->counts, hist->counts + n);
    for (int i = 0; i < n; ++i) {
        double s = k[0] * counts[i];
        for (int j = 1; j < m; ++j)
            s += k[j] * (counts[std::max(i - j, 0)] + static_cast<double>(counts[std::min(i + j, n - 1)]));
        // Each result is truncated towards zero, so the counts may no longer add up to total,
        // which is left as it was.
        hist->counts[i] = static_cast<int>(s);
    }
}

int vyk_hist_write(const VykHistogram* hist, const char* path)
{
    if (!hist || !path)
        return 0;
    std::string text;
    const double step = (hist->max - hist->min) / hist->bins;
    for (int i = 0; i < hist->bins; ++i) {
        append_fixed(text, hist->min + i * step);
        text += ' ';
        // An empty histogram writes fraction 0 instead of dividing by zero.
        append_fixed(text, hist->total ? static_cast<double>(hist->counts[i]) / hist->total : 0.0);
        text += '\n';
    }
    VykStream* stream = vyk_filestream_open_replace(path);
    if (!stream)
        return 0;
    const int64_t n = static_cast<int64_t>(text.size());
    // On a short write the stream is closed without commit and 0 is returned. Otherwise the result
    // of the commit is returned.
    if (vyk_stream_write(stream, text.data(), n) != n) {
        vyk_filestream_close(stream);
        return 0;
    }
    return vyk_filestream_commit(stream);
}

// table must hold 256 entries.
void vyk_bytemat_equalize_lut(const VykByteMatrix* matrix, uint8_t* table)
{
    if (!matrix || !table)
        return;
    HistPtr hist(vyk_hist_new_bytemat(matrix), vyk_hist_free);
    if (!hist) {
        // Without a histogram the identity table is returned, so applying it changes nothing.
        for (int v = 0; v < 256; ++v)
            table[v] = static_cast<uint8_t>(v);
        return;
    }
    vyk_hist_cumulate(hist.get());
    // Take 100 pixels, 40 of value 0 and 60 of value 255. The cumulative count is 40 up to level
    // 254, giving trunc(40 * 2.55) = 102, and 100 at level 255, giving 255. An empty matrix gives
    // scale 0 and an all-zero table.
    const float scale = hist->total > 0 ? 255.0f / static_cast<float>(hist->total) : 0.0f;
    std::unique_ptr<VykFloatMatrix, void (*)(VykFloatMatrix*)> f(
        vyk_hist_to_floatmat(hist.get(), scale), vyk_floatmat_free);
    for (int v = 0; v < 256; ++v) {
        // If the float row could not be made, each value maps to itself.
        const float e = f ? f->rows[0][v] : static_cast<float>(v);
        table[v] = static_cast<uint8_t>(std::clamp(static_cast<int>(e), 0, 255));
    }
}

int vyk_bytemat_equalize(VykByteMatrix* matrix)
{
    if (!matrix)
        return 0;
    uint8_t table[256];
    vyk_bytemat_equalize_lut(matrix, table);
    // Source and destination are the same matrix; the table is complete before any pixel changes.
    // The call returns 1 even when the table fell back to identity.
    vyk_bytemat_apply_lut(matrix, matrix, table);
    return 1;
}

void vyk_bytemat_blend_luts(
    VykByteMatrix* block, int a, const uint8_t* tl, const uint8_t* tr, const uint8_t* bl, const uint8_t* br)
{
    if (!block || a < 1)
        return;
    // Pixel (r, c) weighs the four tables by (a - r)(a - c), (a - r)c, r(a - c) and rc, over a².
    // With a = 4, pixel (0, 0) takes tl[v] exactly and pixel (2, 2) takes the truncated mean of
    // the four. Rows and columns past the block's own size are skipped, so a smaller view is
    // handled.
    const int aa = a * a;
    for (int r = 0; r < block->height && r < a; ++r) {
        uint8_t* row = block->rows[r];
        for (int c = 0; c < block->width && c < a; ++c) {
            // v is read before the pixel is overwritten, so every table is looked up with the
            // original grey level.
            const int v = row[c];
            const int top = (a - c) * tl[v] + c * tr[v];
            const int bottom = (a - c) * bl[v] + c * br[v];
            row[c] = static_cast<uint8_t>(((a - r) * top + r * bottom) / aa);
        }
    }
}

void vyk_bytemat_equalize_tiled(VykByteMatrix* matrix, int a)
{
    if (!matrix || a < 1)
        return;
    const int w = matrix->width, h = matrix->height;
    // Tile counts are rounded up: width 100 with a = 32 gives 4 columns of tiles, the last one 4
    // pixels wide.
    const int nx = (w + a - 1) / a, ny = (h + a - 1) / a;
    if (nx < 3 || ny < 3)
        return;
    // All tables are computed before any pixel is blended. Blending rewrites the matrix, so later
    // tiles would otherwise be measured on altered pixels.
    std::vector<uint8_t> tables(static_cast<size_t>(nx) * ny * 256);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int tw = (i == nx - 1 && w % a) ? w % a : a;
            const int th = (j == ny - 1 && h % a) ? h % a : a;
            ByteViewPtr tile(vyk_bytemat_subview(matrix, i * a, j * a, tw, th), vyk_bytemat_free);
            // Returning here leaves the matrix untouched. A failure in the blend loop below leaves
            // the earlier blocks blended.
            if (!tile)
                return;
            vyk_bytemat_equalize_lut(tile.get(), &tables[(static_cast<size_t>(j) * nx + i) * 256]);
        }
    auto table = [&](int i, int j) { return &tables[(static_cast<size_t>(j) * nx + i) * 256]; };
    // Each block runs from the centre a/2 + i*a of tile i to that of tile i + 1, for i up to nx -
    // 3. With width 100 and a = 32, blocks start at 16 and 48 and cover columns 16 to 79; pixels
    // outside the blocks keep their values.
    for (int j = 0; j + 2 < ny; ++j)
        for (int i = 0; i + 2 < nx; ++i) {
            ByteViewPtr block(
                vyk_bytemat_subview(matrix, a / 2 + i * a, a / 2 + j * a, a, a), vyk_bytemat_free);
            if (!block)
                return;
            vyk_bytemat_blend_luts(
                block.get(), a, table(i, j), table(i + 1, j), table(i, j + 1), table(i + 1, j + 1));
        }
}

int vyk_bytemat_grey_range(const VykByteMatrix* matrix, int* lo_out, int* hi_out)
{
    if (!matrix)
        return 0;
    HistPtr hist(vyk_hist_new_bytemat(matrix), vyk_hist_free);
    if (!hist)
        return 0;
    // 64-bit: n * 95 overflows 32 bits from about 22.6 megapixels on.
    const int64_t n = static_cast<int64_t>(matrix->width) * matrix->height;
    // For 1000 pixels, p5 = 50 and p95 = 950.
    const int64_t p5 = n * 5 / 100, p95 = n * 95 / 100;
    int lo = -1, hi = -1;
    int64_t cumulative = 0;
    // Cumulative counts only grow, so lo and hi end as the last levels still below p5 and p95. For
    // 100 pixels spread 10 each over levels 0 to 9, level 0 already reaches 10 ≥ 5, so lo stays -1
    // and becomes 0. hi is 8, because 90 < 95 and 100 is not.
    for (int v = 0; v < 256; ++v) {
        cumulative += hist->counts[v];
        if (cumulative < p5)
            lo = v;
        if (cumulative < p95)
            hi = v;
    }
    // An empty matrix (n = 0) never has a count below 0, which gives lo 0 and hi 255.
    if (lo < 0)
        lo = 0;
    if (hi < 0)
        hi = 255;
    if (lo_out)
        *lo_out = lo;
    if (hi_out)
        *hi_out = hi;
    return 1;
}

int vyk_threshold_from_range(int lo, int hi, double x)
{
    // Clamped: a factor above 0.5 can push the product past 255, which must not wrap to a low
    // threshold.
    const double t = std::trunc((lo + hi) * x);
    // With lo 20 and hi 200, x = 0.5 gives 110, and x = 1.5 gives 330, which is held at 255. A
    // negative or NaN product fails t > 0 and gives 0.
    return t >= 255 ? 255 : t > 0 ? static_cast<int>(t) : 0;
}

void vyk_bytemat_threshold_lut(const VykByteMatrix* matrix, uint8_t* table, double x)
{
    if (!matrix || !table)
        return;
    int lo, hi;
    // If the range cannot be computed, the table is left unwritten.
    if (!vyk_bytemat_grey_range(matrix, &lo, &hi))
        return;
    const int threshold = vyk_threshold_from_range(lo, hi, x);
    for (int v = 0; v < 256; ++v)
        table[v] = static_cast<uint8_t>(v >= threshold);
}

int vyk_bytemat_threshold_relative(VykByteMatrix* matrix, double x)
{
    if (!matrix)
        return 0;
    uint8_t table[256];
    vyk_bytemat_threshold_lut(matrix, table, x);
    // The table is applied in place, so the matrix then holds only 0 and 1.
    vyk_bytemat_apply_lut(matrix, matrix, table);
    return 1;
}
