/*
 * Provides the int32 matrix operations, most of which hand the work to the vykmat kernel
 * templates. Each call supplies only an element conversion (to_int for resampling and convolution)
 * or an element rule. Mixed arithmetic over byte, int and float operands runs through IntRule,
 * which fixes how each operand pair is combined and brought back to int32. Conversions link these
 * matrices with 8-bit images and the other matrix types, and a two-pass sweep spreads labels by
 * distance. A small binary format (32-bit width and height, then two little-endian bytes per
 * element) is written to and read from streams, and save and load wrap it in files.
 */
#include "calibration/int_matrix.h"

#include "libvyk/image.h"
#include "libvyk/image_file.h"
#include "libvyk/matrix_kernels.h"
#include "libvyk/stream.h"
#include "libvyk/stream_file.h"

#include <memory>
#include <type_traits>
#include <vector>

using namespace vykmat;

namespace {

// IntRule's template argument selects the operation at compile time, so each wrapper below
// instantiates only its own operation.
enum class Op { add, sub, mul, div };

// This is the element rule passed to elementwise. The first operand always becomes an int32, and
// the second decides the path. An integer second operand goes through vykmat's wrap_ and safe_
// helpers on two int32 values. A float second operand is combined in long double with the int32
// first one and converted by trunc_int. So mul_fb loses the float's fraction before multiplying,
// while mul_bf keeps it until the product is converted.
template <Op K> struct IntRule {
    template <class A, class B> int32_t operator()(A a, B b) const
    {
        int32_t x;
        if constexpr (std::is_floating_point_v<A>)
            x = trunc_int(a);
        else
            x = static_cast<int32_t>(a);
        if constexpr (std::is_floating_point_v<B>) {
            // long double holds any int32 exactly and at least the float's precision, so only the
            // final conversion rounds.
            const long double lx = x, ly = b;
            if constexpr (K == Op::add)
                return trunc_int(lx + ly);
            else if constexpr (K == Op::sub)
                return trunc_int(lx - ly);
            else if constexpr (K == Op::mul)
                return trunc_int(lx * ly);
            else
                return trunc_int(lx / ly);
        } else {
            const int32_t y = static_cast<int32_t>(b);
            if constexpr (K == Op::add)
                return wrap_add(x, y);
            else if constexpr (K == Op::sub)
                return wrap_sub(x, y);
            else if constexpr (K == Op::mul)
                return wrap_mul(x, y);
            else
                return safe_div(x, y);
        }
    }
};

// This adapter gives the resampling and convolution kernels a conversion from their long double
// results to int32.
int32_t to_int(long double v)
{
    return trunc_int(v);
}

// Only 8-bit formats with pixel data qualify. Callers read rows at y * width, so pixels are taken
// as packed without row padding.
bool one_byte(const VykImage* image)
{
    return image && image->pixels
        && (image->format == VYK_PIXEL_GRAY8 || image->format == VYK_PIXEL_INDEXED8);
}

using IntMatrixPtr = std::unique_ptr<VykIntMatrix, void (*)(VykIntMatrix*)>;

// Relaxes one pixel from a neighbour: strictly shorter paths only, so at equal distance the label
// found first stays.
inline void relax(VykIntMatrix* l, VykIntMatrix* d, int x, int y, int nx, int ny)
{
    // The sum is taken in 64 bits, so a neighbour holding INT32_MAX does not wrap to a negative
    // distance.
    const int64_t through = static_cast<int64_t>(d->rows[ny][nx]) + 1;
    if (through < d->rows[y][x]) {
        d->rows[y][x] = static_cast<int32_t>(through);
        // The label travels with the shorter distance, so each pixel ends with the label of the
        // pixel it was reached from.
        l->rows[y][x] = l->rows[ny][nx];
    }
}

// Bytes of outside data are taken in pieces of this size, so a header that promises more than the
// stream holds never leads to a large allocation.
constexpr int64_t kReadPiece = 1 << 20;
// 1,048,576 rows is the most a zero-width header may declare.
constexpr uint32_t kMaxEmptyRows = 1 << 20;

} // namespace

