#include "libvyk/byte_matrix_filter.h"

#include "libvyk/core.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/matrix_kernels.h"
#include "libvyk/sort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

using namespace vykmat;

namespace {

struct MatrixFree {
    void operator()(VykByteMatrix* m) const { vyk_bytemat_free(m); }
};
using MatrixPtr = std::unique_ptr<VykByteMatrix, MatrixFree>;
using ImagePtr = VykImagePtr;

int pixel_bytes(VykPixelFormat format)
{
    return static_cast<int>(format >> 28);
}

uint8_t select_bytes(uint8_t* values, int k, int n)
{
    return vyk_byte_select(values, k, n);
}

inline void sort2(uint8_t& a, uint8_t& b)
{
    const uint8_t lo = std::min(a, b);
    b = std::max(a, b);
    a = lo;
}

// Median of nine by the classic 19-exchange network; branch-free, so the compiler vectorises the
// inner loop of the 3 x 3 median.
inline uint8_t median9(uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4, uint8_t p5, uint8_t p6,
    uint8_t p7, uint8_t p8)
{
    sort2(p1, p2), sort2(p4, p5), sort2(p7, p8), sort2(p0, p1), sort2(p3, p4), sort2(p6, p7);
    sort2(p1, p2), sort2(p4, p5), sort2(p7, p8), sort2(p0, p3), sort2(p5, p8), sort2(p4, p7);
    sort2(p3, p6), sort2(p1, p4), sort2(p2, p5), sort2(p4, p7), sort2(p4, p2), sort2(p6, p4);
    sort2(p4, p2);
    return p4;
}

// The clipped window of the box median at one position.
uint8_t median_at(const VykByteMatrix* src, int x, int y, int k, uint8_t* buffer)
{
    const int b = k / 2;
    const int y0 = std::max(y - b, 0), y1 = std::min(y - b + k, src->height);
    const int x0 = std::max(x - b, 0), x1 = std::min(x - b + k, src->width);
    int m = 0;
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx)
            buffer[m++] = src->rows[yy][xx];
    return vyk_byte_select(buffer, m / 2, m);
}

void median3(VykByteMatrix* dst, const VykByteMatrix* src)
{
    const int w = src->width, h = src->height;
    uint8_t buffer[9];
    for (int y = 0; y < h; ++y) {
        uint8_t* out = dst->rows[y];
        if (y == 0 || y == h - 1 || w < 3) {
            for (int x = 0; x < w; ++x)
                out[x] = median_at(src, x, y, 3, buffer);
            continue;
        }
        const uint8_t* a = src->rows[y - 1];
        const uint8_t* b = src->rows[y];
        const uint8_t* c = src->rows[y + 1];
        out[0] = median_at(src, 0, y, 3, buffer);
        for (int x = 1; x < w - 1; ++x)
            out[x] = median9(a[x - 1], a[x], a[x + 1], b[x - 1], b[x], b[x + 1], c[x - 1], c[x], c[x + 1]);
        out[w - 1] = median_at(src, w - 1, y, 3, buffer);
    }
}

// Dilation (erode false) or erosion at one position, counting only the cross cells inside.
uint8_t cross_at(const VykByteMatrix* src, int x, int y, bool erode)
{
    static const int dx[5] = { 0, -1, 1, 0, 0 };
    static const int dy[5] = { 0, 0, 0, -1, 1 };
    int sum = 0, cells = 0;
    for (int i = 0; i < 5; ++i) {
        const int xx = x + dx[i], yy = y + dy[i];
        if (xx < 0 || yy < 0 || xx >= src->width || yy >= src->height)
            continue;
        sum += src->rows[yy][xx];
        ++cells;
    }
    return static_cast<uint8_t>(erode ? sum >= cells : sum > 0);
}

