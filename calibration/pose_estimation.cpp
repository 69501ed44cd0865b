#include "calibration/pose_estimation.h"

#include "calibration/calib_error.h"
#include "calibration/calib_record.h"
#include "calibration/intrinsics.h"
#include "calibration/linear_estimation.h"
#include "calibration/numeric.h"
#include "calibration/refine.h"
#include "calibration/three_point_pose.h"

#include "libvyk/mat3.h"
#include "libvyk/mat4.h"
#include "libvyk/vec.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

VykVec2 principal_point(const VykIntrinsics* intrinsics)
{
    return { intrinsics->centre_x, intrinsics->centre_y };
}

VykVec3 column(const VykMat3& M, int c)
{
    return { M.m[3 * c], M.m[3 * c + 1], M.m[3 * c + 2] };
}

void set_columns(VykMat3* M, const VykVec3 c[3])
{
    for (int i = 0; i < 3; ++i) {
        M->m[3 * i] = c[i].x;
        M->m[3 * i + 1] = c[i].y;
        M->m[3 * i + 2] = c[i].z;
    }
}

// The homography from the pattern plane to the image points mapped through K0^-1, refined as a
// camera homography. 0 when it cannot be fitted.
int normalised_homography(VykMat3* H, int n, const VykVec2* image, const VykVec3* model, const VykMat3& K0)
{
    VykMat3 N = K0;
    if (!vyk_mat3_invert(&N))
        return 0;
    std::vector<double> pairs(4 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        VykVec3 p { image[i].x, image[i].y, 1.0 }, q;
        vyk_vec3_mul_mat3(&q, &N, &p);
        double* d = &pairs[4 * static_cast<size_t>(i)];
        d[0] = model[i].x;
        d[1] = model[i].y;
        d[2] = q.x / q.z;
        d[3] = q.y / q.z;
    }
    double h[9];
    if (!vyk_homography_fit(h, n, pairs.data()))
        return 0;
    VykMat3 start;
    vyk_homography_to_mat3(&start, h);
    const VykVec3 columns[3] = { column(start, 0), column(start, 1), column(start, 2) };
    VykVec3 refined[3];
    vyk_homography_refine_camera(refined, n, pairs.data(), columns);
    set_columns(H, refined);
    return 1;
}

void store_camera(VykCalib* calib, const VykMat3& K, const VykMat3& R, const VykVec3& t)
{
    vyk_calib_set_camera(calib, &K, &R, &t);
}

void report(const VykFocalSearch* search, double f, const VykMat3& K, const VykMat3& R, const VykVec3& t,
    double cost, int finished)
{
    if (search->callback)
        search->callback(f, &K, &R, &t, cost, finished);
}

} // namespace

void vyk_pose_from_pairs(int n, const VykVec2* image, const VykVec3* model, const VykVec2* centre,
    double focal, VykMat3* K, VykMat3* R, VykVec3* t)
{
    VykMat3 K0;
    vyk_calib_k_matrix(&K0, focal, centre);
    VykMat3 H;
    vyk_mat3_identity(R);
    vyk_vec3_zero(t);
    if (normalised_homography(&H, n, image, model, K0))
        // The image points are already normalised by the given focal length: decompose with it.
        vyk_homography_pose(R, t, 1.0, &H);
    *K = K0;
}

void vyk_pose_from_pairs_focal(int n, const VykVec2* image, const VykVec3* model, const VykVec2* centre,
    VykMat3* K, VykMat3* R, VykVec3* t)
{
    VykMat3 K0;
    vyk_calib_k_matrix(&K0, 1.0, centre);
    VykMat3 H, Kest;
    vyk_mat3_identity(&Kest);
    vyk_mat3_identity(R);
    vyk_vec3_zero(t);
    if (normalised_homography(&H, n, image, model, K0))
        vyk_homography_focals_multi(1, &H, &Kest, R, t);
    vyk_calib_k_matrix(K, Kest.m[0], centre);
}