// The calls from here through the statistics forward to the vykmat templates for int32 elements.
// Sizes, null handling and view ownership are decided there.
VykIntMatrix* vyk_intmat_new(int width, int height)
{
    return mat_new<VykIntMatrix>(width, height);
}
void vyk_intmat_free(VykIntMatrix* matrix)
{
    mat_free(matrix);
}
void vyk_intmat_zero(VykIntMatrix* matrix)
{
    mat_fill(matrix, 0);
}
void vyk_intmat_fill(VykIntMatrix* matrix, int32_t value)
{
    mat_fill(matrix, value);
}
void vyk_intmat_copy(VykIntMatrix* dst, const VykIntMatrix* src)
{
    mat_copy(dst, src);
}
VykIntMatrix* vyk_intmat_clone(const VykIntMatrix* matrix)
{
    return mat_clone(matrix);
}

VykIntMatrix* vyk_intmat_subview(const VykIntMatrix* matrix, int x, int y, int w, int h)
{
    return mat_subview(matrix, x, y, w, h);
}

VykIntMatrix* vyk_intmat_wrap(int32_t* block, int width, int height)
{
    return mat_wrap<VykIntMatrix>(block, width, height);
}

void vyk_intmat_minmax(const VykIntMatrix* matrix, int32_t* min, int32_t* max)
{
    mat_minmax(matrix, min, max);
}
void vyk_intmat_clamp(VykIntMatrix* matrix, int32_t lo, int32_t hi)
{
    mat_clamp(matrix, lo, hi);
}

void vyk_intmat_normalize(VykIntMatrix* matrix)
{
    if (mat_empty(matrix))
        return;
    int32_t lo, hi;
    mat_minmax(matrix, &lo, &hi);
    // The factor is computed in double, so hi - lo cannot overflow. lo maps to 0 and each value is
    // scaled by -2147483648 / (hi - lo). A constant matrix gets factor 0 and becomes all zero.
    const double factor = hi > lo ? -2147483648.0 / (static_cast<double>(hi) - lo) : 0.0;
    inplace(matrix, [=](int32_t v) { return trunc_int((static_cast<double>(v) - lo) * factor); });
}

double vyk_intmat_sum(const VykIntMatrix* matrix)
{
    return static_cast<double>(mat_sum(matrix));
}
double vyk_intmat_mean(const VykIntMatrix* matrix)
{
    return mat_mean(matrix);
}
double vyk_intmat_variance(const VykIntMatrix* matrix, double mean)
{
    return mat_variance(matrix, mean);
}

double vyk_intmat_correlation(const VykIntMatrix* a, const VykIntMatrix* b, double mean_a, double variance_a,
    double mean_b, double variance_b)
{
    return mat_correlation(a, b, mean_a, variance_a, mean_b, variance_b);
}

double vyk_intmat_ncc(const VykIntMatrix* a, const VykIntMatrix* b)
{
    return mat_ncc(a, b);
}
double vyk_intmat_msd(const VykIntMatrix* a, const VykIntMatrix* b)
{
    return mat_msd(a, b);
}

int32_t vyk_int_select(int n, int32_t* values, int k)
{
    // This returns quickselect's result for rank k among the n values; note that quickselect takes
    // its arguments in a different order.
    return quickselect(n, values, k);
}

void vyk_intmat_median(VykIntMatrix* dst, const VykIntMatrix* src, int k)
{
    // The lambda reorders the kernel's (values, rank, count) into quickselect's (count, values,
    // rank).
    mat_median(dst, src, k, [](int32_t* v, int rank, int n) { return quickselect(n, v, rank); });
}

VykIntMatrix* vyk_intmat_half(const VykIntMatrix* matrix)
{
    return mat_half(matrix, [](int64_t a, int64_t b, int64_t c, int64_t d) {
        // This is a rounded mean of four, taken in 64 bits so the sum of four int32 values cannot
        // overflow. Division truncates towards zero: 1, 2, 2, 2 give (7 + 2) / 4 = 2; 1, 1, 2, 2
        // give 8 / 4 = 2; and -1, -1, -2, -2 give (-6 + 2) / 4 = -1.
        return static_cast<int32_t>((a + b + c + d + 2) / 4);
    });
}

VykIntMatrix* vyk_intmat_double(const VykIntMatrix* matrix)
{
    return mat_double(matrix);
}

