#include "libvyk/byte_matrix.h"

#include "libvyk/core.h"
#include "libvyk/image.h"
#include "libvyk/image_file.h"
#include "libvyk/matrix_kernels.h"

#include <cmath>
#include <cstring>

using namespace vykmat;

namespace {

VykModuleState module_state {};

int pixel_bytes(VykPixelFormat format)
{
    return static_cast<int>(format >> 28);
}

bool is_one_byte_format(VykPixelFormat format)
{
    return format == VYK_PIXEL_GRAY8 || format == VYK_PIXEL_INDEXED8;
}

} // namespace

int vyk_bytemat_init(void)
{
    return vyk_module_init(&module_state, vyk_init, vyk_bytemat_cleanup);
}

void vyk_bytemat_cleanup(void)
{
    vyk_module_cleanup(&module_state);
}

VykByteMatrix* vyk_bytemat_new(int width, int height)
{
    return mat_new<VykByteMatrix>(width, height);
}

void vyk_bytemat_free(VykByteMatrix* matrix)
{
    mat_free(matrix);
}

void vyk_bytemat_clear(VykByteMatrix* matrix)
{
    mat_fill(matrix, uint8_t(0));
}

void vyk_bytemat_fill(VykByteMatrix* matrix, uint8_t value)
{
    mat_fill(matrix, value);
}

void vyk_bytemat_copy(VykByteMatrix* dst, const VykByteMatrix* src)
{
    mat_copy(dst, src);
}

VykByteMatrix* vyk_bytemat_clone(const VykByteMatrix* matrix)
{
    return mat_clone(matrix);
}

VykByteMatrix* vyk_bytemat_subview(const VykByteMatrix* matrix, int x, int y, int w, int h)
{
    return mat_subview(matrix, x, y, w, h);
}

VykByteMatrix* vyk_bytemat_wrap(uint8_t* block, int width, int height)
{
    return mat_wrap<VykByteMatrix>(block, width, height);
}

void vyk_bytemat_minmax(const VykByteMatrix* matrix, uint8_t* min, uint8_t* max)
{
    mat_minmax(matrix, min, max);
}

void vyk_bytemat_clamp(VykByteMatrix* matrix, uint8_t lo, uint8_t hi)
{
    mat_clamp(matrix, lo, hi);
}

void vyk_bytemat_normalize(VykByteMatrix* matrix)
{
    if (mat_empty(matrix))
        return;
    uint8_t lo, hi;
    mat_minmax(matrix, &lo, &hi);
    // The range becomes 0 to 128, not 255: callers compare normalised matrices with that scale.
    const double scale = hi > lo ? 128.0 / (hi - lo) : 0.0;
    inplace(matrix, [=](uint8_t v) { return static_cast<uint8_t>(static_cast<int>((v - lo) * scale)); });
}

double vyk_bytemat_sum(const VykByteMatrix* matrix)
{
    return static_cast<double>(mat_sum(matrix));
}

double vyk_bytemat_mean(const VykByteMatrix* matrix)
{
    return mat_mean(matrix);
}

double vyk_bytemat_variance(const VykByteMatrix* matrix, double mean)
{
    return mat_variance(matrix, mean);
}

double vyk_bytemat_correlation(const VykByteMatrix* a, const VykByteMatrix* b, double mean_a,
    double variance_a, double mean_b, double variance_b)
{
    return mat_correlation(a, b, mean_a, variance_a, mean_b, variance_b);
}

double vyk_bytemat_ncc(const VykByteMatrix* a, const VykByteMatrix* b)
{
    return mat_ncc(a, b);
}

double vyk_bytemat_msd(const VykByteMatrix* a, const VykByteMatrix* b)
{
    return mat_msd(a, b);
}

void vyk_bytemat_equal_mask(VykByteMatrix* dst, const VykByteMatrix* src, uint8_t value)
{
    elementwise(dst, src, src, [=](uint8_t v, uint8_t) { return static_cast<uint8_t>(v == value); });
}

void vyk_bytemat_greater_mask(VykByteMatrix* dst, const VykByteMatrix* src, uint8_t value)
{
    if (!dst || !src || dst->width != src->width || dst->height != src->height)
        return;
    elementwise(dst, src, src, [=](uint8_t v, uint8_t) { return static_cast<uint8_t>(v > value); });
}

void vyk_bytemat_nonzero_mask(VykByteMatrix* dst, const VykByteMatrix* src)
{
    if (!dst || !src || dst->width != src->width || dst->height != src->height)
        return;
    elementwise(dst, src, src, [](uint8_t v, uint8_t) { return static_cast<uint8_t>(v ? 255 : 0); });
}

