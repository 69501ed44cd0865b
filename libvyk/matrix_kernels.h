// Shared implementation of the byte, float and int matrix modules (byte_matrix.h,
// calibration/float_matrix.h, calibration/int_matrix.h): the one-block layout, views, whole-matrix
// statistics, selection, medians, halving, doubling, convolution, resampling passes and the
// element-wise loop, written once over the element type. Not an interface of its own: include it
// only from the .cpp files of those modules.
#pragma once

#include "libvyk/byte_matrix.h"
#include "libvyk/byte_matrix_filter.h"
#include "libvyk/mem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace vykmat {

template <class M> using Elem = std::remove_pointer_t<std::remove_pointer_t<decltype(M::rows)>>;

// Bytes of the header and row pointers of an h-row matrix; the elements follow at this offset,
// which keeps them aligned for every element type.
template <class M> inline uint64_t header_bytes(int height)
{
    return sizeof(M) + static_cast<uint64_t>(height) * sizeof(void*);
}

// One heap block: header, row pointers and (with_data) the elements. Sizes are checked in 64 bits
// so that no product wraps; negative sizes give null.
template <class M> M* alloc_block(int width, int height, bool with_data)
{
    using T = Elem<M>;
    if (width < 0 || height < 0)
        return nullptr;
    const uint64_t head = header_bytes<M>(height);
    const uint64_t cells = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const uint64_t limit = static_cast<uint64_t>(PTRDIFF_MAX) / 2;
    if (with_data && cells > (limit - head) / sizeof(T))
        return nullptr;
    const uint64_t total = head + (with_data ? cells * sizeof(T) : 0);
    void* block = vyk_mem_alloc(static_cast<size_t>(total));
    if (!block)
        return nullptr;
    M* m = static_cast<M*>(block);
    m->width = width;
    m->height = height;
    m->rows = reinterpret_cast<T**>(static_cast<uint8_t*>(block) + sizeof(M));
    if (with_data) {
        T* data = reinterpret_cast<T*>(static_cast<uint8_t*>(block) + head);
        for (int y = 0; y < height; ++y)
            m->rows[y] = data + static_cast<size_t>(y) * static_cast<size_t>(width);
    }
    return m;
}

template <class M> M* mat_new(int width, int height)
{
    return alloc_block<M>(width, height, true);
}

template <class M> void mat_free(M* m)
{
    vyk_mem_free(m);
}

template <class M> M* mat_subview(const M* m, int x, int y, int w, int h)
{
    if (!m)
        return nullptr;
    M* v = alloc_block<M>(w, h, false);
    if (!v)
        return nullptr;
    for (int i = 0; i < h; ++i)
        v->rows[i] = m->rows[y + i] + x;
    return v;
}

template <class M> M* mat_wrap(Elem<M>* block, int width, int height)
{
    M* v = alloc_block<M>(width, height, false);
    if (!v)
        return nullptr;
    for (int i = 0; i < height; ++i)
        v->rows[i] = block + static_cast<size_t>(i) * static_cast<size_t>(width);
    return v;
}

template <class M> void mat_fill(M* m, Elem<M> value)
{
    if (!m)
        return;
    for (int y = 0; y < m->height; ++y)
        std::fill(m->rows[y], m->rows[y] + m->width, value);
}

template <class M> void mat_copy(M* dst, const M* src)
{
    if (!dst || !src || dst == src)
        return;
    for (int y = 0; y < dst->height; ++y)
        std::memmove(dst->rows[y], src->rows[y], static_cast<size_t>(dst->width) * sizeof(Elem<M>));
}

template <class M> M* mat_clone(const M* m)
{
    if (!m)
        return nullptr;
    M* c = mat_new<M>(m->width, m->height);
    if (c)
        mat_copy(c, m);
    return c;
}

template <class M> bool mat_empty(const M* m)
{
    return !m || m->width <= 0 || m->height <= 0;
}

template <class M> void mat_minmax(const M* m, Elem<M>* min, Elem<M>* max)
{
    using T = Elem<M>;
    T lo {}, hi {};
    if (!mat_empty(m)) {
        lo = hi = m->rows[0][0];
        for (int y = 0; y < m->height; ++y) {
            const T* row = m->rows[y];
            for (int x = 0; x < m->width; ++x) {
                if (row[x] < lo)
                    lo = row[x];
                if (row[x] > hi)
                    hi = row[x];
            }
        }
    }
    if (min)
        *min = lo;
    if (max)
        *max = hi;
}

