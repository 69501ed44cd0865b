#include "calibration/float_matrix.h"

#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/image_file.h"
#include "libvyk/matrix_kernels.h"

#include <cstring>
#include <memory>
#include <type_traits>

using namespace vykmat;

namespace {

enum class Op { add, sub, mul, div };

template <Op K> struct FloatRule {
    template <class A, class B> float operator()(A a, B b) const
    {
        const long double x = a, y = b;
        if constexpr (K == Op::add)
            return static_cast<float>(x + y);
        else if constexpr (K == Op::sub)
            return static_cast<float>(x - y);
        else if constexpr (K == Op::mul)
            return static_cast<float>(x * y);
        else
            return static_cast<float>(x / y);
    }
};

float to_float(long double v)
{
    return static_cast<float>(v);
}

void mat_copy_row(VykFloatMatrix* m, int to, int from)
{
    std::memcpy(m->rows[to], m->rows[from], static_cast<size_t>(m->width) * sizeof(float));
}

// Central differences along x or y of any matrix, into a new float matrix.
template <class M> VykFloatMatrix* gradient(const M* m, bool along_x)
{
    if (!m)
        return nullptr;
    VykFloatMatrix* g = mat_new<VykFloatMatrix>(m->width, m->height);
    if (!g)
        return nullptr;
    const int w = m->width, h = m->height;
    if ((along_x ? w : h) < 3) {
        mat_fill(g, 0.0f);
        return g;
    }
    for (int y = 0; y < h; ++y) {
        float* out = g->rows[y];
        if (along_x) {
            const auto* row = m->rows[y];
            for (int x = 1; x < w - 1; ++x)
                out[x] = static_cast<float>(0.5L * (static_cast<long double>(row[x + 1]) - row[x - 1]));
            out[0] = out[1];
            out[w - 1] = out[w - 2];
        } else if (y > 0 && y < h - 1) {
            const auto* up = m->rows[y - 1];
            const auto* down = m->rows[y + 1];
            for (int x = 0; x < w; ++x)
                out[x] = static_cast<float>(0.5L * (static_cast<long double>(down[x]) - up[x]));
        }
    }
    if (!along_x) {
        mat_copy_row(g, 0, 1);
        mat_copy_row(g, h - 1, h - 2);
    }
    return g;
}

void scale(VykFloatMatrix* m, float factor)
{
    inplace(m, [=](float v) { return static_cast<float>(v * factor); });
}

template <class M> VykFloatMatrix* laplacian(const M* m, float dx, float dy)
{
    std::unique_ptr<VykFloatMatrix, void (*)(VykFloatMatrix*)> gx(gradient(m, true), vyk_floatmat_free);
    std::unique_ptr<VykFloatMatrix, void (*)(VykFloatMatrix*)> gy(gradient(m, false), vyk_floatmat_free);
    if (!gx || !gy)
        return nullptr;
    scale(gx.get(), 1 / dx);
    scale(gy.get(), 1 / dy);
    std::unique_ptr<VykFloatMatrix, void (*)(VykFloatMatrix*)> gxx(
        gradient(gx.get(), true), vyk_floatmat_free);
    std::unique_ptr<VykFloatMatrix, void (*)(VykFloatMatrix*)> gyy(
        gradient(gy.get(), false), vyk_floatmat_free);
    if (!gxx || !gyy)
        return nullptr;
    scale(gxx.get(), 1 / dx);
    scale(gyy.get(), 1 / dy);
    elementwise(gx.get(), gxx.get(), gyy.get(), FloatRule<Op::add>());
    return gx.release();
}

bool one_byte(const VykImage* image)
{
    return image && image->pixels
        && (image->format == VYK_PIXEL_GRAY8 || image->format == VYK_PIXEL_INDEXED8);
}

VykFloatMatrix* image_gradient(const VykImage* image, const float* weights, bool along_x)
{
    if (!image || !image->pixels || !weights)
        return nullptr;
    const int c = static_cast<int>(image->format >> 28);
    const int w = image->width, h = image->height;
    VykFloatMatrix* g = mat_new<VykFloatMatrix>(w, h);
    if (!g)
        return nullptr;
    long double total = 0;
    for (int k = 0; k < c; ++k)
        total += weights[k];
    const long double inv = total != 0 ? 1 / total : 0;
    const size_t stride = static_cast<size_t>(w) * c;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Inner pixels take half the difference of both neighbours; the outer ones the one-sided
            // difference; a single row or column has no neighbour and gives 0.
            const int lo = along_x ? std::max(x - 1, 0) : std::max(y - 1, 0);
            const int hi = along_x ? std::min(x + 1, w - 1) : std::min(y + 1, h - 1);
            const int here = along_x ? x : y;
            const long double f = (lo < here && hi > here) ? 0.5L : 1.0L;
            const uint8_t* a = along_x
                ? image->pixels + y * stride + static_cast<size_t>(lo) * c
                : image->pixels + static_cast<size_t>(lo) * stride + static_cast<size_t>(x) * c;
            const uint8_t* b = along_x
                ? image->pixels + y * stride + static_cast<size_t>(hi) * c
                : image->pixels + static_cast<size_t>(hi) * stride + static_cast<size_t>(x) * c;
            long double s = 0;
            for (int k = 0; k < c; ++k)
                s += weights[k] * f * (static_cast<int>(b[k]) - static_cast<int>(a[k]));
            g->rows[y][x] = static_cast<float>(inv * s);
        }
    }
    return g;
}

} // namespace