VykResampleWeights* vyk_intmat_weights_new(int taps, int n)
{
    return weights_new(taps, n);
}
void vyk_intmat_weights_free(VykResampleWeights* table)
{
    weights_free(table);
}

VykResampleWeights* vyk_intmat_weights(int n_out, int n_in, double scale, const VykFilter* filter)
{
    return weights_make(n_out, n_in, scale, filter);
}

void vyk_intmat_resample_row(
    int row, const VykIntMatrix* src, VykIntMatrix* dst, const VykResampleWeights* table)
{
    // Null inputs are ignored here instead of reaching the kernel, and to_int converts each
    // weighted sum.
    if (src && dst && table)
        mat_resample_row(row, src, dst, table, to_int);
}

void vyk_intmat_resample_col(
    int col, const VykIntMatrix* src, VykIntMatrix* dst, const VykResampleWeights* table)
{
    if (src && dst && table)
        mat_resample_col(col, src, dst, table, to_int);
}

void vyk_intmat_resample_x(VykIntMatrix* dst, const VykIntMatrix* src, const VykFilter* filter)
{
    mat_resample_x(dst, src, filter, to_int);
}

void vyk_intmat_resample_y(VykIntMatrix* dst, const VykIntMatrix* src, const VykFilter* filter)
{
    mat_resample_y(dst, src, filter, to_int);
}

VykIntMatrix* vyk_intmat_resample(const VykIntMatrix* matrix, int w, int h, const VykFilter* filter)
{
    return mat_resample(matrix, w, h, filter, to_int);
}

// The suffix letters name the operand types in order: i for int, b for byte, f for float. Every
// variant writes an int matrix through IntRule, so only the operand types differ.
void vyk_intmat_add_ii(VykIntMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::add>());
}
void vyk_intmat_sub_ii(VykIntMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::sub>());
}
void vyk_intmat_mul_ii(VykIntMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::mul>());
}
void vyk_intmat_div_ii(VykIntMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::div>());
}
void vyk_intmat_add_bb(VykIntMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::add>());
}
void vyk_intmat_sub_bb(VykIntMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::sub>());
}
void vyk_intmat_mul_bb(VykIntMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::mul>());
}
void vyk_intmat_div_bb(VykIntMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::div>());
}
void vyk_intmat_add_bi(VykIntMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::add>());
}
void vyk_intmat_sub_bi(VykIntMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::sub>());
}
void vyk_intmat_mul_bi(VykIntMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::mul>());
}
void vyk_intmat_div_bi(VykIntMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::div>());
}
void vyk_intmat_add_ib(VykIntMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::add>());
}
void vyk_intmat_sub_ib(VykIntMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::sub>());
}
void vyk_intmat_mul_ib(VykIntMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::mul>());
}
void vyk_intmat_div_ib(VykIntMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::div>());
}
void vyk_intmat_add_fb(VykIntMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::add>());
}
void vyk_intmat_sub_fb(VykIntMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::sub>());
}
void vyk_intmat_mul_fb(VykIntMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::mul>());
}
void vyk_intmat_div_fb(VykIntMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::div>());
}
void vyk_intmat_add_fi(VykIntMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::add>());
}
void vyk_intmat_sub_fi(VykIntMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::sub>());
}
void vyk_intmat_mul_fi(VykIntMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::mul>());
}
void vyk_intmat_div_fi(VykIntMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::div>());
}
void vyk_intmat_add_bf(VykIntMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::add>());
}
void vyk_intmat_sub_bf(VykIntMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::sub>());
}
void vyk_intmat_mul_bf(VykIntMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::mul>());
}
void vyk_intmat_div_bf(VykIntMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::div>());
}
void vyk_intmat_add_if(VykIntMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::add>());
}
void vyk_intmat_sub_if(VykIntMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::sub>());
}
void vyk_intmat_mul_if(VykIntMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::mul>());
}
void vyk_intmat_div_if(VykIntMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::div>());
}
void vyk_intmat_add_ff(VykIntMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::add>());
}
void vyk_intmat_sub_ff(VykIntMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::sub>());
}
void vyk_intmat_mul_ff(VykIntMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::mul>());
}
void vyk_intmat_div_ff(VykIntMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, IntRule<Op::div>());
}
// The unsuffixed names are the int-int variants.
void vyk_intmat_add(VykIntMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b)
{
    vyk_intmat_add_ii(dst, a, b);
}
void vyk_intmat_sub(VykIntMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b)
{
    vyk_intmat_sub_ii(dst, a, b);
}
void vyk_intmat_mul(VykIntMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b)
{
    vyk_intmat_mul_ii(dst, a, b);
}
void vyk_intmat_div(VykIntMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b)
{
    vyk_intmat_div_ii(dst, a, b);
}

