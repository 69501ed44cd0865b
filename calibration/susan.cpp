#include "calibration/susan.h"

#include "libvyk/math_types.h"
#include "libvyk/vec_array.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

namespace {

struct Offset {
    int dx, dy;
};

// The 36 mask pixels around the centre: rows -3 to 3 with half widths 1, 2, 3, 3, 3, 2, 1.
std::vector<Offset> mask_offsets()
{
    static const int half[7] = { 1, 2, 3, 3, 3, 2, 1 };
    std::vector<Offset> offsets;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -half[dy + 3]; dx <= half[dy + 3]; ++dx)
            if (dx || dy)
                offsets.push_back(Offset { dx, dy });
    return offsets;
}

// Rounds half away from zero.
int round_away(float v)
{
    return static_cast<int>(v >= 0 ? v + 0.5f : v - 0.5f);
}

constexpr int kCornerMaxNo = 1850;
constexpr int kCornerLimit = 15000;
constexpr int kEdgeMaxNo = 2650;

// Rows of the matrix copied into one block, so mask offsets become plain index offsets.
bool contiguous_copy(const VykByteMatrix* m, std::vector<uint8_t>& out)
{
    try {
        out.resize(static_cast<size_t>(m->width) * static_cast<size_t>(m->height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < m->height; ++y)
        std::memcpy(
            out.data() + static_cast<size_t>(y) * m->width, m->rows[y], static_cast<size_t>(m->width));
    return true;
}

} // namespace

void vyk_susan_lut(int form, uint8_t* table, int threshold)
{
    if (!table)
        return;
    const double t = threshold > 0 ? threshold : 1;
    for (int k = -256; k <= 256; ++k) {
        double r = k / t;
        r *= r;
        if (form == 6)
            r = r * r * r;
        table[k + 256] = static_cast<uint8_t>(100 * std::exp(-r));
    }
}

int vyk_susan_corners_raw(int height, const uint8_t* image, int* response, const uint8_t* table, int max_no,
    int max_corners, VykSusanCorner* corners, int width)
{
    if (!image || !response || !table || !corners || width < 1 || height < 1)
        return 0;
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::memset(response, 0, cells * sizeof(int));
    std::vector<int> cgx, cgy;
    try {
        cgx.assign(cells, 0);
        cgy.assign(cells, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const std::vector<Offset> offsets = mask_offsets();
    const uint8_t* lut = table + 256;
    for (int i = 5; i < height - 5; ++i) {
        for (int j = 5; j < width - 5; ++j) {
            const size_t at = static_cast<size_t>(i) * width + j;
            const int c = image[at];
            int n = 100;
            for (const Offset& o : offsets) {
                n += lut[c - image[at + static_cast<std::ptrdiff_t>(o.dy) * width + o.dx]];
                if (n >= max_no)
                    break;
            }
            if (n >= max_no)
                continue;
            int x = 0, y = 0;
            for (const Offset& o : offsets) {
                const int s = lut[c - image[at + static_cast<std::ptrdiff_t>(o.dy) * width + o.dx]];
                x += o.dx * s;
                y += o.dy * s;
            }
            if (x * x + y * y <= n * n / 2)
                continue;
            int sum = 0;
            if (y * y < x * x) {
                const float d = static_cast<float>(y) / std::abs(x);
                const int sigma = x > 0 ? 1 : -1;
                for (int k = 1; k <= 3; ++k)
                    sum += lut[c - image[static_cast<size_t>(i + round_away(k * d)) * width + j + k * sigma]];
            } else {
                const float d = static_cast<float>(x) / std::abs(y);
                const int sigma = y > 0 ? 1 : -1;
                for (int k = 1; k <= 3; ++k)
                    sum += lut[c - image[static_cast<size_t>(i + k * sigma) * width + j + round_away(k * d)]];
            }
            if (sum <= 290)
                continue;
            response[at] = max_no - n;
            cgx[at] = 51 * x / n;
            cgy[at] = 51 * y / n;
        }
    }
    int count = 0;
    for (int i = 5; i < height - 5; ++i) {
        for (int j = 5; j < width - 5; ++j) {
            const size_t at = static_cast<size_t>(i) * width + j;
            const int r = response[at];
            if (r <= 0)
                continue;
            // Strictly above the pixels before it in raster order, at least equal to those after.
            bool is_max = true;
            for (int di = -3; di <= 3 && is_max; ++di)
                for (int dj = -3; dj <= 3 && is_max; ++dj) {
                    if (!di && !dj)
                        continue;
                    const int other = response[at + static_cast<std::ptrdiff_t>(di) * width + dj];
                    const bool before = di < 0 || (di == 0 && dj < 0);
                    is_max = before ? r > other : r >= other;
                }
            if (!is_max)
                continue;
            if (count >= max_corners)
                return count;
            corners[count++] = VykSusanCorner { j, i, 0, cgx[at], cgy[at], image[at] };
            if (count >= max_corners)
                return count;
        }
    }
    return count;
}

VykArray* vyk_susan_corners(const VykByteMatrix* matrix, int threshold)
{
    if (!matrix || matrix->width < 11 || matrix->height < 11)
        return nullptr;
    std::vector<uint8_t> image;
    if (!contiguous_copy(matrix, image))
        return nullptr;
    std::vector<int> response;
    std::vector<VykSusanCorner> corners;
    try {
        response.resize(image.size());
        corners.resize(kCornerLimit);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    uint8_t table[513];
    vyk_susan_lut(6, table, threshold);
    const int n = vyk_susan_corners_raw(matrix->height, image.data(), response.data(), table, kCornerMaxNo,
        kCornerLimit, corners.data(), matrix->width);
    if (n == 0)
        return nullptr;
    VykArray* points = vyk_vec2array_new(n);
    if (!points)
        return nullptr;
    for (int i = 0; i < n; ++i) {
        const VykVec2 p { static_cast<double>(corners[i].x), static_cast<double>(corners[i].y) };
        vyk_vec2array_append(points, &p);
    }
    return points;
}

void vyk_susan_edges_raw(const uint8_t* image, int* response, uint8_t* edge_type, const uint8_t* table,
    int max_no, int width, int height)
{
    if (!image || !response || !edge_type || !table || width < 1 || height < 1)
        return;
    std::memset(response, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(int));
    const std::vector<Offset> offsets = mask_offsets();
    const uint8_t* lut = table + 256;
    for (int i = 3; i < height - 3; ++i) {
        for (int j = 3; j < width - 3; ++j) {
            const size_t at = static_cast<size_t>(i) * width + j;
            const int c = image[at];
            int n = 100;
            for (const Offset& o : offsets)
                n += lut[c - image[at + static_cast<std::ptrdiff_t>(o.dy) * width + o.dx]];
            if (n <= max_no)
                response[at] = max_no - n;
        }
    }
    for (int i = 4; i < height - 4; ++i) {
        for (int j = 4; j < width - 4; ++j) {
            const size_t at = static_cast<size_t>(i) * width + j;
            const int m = response[at];
            if (m <= 0)
                continue;
            const int n = max_no - m;
            const int c = image[at];
            int a = 0, b = 0, type = 0;
            bool done = false;
            if (n > 600) {
                int x = 0, y = 0;
                for (const Offset& o : offsets) {
                    const int s = lut[c - image[at + static_cast<std::ptrdiff_t>(o.dy) * width + o.dx]];
                    x += o.dx * s;
                    y += o.dy * s;
                }
                const float z = std::sqrt(static_cast<float>(x * x + y * y));
                if (z > 0.9f * n) {
                    float ratio = x == 0 ? 1e6f : static_cast<float>(y) / static_cast<float>(x);
                    int w = 1;
                    if (ratio < 0) {
                        ratio = -ratio;
                        w = -1;
                    }
                    if (ratio < 0.5f) {
                        a = 0, b = 1;
                    } else if (ratio > 2.0f) {
                        a = 1, b = 0;
                    } else if (w > 0) {
                        a = 1, b = 1;
                    } else {
                        a = -1, b = 1;
                    }
                    type = 1;
                    done = true;
                }
            }
            if (!done) {
                int xx = 0, yy = 0, xy = 0;
                for (const Offset& o : offsets) {
                    const int s = lut[c - image[at + static_cast<std::ptrdiff_t>(o.dy) * width + o.dx]];
                    xx += o.dx * o.dx * s;
                    yy += o.dy * o.dy * s;
                    xy += o.dx * o.dy * s;
                }
                const float ratio = yy == 0 ? 1e6f : static_cast<float>(xx) / static_cast<float>(yy);
                if (ratio < 0.5f) {
                    a = 0, b = 1;
                } else if (ratio > 2.0f) {
                    a = 1, b = 0;
                } else if (xy > 0) {
                    a = -1, b = 1;
                } else {
                    a = 1, b = 1;
                }
                type = 2;
            }
            const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(a) * width + b;
            if (m > response[at + step] && m >= response[at - step] && m > response[at + 2 * step]
                && m >= response[at - 2 * step])
                edge_type[at] = static_cast<uint8_t>(type);
        }
    }
}

VykArray* vyk_susan_edges(const VykByteMatrix* matrix, int threshold)
{
    if (!matrix)
        return nullptr;
    std::vector<uint8_t> image;
    if (!contiguous_copy(matrix, image))
        return nullptr;
    std::vector<int> response;
    std::vector<uint8_t> edge_type;
    try {
        response.resize(image.size());
        edge_type.assign(image.size(), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    uint8_t table[513];
    vyk_susan_lut(6, table, threshold);
    vyk_susan_edges_raw(
        image.data(), response.data(), edge_type.data(), table, kEdgeMaxNo, matrix->width, matrix->height);
    VykArray* points = vyk_vec2array_new(16);
    if (!points)
        return nullptr;
    for (int y = 0; y < matrix->height; ++y)
        for (int x = 0; x < matrix->width; ++x)
            if (edge_type[static_cast<size_t>(y) * matrix->width + x]) {
                const VykVec2 p { static_cast<double>(x), static_cast<double>(y) };
                vyk_vec2array_append(points, &p);
            }
    return points;
}