VykFloatMatrix* vyk_floatmat_new(int width, int height)
{
    return mat_new<VykFloatMatrix>(width, height);
}
void vyk_floatmat_free(VykFloatMatrix* matrix)
{
    mat_free(matrix);
}
void vyk_floatmat_zero(VykFloatMatrix* matrix)
{
    mat_fill(matrix, 0.0f);
}
void vyk_floatmat_fill(VykFloatMatrix* matrix, float value)
{
    mat_fill(matrix, value);
}
void vyk_floatmat_copy(VykFloatMatrix* dst, const VykFloatMatrix* src)
{
    mat_copy(dst, src);
}
VykFloatMatrix* vyk_floatmat_clone(const VykFloatMatrix* matrix)
{
    return mat_clone(matrix);
}

VykFloatMatrix* vyk_floatmat_subview(const VykFloatMatrix* matrix, int x, int y, int w, int h)
{
    return mat_subview(matrix, x, y, w, h);
}

VykFloatMatrix* vyk_floatmat_wrap(float* block, int width, int height)
{
    return mat_wrap<VykFloatMatrix>(block, width, height);
}

void vyk_floatmat_minmax(const VykFloatMatrix* matrix, float* min, float* max)
{
    mat_minmax(matrix, min, max);
}
void vyk_floatmat_clamp(VykFloatMatrix* matrix, float lo, float hi)
{
    mat_clamp(matrix, lo, hi);
}

void vyk_floatmat_normalize(VykFloatMatrix* matrix)
{
    if (mat_empty(matrix))
        return;
    float lo, hi;
    mat_minmax(matrix, &lo, &hi);
    const float factor = hi > lo ? 1 / (hi - lo) : 0.0f;
    inplace(matrix, [=](float v) { return (v - lo) * factor; });
}

double vyk_floatmat_sum(const VykFloatMatrix* matrix)
{
    return static_cast<double>(mat_sum(matrix));
}
double vyk_floatmat_mean(const VykFloatMatrix* matrix)
{
    return mat_mean(matrix);
}
double vyk_floatmat_variance(const VykFloatMatrix* matrix, double mean)
{
    return mat_variance(matrix, mean);
}

double vyk_floatmat_correlation(const VykFloatMatrix* a, const VykFloatMatrix* b, double mean_a,
    double variance_a, double mean_b, double variance_b)
{
    return mat_correlation(a, b, mean_a, variance_a, mean_b, variance_b);
}

double vyk_floatmat_ncc(const VykFloatMatrix* a, const VykFloatMatrix* b)
{
    return mat_ncc(a, b);
}
double vyk_floatmat_msd(const VykFloatMatrix* a, const VykFloatMatrix* b)
{
    return mat_msd(a, b);
}

float vyk_float_select(int n, float* values, int k)
{
    return quickselect(n, values, k);
}

