#include "calibration/refine.h"

#include "calibration/calib_error.h"
#include "calibration/intrinsics.h"
#include "calibration/linear_estimation.h"

#include "libvyk/mat3.h"
#include "libvyk/quat.h"
#include "libvyk/vec.h"

#include "calibration/tests/camera_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Scene {
    VykMat3 K, R;
    VykVec3 t;
    double f;
    std::vector<VykVec3> model;
    std::vector<VykVec2> image;
};

Scene make_scene(double f, double roll, double tilt, double azimuth, const VykVec3& centre)
{
    Scene s;
    s.f = f;
    const VykVec2 pp { 640, 480 };
    vyk_calib_k_matrix(&s.K, f, &pp);
    vyk_mat3_identity(&s.R);
    vyk_mat3_rotate_z(&s.R, roll);
    vyk_mat3_rotate_x(&s.R, -tilt);
    vyk_mat3_rotate_z(&s.R, azimuth);
    VykVec3 Rc;
    vyk_vec3_mul_mat3(&Rc, &s.R, &centre);
    s.t = { -Rc.x, -Rc.y, -Rc.z };
    for (int y = -2; y <= 2; ++y)
        for (int x = -3; x <= 3; ++x)
            s.model.push_back({ 40.0 * x, 40.0 * y, 0.0 });
    s.image.resize(s.model.size());
    vyk_points_project(static_cast<int>(s.model.size()), s.image.data(), s.model.data(), &s.K, &s.R, &s.t);
    return s;
}

// A start pose off by a small rotation and a shifted translation.
void perturb(const Scene& s, VykMat3* R0, VykVec3* t0)
{
    *R0 = s.R;
    const VykVec3 axis { 0.3, -0.5, 0.8 };
    vyk_mat3_rotate_axis(R0, &axis, 0.04);
    *t0 = { s.t.x + 15, s.t.y - 10, s.t.z * 1.05 };
}

double rotation_gap(const VykMat3& a, const VykMat3& b)
{
    double d = 0.0;
    for (int k = 0; k < 9; ++k)
        d = std::fmax(d, std::fabs(a.m[k] - b.m[k]));
    return d;
}

VykEllipse map_ellipse(const VykMat3& H, const VykEllipse& e)
{
    VykEllipse out {};
    camera_test::map_ellipse(H, e, &out);
    return out;
}

// The rotation of a unit quaternion as a polynomial, for the derivative check.
VykMat3 rotation_polynomial(double x, double y, double z, double w)
{
    const double rows[9] = { 1 - 2 * y * y - 2 * z * z, 2 * x * y - 2 * z * w, 2 * x * z + 2 * y * w,
        2 * x * y + 2 * z * w, 1 - 2 * x * x - 2 * z * z, 2 * y * z - 2 * x * w, 2 * x * z - 2 * y * w,
        2 * y * z + 2 * x * w, 1 - 2 * x * x - 2 * y * y };
    VykMat3 M;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            M.m[3 * c + r] = rows[3 * r + c];
    return M;
}

} // namespace

TEST(Refine, PosePointsStaysAtExactSolution)
{
    const Scene s = make_scene(1500, 0.3, 0.6, 1.0, { 50, -80, 700 });
    const int n = static_cast<int>(s.model.size());
    for (int free_focal : { 0, 1 }) {
        VykMat3 R;
        VykVec3 t;
        double f = 0;
        vyk_pose_refine_points(&R, &t, &f, n, s.model.data(), s.image.data(), &s.K, &s.R, &s.t, s.f, free_focal);
        EXPECT_LT(rotation_gap(R, s.R), 1e-9);
        EXPECT_LT(vyk_vec3_distance(&t, &s.t), 1e-7);
        EXPECT_NEAR(f, s.f, 1e-6);
    }
}

