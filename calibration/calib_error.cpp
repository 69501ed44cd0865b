#include "calibration/calib_error.h"

#include "calibration/calib_record.h"
#include "calibration/conic.h"
#include "calibration/linear_estimation.h"

#include "libvyk/mat3.h"
#include "libvyk/mat4.h"
#include "libvyk/random.h"
#include "libvyk/vec.h"
#include "libvyk/view.h"

#include <cmath>

namespace {

VykVec2 map_point(const VykMat3* H, const VykVec2& p)
{
    const double* m = H->m;
    const double w = m[2] * p.x + m[5] * p.y + m[8];
    return { (m[0] * p.x + m[3] * p.y + m[6]) / w, (m[1] * p.x + m[4] * p.y + m[7]) / w };
}

// Mean over the ellipse pairs of the transfer error, or of its square root.
double ellipse_term(const VykCalib* calib, const VykMat3* H, bool root)
{
    if (calib->ellipse_count <= 0)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < calib->ellipse_count; ++i) {
        const double e = vyk_ellipse_transfer_error(H, &calib->ellipse_model[i], &calib->ellipse_image[i]);
        sum += root ? std::sqrt(e) : e;
    }
    return sum / calib->ellipse_count;
}

// The pattern's marks are circles of this radius (pattern_model.h).
constexpr double kMarkRadius = 10.0;

// Centre of the ellipse that H makes of the mark circle around the model point. The image points
// of the pairs are such centres, and perspective moves them off the image of the circle's centre
// (by about a third of a pixel at usual distances): comparing them with H (x, y, 1) would pull a
// camera that fits the ellipses exactly away from them. The centre is the pole of the image of the
// line at infinity, H C* H^T (0, 0, 1), with C* the dual conic of the circle.
VykVec2 mark_image_centre(const VykMat3* H, const VykVec3& model)
{
    const double* h = H->m;
    const double x = model.x, y = model.y, r2 = kMarkRadius * kMarkRadius;
    // C* = [[x^2 - r^2, x y, x], [x y, y^2 - r^2, y], [x, y, 1]] times H's third row.
    const double h0 = h[2], h1 = h[5], h2 = h[8];
    const double w0 = (x * x - r2) * h0 + x * y * h1 + x * h2;
    const double w1 = x * y * h0 + (y * y - r2) * h1 + y * h2;
    const double w2 = x * h0 + y * h1 + h2;
    const double c = h[2] * w0 + h[5] * w1 + h[8] * w2;
    return { (h[0] * w0 + h[3] * w1 + h[6] * w2) / c, (h[1] * w0 + h[4] * w1 + h[7] * w2) / c };
}

double pair_term(const VykCalib* calib, const VykMat3* H, bool root)
{
    if (!calib || calib->pair_count <= 0)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < calib->pair_count; ++i) {
        const VykVec2 p = mark_image_centre(H, calib->pair_model[i]);
        const double dx = p.x - calib->pair_image[i].x, dy = p.y - calib->pair_image[i].y;
        const double e = dx * dx + dy * dy;
        sum += root ? std::sqrt(e) : e;
    }
    return sum / calib->pair_count;
}

} // namespace

void vyk_calib_homography(const VykCalib* calib, VykMat3* out)
{
    VykMat3 A, R, I;
    VykVec3 t;
    vyk_calib_get_camera(calib, &A, &R, &t);
    vyk_mat3_from_rt(out, &R, &t);
    vyk_mat3_identity(&I);
    vyk_homography_compose(out, &A, &I);
}

double vyk_calib_pair_error_sq(const VykCalib* calib, const VykMat3* H)
{
    return pair_term(calib, H, false);
}

double vyk_calib_pair_distance(const VykCalib* calib, const VykMat3* H)
{
    return pair_term(calib, H, true);
}

double vyk_calib_cost(const VykCalib* calib)
{
    if (!calib)
        return 0.0;
    VykMat3 H;
    vyk_calib_homography(calib, &H);
    return ellipse_term(calib, &H, false) + pair_term(calib, &H, false);
}

double vyk_calib_mean_distance(const VykCalib* calib)
{
    if (!calib)
        return 0.0;
    VykMat3 H;
    vyk_calib_homography(calib, &H);
    return ellipse_term(calib, &H, true) + pair_term(calib, &H, true);
}