void morphology(VykByteMatrix* dst, const VykByteMatrix* src, bool erode)
{
    if (!dst || !src || dst == src || dst->width != src->width || dst->height != src->height
        || src->width < 2)
        return;
    const int w = src->width, h = src->height;
    for (int y = 0; y < h; ++y) {
        uint8_t* out = dst->rows[y];
        if (y == 0 || y == h - 1) {
            for (int x = 0; x < w; ++x)
                out[x] = cross_at(src, x, y, erode);
            continue;
        }
        const uint8_t* up = src->rows[y - 1];
        const uint8_t* mid = src->rows[y];
        const uint8_t* down = src->rows[y + 1];
        out[0] = cross_at(src, 0, y, erode);
        for (int x = 1; x < w - 1; ++x) {
            const int sum = up[x] + down[x] + mid[x - 1] + mid[x] + mid[x + 1];
            if (erode) {
                out[x] = static_cast<uint8_t>(sum > 4);
            } else {
                out[x] = static_cast<uint8_t>((up[x] | down[x] | mid[x - 1] | mid[x] | mid[x + 1]) != 0);
            }
        }
        out[w - 1] = cross_at(src, w - 1, y, erode);
    }
}

int morphology_inplace(VykByteMatrix* matrix, bool erode)
{
    if (!matrix)
        return 0;
    MatrixPtr tmp(vyk_bytemat_new(matrix->width, matrix->height));
    if (!tmp)
        return 0;
    morphology(tmp.get(), matrix, erode);
    if (matrix->width >= 2)
        vyk_bytemat_copy(matrix, tmp.get());
    return 1;
}

uint8_t to_byte(long double v)
{
    return low_byte(v);
}

void unpack(int packed, int* dx, int* dy)
{
    int a = packed & 0x1FF;
    int b = (packed >> 9) & 0x1FF;
    *dx = a >= 256 ? a - 512 : a;
    *dy = b >= 256 ? b - 512 : b;
}

} // namespace

uint8_t vyk_byte_select(uint8_t* bytes, int k, int n)
{
    if (!bytes || n < 1 || k < 0 || k >= n)
        return 0;
    return vyk_select_bytes(k, n, bytes);
}

void vyk_bytemat_median(VykByteMatrix* dst, const VykByteMatrix* src, int k)
{
    if (!dst || !src || k < 1)
        return;
    if (k == 3 && dst != src) {
        median3(dst, src);
        return;
    }
    mat_median(dst, src, k, select_bytes);
}

void vyk_bytemat_median_inplace(VykByteMatrix* matrix, int k)
{
    if (!matrix || k < 1)
        return;
    MatrixPtr tmp(vyk_bytemat_new(matrix->width, matrix->height));
    if (!tmp)
        return;
    vyk_bytemat_median(tmp.get(), matrix, k);
    vyk_bytemat_copy(matrix, tmp.get());
}

VykImage* vyk_image_median_filter(const VykImage* image)
{
    if (!image)
        return nullptr;
    ImagePtr result(vyk_image_clone(image));
    if (!result || image->width < 3 || image->height < 3)
        return result.release();
    ImagePtr gray(vyk_image_convert(image, VYK_PIXEL_GRAY8));
    if (!gray)
        return nullptr;
    const int w = image->width;
    const size_t bpp = static_cast<size_t>(pixel_bytes(image->format));
    for (int y = 1; y < image->height - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            int keys[9];
            for (int i = 0; i < 9; ++i) {
                const size_t at = static_cast<size_t>(y - 1 + i / 3) * w + (x - 1 + i % 3);
                // Ties of grey rank by neighbour number, so the choice is one definite pixel.
                keys[i] = gray->pixels[at] * 256 + i;
            }
            const int n = vyk_select_ints(4, 9, keys) & 255;
            const size_t from = static_cast<size_t>(y - 1 + n / 3) * w + (x - 1 + n % 3);
            const size_t to = static_cast<size_t>(y) * w + x;
            std::memcpy(result->pixels + to * bpp, image->pixels + from * bpp, bpp);
        }
    }
    return result.release();
}