int vyk_calib_initial_pose(VykCalib* calib, VykIntrinsics* intrinsics)
{
    if (!calib || !intrinsics)
        return 0;
    calib->calibrated = 0;
    if (calib->pair_count < 4)
        return 0;
    const VykVec2 centre = principal_point(intrinsics);
    VykMat3 K, R;
    VykVec3 t;
    vyk_pose_from_pairs(calib->pair_count, calib->pair_image, calib->pair_model, &centre,
        vyk_intrinsics_focal_pixels(intrinsics), &K, &R, &t);
    calib->mean_error
        = vyk_calib_reprojection_sum(&K, &R, &t, calib->pair_count, calib->pair_model, calib->pair_image);
    vyk_pose_face_camera(&R, &t);
    calib->mean_error
        = vyk_calib_reprojection_sum(&K, &R, &t, calib->pair_count, calib->pair_model, calib->pair_image);
    store_camera(calib, K, R, t);
    calib->calibrated = 1;
    return 1;
}

int vyk_calib_initial_pose_focal(VykCalib* calib, VykIntrinsics* intrinsics)
{
    if (!calib || !intrinsics)
        return 0;
    calib->calibrated = 0;
    if (calib->pair_count < 4)
        return 0;
    const VykVec2 centre = principal_point(intrinsics);
    VykMat3 K, R;
    VykVec3 t;
    vyk_pose_from_pairs_focal(calib->pair_count, calib->pair_image, calib->pair_model, &centre, &K, &R, &t);
    vyk_pose_face_camera(&R, &t);
    calib->mean_error
        = vyk_calib_reprojection_sum(&K, &R, &t, calib->pair_count, calib->pair_model, calib->pair_image);
    store_camera(calib, K, R, t);
    calib->calibrated = 1;
    intrinsics->focal = K.m[0] * intrinsics->pixel_size;
    return 1;
}

int vyk_calib_corner_pairs(const VykCalib* calib, VykVec2 image[4], VykVec3 model[4])
{
    if (!calib)
        return 0;
    int count = 0;
    for (int k = 0; k < 4; ++k) {
        if (!calib->mark_present[k])
            continue;
        image[count] = calib->mark_image[k];
        model[count] = calib->mark_model[k];
        ++count;
    }
    return count == 3;
}

int vyk_pose_from_corners(VykCalib* calib, const VykIntrinsics* intrinsics)
{
    if (!calib || !intrinsics)
        return 0;
    double best = kInfinity;
    int chosen = -1;
    calib->calibrated = 0;
    if (calib->pair_count <= 0)
        return 0;
    VykVec2 image[4];
    VykVec3 model[4];
    if (!vyk_calib_corner_pairs(calib, image, model))
        return 0;
    VykMat3 K, Kinv;
    vyk_intrinsics_k_matrix(&K, intrinsics);
    Kinv = K;
    vyk_mat3_invert(&Kinv);
    VykP3pSolutions solutions;
    vyk_p3p_solve(model, image, &Kinv, &solutions);
    VykMat3 Rs[4];
    VykVec3 ts[4];
    for (int i = 0; i < solutions.count; ++i) {
        vyk_mat3_identity(&Rs[i]);
        vyk_vec3_zero(&ts[i]);
        vyk_absolute_orientation(&Rs[i], &ts[i], 3, model, solutions.points[i]);
        // Camera centre -R^T t.
        VykMat3 Rt = Rs[i];
        vyk_mat3_transpose(&Rt);
        VykVec3 C;
        vyk_vec3_mul_mat3(&C, &Rt, &ts[i]);
        vyk_vec3_negate(&C);
        if (K.m[8] * C.z > 0.0)
            continue;
        const double e = vyk_calib_reprojection_sum(
            &K, &Rs[i], &ts[i], calib->pair_count, calib->pair_model, calib->pair_image);
        if (e <= best) {
            best = e;
            chosen = i;
        }
    }
    VykMat3 R;
    VykVec3 t;
    vyk_mat3_identity(&R);
    vyk_vec3_zero(&t);
    int result = 0;
    if (chosen >= 0) {
        R = Rs[chosen];
        t = ts[chosen];
        vyk_pose_face_camera(&R, &t);
        result = 1;
    } else if (solutions.count > 0) {
        R = Rs[0];
        t = ts[0];
    }
    store_camera(calib, K, R, t);
    calib->mean_error = best;
    calib->calibrated = result;
    return result;
}