void vyk_floatmat_median(VykFloatMatrix* dst, const VykFloatMatrix* src, int k)
{
    mat_median(dst, src, k, [](float* v, int rank, int n) { return quickselect(n, v, rank); });
}

VykFloatMatrix* vyk_floatmat_half(const VykFloatMatrix* matrix)
{
    return mat_half(matrix, [](float a, float b, float c, float d) { return 0.25f * (a + b + c + d); });
}

VykFloatMatrix* vyk_floatmat_double(const VykFloatMatrix* matrix)
{
    return mat_double(matrix);
}

VykResampleWeights* vyk_resample_weights_new(int taps, int n)
{
    return weights_new(taps, n);
}
void vyk_resample_weights_free(VykResampleWeights* table)
{
    weights_free(table);
}

VykResampleWeights* vyk_resample_weights(int n_out, int n_in, double scale, const VykFilter* filter)
{
    return weights_make(n_out, n_in, scale, filter);
}

void vyk_floatmat_resample_row(
    int row, const VykFloatMatrix* src, VykFloatMatrix* dst, const VykResampleWeights* table)
{
    if (src && dst && table)
        mat_resample_row(row, src, dst, table, to_float);
}

void vyk_floatmat_resample_col(
    int col, const VykFloatMatrix* src, VykFloatMatrix* dst, const VykResampleWeights* table)
{
    if (src && dst && table)
        mat_resample_col(col, src, dst, table, to_float);
}

void vyk_floatmat_resample_x(VykFloatMatrix* dst, const VykFloatMatrix* src, const VykFilter* filter)
{
    mat_resample_x(dst, src, filter, to_float);
}

void vyk_floatmat_resample_y(VykFloatMatrix* dst, const VykFloatMatrix* src, const VykFilter* filter)
{
    mat_resample_y(dst, src, filter, to_float);
}

VykFloatMatrix* vyk_floatmat_resample(const VykFloatMatrix* matrix, int w, int h, const VykFilter* filter)
{
    return mat_resample(matrix, w, h, filter, to_float);
}

void vyk_floatmat_add_ff(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::add>());
}
void vyk_floatmat_sub_ff(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::sub>());
}
void vyk_floatmat_mul_ff(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::mul>());
}
void vyk_floatmat_div_ff(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::div>());
}
void vyk_floatmat_add_bb(VykFloatMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::add>());
}
void vyk_floatmat_sub_bb(VykFloatMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::sub>());
}
void vyk_floatmat_mul_bb(VykFloatMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::mul>());
}
void vyk_floatmat_div_bb(VykFloatMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::div>());
}
void vyk_floatmat_add_ii(VykFloatMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::add>());
}
void vyk_floatmat_sub_ii(VykFloatMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::sub>());
}
void vyk_floatmat_mul_ii(VykFloatMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::mul>());
}
void vyk_floatmat_div_ii(VykFloatMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::div>());
}
void vyk_floatmat_add_fb(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::add>());
}
void vyk_floatmat_sub_fb(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::sub>());
}
void vyk_floatmat_mul_fb(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::mul>());
}
void vyk_floatmat_div_fb(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::div>());
}
void vyk_floatmat_add_bf(VykFloatMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::add>());
}
void vyk_floatmat_sub_bf(VykFloatMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::sub>());
}
void vyk_floatmat_mul_bf(VykFloatMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::mul>());
}
void vyk_floatmat_div_bf(VykFloatMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::div>());
}
void vyk_floatmat_add_fi(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::add>());
}
void vyk_floatmat_sub_fi(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::sub>());
}
void vyk_floatmat_mul_fi(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::mul>());
}
void vyk_floatmat_div_fi(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::div>());
}
void vyk_floatmat_add_if(VykFloatMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::add>());
}
void vyk_floatmat_sub_if(VykFloatMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::sub>());
}
void vyk_floatmat_mul_if(VykFloatMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::mul>());
}
void vyk_floatmat_div_if(VykFloatMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::div>());
}
void vyk_floatmat_add_bi(VykFloatMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::add>());
}
void vyk_floatmat_sub_bi(VykFloatMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::sub>());
}
void vyk_floatmat_mul_bi(VykFloatMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::mul>());
}
void vyk_floatmat_div_bi(VykFloatMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::div>());
}
void vyk_floatmat_add_ib(VykFloatMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::add>());
}
void vyk_floatmat_sub_ib(VykFloatMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::sub>());
}
void vyk_floatmat_mul_ib(VykFloatMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::mul>());
}
void vyk_floatmat_div_ib(VykFloatMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, FloatRule<Op::div>());
}
void vyk_floatmat_add(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b)
{
    vyk_floatmat_add_ff(dst, a, b);
}
void vyk_floatmat_sub(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b)
{
    vyk_floatmat_sub_ff(dst, a, b);
}
void vyk_floatmat_mul(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b)
{
    vyk_floatmat_mul_ff(dst, a, b);
}
void vyk_floatmat_div(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b)
{
    vyk_floatmat_div_ff(dst, a, b);
}