void vyk_intmat_abs(VykIntMatrix* matrix)
{
    // Negation uses wrap_sub from 0, the same helper as matrix subtraction.
    inplace(matrix, [](int32_t v) { return v < 0 ? wrap_sub(0, v) : v; });
}

void vyk_intmat_square(VykIntMatrix* matrix)
{
    inplace(matrix, [](int32_t v) { return wrap_mul(v, v); });
}

void vyk_intmat_cube(VykIntMatrix* matrix)
{
    inplace(matrix, [](int32_t v) { return wrap_mul(wrap_mul(v, v), v); });
}

void vyk_intmat_add_scalar(VykIntMatrix* matrix, int32_t n)
{
    inplace(matrix, [=](int32_t v) { return wrap_add(v, n); });
}

void vyk_intmat_sub_scalar(VykIntMatrix* matrix, int32_t n)
{
    inplace(matrix, [=](int32_t v) { return wrap_sub(v, n); });
}

void vyk_intmat_mul_scalar(VykIntMatrix* matrix, int32_t n)
{
    inplace(matrix, [=](int32_t v) { return wrap_mul(v, n); });
}

void vyk_intmat_div_scalar(VykIntMatrix* matrix, int32_t n)
{
    inplace(matrix, [=](int32_t v) { return safe_div(v, n); });
}

void vyk_intmat_mod_scalar(VykIntMatrix* matrix, int32_t n)
{
    inplace(matrix, [=](int32_t v) { return safe_mod(v, n); });
}

void vyk_intmat_shl(VykIntMatrix* matrix, int n)
{
    // The value is shifted as uint32, so negative values shift without undefined behaviour. The
    // count is taken modulo 32; for example n = 33 shifts by 1.
    inplace(matrix, [=](int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << (n & 31)); });
}

void vyk_intmat_shr(VykIntMatrix* matrix, int n)
{
    // This is a signed right shift, so negative values keep their sign (guaranteed from C++20).
    // The count is taken modulo 32, as for shl.
    inplace(matrix, [=](int32_t v) { return static_cast<int32_t>(v >> (n & 31)); });
}

VykIntMatrix* vyk_intmat_from_image(const VykImage* image)
{
    if (!one_byte(image))
        return nullptr;
    VykIntMatrix* m = vyk_intmat_new(image->width, image->height);
    if (!m)
        return nullptr;
    for (int y = 0; y < m->height; ++y) {
        // Row y starts y * width bytes into the pixel buffer.
        const uint8_t* in = image->pixels + static_cast<size_t>(y) * image->width;
        for (int x = 0; x < m->width; ++x)
            m->rows[y][x] = in[x];
    }
    return m;
}

int vyk_intmat_to_image(const VykIntMatrix* matrix, VykImage* image)
{
    // The sizes must match exactly; nothing is resized.
    if (!matrix || !one_byte(image) || matrix->width != image->width || matrix->height != image->height)
        return 0;
    for (int y = 0; y < matrix->height; ++y) {
        const int32_t* in = matrix->rows[y];
        uint8_t* out = image->pixels + static_cast<size_t>(y) * image->width;
        for (int x = 0; x < matrix->width; ++x)
            out[x] = static_cast<uint8_t>(in[x] < 0 ? 0 : in[x] > 255 ? 255 : in[x]);
    }
    return 1;
}

VykIntMatrix* vyk_intmat_from_bytemat(const VykByteMatrix* matrix)
{
    if (!matrix)
        return nullptr;
    VykIntMatrix* m = vyk_intmat_new(matrix->width, matrix->height);
    // The source is passed twice only to fill elementwise's second operand, which the lambda
    // ignores.
    elementwise(m, matrix, matrix, [](uint8_t v, uint8_t) { return static_cast<int32_t>(v); });
    return m;
}