double vyk_calib_focal_objective(double f, void* user)
{
    auto* search = static_cast<VykFocalSearch*>(user);
    VykIntrinsics* intrinsics = search->intrinsics;
    VykCalib* calib = search->calib;
    intrinsics->focal = f;
    vyk_pose_from_corners(calib, intrinsics);
    const VykVec2 centre = principal_point(intrinsics);
    VykMat3 K, A, R;
    VykVec3 t;
    vyk_calib_k_matrix(&K, vyk_intrinsics_focal_pixels(intrinsics), &centre);
    vyk_calib_get_camera(calib, &A, &R, &t);
    const double cost = vyk_calib_cost(calib);
    report(search, f, K, R, t, cost, 0);
    return cost;
}

double vyk_calib_focal_objective_refine(double f, void* user)
{
    auto* search = static_cast<VykFocalSearch*>(user);
    VykIntrinsics* intrinsics = search->intrinsics;
    VykCalib* calib = search->calib;
    intrinsics->focal = f;
    const VykVec2 centre = principal_point(intrinsics);
    VykMat3 K, A, R0, R;
    VykVec3 t0, t;
    vyk_calib_get_camera(calib, &A, &R0, &t0);
    const double fp = vyk_intrinsics_focal_pixels(intrinsics);
    vyk_calib_k_matrix(&K, fp, &centre);
    double refined = fp;
    vyk_pose_refine_points(
        &R, &t, &refined, calib->pair_count, calib->pair_model, calib->pair_image, &K, &R0, &t0, fp, 1);
    intrinsics->focal = refined * intrinsics->pixel_size;
    vyk_calib_k_matrix(&K, refined, &centre);
    store_camera(calib, K, R, t);
    const double cost = vyk_calib_cost(calib);
    report(search, f, K, R, t, cost, 0);
    return cost;
}

double vyk_calib_search_focal_brent(VykCalib* calib, double tolerance, double hi, double lo,
    VykIntrinsics* intrinsics, int refine, VykCalibSearchCallback callback)
{
    if (!calib || !intrinsics)
        return kInfinity;
    VykFocalSearch search { calib, intrinsics, callback };
    const double x = vyk_fmin(
        lo, hi, refine ? vyk_calib_focal_objective_refine : vyk_calib_focal_objective, &search, tolerance);
    intrinsics->focal = x;
    return vyk_calib_focal_objective(x, &search);
}

