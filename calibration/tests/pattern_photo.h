// Test-side renderer of the printed pattern as a camera sees it: the A4 sheet with its sixteen
// discs, the ring of small dots, a centre picture and the labels on a grey table, seen through a
// known camera (K, R, t in the convention of calibration/intrinsics.h) with perspective,
// anti-aliased edges, Gaussian blur and noise; optionally dark blobs on the table and an object (a
// dark cylinder) standing in the middle that hides part of the sheet. Header-only so the tests and
// the benchmark share it.
#pragma once

#include "libvyk/image.h"
#include "libvyk/math_types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace pattern_photo {

struct Camera {
    int width = 1024;
    int height = 768;
    double focal = 1000.0; // pixels
    double distance = 700.0; // millimetres from the target point
    double azimuth = 0.0; // degrees; 0 looks from the sheet's bottom edge towards its top
    double elevation = 50.0; // degrees above the sheet
    double roll = 0.0; // degrees about the viewing direction
    VykVec2 target { 0.0, 0.0 }; // point of the sheet the camera looks at
};

struct Options {
    bool pattern = true;
    bool clutter = true; // dark blobs on the table
    bool object = true; // a cylinder standing in the middle
    double blur = 0.8; // Gaussian sigma in pixels, 0 for none
    double noise = 2.0; // grey levels
    unsigned seed = 7;
};

struct Truth {
    VykMat3 K;
    VykMat3 R;
    VykVec3 t;
    VykVec3 centre; // camera centre in pattern coordinates
};