// From a perturbed start (rotation, translation and a focal length 8 % off) the point and the
// ellipse refinements recover pose and focal length.
TEST(Refine, RecoversPoseAndFocalFromPerturbedStart)
{
    const Scene scenes[] = {
        make_scene(1500, 0.3, 0.6, 1.0, { 50, -80, 700 }),
        make_scene(2400, -0.7, 0.9, 2.5, { -200, 100, 600 }),
    };
    for (const Scene& s : scenes) {
        const int n = static_cast<int>(s.model.size());
        VykMat3 R0, R;
        VykVec3 t0, t;
        perturb(s, &R0, &t0);
        // The start camera's intrinsic matrix has the wrong focal length f0.
        const double f0 = 1.08 * s.f;
        VykMat3 K0 = s.K;
        K0.m[0] = f0;
        K0.m[4] = -f0;
        double f = 0;
        const double before = vyk_calib_reprojection_sum(&K0, &R0, &t0, n, s.model.data(), s.image.data());
        vyk_pose_refine_points(&R, &t, &f, n, s.model.data(), s.image.data(), &K0, &R0, &t0, f0, 1);
        EXPECT_LT(rotation_gap(R, s.R), 1e-5);
        EXPECT_LT(vyk_vec3_distance(&t, &s.t), 1e-4 * vyk_vec3_length(&s.t));
        EXPECT_NEAR(f / s.f, 1.0, 1e-5);
        VykMat3 K = s.K;
        K.m[0] = f;
        K.m[4] = -f;
        EXPECT_LT(vyk_calib_reprojection_sum(&K, &R, &t, n, s.model.data(), s.image.data()), 1e-3 * before);

        // Ellipse pairs: pattern circles of radius 10 and their exact images.
        VykMat3 H;
        vyk_mat3_from_rt(&H, &s.R, &s.t);
        VykMat3 I;
        vyk_mat3_identity(&I);
        vyk_homography_compose(&H, &s.K, &I);
        std::vector<VykEllipse> circles, images;
        for (const VykVec3& p : s.model) {
            circles.push_back({ { 10, 10 }, { p.x, p.y }, 0 });
            images.push_back(map_ellipse(H, circles.back()));
        }
        vyk_pose_refine_ellipses(&R, &t, &f, n, circles.data(), images.data(), &K0, &R0, &t0, f0, 1);
        EXPECT_LT(rotation_gap(R, s.R), 1e-5);
        EXPECT_LT(vyk_vec3_distance(&t, &s.t), 1e-4 * vyk_vec3_length(&s.t));
        EXPECT_NEAR(f / s.f, 1.0, 1e-4);
    }
}

// Image ellipses as a photograph gives them, a little off their exact shapes, leave a residual at
// the best camera. The refinement still ends at the minimum of the summed transfer errors: started
// again from its result it stays there, and no nearby camera (the true one included) does better.
TEST(Refine, EllipsesWithResidualEndAtTheMinimum)
{
    const Scene s = make_scene(1500, 0.3, 0.6, 1.0, { 50, -80, 700 });
    const int n = static_cast<int>(s.model.size());
    VykMat3 H, I;
    vyk_mat3_from_rt(&H, &s.R, &s.t);
    vyk_mat3_identity(&I);
    vyk_homography_compose(&H, &s.K, &I);
    std::vector<VykEllipse> circles, images;
    for (int i = 0; i < n; ++i) {
        circles.push_back({ { 10, 10 }, { s.model[i].x, s.model[i].y }, 0 });
        VykEllipse e = map_ellipse(H, circles.back());
        // Fixed offsets of a few tenths of a pixel in size and position.
        const double d = 0.3 * std::sin(1.7 * i + 0.4);
        e.axes.x += d;
        e.axes.y -= 0.5 * d;
        e.centre.x += 0.2 * std::cos(2.3 * i);
        e.centre.y += 0.2 * std::sin(1.1 * i);
        images.push_back(e);
    }
    auto summed = [&](const VykMat3& R, const VykVec3& t, double f) {
        VykMat3 K = s.K, G;
        K.m[0] = f;
        K.m[4] = -f;
        vyk_mat3_from_rt(&G, &R, &t);
        vyk_homography_compose(&G, &K, &I);
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += vyk_ellipse_transfer_error(&G, &circles[i], &images[i]);
        return sum;
    };
    VykMat3 R0, R, R2;
    VykVec3 t0, t, t2;
    perturb(s, &R0, &t0);
    const double f0 = 1.05 * s.f;
    VykMat3 K0 = s.K;
    K0.m[0] = f0;
    K0.m[4] = -f0;
    double f = 0, f2 = 0;
    vyk_pose_refine_ellipses(&R, &t, &f, n, circles.data(), images.data(), &K0, &R0, &t0, f0, 1);
    VykMat3 K1 = s.K;
    K1.m[0] = f;
    K1.m[4] = -f;
    vyk_pose_refine_ellipses(&R2, &t2, &f2, n, circles.data(), images.data(), &K1, &R, &t, f, 1);
    EXPECT_NEAR(f2 / f, 1.0, 1e-6);
    EXPECT_LT(vyk_vec3_distance(&t2, &t), 1e-5 * vyk_vec3_length(&t));
    const double at_result = summed(R, t, f);
    EXPECT_LE(at_result, summed(s.R, s.t, s.f));
    EXPECT_LE(at_result, summed(R, t, f * 1.001));
    EXPECT_LE(at_result, summed(R, t, f * 0.999));
    EXPECT_NEAR(f / s.f, 1.0, 0.01);

    // Sixteen residuals per pair, whose squares add up to the pair's transfer error.
    VykMat3 K1u = s.K;
    K1u.m[0] /= s.f;
    K1u.m[4] /= s.f;
    VykEllipsePoseProblem problem(n, circles.data(), images.data(), &K1u, s.f, true);
    EXPECT_EQ(problem.m, 16 * n);
    double x[8];
    vyk_pose_pack_params(x, &s.R, &s.t, s.f, 1);
    std::vector<double> r(static_cast<size_t>(problem.m));
    problem.residuals(x, r.data());
    double first = 0.0;
    for (int j = 0; j < 16; ++j)
        first += r[j] * r[j];
    EXPECT_NEAR(first, vyk_ellipse_transfer_error(&H, &circles[0], &images[0]), 1e-9);
}