template <class M> void mat_clamp(M* m, Elem<M> lo, Elem<M> hi)
{
    if (!m)
        return;
    for (int y = 0; y < m->height; ++y) {
        auto* row = m->rows[y];
        for (int x = 0; x < m->width; ++x) {
            if (row[x] < lo)
                row[x] = lo;
            if (row[x] > hi)
                row[x] = hi;
        }
    }
}

template <class M> long double mat_cells(const M* m)
{
    return static_cast<long double>(m->width) * static_cast<long double>(m->height);
}

template <class M> long double mat_sum(const M* m)
{
    long double s = 0;
    if (mat_empty(m))
        return 0;
    for (int y = 0; y < m->height; ++y) {
        const auto* row = m->rows[y];
        for (int x = 0; x < m->width; ++x)
            s += row[x];
    }
    return s;
}

template <class M> double mat_mean(const M* m)
{
    if (mat_empty(m))
        return 0;
    return static_cast<double>(mat_sum(m) / mat_cells(m));
}

template <class M> double mat_variance(const M* m, double mean)
{
    if (mat_empty(m))
        return 0;
    long double s = 0;
    for (int y = 0; y < m->height; ++y) {
        const auto* row = m->rows[y];
        for (int x = 0; x < m->width; ++x) {
            const long double d = row[x] - static_cast<long double>(mean);
            s += d * d;
        }
    }
    return static_cast<double>(s / mat_cells(m));
}

template <class M>
double mat_correlation(const M* a, const M* b, double mean_a, double var_a, double mean_b, double var_b)
{
    if (var_a == 0 || var_b == 0 || mat_empty(a) || !b)
        return 0;
    long double s = 0;
    for (int y = 0; y < a->height; ++y) {
        const auto* ra = a->rows[y];
        const auto* rb = b->rows[y];
        for (int x = 0; x < a->width; ++x)
            s += (ra[x] - static_cast<long double>(mean_a)) * (rb[x] - static_cast<long double>(mean_b));
    }
    return static_cast<double>(s / (std::sqrt(static_cast<long double>(var_a) * var_b) * mat_cells(a)));
}

template <class M> double mat_ncc(const M* a, const M* b)
{
    if (mat_empty(a) || !b)
        return 0;
    const double ma = mat_mean(a);
    const double mb = mat_mean(b);
    return mat_correlation(a, b, ma, mat_variance(a, ma), mb, mat_variance(b, mb));
}

template <class M> double mat_msd(const M* a, const M* b)
{
    if (mat_empty(a) || !b)
        return 0;
    long double s = 0;
    for (int y = 0; y < a->height; ++y) {
        const auto* ra = a->rows[y];
        const auto* rb = b->rows[y];
        for (int x = 0; x < a->width; ++x) {
            const long double d = static_cast<long double>(ra[x]) - rb[x];
            s += d * d;
        }
    }
    return static_cast<double>(s / mat_cells(a));
}

// Quickselect with a median-of-three pivot: the k-th smallest of n values, reordering them.
// An empty array or a rank outside 0 to n - 1 gives 0 and leaves the values alone.
template <class T> T quickselect(int n, T* a, int k)
{
    if (!a || n < 1 || k < 0 || k >= n)
        return T {};
    int lo = 0, hi = n - 1;
    while (hi > lo) {
        const int mid = lo + (hi - lo) / 2;
        if (a[mid] < a[lo])
            std::swap(a[mid], a[lo]);
        if (a[hi] < a[lo])
            std::swap(a[hi], a[lo]);
        if (a[hi] < a[mid])
            std::swap(a[hi], a[mid]);
        const T pivot = a[mid];
        int i = lo, j = hi;
        while (i <= j) {
            while (a[i] < pivot)
                ++i;
            while (pivot < a[j])
                --j;
            if (i <= j) {
                std::swap(a[i], a[j]);
                ++i;
                --j;
            }
        }
        if (k <= j)
            hi = j;
        else if (k >= i)
            lo = i;
        else
            break;
    }
    return a[k];
}