uint8_t vyk_bytemat_convolve_at(int y, const VykByteMatrix* src, int x, const VykFloatMatrix* kernel)
{
    if (!src || !kernel)
        return 0;
    return low_byte(mat_convolve_at(src, x, y, kernel));
}

void vyk_bytemat_convolve(VykByteMatrix* dst, const VykByteMatrix* src, const VykFloatMatrix* kernel)
{
    mat_convolve(dst, src, kernel, to_byte);
}

VykByteMatrix* vyk_bytemat_convolved(const VykByteMatrix* src, const VykFloatMatrix* kernel)
{
    if (!src || !kernel)
        return nullptr;
    VykByteMatrix* dst = vyk_bytemat_new(src->width, src->height);
    vyk_bytemat_convolve(dst, src, kernel);
    return dst;
}

void vyk_bytemat_dilate(VykByteMatrix* dst, const VykByteMatrix* src)
{
    morphology(dst, src, false);
}

void vyk_bytemat_erode(VykByteMatrix* dst, const VykByteMatrix* src)
{
    morphology(dst, src, true);
}

int vyk_bytemat_dilate_inplace(VykByteMatrix* matrix)
{
    return morphology_inplace(matrix, false);
}

int vyk_bytemat_erode_inplace(VykByteMatrix* matrix)
{
    return morphology_inplace(matrix, true);
}

int vyk_bytemat_smooth2x2(VykByteMatrix* matrix)
{
    if (!matrix || matrix->width < 2 || matrix->height < 2)
        return 0;
    const int w = matrix->width;
    std::vector<uint8_t> buffer(static_cast<size_t>(w));
    for (int y = 0; y + 1 < matrix->height; ++y) {
        const uint8_t* a = matrix->rows[y];
        const uint8_t* b = matrix->rows[y + 1];
        for (int x = 0; x + 1 < w; ++x)
            buffer[x] = static_cast<uint8_t>((a[x] + a[x + 1] + b[x] + b[x + 1] + 2) / 4);
        buffer[w - 1] = buffer[w - 2];
        std::memcpy(matrix->rows[y], buffer.data(), buffer.size());
    }
    // The last row has no row below it: it takes the new row above.
    std::memcpy(matrix->rows[matrix->height - 1], buffer.data(), buffer.size());
    return 1;
}

namespace {

// Rows per band of the in-place smoothing of one-byte images.
constexpr int kSmoothBandRows = 64;

// A band of rows [y0, y1) of a one-byte image smoothed in place: row y takes the rounded means of
// rows y and y + 1 as they were; below = the old row y1 (saved, since another band may already
// have changed it); buffer = one row of scratch.
struct SmoothBand {
    uint8_t* pixels;
    int width, y0, y1;
    const uint8_t* below;
    uint8_t* buffer;
};

int smooth_band(void* argument)
{
    const SmoothBand& b = *static_cast<const SmoothBand*>(argument);
    const size_t w = static_cast<size_t>(b.width);
    uint8_t* buffer = b.buffer;
    for (int y = b.y0; y < b.y1; ++y) {
        uint8_t* a = b.pixels + w * static_cast<size_t>(y);
        const uint8_t* n = y + 1 < b.y1 ? a + w : b.below;
        for (size_t x = 0; x + 1 < w; ++x)
            buffer[x] = static_cast<uint8_t>((a[x] + a[x + 1] + n[x] + n[x + 1] + 2) / 4);
        buffer[w - 1] = buffer[w - 2];
        std::memcpy(a, buffer, w);
    }
    return 1;
}

} // namespace

