#include "calibration/intrinsics.h"

#include "libvyk/debug.h"
#include "libvyk/image_draw.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace {

// Below this, coordinates and distortion coefficients count as zero.
constexpr double kTiny = 1e-8;

void k_matrix(VykMat3* out, double fx, double fy, double cx, double cy, double s)
{
    double* m = out->m;
    m[0] = fx;
    m[1] = 0.0;
    m[2] = 0.0;
    m[3] = s;
    m[4] = -fy;
    m[5] = 0.0;
    m[6] = -cx;
    m[7] = -cy;
    m[8] = -1.0;
}

// Radius r with r (1 + k r^2) = rd, on the branch that distortion maps one to one: the roots of
// k r^3 + r - rd = 0, written as the depressed cubic r^3 + p r + q with p = 1/k, q = -rd/k.
double undistorted_radius(double k, double rd)
{
    const double h = rd / (2.0 * k); // -q/2
    const double p3 = 1.0 / (3.0 * k);
    const double D = p3 * p3 * p3 + h * h;
    if (D >= 0.0) {
        const double root = std::sqrt(D);
        const double r = vyk_calib_cbrt(h - root) + vyk_calib_cbrt(h + root);
        // Negative only for k < 0 when rd lies beyond the largest radius distortion reaches;
        // take the radius at which the distortion turns back.
        return r < 0.0 ? std::sqrt(-1.0 / (3.0 * k)) : r;
    }
    // Three real roots (k < 0): the smallest positive one, from the cube root of h + i b.
    const double b = std::sqrt(-D);
    const double theta = std::atan2(b, h) / 3.0;
    const double rho = vyk_calib_cbrt(std::sqrt(h * h + b * b));
    return rho * (std::sqrt(3.0) * std::sin(theta) - std::cos(theta));
}

} // namespace

VykIntrinsics* vyk_intrinsics_init(VykIntrinsics* intrinsics)
{
    if (intrinsics)
        *intrinsics = VykIntrinsics { 35.0, 0.5, 0.5, 1.0, 0.0, 0.0, 0.01 };
    return intrinsics;
}

VykIntrinsics* vyk_intrinsics_copy(VykIntrinsics* dest, const VykIntrinsics* source)
{
    if (dest && source)
        *dest = *source;
    return dest;
}

double vyk_intrinsics_focal(const VykIntrinsics* intrinsics)
{
    return intrinsics ? intrinsics->focal : 0.0;
}

double vyk_intrinsics_focal_pixels(const VykIntrinsics* intrinsics)
{
    return intrinsics ? intrinsics->focal / intrinsics->pixel_size : 0.0;
}

void vyk_intrinsics_k_matrix(VykMat3* out, const VykIntrinsics* intrinsics)
{
    if (!out || !intrinsics)
        return;
    const double fx = vyk_intrinsics_focal_pixels(intrinsics);
    k_matrix(out, fx, fx * intrinsics->aspect, intrinsics->centre_x, intrinsics->centre_y, intrinsics->skew);
}

void vyk_calib_k_matrix(VykMat3* out, double f, const VykVec2* centre)
{
    if (out && centre)
        k_matrix(out, f, f, centre->x, centre->y, 0.0);
}

void vyk_calib_k_matrix_full(VykMat3* out, double fx, double fy, const VykVec2* centre, double s)
{
    if (out && centre)
        k_matrix(out, fx, fy, centre->x, centre->y, s);
}

double vyk_calib_focal_from_fov(double angle, double extent)
{
    return extent / (2.0 * std::tan(angle / 2.0));
}

double vyk_calib_fov_from_focal(double f, double extent)
{
    return 2.0 * std::atan2(extent / (2.0 * f), 1.0);
}

void vyk_intrinsics_to_centred(const VykIntrinsics* intrinsics, VykVec2* out, const VykVec2* in)
{
    if (intrinsics && out && in)
        *out = VykVec2 { in->x - intrinsics->centre_x, in->y - intrinsics->centre_y };
}

void vyk_intrinsics_from_centred(const VykIntrinsics* intrinsics, VykVec2* out, const VykVec2* in)
{
    if (intrinsics && out && in)
        *out = VykVec2 { in->x + intrinsics->centre_x, in->y + intrinsics->centre_y };
}

void vyk_intrinsics_distort_centred(const VykIntrinsics* intrinsics, VykVec2* out, const VykVec2* in)
{
    if (!intrinsics || !out || !in)
        return;
    const double f = 1.0 + intrinsics->radial * (in->x * in->x + in->y * in->y);
    *out = VykVec2 { in->x * f, in->y * f };
}

void vyk_intrinsics_distort(const VykIntrinsics* intrinsics, VykVec2* out, const VykVec2* in)
{
    if (!intrinsics || !out || !in)
        return;
    VykVec2 p;
    vyk_intrinsics_to_centred(intrinsics, &p, in);
    vyk_intrinsics_distort_centred(intrinsics, &p, &p);
    vyk_intrinsics_from_centred(intrinsics, out, &p);
}

void vyk_intrinsics_undistort_centred(const VykIntrinsics* intrinsics, VykVec2* out, const VykVec2* in)
{
    if (!intrinsics || !out || !in)
        return;
    const double k = intrinsics->radial;
    const VykVec2 d = *in;
    if ((std::fabs(d.x) < kTiny && std::fabs(d.y) < kTiny) || std::fabs(k) < kTiny) {
        *out = d;
        return;
    }
    const double rd = std::sqrt(d.x * d.x + d.y * d.y);
    const double scale = undistorted_radius(k, rd) / rd;
    *out = VykVec2 { d.x * scale, d.y * scale };
}

void vyk_intrinsics_undistort(const VykIntrinsics* intrinsics, VykVec2* out, const VykVec2* in)
{
    if (!intrinsics || !out || !in)
        return;
    VykVec2 p;
    vyk_intrinsics_to_centred(intrinsics, &p, in);
    vyk_intrinsics_undistort_centred(intrinsics, &p, &p);
    vyk_intrinsics_from_centred(intrinsics, out, &p);
}

double vyk_calib_cbrt(double x)
{
    if (x == 0.0)
        return 0.0;
    return x > 0.0 ? std::cbrt(x) : -std::cbrt(-x);
}

int vyk_intrinsics_draw_focal(const double* focal, VykImage* image)
{
    if (!focal || !image)
        return 0;
    char text[256];
    std::snprintf(text, sizeof text, "focal length: %f", *focal);
    return vyk_image_draw_text(image, 0, 0, text, 0xffffff, 0xffffff, 0, 5);
}

void vyk_intrinsics_trace(void)
{
    for (const char* label : { "# Focal length\n", "# Center X\n", "# Center Y\n", "# Aspect Ratio\n",
             "# Skew\n", "# Radial distortion\n" })
        vyk_trace("%s", label);
}