// k x k median clipped at the borders, rank m / 2 of the m values inside; nothing written when
// k < 1 or the buffer cannot be had.
template <class M, class Select> void mat_median(M* dst, const M* src, int k, Select select)
{
    using T = Elem<M>;
    if (!dst || !src || k < 1)
        return;
    std::vector<T> buffer;
    try {
        buffer.resize(static_cast<size_t>(k) * static_cast<size_t>(k));
    } catch (const std::bad_alloc&) {
        return;
    }
    const int b = k / 2;
    for (int y = 0; y < src->height; ++y) {
        const int y0 = std::max(y - b, 0), y1 = std::min(y - b + k, src->height);
        for (int x = 0; x < src->width; ++x) {
            const int x0 = std::max(x - b, 0), x1 = std::min(x - b + k, src->width);
            int m = 0;
            for (int yy = y0; yy < y1; ++yy)
                for (int xx = x0; xx < x1; ++xx)
                    buffer[m++] = src->rows[yy][xx];
            dst->rows[y][x] = select(buffer.data(), m / 2, m);
        }
    }
}

// width / 2 x height / 2; combine gets the four elements of a 2 x 2 block.
template <class M, class Combine> M* mat_half(const M* m, Combine combine)
{
    if (!m)
        return nullptr;
    M* h = mat_new<M>(m->width / 2, m->height / 2);
    if (!h)
        return nullptr;
    for (int y = 0; y < h->height; ++y) {
        const auto* r0 = m->rows[2 * y];
        const auto* r1 = m->rows[2 * y + 1];
        for (int x = 0; x < h->width; ++x)
            h->rows[y][x] = combine(r0[2 * x], r0[2 * x + 1], r1[2 * x], r1[2 * x + 1]);
    }
    return h;
}

template <class M> M* mat_double(const M* m)
{
    if (!m || m->width > INT32_MAX / 2 || m->height > INT32_MAX / 2)
        return nullptr;
    M* d = mat_new<M>(2 * m->width, 2 * m->height);
    if (!d)
        return nullptr;
    for (int y = 0; y < m->height; ++y) {
        auto* r0 = d->rows[2 * y];
        for (int x = 0; x < m->width; ++x)
            r0[2 * x] = r0[2 * x + 1] = m->rows[y][x];
        std::memcpy(d->rows[2 * y + 1], r0, static_cast<size_t>(d->width) * sizeof(Elem<M>));
    }
    return d;
}

// One convolution output before conversion: the kernel (not mirrored) over the source positions
// inside the matrix, divided by the sum of the weights used; 0 when those weights sum to 0.
template <class M> long double mat_convolve_at(const M* src, int x, int y, const VykFloatMatrix* kernel)
{
    const int kw = kernel->width, kh = kernel->height;
    const int ox = x - kw / 2, oy = y - kh / 2;
    long double sum = 0, weight = 0;
    for (int j = 0; j < kh; ++j) {
        const int sy = oy + j;
        if (sy < 0 || sy >= src->height)
            continue;
        const float* krow = kernel->rows[j];
        const auto* srow = src->rows[sy];
        for (int i = 0; i < kw; ++i) {
            const int sx = ox + i;
            if (sx < 0 || sx >= src->width)
                continue;
            sum += static_cast<long double>(krow[i]) * srow[sx];
            weight += krow[i];
        }
    }
    return weight == 0 ? 0 : sum / weight;
}

// Convolution over the destination's size; results go to a temporary first, so dst may be src.
template <class M, class Convert>
void mat_convolve(M* dst, const M* src, const VykFloatMatrix* kernel, Convert convert)
{
    if (!dst || !src || !kernel)
        return;
    M* tmp = mat_new<M>(dst->width, dst->height);
    if (!tmp)
        return;
    for (int y = 0; y < dst->height; ++y)
        for (int x = 0; x < dst->width; ++x)
            tmp->rows[y][x] = convert(mat_convolve_at(src, x, y, kernel));
    mat_copy(dst, tmp);
    mat_free(tmp);
}

VykResampleWeights* weights_new(int taps, int n);
void weights_free(VykResampleWeights* table);
VykResampleWeights* weights_make(int n_out, int n_in, double scale, const VykFilter* filter);