void vyk_image_smooth2x2(VykImage* image)
{
    if (!image)
        return;
    const int bpp = pixel_bytes(image->format);
    if (bpp == 1 && image->pixels && image->width >= 2 && image->height >= 2) {
        // One channel: smoothed in place, in bands of rows on the parallel jobs (the same bytes as
        // the channel-by-channel path below).
        const int w = image->width, h = image->height;
        std::vector<SmoothBand> bands;
        std::vector<uint8_t> saved;
        try {
            for (int y0 = 0; y0 < h - 1; y0 += kSmoothBandRows)
                bands.push_back(
                    { image->pixels, w, y0, std::min(h - 1, y0 + kSmoothBandRows), nullptr, nullptr });
            saved.resize(2 * bands.size() * static_cast<size_t>(w));
        } catch (const std::bad_alloc&) {
            return;
        }
        for (size_t i = 0; i < bands.size(); ++i) {
            uint8_t* copy = saved.data() + 2 * i * static_cast<size_t>(w);
            std::memcpy(copy, image->pixels + static_cast<size_t>(w) * static_cast<size_t>(bands[i].y1),
                static_cast<size_t>(w));
            bands[i].below = copy;
            bands[i].buffer = copy + w;
        }
        if (bands.size() == 1) {
            smooth_band(&bands[0]);
        } else {
            for (SmoothBand& b : bands)
                vyk_parallel_submit(smooth_band, &b);
            vyk_parallel_wait();
        }
        // The last row has no row below it: it takes the new row above.
        std::memcpy(image->pixels + static_cast<size_t>(w) * static_cast<size_t>(h - 1),
            image->pixels + static_cast<size_t>(w) * static_cast<size_t>(h - 2), static_cast<size_t>(w));
        return;
    }
    for (int k = 0; k < bpp; ++k) {
        ImagePtr channel(vyk_image_extract_channel(image, k));
        if (!channel)
            return;
        MatrixPtr view(vyk_bytemat_from_image(channel.get(), 0));
        if (!view)
            return;
        vyk_bytemat_smooth2x2(view.get());
        vyk_image_insert_channel(image, channel.get(), k);
    }
}

VykByteMatrix* vyk_bytemat_half(const VykByteMatrix* matrix)
{
    return mat_half(
        matrix, [](int a, int b, int c, int d) { return static_cast<uint8_t>((a + b + c + d + 2) / 4); });
}

VykByteMatrix* vyk_bytemat_double(const VykByteMatrix* matrix)
{
    return mat_double(matrix);
}

namespace vykmat {

VykResampleWeights* weights_new(int taps, int n)
{
    if (taps < 1 || n < 1)
        return nullptr;
    const uint64_t cells = static_cast<uint64_t>(taps) * static_cast<uint64_t>(n);
    if (cells > (1ull << 32))
        return nullptr;
    const uint64_t bytes = sizeof(VykResampleWeights) + static_cast<uint64_t>(n) * sizeof(VykResampleEntry)
        + cells * sizeof(double);
    uint8_t* block = static_cast<uint8_t*>(vyk_mem_alloc(static_cast<size_t>(bytes)));
    if (!block)
        return nullptr;
    VykResampleWeights* t = reinterpret_cast<VykResampleWeights*>(block);
    t->entries = reinterpret_cast<VykResampleEntry*>(block + sizeof(VykResampleWeights));
    double* weights
        = reinterpret_cast<double*>(block + sizeof(VykResampleWeights) + n * sizeof(VykResampleEntry));
    t->taps = taps;
    t->n = n;
    for (int i = 0; i < n; ++i)
        t->entries[i] = VykResampleEntry { weights + static_cast<size_t>(i) * taps, 0, -1 };
    return t;
}

void weights_free(VykResampleWeights* table)
{
    vyk_mem_free(table);
}

VykResampleWeights* weights_make(int n_out, int n_in, double f, const VykFilter* filter)
{
    if (n_out < 1 || n_in < 1 || !filter || !(f > 0) || !std::isfinite(f))
        return nullptr;
    const double s = std::max(vyk_filter_support(filter), 0.0);
    double d = s, c = 1;
    if (f < 1) {
        d = s / f;
        c = f;
    }
    // Wider than the whole input is never needed: the ranges are cut to the input anyway.
    if (!(d <= n_in + 1.0))
        d = n_in + 1.0;
    const int taps = 2 * static_cast<int>(std::ceil(d)) + 1;
    VykResampleWeights* t = weights_new(taps, n_out);
    if (!t)
        return nullptr;
    for (int i = 0; i < n_out; ++i) {
        const double u = i * (1 / f);
        const double lo = std::floor(u - d);
        int first = lo > 0 ? static_cast<int>(lo) : 0;
        int last = static_cast<int>(std::min(std::ceil(u + d), static_cast<double>(n_in - 1)));
        if (last - first + 1 > taps) {
            if (first >= (n_in - 1) / 2)
                --last;
            else
                ++first;
        }
        VykResampleEntry& e = t->entries[i];
        e.first = first;
        e.last = last;
        double sum = 0;
        for (int l = 0; l <= last - first; ++l) {
            e.weights[l] = c * vyk_filter_eval(filter, c * (u - (first + l)));
            sum += e.weights[l];
        }
        if (sum > 0)
            for (int l = 0; l <= last - first; ++l)
                e.weights[l] /= sum;
    }
    return t;
}

} // namespace vykmat