void vyk_floatmat_abs(VykFloatMatrix* matrix)
{
    inplace(matrix, [](float v) { return std::fabs(v); });
}

void vyk_floatmat_square(VykFloatMatrix* matrix)
{
    inplace(matrix, [](float v) { return v * v; });
}

void vyk_floatmat_cube(VykFloatMatrix* matrix)
{
    inplace(matrix, [](float v) { return v * v * v; });
}

void vyk_floatmat_add_scalar(VykFloatMatrix* matrix, float s)
{
    inplace(matrix, [=](float v) { return s + v; });
}

void vyk_floatmat_sub_scalar(VykFloatMatrix* matrix, float s)
{
    inplace(matrix, [=](float v) { return v - s; });
}

void vyk_floatmat_mul_scalar(VykFloatMatrix* matrix, float s)
{
    inplace(matrix, [=](float v) { return s * v; });
}

void vyk_floatmat_div_scalar(VykFloatMatrix* matrix, float s)
{
    const float inverse = 1 / s;
    inplace(matrix, [=](float v) { return inverse * v; });
}

VykFloatMatrix* vyk_floatmat_grad_x(const VykFloatMatrix* matrix)
{
    return gradient(matrix, true);
}
VykFloatMatrix* vyk_floatmat_grad_y(const VykFloatMatrix* matrix)
{
    return gradient(matrix, false);
}
VykFloatMatrix* vyk_floatmat_grad_x_bytemat(const VykByteMatrix* matrix)
{
    return gradient(matrix, true);
}
VykFloatMatrix* vyk_floatmat_grad_y_bytemat(const VykByteMatrix* matrix)
{
    return gradient(matrix, false);
}
VykFloatMatrix* vyk_floatmat_grad_x_intmat(const VykIntMatrix* matrix)
{
    return gradient(matrix, true);
}
VykFloatMatrix* vyk_floatmat_grad_y_intmat(const VykIntMatrix* matrix)
{
    return gradient(matrix, false);
}

VykFloatMatrix* vyk_floatmat_laplacian(const VykFloatMatrix* matrix, float dx, float dy)
{
    return laplacian(matrix, dx, dy);
}

VykFloatMatrix* vyk_floatmat_laplacian_bytemat(const VykByteMatrix* matrix, float dx, float dy)
{
    return laplacian(matrix, dx, dy);
}

VykFloatMatrix* vyk_floatmat_laplacian_intmat(const VykIntMatrix* matrix, float dx, float dy)
{
    return laplacian(matrix, dx, dy);
}

float vyk_floatmat_convolve_at(const VykFloatMatrix* src, int x, int y, const VykFloatMatrix* kernel)
{
    if (!src || !kernel)
        return 0;
    return static_cast<float>(mat_convolve_at(src, x, y, kernel));
}

void vyk_floatmat_convolve(VykFloatMatrix* dst, const VykFloatMatrix* src, const VykFloatMatrix* kernel)
{
    mat_convolve(dst, src, kernel, to_float);
}

VykFloatMatrix* vyk_floatmat_convolved(const VykFloatMatrix* src, const VykFloatMatrix* kernel)
{
    if (!src || !kernel)
        return nullptr;
    VykFloatMatrix* dst = vyk_floatmat_new(src->width, src->height);
    vyk_floatmat_convolve(dst, src, kernel);
    return dst;
}