VykIntMatrix* vyk_intmat_from_floatmat(const VykFloatMatrix* matrix)
{
    if (!matrix)
        return nullptr;
    VykIntMatrix* m = vyk_intmat_new(matrix->width, matrix->height);
    // The same pattern applies here; each float becomes an int32 through trunc_int.
    elementwise(m, matrix, matrix, [](float v, float) { return trunc_int(v); });
    return m;
}

int32_t vyk_intmat_convolve_at(const VykIntMatrix* src, int x, int y, const VykFloatMatrix* kernel)
{
    if (!src || !kernel)
        return 0;
    // Null input gives 0.
    return trunc_int(mat_convolve_at(src, x, y, kernel));
}

void vyk_intmat_convolve(VykIntMatrix* dst, const VykIntMatrix* src, const VykFloatMatrix* kernel)
{
    mat_convolve(dst, src, kernel, to_int);
}

VykIntMatrix* vyk_intmat_convolved(const VykIntMatrix* src, const VykFloatMatrix* kernel)
{
    if (!src || !kernel)
        return nullptr;
    // The destination has the source's size, and mat_convolve writes into it.
    VykIntMatrix* dst = vyk_intmat_new(src->width, src->height);
    vyk_intmat_convolve(dst, src, kernel);
    return dst;
}

void vyk_intmat_propagate_labels(VykIntMatrix* l, VykIntMatrix* d)
{
    // l holds labels and d holds distances, which are lowered in place. Take one pixel at (0, 0)
    // with d 0 and every other pixel with a large d: the forward pass gives d(x, y) = x + y, with
    // the seed's label. The backward pass then serves seeds that lie below or to the right.
    if (!l || !d || l->width != d->width || l->height != d->height || l->width < 1 || l->height < 1)
        return;
    const int w = l->width, h = l->height;
    // The first row has no upper neighbour and each row's first pixel no left one, so they are
    // relaxed from the single neighbour they have.
    for (int x = 1; x < w; ++x)
        relax(l, d, x, 0, x - 1, 0);
    for (int y = 1; y < h; ++y) {
        relax(l, d, 0, y, 0, y - 1);
        for (int x = 1; x < w; ++x) {
            relax(l, d, x, y, x - 1, y);
            relax(l, d, x, y, x, y - 1);
        }
    }
    // The backward pass runs in reverse raster order from the bottom-right, using right and lower
    // neighbours, so distances can flow up and left. Each step costs 1, which gives 4-connected
    // city-block distances.
    for (int x = w - 2; x >= 0; --x)
        relax(l, d, x, h - 1, x + 1, h - 1);
    for (int y = h - 2; y >= 0; --y) {
        relax(l, d, w - 1, y, w - 1, y + 1);
        for (int x = w - 2; x >= 0; --x) {
            relax(l, d, x, y, x + 1, y);
            relax(l, d, x, y, x, y + 1);
        }
    }
}