double vyk_calib_search_focal_homography(VykCalib* calib, int passes, int steps, double hi, double lo,
    VykIntrinsics* intrinsics, VykCalibSearchCallback callback)
{
    if (!calib || !intrinsics || calib->pair_count < 4 || steps <= 0)
        return kInfinity;
    const int n = calib->pair_count;
    const VykVec2 centre = principal_point(intrinsics);
    VykMat3 N;
    vyk_calib_k_matrix(&N, 1.0, &centre);
    if (!vyk_mat3_invert(&N))
        return kInfinity;

    // Normalised points, scaled to a mean distance of sqrt 2 from the origin for conditioning.
    std::vector<double> pairs(4 * static_cast<size_t>(n));
    double mean = 0.0;
    for (int i = 0; i < n; ++i) {
        VykVec3 p { calib->pair_image[i].x, calib->pair_image[i].y, 1.0 }, q;
        vyk_vec3_mul_mat3(&q, &N, &p);
        double* d = &pairs[4 * static_cast<size_t>(i)];
        d[0] = calib->pair_model[i].x;
        d[1] = calib->pair_model[i].y;
        d[2] = q.x / q.z;
        d[3] = q.y / q.z;
        mean += std::hypot(d[2], d[3]);
    }
    mean /= n;
    if (!(mean > 1e-8))
        return kInfinity;
    const double scale = std::numbers::sqrt2 / mean;
    for (int i = 0; i < n; ++i) {
        pairs[4 * static_cast<size_t>(i) + 2] *= scale;
        pairs[4 * static_cast<size_t>(i) + 3] *= scale;
    }
    double h[9];
    if (!vyk_homography_fit(h, n, pairs.data()))
        return kInfinity;
    VykMat3 H;
    vyk_homography_to_mat3(&H, h);
    VykVec3 columns[3] = { column(H, 0), column(H, 1), column(H, 2) }, refined[3];
    vyk_homography_refine(refined, n, pairs.data(), columns);
    set_columns(&H, refined);
    VykMat3 unscale;
    const VykVec3 diagonal { 1.0 / scale, 1.0 / scale, 1.0 };
    vyk_mat3_diagonal(&unscale, &diagonal);
    vyk_mat3_mul(&H, &unscale, &H);
    vyk_mat3_normalize(&H);

    if (calib->ellipse_count > 0) {
        // Image ellipses in the normalised frame: centre relative to the principal point with x
        // mirrored; mirroring x turns an angle a into pi - a.
        std::vector<VykEllipse> image(calib->ellipse_image, calib->ellipse_image + calib->ellipse_count);
        for (VykEllipse& e : image) {
            e.centre.x = centre.x - e.centre.x;
            e.centre.y -= centre.y;
            e.angle = std::numbers::pi - e.angle;
        }
        for (int c = 0; c < 3; ++c)
            columns[c] = column(H, c);
        vyk_homography_refine_ellipses(
            refined, calib->ellipse_count, calib->ellipse_model, image.data(), columns);
        set_columns(&H, refined);
    }

    VykFocalSearch search { calib, intrinsics, callback };
    double best_focal = intrinsics->focal;
    double best_cost = kInfinity;
    VykMat4 best_intrinsic = calib->intrinsic, best_pose = calib->pose;
    for (int pass = 0; pass < passes; ++pass) {
        const double step = (hi - lo) / steps;
        if (!(step > 0.0))
            break;
        double pass_best = kInfinity;
        VykMat3 D, R, K;
        VykVec3 t { 0, 0, 0 };
        vyk_mat3_identity(&D);
        vyk_mat3_identity(&R);
        vyk_mat3_identity(&K);
        for (int i = 0;; ++i) {
            const double f = lo + i * step;
            if (f > hi)
                break;
            intrinsics->focal = f;
            const double fp = vyk_intrinsics_focal_pixels(intrinsics);
            const VykVec3 d { 1.0 / fp, 1.0 / fp, 1.0 };
            vyk_mat3_diagonal(&D, &d);
            VykMat3 DH;
            vyk_mat3_mul(&DH, &D, &H);
            vyk_homography_pose(&R, &t, 1.0, &DH);
            vyk_calib_k_matrix(&K, fp, &centre);
            vyk_pose_face_camera(&R, &t);
            store_camera(calib, K, R, t);
            const double cost = vyk_calib_cost(calib);
            report(&search, f, K, R, t, cost, 0);
            if (cost < pass_best) {
                pass_best = cost;
                if (cost < best_cost) {
                    best_cost = cost;
                    best_focal = f;
                    best_intrinsic = calib->intrinsic;
                    best_pose = calib->pose;
                }
            }
        }
        report(&search, 0.0, D, R, t, 0.0, 1);
        lo = best_focal - step + 0.00001;
        hi = best_focal + step;
    }
    intrinsics->focal = best_focal;
    calib->intrinsic = best_intrinsic;
    calib->pose = best_pose;
    return best_cost;
}