VykFloatMatrix* vyk_floatmat_from_image(const VykImage* image)
{
    if (!one_byte(image))
        return nullptr;
    VykFloatMatrix* m = vyk_floatmat_new(image->width, image->height);
    if (!m)
        return nullptr;
    for (int y = 0; y < m->height; ++y) {
        const uint8_t* in = image->pixels + static_cast<size_t>(y) * image->width;
        float* out = m->rows[y];
        for (int x = 0; x < m->width; ++x)
            out[x] = in[x] * 0.00392156862745098f;
    }
    return m;
}

int vyk_floatmat_to_image(const VykFloatMatrix* matrix, VykImage* image)
{
    if (!matrix || !one_byte(image) || matrix->width != image->width || matrix->height != image->height)
        return 0;
    for (int y = 0; y < matrix->height; ++y) {
        const float* in = matrix->rows[y];
        uint8_t* out = image->pixels + static_cast<size_t>(y) * image->width;
        for (int x = 0; x < matrix->width; ++x) {
            const float v = std::trunc(in[x] * 255.0f);
            out[x] = static_cast<uint8_t>(v > 255.0f ? 255 : v >= 0.0f ? static_cast<int>(v) : 0);
        }
    }
    return 1;
}

VykFloatMatrix* vyk_floatmat_from_bytemat(const VykByteMatrix* matrix)
{
    if (!matrix)
        return nullptr;
    VykFloatMatrix* m = vyk_floatmat_new(matrix->width, matrix->height);
    elementwise(m, matrix, matrix, [](uint8_t v, uint8_t) { return static_cast<float>(v); });
    return m;
}

VykFloatMatrix* vyk_floatmat_from_intmat(const VykIntMatrix* matrix)
{
    if (!matrix)
        return nullptr;
    VykFloatMatrix* m = vyk_floatmat_new(matrix->width, matrix->height);
    elementwise(m, matrix, matrix, [](int32_t v, int32_t) { return static_cast<float>(v); });
    return m;
}

int vyk_floatmat_save(const VykFloatMatrix* matrix, const char* path)
{
    if (!matrix || !path)
        return 0;
    std::unique_ptr<VykFloatMatrix, void (*)(VykFloatMatrix*)> copy(
        vyk_floatmat_clone(matrix), vyk_floatmat_free);
    std::unique_ptr<VykImage, void (*)(VykImage*)> image(
        vyk_image_new(VYK_PIXEL_GRAY8, matrix->width, matrix->height), vyk_image_free);
    if (!copy || !image)
        return 0;
    vyk_floatmat_normalize(copy.get());
    vyk_floatmat_to_image(copy.get(), image.get());
    return vyk_image_save(image.get(), path);
}

VykFloatMatrix* vyk_floatmat_image_grad_x(const VykImage* image, const float* weights)
{
    return image_gradient(image, weights, true);
}

VykFloatMatrix* vyk_floatmat_image_grad_y(const VykImage* image, const float* weights)
{
    return image_gradient(image, weights, false);
}

VykFloatMatrix* vyk_floatmat_colour_projection(const VykImage* image, const VykVec3* d, const VykVec3* o)
{
    if (!image || !d || !o)
        return nullptr;
    std::unique_ptr<VykImage, void (*)(VykImage*)> rgb(
        vyk_image_convert(image, VYK_PIXEL_RGB24), vyk_image_free);
    if (!rgb)
        return nullptr;
    VykFloatMatrix* m = vyk_floatmat_new(image->width, image->height);
    if (!m)
        return nullptr;
    const double len2 = d->x * d->x + d->y * d->y + d->z * d->z;
    const double inv = len2 > 0 ? 1 / len2 : 0;
    for (int y = 0; y < m->height; ++y) {
        const uint8_t* p = rgb->pixels + static_cast<size_t>(y) * image->width * 3;
        for (int x = 0; x < m->width; ++x, p += 3) {
            const double t = ((p[0] - o->x) * d->x + (p[1] - o->y) * d->y + (p[2] - o->z) * d->z) * inv;
            m->rows[y][x] = static_cast<float>(t < 0 ? 0 : t > 1 ? 1 : t);
        }
    }
    return m;
}