// Residual terms: the focal term keeps the focal length within a factor of ten of the reference,
// the quaternion penalty keeps the quaternion at unit length.
TEST(Refine, PenaltyTerms)
{
    // An intrinsic matrix without focal entries projects everything onto (cx, cy), so the
    // distances vanish and the residuals hold the terms alone.
    const VykMat3 K1 { { 0, 0, 0, 0, 0, 0, -640, -480, -1 } };
    const VykVec3 model[8] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 }, { 2, 0, 0 }, { 0, 2, 0 },
        { 2, 2, 0 }, { 3, 1, 0 } };
    const VykVec2 image[8] = { { 640, 480 }, { 640, 480 }, { 640, 480 }, { 640, 480 }, { 640, 480 },
        { 640, 480 }, { 640, 480 }, { 640, 480 } };
    const double f0 = 1000;
    VykPointPoseProblem free(8, model, image, &K1, f0, true);
    EXPECT_EQ(free.n, 8);
    EXPECT_EQ(free.m, 8);
    struct Case {
        double q_scale, f, expected;
    };
    const Case cases[] = {
        { 1.0, 11 * f0, 10.0 / 11.0 },
        { 1.0, 10 * f0, 0.0 },
        { 1.0, 0.05 * f0, 0.5 },
        { 1.0, 0.1 * f0, 0.0 },
        { 1.0, -5.0, 1e10 },
        { std::sqrt(1.1), f0, 2e8 * 0.01 },
        { 1.1, f0, 2e8 * 0.21 * 0.21 },
    };
    for (const Case& c : cases) {
        const double x[8] = { 0, 0, 0, c.q_scale, 0, 0, -100, c.f };
        double r[8];
        EXPECT_EQ(free.residuals(x, r), 8);
        for (double v : r)
            EXPECT_NEAR(v, c.expected, 1e-9 * std::fmax(1.0, c.expected)) << c.f << " " << c.q_scale;
    }
    VykPointPoseProblem fixed(8, model, image, &K1, f0, false);
    EXPECT_EQ(fixed.n, 7);
    const double x[7] = { 0, 0, 0, 1, 0, 0, -100 };
    double r[8];
    fixed.residuals(x, r);
    EXPECT_EQ(r[0], 0.0);
}