VykResampleWeights* vyk_bytemat_weights_new(int taps, int n)
{
    return weights_new(taps, n);
}

void vyk_bytemat_weights_free(VykResampleWeights* table)
{
    weights_free(table);
}

VykResampleWeights* vyk_bytemat_weights(int n_out, int n_in, double scale, const VykFilter* filter)
{
    return weights_make(n_out, n_in, scale, filter);
}

void vyk_bytemat_resample_row(
    int row, const VykByteMatrix* src, VykByteMatrix* dst, const VykResampleWeights* table)
{
    if (src && dst && table)
        mat_resample_row(row, src, dst, table, to_byte);
}

void vyk_bytemat_resample_col(
    int col, const VykByteMatrix* src, VykByteMatrix* dst, const VykResampleWeights* table)
{
    if (src && dst && table)
        mat_resample_col(col, src, dst, table, to_byte);
}

void vyk_bytemat_resample_x(VykByteMatrix* dst, const VykByteMatrix* src, const VykFilter* filter)
{
    mat_resample_x(dst, src, filter, to_byte);
}

void vyk_bytemat_resample_y(VykByteMatrix* dst, const VykByteMatrix* src, const VykFilter* filter)
{
    mat_resample_y(dst, src, filter, to_byte);
}

VykByteMatrix* vyk_bytemat_resample(const VykByteMatrix* src, int w, int h, const VykFilter* filter)
{
    return mat_resample(src, w, h, filter, to_byte);
}

VykImage* vyk_image_resample(const VykImage* image, int w, int h, const VykFilter* filter)
{
    if (!image || !filter || w < 1 || h < 1)
        return nullptr;
    ImagePtr result(vyk_image_new(image->format, w, h));
    if (!result)
        return nullptr;
    if (image->palette && result->palette)
        std::memcpy(result->palette, image->palette, 1024);
    ImagePtr gray(vyk_image_new(VYK_PIXEL_GRAY8, w, h));
    if (!gray)
        return nullptr;
    for (int k = 0; k < pixel_bytes(image->format); ++k) {
        ImagePtr channel(vyk_image_extract_channel(image, k));
        MatrixPtr view(channel ? vyk_bytemat_from_image(channel.get(), 0) : nullptr);
        MatrixPtr resampled(view ? vyk_bytemat_resample(view.get(), w, h, filter) : nullptr);
        if (!resampled)
            return nullptr;
        vyk_bytemat_to_image(resampled.get(), gray.get());
        vyk_image_insert_channel(result.get(), gray.get(), k);
    }
    return result.release();
}

VykIntArray* vyk_circle_offsets(int r)
{
    // Offsets are packed into 9 bits each.
    if (r < 0 || r > 255)
        return nullptr;
    VykIntArray* offsets = vyk_intarray_new(2 * r);
    if (!offsets)
        return nullptr;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (dx * dx + dy * dy <= r * r)
                vyk_intarray_append(offsets, (dx & 0x1FF) | ((dy & 0x1FF) << 9));
    return offsets;
}

