#include "calibration/gaussian.h"

#include "calibration/float_matrix.h"
#include "libvyk/image.h"
#include "libvyk/vec_array.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

// Beyond this the kernel alone would take hundreds of megabytes.
constexpr double kMaxSigma = 1 << 20;

// One horizontal pass over a row of n values, through a copy padded with m - 1 repeated edge values
// on each side. The loops run over x innermost, so they vectorise, and every output still sums its
// terms in the order k[0], k[1], ..., k[m - 1].
void blur_line(const float* in, float* out, int n, const float* k, int m, std::vector<float>& padded)
{
    const int pad = m - 1;
    padded.resize(static_cast<size_t>(n) + 2 * pad);
    std::fill(padded.begin(), padded.begin() + pad, in[0]);
    std::copy(in, in + n, padded.begin() + pad);
    std::fill(padded.begin() + pad + n, padded.end(), in[n - 1]);
    const float* p = padded.data() + pad;
    for (int x = 0; x < n; ++x)
        out[x] = k[0] * p[x];
    for (int j = 1; j < m; ++j) {
        const float kj = k[j];
        const float* left = p - j;
        const float* right = p + j;
        for (int x = 0; x < n; ++x)
            out[x] += kj * (left[x] + right[x]);
    }
}

} // namespace

VykArray* vyk_gauss_half_kernel(double sigma)
{
    if (!(sigma >= 0) || sigma > kMaxSigma)
        return nullptr;
    const int m = static_cast<int>(8 * sigma + 0.5) + 1;
    VykArray* k = vyk_doublearray_new(m);
    if (!k)
        return nullptr;
    if (sigma == 0) {
        vyk_doublearray_append(k, 1.0);
        return k;
    }
    std::vector<double> g(static_cast<size_t>(m));
    double s = 0;
    for (int j = 0; j < m; ++j) {
        g[j] = std::exp(-static_cast<double>(j) * j / (2 * sigma * sigma)) / (sigma * std::sqrt(2 * M_PI));
        s += j == 0 ? g[j] : 2 * g[j];
    }
    for (int j = 0; j < m; ++j)
        if (!vyk_doublearray_append(k, g[j] / s)) {
            vyk_doublearray_free(k);
            return nullptr;
        }
    return k;
}

void vyk_floatmat_gauss_blur(VykFloatMatrix* matrix, double sigma)
{
    if (!matrix || matrix->width < 1 || matrix->height < 1)
        return;
    std::unique_ptr<VykArray, void (*)(VykArray*)> kernel(vyk_gauss_half_kernel(sigma), vyk_doublearray_free);
    if (!kernel)
        return;
    const int m = kernel->count;
    const double* kd = static_cast<const double*>(kernel->data);
    std::vector<float> k(kd, kd + m);
    const int w = matrix->width, h = matrix->height;
    // Not value-initialised: every element is written by the horizontal pass before it is read.
    const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::unique_ptr<float[]> scratch(new (std::nothrow) float[cells]);
    if (!scratch)
        return;
    std::vector<float> padded;
    for (int r = 0; r < h; ++r)
        blur_line(matrix->rows[r], scratch.get() + static_cast<size_t>(r) * w, w, k.data(), m, padded);
    // Vertical pass row by row: each output row is a weighted sum of whole scratch rows, so the
    // inner loop runs along memory.
    for (int r = 0; r < h; ++r) {
        float* out = matrix->rows[r];
        const float* centre = scratch.get() + static_cast<size_t>(r) * w;
        for (int x = 0; x < w; ++x)
            out[x] = k[0] * centre[x];
        for (int j = 1; j < m; ++j) {
            const float* up = scratch.get() + static_cast<size_t>(std::max(r - j, 0)) * w;
            const float* down = scratch.get() + static_cast<size_t>(std::min(r + j, h - 1)) * w;
            const float kj = k[j];
            for (int x = 0; x < w; ++x)
                out[x] += kj * (up[x] + down[x]);
        }
    }
}

void vyk_floatmat_gauss_blur_f(VykFloatMatrix* matrix, float sigma)
{
    vyk_floatmat_gauss_blur(matrix, sigma);
}

void vyk_image_gauss_blur(VykImage* image, float sigma)
{
    if (!image)
        return;
    const int bpp = static_cast<int>(image->format >> 28);
    for (int c = 0; c < bpp; ++c) {
        std::unique_ptr<VykImage, void (*)(VykImage*)> channel(
            vyk_image_extract_channel(image, c), vyk_image_free);
        if (!channel)
            return;
        std::unique_ptr<VykFloatMatrix, void (*)(VykFloatMatrix*)> m(
            vyk_floatmat_from_image(channel.get()), vyk_floatmat_free);
        if (!m)
            return;
        vyk_floatmat_gauss_blur(m.get(), sigma);
        vyk_floatmat_to_image(m.get(), channel.get());
        vyk_image_insert_channel(image, channel.get(), c);
    }
}

VykFloatMatrix* vyk_gauss_disc_kernel(int r)
{
    if (r < 1 || r > 1 << 14)
        return nullptr;
    VykFloatMatrix* k = vyk_floatmat_new(2 * r + 1, 2 * r + 1);
    if (!k)
        return nullptr;
    const double r2 = static_cast<double>(r) * r;
    for (int i = 0; i <= 2 * r; ++i)
        for (int j = 0; j <= 2 * r; ++j) {
            const double d2 = static_cast<double>(i - r) * (i - r) + static_cast<double>(j - r) * (j - r);
            k->rows[i][j] = d2 > r2 ? 0.0f : static_cast<float>(std::exp(d2 * std::log(1.0 / 255) / r2));
        }
    return k;
}