TEST(Refine, DepthProblem)
{
    const VykVec3 camera[5] = { { 10, 5, -300 }, { -40, 20, -320 }, { 30, -60, -280 }, { 0, 0, -350 },
        { 70, 40, -310 } };
    VykMat3 K;
    const VykVec2 pp { 640, 480 };
    vyk_calib_k_matrix(&K, 1000, &pp);
    VykVec2 image[5];
    VykMat3 R;
    vyk_mat3_identity(&R);
    const VykVec3 zero { 0, 0, 0 };
    vyk_points_project(5, image, camera, &K, &R, &zero);
    VykMat3 Kinv = K;
    vyk_mat3_invert(&Kinv);
    VykDepthProblem problem(5, camera, image, &Kinv);
    EXPECT_EQ(problem.m, 10);
    double depths[5], r[10];
    for (int i = 0; i < 5; ++i) {
        depths[i] = vyk_vec3_length(&camera[i]);
        // The rays point along the camera points, up to the sign of the inverse matrix.
        VykVec3 ray = problem.rays[i];
        vyk_vec3_scale(&ray, depths[i]);
        EXPECT_LT(std::fmin(vyk_vec3_distance(&ray, &camera[i]), vyk_vec3_length(&ray) + 0 * 1),
            1e-9 + 2 * depths[i]);
    }
    problem.residuals(depths, r);
    for (double v : r)
        EXPECT_NEAR(v, 0.0, 1e-7);
    // Analytic Jacobian against central differences.
    double J[50];
    problem.jacobian(depths, J);
    for (int i = 0; i < 5; ++i) {
        double up[5], down[5], ru[10], rd[10];
        std::copy(depths, depths + 5, up);
        std::copy(depths, depths + 5, down);
        up[i] += 1e-3;
        down[i] -= 1e-3;
        problem.residuals(up, ru);
        problem.residuals(down, rd);
        for (int k = 0; k < 10; ++k)
            EXPECT_NEAR(J[k + 10 * i], (ru[k] - rd[k]) / 2e-3, 1e-6 * std::fabs(J[k + 10 * i]) + 1e-6);
    }
    depths[2] = -1;
    problem.residuals(depths, r);
    EXPECT_EQ(r[1], 1e16);
}

TEST(Refine, RotationDerivatives)
{
    VykQuat q { 0.3, -0.2, 0.5, 0.0 };
    q.w = std::sqrt(1 - 0.09 - 0.04 - 0.25);
    const VykMat3 P = rotation_polynomial(q.x, q.y, q.z, q.w);
    VykMat3 R;
    vyk_mat3_identity(&R);
    vyk_mat3_rotate_quat(&R, &q);
    EXPECT_LT(rotation_gap(P, R), 1e-15);
    VykMat3 D[4];
    vyk_quat_rotation_derivatives(D, &q);
    const double h = 1e-6;
    for (int k = 0; k < 4; ++k) {
        double a[4] = { q.x, q.y, q.z, q.w }, b[4] = { q.x, q.y, q.z, q.w };
        a[k] += h;
        b[k] -= h;
        const VykMat3 Pa = rotation_polynomial(a[0], a[1], a[2], a[3]);
        const VykMat3 Pb = rotation_polynomial(b[0], b[1], b[2], b[3]);
        for (int e = 0; e < 9; ++e)
            EXPECT_NEAR(D[k].m[e], (Pa.m[e] - Pb.m[e]) / (2 * h), 1e-8) << k << " " << e;
    }
}

// Homography refinements lower the transfer error of a start matrix spoilt by a perturbation.
TEST(Refine, HomographyRefinementReducesError)
{
    const Scene s = make_scene(1500, 0.3, 0.6, 1.0, { 50, -80, 700 });
    const int n = static_cast<int>(s.model.size());
    std::vector<double> pairs;
    for (int i = 0; i < n; ++i)
        pairs.insert(pairs.end(), { s.model[i].x, s.model[i].y, s.image[i].x - 640, s.image[i].y - 480 });
    double h[9];
    ASSERT_EQ(vyk_homography_fit(h, n, pairs.data()), 1);
    VykMat3 H;
    vyk_homography_to_mat3(&H, h);
    vyk_mat3_normalize(&H);
    auto error = [&](const VykMat3& M) {
        double e = 0;
        for (int i = 0; i < n; ++i) {
            const VykVec2 src { pairs[4 * i], pairs[4 * i + 1] }, dst { pairs[4 * i + 2], pairs[4 * i + 3] };
            e += vyk_homography_transfer_error_sq(&M, &dst, &src);
        }
        return e / n;
    };
    VykMat3 start = H;
    start.m[6] *= 1.02;
    start.m[1] += 1e-5;
    VykVec3 columns[3] = { { start.m[0], start.m[1], start.m[2] }, { start.m[3], start.m[4], start.m[5] },
        { start.m[6], start.m[7], start.m[8] } };
    const double before = error(start);
    ASSERT_GT(before, 1.0);
    VykVec3 out[3];
    auto matrix = [](const VykVec3* m) {
        VykMat3 M;
        for (int c = 0; c < 3; ++c) {
            M.m[3 * c] = m[c].x;
            M.m[3 * c + 1] = m[c].y;
            M.m[3 * c + 2] = m[c].z;
        }
        return M;
    };
    vyk_homography_refine(out, n, pairs.data(), columns);
    EXPECT_LT(error(matrix(out)), 1e-3 * before);
    // The camera form measures the homography of the camera decomposed from the parameters.
    vyk_homography_refine_camera(out, n, pairs.data(), columns);
    VykMat3 K, Rc, Hc;
    VykVec3 tc;
    const VykMat3 M = matrix(out);
    vyk_homography_focals_multi(1, &M, &K, &Rc, &tc);
    vyk_mat3_from_rt(&Hc, &Rc, &tc);
    vyk_mat3_mul(&Hc, &K, &Hc);
    EXPECT_LT(error(Hc), 1e-3 * before);
    EXPECT_NEAR(K.m[0] / s.f, 1.0, 1e-4);

    // Plane pose with the focal length: pairs in centred pixels, unit intrinsic matrix.
    VykMat3 I, Hout, R;
    VykVec3 t;
    vyk_mat3_identity(&I);
    VykVec2 focal { 1400, 1400 };
    vyk_plane_refine_pose_focal(&Hout, &R, &t, &focal, n, pairs.data(), &I, &start);
    EXPECT_NEAR(focal.x / s.f, 1.0, 1e-6);
    EXPECT_LT(error(Hout), 1e-6);
}