inline VykVec3 sub(VykVec3 a, VykVec3 b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}
inline double dot(VykVec3 a, VykVec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline VykVec3 cross(VykVec3 a, VykVec3 b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}
inline VykVec3 unit(VykVec3 a)
{
    const double l = std::sqrt(dot(a, a));
    return { a.x / l, a.y / l, a.z / l };
}

inline Truth make_truth(const Camera& cam)
{
    const double rad = std::numbers::pi / 180.0;
    const double az = cam.azimuth * rad, el = cam.elevation * rad, roll = cam.roll * rad;
    const VykVec3 target { cam.target.x, cam.target.y, 0.0 };
    Truth truth;
    truth.centre = { target.x + cam.distance * std::cos(el) * std::sin(az),
        target.y - cam.distance * std::cos(el) * std::cos(az), cam.distance * std::sin(el) };
    const VykVec3 dir = unit(sub(target, truth.centre));
    VykVec3 right = unit(cross(dir, { 0, 0, 1 }));
    VykVec3 up = cross(right, dir);
    const VykVec3 r2 { right.x * std::cos(roll) + up.x * std::sin(roll),
        right.y * std::cos(roll) + up.y * std::sin(roll), right.z * std::cos(roll) + up.z * std::sin(roll) };
    up = cross(r2, dir);
    right = r2;
    const VykVec3 rows[3] = { right, up, { -dir.x, -dir.y, -dir.z } };
    for (int r = 0; r < 3; ++r) {
        truth.R.m[r] = rows[r].x;
        truth.R.m[3 + r] = rows[r].y;
        truth.R.m[6 + r] = rows[r].z;
    }
    truth.t = { -dot(rows[0], truth.centre), -dot(rows[1], truth.centre), -dot(rows[2], truth.centre) };
    const double cx = cam.width / 2, cy = cam.height / 2;
    const double k[9] = { cam.focal, 0, 0, 0, -cam.focal, 0, -cx, -cy, -1 };
    std::copy(k, k + 9, truth.K.m);
    return truth;
}

// Pixel of a pattern point under the true camera.
inline VykVec2 project(const Truth& truth, VykVec3 X)
{
    const double* R = truth.R.m;
    const VykVec3 c { R[0] * X.x + R[3] * X.y + R[6] * X.z + truth.t.x,
        R[1] * X.x + R[4] * X.y + R[7] * X.z + truth.t.y, R[2] * X.x + R[5] * X.y + R[8] * X.z + truth.t.z };
    const double* K = truth.K.m;
    const double u = K[0] * c.x + K[3] * c.y + K[6] * c.z, v = K[4] * c.y + K[7] * c.z, w = K[8] * c.z;
    return { u / w, v / w };
}

namespace detail {

constexpr double kDiscs[16][2] = { { 95, -85 }, { 125, -85 }, { 125, -55 }, { 95, 85 }, { 125, 85 },
    { 125, 55 }, { 125, 25 }, { -125, 85 }, { -95, 85 }, { -65, 85 }, { -125, 55 }, { -125, 25 },
    { -125, -55 }, { -125, -85 }, { -95, -85 }, { -65, -85 } };

inline double box_sd(double x, double y, double x0, double y0, double x1, double y1)
{
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
    const double dx = std::fabs(x - cx) - hx, dy = std::fabs(y - cy) - hy;
    const double ox = std::max(dx, 0.0), oy = std::max(dy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(dx, dy), 0.0);
}

// Signed distance (mm, negative inside) to the ink of the printed drawing.
inline double ink_sd(double x, double y)
{
    double sd = 1e9;
    for (const auto& d : kDiscs)
        sd = std::min(sd, std::hypot(x - d[0], y - d[1]) - 10.0);
    // Ring of 24 dots of 1 mm on a circle of 90 mm, the first at the right, turning down the page.
    const double rho = std::hypot(x, y);
    if (std::fabs(rho - 90.0) < 3.0) {
        const double step = std::numbers::pi / 12.0;
        const double a = std::atan2(-y, x);
        const double i = std::round(a / step);
        sd = std::min(sd, std::hypot(x - 90.0 * std::cos(i * step), y + 90.0 * std::sin(i * step)) - 0.5);
    }
    // Centre picture: a ring and two bars.
    sd = std::min(sd, std::fabs(rho - 9.5) - 1.5);
    sd = std::min(sd, box_sd(x, y, -24, -12, -17, 11));
    sd = std::min(sd, box_sd(x, y, 17, -12, 24, 11));
    // Labels near the inner corners (stroke figures about 8 mm high).
    const double labels[4][2] = { { 95, -55 }, { 95, 55 }, { -95, 55 }, { -95, -55 } };
    for (int k = 0; k < 4; ++k) {
        const double lx = labels[k][0], ly = labels[k][1];
        sd = std::min(sd, box_sd(x, y, lx - 0.8, ly - 4, lx + 0.8, ly + 4));
        if (k > 0)
            sd = std::min(sd, box_sd(x, y, lx - 3, ly + 2.4, lx + 0.8, ly + 4));
        if (k > 1)
            sd = std::min(sd, box_sd(x, y, lx - 3, ly - 0.8, lx + 0.8, ly + 0.8));
    }
    return sd;
}

inline double coverage(double sd, double scale)
{
    return std::clamp(0.5 - sd / scale, 0.0, 1.0);
}

inline void blur(std::vector<float>& img, int w, int h, double sigma)
{
    if (sigma <= 0)
        return;
    const int r = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
    std::vector<float> k(2 * r + 1);
    float sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += k[i + r] = static_cast<float>(std::exp(-i * i / (2 * sigma * sigma)));
    for (float& v : k)
        v /= sum;
    std::vector<float> tmp(img.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float s = 0;
            for (int i = -r; i <= r; ++i)
                s += k[i + r] * img[static_cast<size_t>(y) * w + std::clamp(x + i, 0, w - 1)];
            tmp[static_cast<size_t>(y) * w + x] = s;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float s = 0;
            for (int i = -r; i <= r; ++i)
                s += k[i + r] * tmp[static_cast<size_t>(std::clamp(y + i, 0, h - 1)) * w + x];
            img[static_cast<size_t>(y) * w + x] = s;
        }
}

} // namespace detail

// An RGB24 photograph (freed with vyk_image_free); truth receives the camera.
inline VykImage* render(const Camera& cam, const Options& opt, Truth* truth_out)
{
    const Truth truth = make_truth(cam);
    if (truth_out)
        *truth_out = truth;
    const int w = cam.width, h = cam.height;
    const double cx = w / 2, cy = h / 2, f = cam.focal;
    const double* R = truth.R.m;
    const VykVec3 C = truth.centre;
    // World direction of the ray through pixel position (u, v).
    auto ray = [&](double u, double v) {
        const VykVec3 d { (u - cx) / f, (cy - v) / f, -1.0 };
        return VykVec3 { R[0] * d.x + R[1] * d.y + R[2] * d.z, R[3] * d.x + R[4] * d.y + R[5] * d.z,
            R[6] * d.x + R[7] * d.y + R[8] * d.z };
    };
    auto on_plane = [&](double u, double v, VykVec2* p) {
        const VykVec3 d = ray(u, v);
        if (d.z >= -1e-12)
            return false;
        const double s = -C.z / d.z;
        *p = { C.x + s * d.x, C.y + s * d.y };
        return true;
    };
    constexpr double kRadius = 45.0, kHeight = 260.0;
    auto hits_object = [&](const VykVec3& d, double s_plane) {
        const double a = d.x * d.x + d.y * d.y, b = 2 * (C.x * d.x + C.y * d.y),
                     c = C.x * C.x + C.y * C.y - kRadius * kRadius;
        const double disc = b * b - 4 * a * c;
        if (disc >= 0 && a > 0) {
            const double s = (-b - std::sqrt(disc)) / (2 * a);
            const double z = C.z + s * d.z;
            if (s > 0 && s < s_plane && z >= 0 && z <= kHeight)
                return true;
        }
        const double s = (kHeight - C.z) / d.z;
        const double x = C.x + s * d.x, y = C.y + s * d.y;
        return s > 0 && s < s_plane && x * x + y * y <= kRadius * kRadius;
    };
    const double blobs[4][3] = { { 210, 40, 14 }, { -200, -120, 18 }, { 60, -160, 11 }, { -230, 90, 9 } };

    std::vector<float> grey(static_cast<size_t>(w) * h);
    std::vector<VykVec2> above(w + 1), below(w + 1);
    std::vector<char> ok_above(w + 1), ok_below(w + 1);
    for (int x = 0; x <= w; ++x)
        ok_above[x] = on_plane(x, 0, &above[x]);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x <= w; ++x)
            ok_below[x] = on_plane(x, y + 1, &below[x]);
        for (int x = 0; x < w; ++x) {
            float value = 40.0f; // sky beyond the horizon
            if (ok_above[x] && ok_above[x + 1] && ok_below[x] && ok_below[x + 1]) {
                const VykVec2 p { (above[x].x + above[x + 1].x + below[x].x + below[x + 1].x) / 4,
                    (above[x].y + above[x + 1].y + below[x].y + below[x + 1].y) / 4 };
                const double ax = above[x + 1].x - above[x].x, ay = above[x + 1].y - above[x].y;
                const double bx = below[x].x - above[x].x, by = below[x].y - above[x].y;
                const double scale = std::max(std::sqrt(std::fabs(ax * by - ay * bx)), 1e-6);
                double g = 120.0 + 10.0 * std::sin(p.x * 0.01) * std::cos(p.y * 0.013);
                if (opt.clutter)
                    for (const auto& b : blobs)
                        g += (25.0 - g) * detail::coverage(std::hypot(p.x - b[0], p.y - b[1]) - b[2], scale);
                if (opt.pattern) {
                    const double paper
                        = detail::coverage(detail::box_sd(p.x, p.y, -148.5, -105, 148.5, 105), scale);
                    const double shade = 228.0 - 18.0 * (x / static_cast<double>(w));
                    g += (shade - g) * paper;
                    g += (22.0 - g) * detail::coverage(detail::ink_sd(p.x, p.y), scale) * paper;
                }
                if (opt.object) {
                    const VykVec3 d = ray(x + 0.5, y + 0.5);
                    const double s_plane = d.z < 0 ? -C.z / d.z : 1e30;
                    if (hits_object(d, s_plane))
                        g = 55.0 + 20.0 * std::sin(x * 0.02);
                }
                value = static_cast<float>(g);
            }
            grey[static_cast<size_t>(y) * w + x] = value;
        }
        std::swap(above, below);
        std::swap(ok_above, ok_below);
    }
    detail::blur(grey, w, h, opt.blur);
    std::mt19937 rng(opt.seed);
    std::normal_distribution<float> noise(0.0f, static_cast<float>(opt.noise));
    VykImage* image = vyk_image_new(VYK_PIXEL_RGB24, w, h);
    if (!image)
        return nullptr;
    auto* px = static_cast<uint8_t*>(image->pixels);
    for (size_t i = 0; i < grey.size(); ++i) {
        const float g = grey[i] + (opt.noise > 0 ? noise(rng) : 0.0f);
        px[3 * i] = static_cast<uint8_t>(std::clamp(g * 1.02f, 0.0f, 255.0f));
        px[3 * i + 1] = static_cast<uint8_t>(std::clamp(g, 0.0f, 255.0f));
        px[3 * i + 2] = static_cast<uint8_t>(std::clamp(g * 0.95f, 0.0f, 255.0f));
    }
    return image;
}

} // namespace pattern_photo