void vyk_bytemat_fit_gain_offset(
    const VykByteMatrix* target, const VykByteMatrix* source, double* gain, double* offset)
{
    long double s = 0, t = 0, ss = 0, st = 0;
    long double n = 0;
    if (target && !mat_empty(source)) {
        n = mat_cells(source);
        for (int y = 0; y < source->height; ++y) {
            const uint8_t* rs = source->rows[y];
            const uint8_t* rt = target->rows[y];
            for (int x = 0; x < source->width; ++x) {
                s += rs[x];
                t += rt[x];
                ss += rs[x] * rs[x];
                st += rs[x] * rt[x];
            }
        }
    }
    const long double d = n * ss - s * s;
    double g = 1, o = 0;
    if (std::fabs(static_cast<double>(d)) >= 1e-8) {
        g = static_cast<double>((n * st - s * t) / d);
        o = static_cast<double>((t * ss - s * st) / d);
    }
    if (gain)
        *gain = g;
    if (offset)
        *offset = o;
}

void vyk_lut_from_gain_offset(uint8_t* table, double gain, double offset)
{
    if (!table)
        return;
    for (int v = 0; v < 256; ++v) {
        const double r = std::trunc(v * gain + offset);
        table[v] = static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
    }
}

void vyk_bytemat_apply_lut(VykByteMatrix* dst, const VykByteMatrix* src, const uint8_t* table)
{
    if (!table)
        return;
    elementwise(dst, src, src, [=](uint8_t v, uint8_t) { return table[v]; });
}

VykByteMatrix* vyk_bytemat_from_image(const VykImage* image, int copy)
{
    if (!image || !image->pixels)
        return nullptr;
    const int64_t width = static_cast<int64_t>(pixel_bytes(image->format)) * image->width;
    if (width > INT32_MAX || image->height < 0)
        return nullptr;
    VykByteMatrix* view = mat_wrap<VykByteMatrix>(image->pixels, static_cast<int>(width), image->height);
    if (!view || !copy)
        return view;
    VykByteMatrix* result = mat_clone(view);
    mat_free(view);
    return result;
}

int vyk_bytemat_to_image(const VykByteMatrix* matrix, VykImage* image)
{
    if (!matrix || !image || !image->pixels || !is_one_byte_format(image->format))
        return 0;
    if (matrix->width != image->width || matrix->height != image->height)
        return 0;
    const size_t w = static_cast<size_t>(image->width);
    for (int y = 0; y < matrix->height; ++y)
        std::memcpy(image->pixels + static_cast<size_t>(y) * w, matrix->rows[y], w);
    return 1;
}

VykByteMatrix* vyk_bytemat_load(const char* path)
{
    if (!path)
        return nullptr;
    VykImage* image = vyk_image_load(path, VYK_PIXEL_GRAY8);
    if (!image)
        return nullptr;
    VykByteMatrix* m = vyk_bytemat_from_image(image, 1);
    vyk_image_free(image);
    return m;
}

int vyk_bytemat_save(const VykByteMatrix* matrix, const char* path)
{
    if (!matrix || !path)
        return 0;
    VykImage* image = vyk_image_new(VYK_PIXEL_GRAY8, matrix->width, matrix->height);
    if (!image)
        return 0;
    int ok = vyk_bytemat_to_image(matrix, image);
    if (ok)
        ok = vyk_image_save(image, path);
    vyk_image_free(image);
    return ok;
}

double vyk_filter_box(double x, double support)
{
    return std::fabs(x) <= support ? 1.0 : 0.0;
}

double vyk_filter_tent(double x, double support)
{
    const double a = std::fabs(x);
    return a < support ? support - a : 0.0;
}

double vyk_filter_gaussian(double x, double support)
{
    // The support only cuts the curve; it does not scale it.
    return std::fabs(x) <= support ? std::exp(-x * x / 2) / std::sqrt(2 * M_PI) : 0.0;
}

double vyk_filter_hamming(double x, double support)
{
    if (std::fabs(x) > support)
        return 0.0;
    if (x == 0)
        return 1.0;
    const double px = M_PI * x;
    return (0.54 + 0.46 * std::cos(2 * px)) * std::sin(px) / px;
}

double vyk_filter_blackman(double x, double support)
{
    if (std::fabs(x) > support)
        return 0.0;
    return 0.42 + 0.5 * std::cos(M_PI * x / support) + 0.08 * std::cos(2 * M_PI * x / support);
}

VykFilter* vyk_filter_new(double support, VykFilterKernel kernel)
{
    VykFilter* f = static_cast<VykFilter*>(vyk_mem_alloc(sizeof(VykFilter)));
    if (!f)
        return nullptr;
    f->support = support;
    f->kernel = kernel;
    return f;
}

void vyk_filter_free(VykFilter* filter)
{
    vyk_mem_free(filter);
}

double vyk_filter_eval(const VykFilter* filter, double x)
{
    return filter && filter->kernel ? filter->kernel(x, filter->support) : 0.0;
}

double vyk_filter_support(const VykFilter* filter)
{
    return filter ? filter->support : 0.0;
}