int vyk_intmat_write(const VykIntMatrix* matrix, VykStream* stream)
{
    if (!matrix || !stream || matrix->width < 0 || matrix->height < 0)
        return 0;
    // The header holds width then height as u32, written through the stream helpers. The element
    // bytes follow without padding.
    if (!vyk_stream_write_u32(stream, static_cast<uint32_t>(matrix->width))
        || !vyk_stream_write_u32(stream, static_cast<uint32_t>(matrix->height)))
        return 0;
    std::vector<uint8_t> row;
    // The row buffer is sized in size_t, and an allocation failure becomes a 0 return instead of
    // an exception leaving the function.
    try {
        row.resize(static_cast<size_t>(matrix->width) * 2);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (int y = 0; y < matrix->height; ++y) {
        const int32_t* in = matrix->rows[y];
        // Little endian whatever the stream's byte order.
        for (int x = 0; x < matrix->width; ++x) {
            // Only the low 16 bits of each value are stored, low byte first.
            row[2 * x] = static_cast<uint8_t>(in[x]);
            row[2 * x + 1] = static_cast<uint8_t>(in[x] >> 8);
        }
        const int64_t n = static_cast<int64_t>(row.size());
        if (vyk_stream_write(stream, row.data(), n) != n)
            return 0;
    }
    // This catches stream errors that the individual write calls did not report.
    return vyk_stream_error(stream) ? 0 : 1;
}

VykIntMatrix* vyk_intmat_read(VykStream* stream)
{
    if (!stream)
        return nullptr;
    const uint32_t width = vyk_stream_read_u32(stream);
    const uint32_t height = vyk_stream_read_u32(stream);
    // Rejecting sizes above INT32_MAX lets both be cast to int for vyk_intmat_new.
    if (vyk_stream_error(stream) || width > INT32_MAX || height > INT32_MAX)
        return nullptr;
    // Without columns there is no data to vouch for the row table; keep that table small.
    if (width == 0 && height > kMaxEmptyRows)
        return nullptr;
    // The size is computed in 64 bits: even two sizes of INT32_MAX give 2^63 - 2^33 + 2 bytes,
    // which is below INT64_MAX.
    const int64_t bytes = static_cast<int64_t>(width) * static_cast<int64_t>(height) * 2;
    // The data is taken piece by piece, so the buffer never grows beyond what the stream holds.
    std::vector<uint8_t> data;
    try {
        for (int64_t done = 0; done < bytes;) {
            // Suppose a header promises 100000 x 100000 elements (2e10 bytes) on a 2.5 MiB stream.
            // The buffer grows 1 MiB at a time and the third piece comes up short, so the function
            // fails without ever allocating 20 GB.
            const int64_t piece = std::min(kReadPiece, bytes - done);
            data.resize(static_cast<size_t>(done + piece));
            if (vyk_stream_read(stream, data.data() + done, piece) != piece || vyk_stream_error(stream))
                return nullptr;
            done += piece;
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The matrix is allocated only after all the bytes have arrived.
    VykIntMatrix* m = vyk_intmat_new(static_cast<int>(width), static_cast<int>(height));
    if (!m)
        return nullptr;
    const uint8_t* p = data.data();
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x, p += 2)
            m->rows[y][x] = p[0] | (p[1] << 8);
    return m;
}

int vyk_intmat_save(const VykIntMatrix* matrix, const char* path)
{
    if (!matrix || !path)
        return 0;
    VykStream* stream = vyk_filestream_open_replace(path);
    if (!stream)
        return 0;
    // On failure the stream is closed without commit; on success the result of the commit is
    // returned.
    if (!vyk_intmat_write(matrix, stream)) {
        vyk_filestream_close(stream);
        return 0;
    }
    return vyk_filestream_commit(stream);
}

VykIntMatrix* vyk_intmat_load(const char* path)
{
    if (!path)
        return nullptr;
    VykStream* stream = vyk_filestream_open(path, 0);
    if (!stream)
        return nullptr;
    VykIntMatrix* m = vyk_intmat_read(stream);
    // The stream is closed whether or not the read succeeded; m is null on failure.
    vyk_filestream_close(stream);
    return m;
}

int vyk_intmat_save_image(const VykIntMatrix* matrix, const char* path)
{
    if (!matrix || !path)
        return 0;
    // The work is done on a clone, so the caller's matrix keeps its values.
    IntMatrixPtr copy(vyk_intmat_clone(matrix), vyk_intmat_free);
    std::unique_ptr<VykImage, void (*)(VykImage*)> image(
        vyk_image_new(VYK_PIXEL_GRAY8, matrix->width, matrix->height), vyk_image_free);
    if (!copy || !image)
        return 0;
    int32_t lo, hi;
    mat_minmax(copy.get(), &lo, &hi);
    // Centre and reach in 64 bits: the range of an int matrix may span all 32 bits.
    const int64_t c = (static_cast<int64_t>(hi) + lo) / 2;
    // c is the midpoint and r the larger half-range, so both lo and hi lie within r of c. For lo 0
    // and hi 100, c = 50 and r = 50.
    const int64_t r = std::max<int64_t>(hi - c, c - lo);
    inplace(copy.get(), [=](int32_t v) {
        int64_t t = v - c;
        if (hi != lo)
            t = t * 127 / r;
        return static_cast<int32_t>(t + 128);
    });
    // The results already lie in 1 to 255, so the clamp in vyk_intmat_to_image leaves them
    // unchanged. The return value is that of vyk_image_save.
    vyk_intmat_to_image(copy.get(), image.get());
    return vyk_image_save(image.get(), path);
}