template <class M, class Convert>
void mat_resample_row(int row, const M* src, M* dst, const VykResampleWeights* t, Convert convert)
{
    const auto* in = src->rows[row];
    auto* out = dst->rows[row];
    for (int i = 0; i < t->n; ++i) {
        const VykResampleEntry& e = t->entries[i];
        long double s = 0;
        for (int j = e.first; j <= e.last; ++j)
            s += in[j] * static_cast<long double>(e.weights[j - e.first]);
        out[i] = convert(s);
    }
}

template <class M, class Convert>
void mat_resample_col(int col, const M* src, M* dst, const VykResampleWeights* t, Convert convert)
{
    for (int i = 0; i < t->n; ++i) {
        const VykResampleEntry& e = t->entries[i];
        long double s = 0;
        for (int j = e.first; j <= e.last; ++j)
            s += src->rows[j][col] * static_cast<long double>(e.weights[j - e.first]);
        dst->rows[i][col] = convert(s);
    }
}

template <class M, class Convert>
void mat_resample_x(M* dst, const M* src, const VykFilter* f, Convert convert)
{
    if (!dst || !src || !f)
        return;
    if (dst->width == src->width) {
        mat_copy(dst, src);
        return;
    }
    VykResampleWeights* t
        = weights_make(dst->width, src->width, static_cast<double>(dst->width) / src->width, f);
    if (!t)
        return;
    for (int y = 0; y < dst->height; ++y)
        mat_resample_row(y, src, dst, t, convert);
    weights_free(t);
}

template <class M, class Convert>
void mat_resample_y(M* dst, const M* src, const VykFilter* f, Convert convert)
{
    if (!dst || !src || !f)
        return;
    if (dst->height == src->height) {
        mat_copy(dst, src);
        return;
    }
    VykResampleWeights* t
        = weights_make(dst->height, src->height, static_cast<double>(dst->height) / src->height, f);
    if (!t)
        return;
    for (int x = 0; x < dst->width; ++x)
        mat_resample_col(x, src, dst, t, convert);
    weights_free(t);
}

template <class M, class Convert>
M* mat_resample(const M* src, int w, int h, const VykFilter* f, Convert convert)
{
    if (!src || !f || w < 1 || h < 1 || src->width < 1 || src->height < 1)
        return nullptr;
    M* tmp = mat_new<M>(w, src->height);
    M* out = mat_new<M>(w, h);
    if (!tmp || !out) {
        mat_free(tmp);
        mat_free(out);
        return nullptr;
    }
    mat_resample_x(tmp, src, f, convert);
    mat_resample_y(out, tmp, f, convert);
    mat_free(tmp);
    return out;
}

// dst(x, y) = op(a(x, y), b(x, y)) over the destination's size.
template <class D, class A, class B, class Op> void elementwise(D* dst, const A* a, const B* b, Op op)
{
    if (!dst || !a || !b)
        return;
    for (int y = 0; y < dst->height; ++y) {
        auto* out = dst->rows[y];
        const auto* ra = a->rows[y];
        const auto* rb = b->rows[y];
        for (int x = 0; x < dst->width; ++x)
            out[x] = op(ra[x], rb[x]);
    }
}

template <class M, class Op> void inplace(M* m, Op op)
{
    if (!m)
        return;
    for (int y = 0; y < m->height; ++y) {
        auto* row = m->rows[y];
        for (int x = 0; x < m->width; ++x)
            row[x] = op(row[x]);
    }
}

// Conversions that never meet undefined behaviour: NaN gives 0, values beyond the int range
// saturate, and the low byte of a truncated value is taken modulo 256 for any finite value.
inline int32_t trunc_int(long double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0L)
        return INT32_MAX;
    if (v <= -2147483648.0L)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

inline uint8_t low_byte(long double v)
{
    if (!std::isfinite(v))
        return 0;
    const long double r = std::fmod(std::trunc(v), 256.0L);
    return static_cast<uint8_t>(static_cast<int>(r) & 255);
}

// 32-bit integer arithmetic that wraps instead of overflowing; division and remainder by 0 give
// 0, and INT32_MIN / -1 wraps to INT32_MIN.
inline int32_t wrap_add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrap_sub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t wrap_mul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t safe_div(int32_t a, int32_t b)
{
    if (b == 0)
        return 0;
    if (b == -1)
        return wrap_sub(0, a);
    return a / b;
}
inline int32_t safe_mod(int32_t a, int32_t b)
{
    if (b == 0 || b == -1)
        return 0;
    return a % b;
}

} // namespace vykmat
