/*
 * Plain arithmetic for the scene: power-of-two texture sides, a search for a texture size the
 * driver accepts, clipping distances from a transformed box, and Liang-Barsky clipping of segments
 * to a picture. v3d_texture_fit builds on v3d_texture_side; the other two stand alone.
 */
#include "apps/vyk3d/vyk3d/3dwgt/scene_math.h"

#include "libvyk/vec.h"

#include <algorithm>
#include <cmath>

int v3d_texture_side(int size, int limit)
{
    int side = 1;
    // The 1 << 30 stop keeps the shift from overflowing int. A size of 600 gives 1024, which a
    // limit of 512 then caps; the limit is used as given, even when it is not a power of two.
    while (side < size && side < (1 << 30))
        side <<= 1;
    if (limit > 0 && side > limit)
        side = limit;
    return side;
}

bool v3d_texture_fit(
    int tw, int th, int maxSize, const std::function<bool(int, int)>& accepts, V3dTextureFit* out)
{
    V3dTextureFit fit;
    if (tw <= 0 || th <= 0) {
        *out = fit;
        return false;
    }
    fit.width = v3d_texture_side(tw, maxSize);
    fit.height = v3d_texture_side(th, maxSize);
    // Each refusal halves one side, so the search ends after at most 60 questions; at 1 x 1 a
    // driver that still refuses gets no texture at all.
    bool accepted = accepts(fit.width, fit.height);
    while (!accepted && (fit.width > 1 || fit.height > 1)) {
        if (fit.width > fit.height)
            fit.width /= 2;
        else if (fit.height > 1)
            fit.height /= 2;
        else
            fit.width /= 2;
        accepted = accepts(fit.width, fit.height);
    }
    if (accepted) {
        // Unscaled, the texture sits in the copy's corner: 1000 x 600 in 1024 x 1024 gives sx
        // 0.9765625 and sy 0.5859375. Scaled, it fills the copy and both factors are 1.
        fit.scaled = tw > fit.width || th > fit.height;
        fit.sx = fit.scaled ? 1.0 : double(tw) / fit.width;
        fit.sy = fit.scaled ? 1.0 : double(th) / fit.height;
    }
    *out = fit;
    return accepted;
}

void v3d_near_far(const VykMat4& modelView, const VykVec3& boxMin, const VykVec3& boxMax, double* znear,
    double* zfar)
{
    VykVec3 lo = boxMin, hi = boxMax;
    vyk_vec3_transform_box(&lo, &hi, &modelView);
    // Depth in front of the camera is -z: a box spanning z from -650 to -50 gives a = 650 and b =
    // 50, so near 50 and far 650.
    const double a = -lo.z, b = -hi.z;
    if (!std::isfinite(a) || !std::isfinite(b)) {
        *znear = *zfar = 10.0;
        return;
    }
    *znear = std::max(std::min(a, b), 10.0);
    *zfar = std::max(std::max(a, b), *znear);
}

bool v3d_clip_segment(double* x0, double* y0, double* x1, double* y1, int w, int h)
{
    if (w <= 0 || h <= 0)
        return false;
    if (!std::isfinite(*x0) || !std::isfinite(*y0) || !std::isfinite(*x1) || !std::isfinite(*y1))
        return false;
    // Liang-Barsky against the pixel centres' box.
    const double dx = *x1 - *x0, dy = *y1 - *y0;
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = { -dx, dx, -dy, dy };
    // p and q for the left, right, top and bottom edges; with w = h = 100, the segment (-50, 50)
    // to (50, 50) gives t0 = 0.5 at the left edge, so its start moves to (0, 50).
    const double q[4] = { *x0, (w - 1) - *x0, *y0, (h - 1) - *y0 };
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
    }
    // The start is kept so that both new ends are computed from the original segment.
    const double sx = *x0, sy = *y0;
    if (t1 < 1.0) {
        *x1 = sx + t1 * dx;
        *y1 = sy + t1 * dy;
    }
    if (t0 > 0.0) {
        *x0 = sx + t0 * dx;
        *y0 = sy + t0 * dy;
    }
    return true;
}