void vyk_circle_offset_unpack(int packed, int* dx, int* dy)
{
    int a, b;
    unpack(packed, &a, &b);
    if (dx)
        *dx = a;
    if (dy)
        *dy = b;
}

int vyk_bytemat_masked_median_at(const VykByteMatrix* values, const VykByteMatrix* padded_mask, int x, int y,
    int r, const VykIntArray* offsets)
{
    if (!values || !padded_mask || !offsets)
        return 0;
    const int n = vyk_intarray_count(offsets);
    const int* packed = static_cast<const int*>(offsets->data);
    // Keys carry the offset's index in their low 16 bits, so ties rank by offset order and the
    // chosen key names its neighbour.
    std::vector<int> keys;
    keys.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n && i < 65536; ++i) {
        int dx, dy;
        unpack(packed[i], &dx, &dy);
        if (!padded_mask->rows[y + r + dy][x + r + dx])
            continue;
        keys.push_back(values->rows[y + dy][x + dx] * 65536 + i);
    }
    if (keys.empty())
        return 0;
    const int chosen
        = vyk_select_ints(static_cast<int>(keys.size()) / 2, static_cast<int>(keys.size()), keys.data());
    return packed[chosen & 0xFFFF];
}

void vyk_bytemat_masked_median(VykByteMatrix* dst, const VykByteMatrix* /*unused*/, int bytes_per_pixel,
    const VykByteMatrix* values, const VykByteMatrix* mask, int r)
{
    if (!dst || !values || !mask || dst == values || bytes_per_pixel < 1 || r < 0 || r > 127)
        return;
    const int w = values->width, h = values->height;
    if (mask->width < w || mask->height < h
        || static_cast<int64_t>(dst->width) < static_cast<int64_t>(w) * bytes_per_pixel || dst->height < h)
        return;
    MatrixPtr padded(vyk_bytemat_new(w + 2 * r, h + 2 * r));
    MatrixPtr source(vyk_bytemat_clone(dst));
    std::unique_ptr<VykIntArray, void (*)(VykIntArray*)> offsets(vyk_circle_offsets(r), vyk_intarray_free);
    if (!padded || !source || !offsets)
        return;
    // Offsets that leave the matrix land on the zero border and so count as unmasked.
    vyk_bytemat_clear(padded.get());
    for (int y = 0; y < h; ++y)
        std::memcpy(padded->rows[y + r] + r, mask->rows[y], static_cast<size_t>(w));
    const size_t bpp = static_cast<size_t>(bytes_per_pixel);
    for (int y = 0; y < h; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            int dx, dy;
            unpack(vyk_bytemat_masked_median_at(values, padded.get(), x, y, r, offsets.get()), &dx, &dy);
            std::memcpy(dst->rows[y] + x * bpp, source->rows[y + dy] + (x + dx) * bpp, bpp);
        }
    }
}

VykImage* vyk_image_masked_median(const VykImage* image, const VykImage* mask, int r)
{
    if (!image || !mask || pixel_bytes(mask->format) != 1 || mask->width != image->width
        || mask->height != image->height)
        return nullptr;
    ImagePtr result(vyk_image_clone(image));
    ImagePtr gray(vyk_image_convert(image, VYK_PIXEL_GRAY8));
    if (!result || !gray)
        return nullptr;
    MatrixPtr dst(vyk_bytemat_from_image(result.get(), 0));
    MatrixPtr values(vyk_bytemat_from_image(gray.get(), 0));
    MatrixPtr mask_view(vyk_bytemat_from_image(mask, 0));
    if (!dst || !values || !mask_view)
        return nullptr;
    vyk_bytemat_masked_median(
        dst.get(), nullptr, pixel_bytes(image->format), values.get(), mask_view.get(), r);
    return result.release();
}