double vyk_calib_error(const VykCalib* calib)
{
    if (!calib || !calib->calibrated)
        return -1.0;
    return vyk_calib_mean_distance(calib);
}

double vyk_calib_transfer_error_sq(const VykVec2* image, const VykVec2* model, const VykMat3* H)
{
    const VykVec2 p = map_point(H, *model);
    const double dx = p.x - image->x, dy = p.y - image->y;
    return dx * dx + dy * dy;
}

void vyk_calib_project(VykVec2* out, const VykVec3* X, const VykMat3* K, const VykMat3* R, const VykVec3* t)
{
    VykVec3 c, p;
    vyk_vec3_mul_mat3(&c, R, X);
    vyk_vec3_add(&c, &c, t);
    vyk_vec3_mul_mat3(&p, K, &c);
    *out = { p.x / p.z, p.y / p.z };
}

double vyk_calib_project_distance(
    const VykVec2* image, const VykVec3* X, const VykMat3* K, const VykMat3* R, const VykVec3* t)
{
    VykVec2 p;
    vyk_calib_project(&p, X, K, R, t);
    return std::hypot(p.x - image->x, p.y - image->y);
}

double vyk_calib_reprojection_sum(const VykMat3* K, const VykMat3* R, const VykVec3* t, int n,
    const VykVec3* model, const VykVec2* image)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += vyk_calib_project_distance(&image[i], &model[i], K, R, t);
    return sum;
}

double vyk_calib_view_mean_distance(
    const VykView* view, const VykMat3* K, int n, const VykVec3* model, const VykVec2* image)
{
    if (n <= 0)
        return 0.0;
    VykMat4 C;
    vyk_view_get_camera_matrix(view, &C);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        VykVec3 q, p;
        vyk_vec3_transform(&q, &C, &model[i]);
        q = { q.x / q.z, q.y / q.z, 1.0 };
        vyk_vec3_mul_mat3(&p, K, &q);
        sum += std::hypot(p.x - image[i].x, p.y - image[i].y);
    }
    return sum / n;
}

void vyk_calib_jitter_points(const VykVec3* centre, const double amplitudes[3], int n, VykVec3* out)
{
    constexpr double k = 1.0 / 32767.0;
    for (int i = 0; i < n; ++i) {
        const double x = vyk_rand() * amplitudes[0] * k;
        const double y = vyk_rand() * amplitudes[1] * k;
        const double z = vyk_rand() * amplitudes[2] * k;
        out[i] = { centre->x + x, centre->y + y, centre->z + z };
    }
}

void vyk_calib_map_points(int n, const VykVec2* in, const VykMat3* H, VykVec2* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = map_point(H, in[i]);
}

void vyk_calib_transform_points(int n, const VykVec3* in, const VykMat3* M, VykVec3* out)
{
    for (int i = 0; i < n; ++i)
        vyk_vec3_mul_mat3(&out[i], M, &in[i]);
}

void vyk_calib_view_transform_points(int n, const VykVec3* in, const VykView* view, VykVec3* out)
{
    VykMat4 C;
    vyk_view_get_camera_matrix(view, &C);
    for (int i = 0; i < n; ++i)
        vyk_vec3_transform(&out[i], &C, &in[i]);
}

void vyk_calib_dehomogenize_points(int n, VykVec3* points)
{
    for (int i = 0; i < n; ++i)
        vyk_vec3_dehomogenize(&points[i]);
}

void vyk_calib_project_affine(const VykMat3* M, VykVec2* out, const VykVec3* X, const VykVec3* t)
{
    VykVec3 p;
    vyk_vec3_mul_mat3(&p, M, X);
    vyk_vec3_add(&p, &p, t);
    *out = { p.x / p.z, p.y / p.z };
}

double vyk_calib_project_error(const VykMat3* M, const VykVec3* t, const VykVec3* X, const VykVec2* image)
{
    VykVec2 p;
    vyk_calib_project_affine(M, &p, X, t);
    return std::hypot(p.x - image->x, p.y - image->y);
}

int vyk_calib_is_close(double a, double b, double c)
{
    return std::fabs(b - a * c) < 1e-7 ? 1 : 0;
}