// Noisy pixels: the linear pose from the homography, refined with the known focal length, agrees
// with OpenCV's solvePnP.
TEST(Refine, PoseAgreesWithReference)
{
    std::ifstream in(std::string(VYK_TEST_DATA) + "/pnp.txt");
    ASSERT_TRUE(in.good());
    int cases = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        double f, cx, cy;
        int n = 0;
        s >> f >> cx >> cy >> n;
        std::vector<VykVec3> model(static_cast<size_t>(n));
        std::vector<VykVec2> image(static_cast<size_t>(n));
        for (VykVec3& p : model)
            s >> p.x >> p.y >> p.z;
        for (VykVec2& p : image)
            s >> p.x >> p.y;
        double rt[9], tt[3], rc[9], tc[3];
        for (double& v : rt)
            s >> v;
        for (double& v : tt)
            s >> v;
        for (double& v : rc)
            s >> v;
        for (double& v : tc)
            s >> v;
        ASSERT_TRUE(s);
        auto from_rows = [](const double* r) {
            VykMat3 M;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    M.m[3 * j + i] = r[3 * i + j];
            return M;
        };
        const VykMat3 Rref = from_rows(rc);
        const VykVec3 tref { tc[0], tc[1], tc[2] };

        std::vector<double> pairs;
        for (int i = 0; i < n; ++i)
            pairs.insert(pairs.end(), { model[i].x, model[i].y, image[i].x - cx, image[i].y - cy });
        double h[9];
        ASSERT_EQ(vyk_homography_fit(h, n, pairs.data()), 1);
        VykMat3 H, R0, R;
        vyk_homography_to_mat3(&H, h);
        vyk_mat3_normalize(&H);
        VykVec3 t0, t;
        vyk_homography_pose(&R0, &t0, f, &H);
        vyk_pose_face_camera(&R0, &t0);
        // Back from the frame looking along +z to the calibration's camera frame.
        for (int c = 0; c < 3; ++c) {
            R0.m[3 * c + 1] = -R0.m[3 * c + 1];
            R0.m[3 * c + 2] = -R0.m[3 * c + 2];
        }
        t0 = { t0.x, -t0.y, -t0.z };
        EXPECT_LT(rotation_gap(R0, Rref), 2e-2);
        EXPECT_LT(vyk_vec3_distance(&t0, &tref), 2e-2 * vyk_vec3_length(&tref));

        VykMat3 K;
        const VykVec2 pp { cx, cy };
        vyk_calib_k_matrix(&K, f, &pp);
        double focal = 0;
        vyk_pose_refine_points(&R, &t, &focal, n, model.data(), image.data(), &K, &R0, &t0, f, 0);
        EXPECT_EQ(focal, f);
        // The refinement minimises the sum of fourth powers of the distances, the reference the
        // sum of squares: both sit at the noise level of half a pixel, close to each other.
        EXPECT_LT(rotation_gap(R, Rref), 8e-3);
        EXPECT_LT(vyk_vec3_distance(&t, &tref), 8e-3 * vyk_vec3_length(&tref));
        const double ours = vyk_calib_reprojection_sum(&K, &R, &t, n, model.data(), image.data()) / n;
        const double theirs = vyk_calib_reprojection_sum(&K, &Rref, &tref, n, model.data(), image.data()) / n;
        EXPECT_LT(ours, 1.1 * theirs);
        ++cases;
    }
    EXPECT_GE(cases, 8);
}
