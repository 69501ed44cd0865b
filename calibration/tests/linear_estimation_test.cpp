#include "calibration/linear_estimation.h"

#include "calibration/intrinsics.h"

#include "libvyk/mat3.h"
#include "libvyk/vec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A camera of the calibration's convention looking down at the pattern plane from above.
struct Camera {
    double f, cx, cy;
    VykMat3 K, R;
    VykVec3 t;
};

Camera make_camera(double f, double azimuth, double tilt, double roll, const VykVec3& centre)
{
    Camera c { f, 640, 480, {}, {}, {} };
    const VykVec2 pp { c.cx, c.cy };
    vyk_calib_k_matrix(&c.K, f, &pp);
    // World to camera: roll about the optical axis, tilt, azimuth about the plane normal.
    vyk_mat3_identity(&c.R);
    vyk_mat3_rotate_z(&c.R, roll);
    vyk_mat3_rotate_x(&c.R, -tilt);
    vyk_mat3_rotate_z(&c.R, azimuth);
    VykVec3 Rc;
    vyk_vec3_mul_mat3(&Rc, &c.R, &centre);
    c.t = { -Rc.x, -Rc.y, -Rc.z };
    return c;
}

std::vector<VykVec3> pattern(bool planar = true)
{
    std::vector<VykVec3> p;
    for (int y = -2; y <= 2; ++y)
        for (int x = -3; x <= 3; ++x)
            p.push_back({ 40.0 * x, 40.0 * y, planar ? 0.0 : 13.0 * ((x * 7 + y * 3) % 5) });
    return p;
}

// Pixels relative to the principal point, and pairs (model x, y, centred pixel x, y).
std::vector<double> centred_pairs(const Camera& c, const std::vector<VykVec3>& model)
{
    std::vector<VykVec2> pix(model.size());
    vyk_points_project(static_cast<int>(model.size()), pix.data(), model.data(), &c.K, &c.R, &c.t);
    std::vector<double> pairs;
    for (size_t i = 0; i < model.size(); ++i)
        pairs.insert(pairs.end(), { model[i].x, model[i].y, pix[i].x - c.cx, pix[i].y - c.cy });
    return pairs;
}

// diag(1, -1, -1): between the calibration's camera frame and one looking along +z with y down,
// in which the centred homography is diag(f, f, 1) [r1 r2 t].
VykMat3 flip(const VykMat3& R)
{
    VykMat3 out = R;
    for (int c = 0; c < 3; ++c) {
        out.m[3 * c + 1] = -out.m[3 * c + 1];
        out.m[3 * c + 2] = -out.m[3 * c + 2];
    }
    return out;
}

VykVec3 flip(const VykVec3& t)
{
    return { t.x, -t.y, -t.z };
}

double rotation_gap(const VykMat3& a, const VykMat3& b)
{
    double d = 0.0;
    for (int k = 0; k < 9; ++k)
        d = std::fmax(d, std::fabs(a.m[k] - b.m[k]));
    return d;
}

const Camera kCameras[] = {
    make_camera(1200, 0.3, 0.6, 0.1, { 100, -200, 700 }),
    make_camera(2500, 2.0, 0.9, -0.4, { -300, 150, 500 }),
    make_camera(800, -1.0, 0.2, 3.0, { 20, 10, 1000 }),
    make_camera(3000, 4.0, 1.1, 0.0, { 400, 400, 450 }),
};

} // namespace

// Exact pairs of synthetic cameras: homography, focal length and pose come back to 1e-9.
TEST(LinearEstimation, RecoversSyntheticCameras)
{
    const std::vector<VykVec3> model = pattern();
    const int n = static_cast<int>(model.size());
    for (const Camera& c : kCameras) {
        const std::vector<double> pairs = centred_pairs(c, model);
        double h[9];
        ASSERT_EQ(vyk_homography_fit(h, n, pairs.data()), 1);
        VykMat3 H;
        vyk_homography_to_mat3(&H, h);
        vyk_mat3_normalize(&H);

        // The true centred homography diag(f, f, 1) [r1' r2' t'] in the flipped frame.
        const VykMat3 Rf = flip(c.R);
        const VykVec3 tf = flip(c.t);
        VykMat3 T;
        vyk_mat3_from_rt(&T, &Rf, &tf);
        const VykVec3 d { c.f, c.f, 1 };
        VykMat3 D;
        vyk_mat3_diagonal(&D, &d);
        vyk_mat3_mul(&T, &D, &T);
        vyk_mat3_normalize(&T);
        const double sign = H.m[8] * T.m[8] < 0 ? -1.0 : 1.0;
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(sign * H.m[k], T.m[k], 1e-9);

        VykVec2 f;
        ASSERT_EQ(vyk_homography_focal(&f, &H), 1);
        EXPECT_NEAR(f.x / c.f, 1.0, 1e-9);
        EXPECT_EQ(f.x, f.y);
        ASSERT_EQ(vyk_homography_focals(&f, &H), 1);
        EXPECT_NEAR(f.x / c.f, 1.0, 1e-9);
        EXPECT_NEAR(f.y / c.f, 1.0, 1e-9);

        VykMat3 R;
        VykVec3 t;
        vyk_homography_pose(&R, &t, c.f, &H);
        vyk_pose_face_camera(&R, &t);
        EXPECT_LT(rotation_gap(R, Rf), 1e-9);
        EXPECT_NEAR(vyk_vec3_distance(&t, &tf) / vyk_vec3_length(&tf), 0.0, 1e-9);

        VykMat3 K;
        vyk_homography_focals_multi(1, &H, &K, &R, &t);
        EXPECT_NEAR(K.m[0] / c.f, 1.0, 1e-9);
        EXPECT_NEAR(K.m[4] / c.f, 1.0, 1e-9);
        vyk_pose_face_camera(&R, &t);
        EXPECT_LT(rotation_gap(R, Rf), 1e-9);
        EXPECT_NEAR(vyk_vec3_distance(&t, &tf) / vyk_vec3_length(&tf), 0.0, 1e-9);
    }
}

// Two focal lengths in normalised units: both come back from one homography of a plane tilted
// about an axis oblique to the image axes (a tilt about an image axis leaves them undetermined).
TEST(LinearEstimation, TwoFocalLengths)
{
    const Camera cameras[] = {
        make_camera(1, 0.3, 0.6, 0.7, { 100, -200, 700 }),
        make_camera(1, 2.0, 0.9, -0.9, { -300, 150, 500 }),
        make_camera(1, -1.0, 0.5, 2.3, { 20, 10, 1000 }),
    };
    for (const Camera& c : cameras) {
        const VykMat3 Rf = flip(c.R);
        VykVec3 tf = flip(c.t);
        vyk_vec3_scale(&tf, 1.0 / 500.0);
        VykMat3 H;
        vyk_mat3_from_rt(&H, &Rf, &tf);
        const VykVec3 d { 1.3, 0.8, 1 };
        VykMat3 D;
        vyk_mat3_diagonal(&D, &d);
        vyk_mat3_mul(&H, &D, &H);
        vyk_mat3_scale(&H, -0.37, &H);
        VykMat3 K, R;
        VykVec3 t;
        vyk_homography_focals_multi(1, &H, &K, &R, &t);
        EXPECT_NEAR(K.m[0], 1.3, 1e-9);
        EXPECT_NEAR(K.m[4], 0.8, 1e-9);
        vyk_pose_face_camera(&R, &t);
        EXPECT_LT(rotation_gap(R, Rf), 1e-9);
        EXPECT_LT(vyk_vec3_distance(&t, &tf), 1e-9 * vyk_vec3_length(&tf));
        VykVec2 f;
        ASSERT_EQ(vyk_homography_focals(&f, &H), 1);
        EXPECT_NEAR(f.x, 1.3, 1e-9);
        EXPECT_NEAR(f.y, 0.8, 1e-9);
    }
}

TEST(LinearEstimation, DirectLinearPoseOfSpatialPoints)
{
    const std::vector<VykVec3> model = pattern(false);
    const int n = static_cast<int>(model.size());
    for (const Camera& c : kCameras) {
        std::vector<VykVec2> pix(model.size());
        vyk_points_project(n, pix.data(), model.data(), &c.K, &c.R, &c.t);
        VykMat3 R;
        VykVec3 t;
        double focal = 0;
        ASSERT_EQ(vyk_pose_dlt(&R, &t, &focal, n, model.data(), pix.data(), &c.K), 1);
        EXPECT_NEAR(focal, 1.0, 1e-9);
        EXPECT_NEAR(vyk_mat3_det(&R), 1.0, 1e-12);
        EXPECT_LT(rotation_gap(R, c.R), 1e-9);
        EXPECT_NEAR(vyk_vec3_distance(&t, &c.t) / vyk_vec3_length(&c.t), 0.0, 1e-9);
        EXPECT_EQ(vyk_pose_dlt(&R, &t, &focal, 5, model.data(), pix.data(), &c.K), 0);
    }
}

// Rigid transforms of spatial and of planar point sets; the planar ones have a free third singular
// direction whose sign must not turn the result into a reflection.
TEST(LinearEstimation, AbsoluteOrientation)
{
    for (bool planar : { false, true }) {
        const std::vector<VykVec3> A = pattern(planar);
        const int n = static_cast<int>(A.size());
        for (const Camera& c : kCameras) {
            std::vector<VykVec3> B(A.size());
            vyk_points_transform(n, B.data(), A.data(), &c.R, &c.t);
            VykMat3 R;
            VykVec3 t;
            ASSERT_EQ(vyk_absolute_orientation(&R, &t, n, A.data(), B.data()), 1);
            EXPECT_NEAR(vyk_mat3_det(&R), 1.0, 1e-12);
            EXPECT_LT(rotation_gap(R, c.R), 1e-9) << planar;
            EXPECT_LT(vyk_vec3_distance(&t, &c.t), 1e-9 * vyk_vec3_length(&c.t));
        }
        VykMat3 R;
        VykVec3 t;
        ASSERT_EQ(vyk_absolute_orientation(&R, &t, n, A.data(), A.data()), 1);
        VykMat3 I;
        vyk_mat3_identity(&I);
        EXPECT_LT(rotation_gap(R, I), 1e-12);
        EXPECT_LT(vyk_vec3_length(&t), 1e-9);
        EXPECT_EQ(vyk_absolute_orientation(&R, &t, 2, A.data(), A.data()), 0);
        EXPECT_EQ(vyk_absolute_orientation(&R, &t, 0, nullptr, nullptr), 0);
    }
}

// A camera below the plane is mirrored above it; every plane point keeps its pixel.
TEST(LinearEstimation, FaceCameraMirrorsCentre)
{
    const Camera above = make_camera(1000, 0.5, 0.4, 0.2, { 30, -20, 5 });
    VykMat3 R = above.R;
    VykVec3 t = above.t;
    // The same camera mirrored below the plane (first two columns of R and t negated).
    for (int e = 0; e < 6; ++e)
        R.m[e] = -R.m[e];
    vyk_vec3_negate(&t);
    auto centre = [](const VykMat3& R, const VykVec3& t) {
        VykMat3 Rt = R;
        vyk_mat3_transpose(&Rt);
        VykVec3 c;
        vyk_vec3_mul_mat3(&c, &Rt, &t);
        return VykVec3 { -c.x, -c.y, -c.z };
    };
    EXPECT_NEAR(centre(R, t).z, -5, 1e-12);
    const std::vector<VykVec3> model = pattern();
    const int n = static_cast<int>(model.size());
    std::vector<VykVec2> before(model.size()), after(model.size());
    vyk_points_project(n, before.data(), model.data(), &above.K, &R, &t);
    vyk_pose_face_camera(&R, &t);
    EXPECT_NEAR(centre(R, t).z, 5, 1e-12);
    EXPECT_NEAR(vyk_mat3_det(&R), 1.0, 1e-12);
    vyk_points_project(n, after.data(), model.data(), &above.K, &R, &t);
    for (int i = 0; i < n; ++i)
        EXPECT_LT(std::hypot(before[i].x - after[i].x, before[i].y - after[i].y), 1e-9);
    const VykMat3 kept = R;
    vyk_pose_face_camera(&R, &t); // already facing: unchanged
    EXPECT_EQ(rotation_gap(R, kept), 0.0);
}

TEST(LinearEstimation, SolveTwoOfThree)
{
    struct Case {
        double a[3], b[3], rhs[3];
        int ok;
        double first, second;
    };
    const Case cases[] = {
        // Consistent system: any pair gives (2, 3).
        { { 1, 0, 1 }, { 0, 1, 1 }, { 2, 3, 5 }, 1, 2, 3 },
        // Equations 0 and 1 are nearly dependent; the best pair avoids them together.
        { { 1, 1, 0 }, { 1, 1.000001, 1 }, { 2, 2.000001, 1 }, 1, 1, 1 },
        // Every pair is singular.
        { { 1, 2, 3 }, { 2, 4, 6 }, { 1, 2, 3 }, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        VykVec2 out { 9, 9 };
        EXPECT_EQ(vyk_solve2_best(c.b, c.a, &out, c.rhs), c.ok);
        EXPECT_NEAR(out.x, c.first, 1e-9);
        EXPECT_NEAR(out.y, c.second, 1e-9);
    }
}

TEST(LinearEstimation, FitNeedsFourPairs)
{
    const double pairs[12] = { 0, 0, 1, 1, 1, 0, 2, 1, 0, 1, 1, 3 };
    double h[9];
    EXPECT_EQ(vyk_homography_fit(h, 3, pairs), 0);
    EXPECT_EQ(vyk_homography_fit(h, 0, nullptr), 0);
    // Four pairs of a pure translation.
    const double square[16] = { 0, 0, 5, 7, 1, 0, 6, 7, 1, 1, 6, 8, 0, 1, 5, 8 };
    ASSERT_EQ(vyk_homography_fit(h, 4, square), 1);
    VykMat3 H;
    vyk_homography_to_mat3(&H, h);
    const VykVec2 src { 0.25, 0.5 }, dst { 5.25, 7.5 };
    EXPECT_LT(vyk_homography_transfer_error_sq(&H, &dst, &src), 1e-20);
}

TEST(LinearEstimation, PairTablesRunInOrder)
{
    int first[6], second[6];
    vyk_pair_indices(4, first, second);
    const int f[6] = { 0, 0, 0, 1, 1, 2 }, s[6] = { 1, 2, 3, 2, 3, 3 };
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(first[k], f[k]);
        EXPECT_EQ(second[k], s[k]);
    }
    const VykVec3 p[3] = { { 0, 0, 0 }, { 3, 4, 0 }, { 0, 0, 2 } };
    double d[3];
    vyk_points_sq_distances(3, d, p);
    EXPECT_EQ(d[0], 25);
    EXPECT_EQ(d[1], 4);
    EXPECT_EQ(d[2], 29);
    const VykVec2 img[3] = { { 0, 0 }, { 1, 0 }, { 0, -1 } };
    VykMat3 I;
    vyk_mat3_identity(&I);
    double cosines[3];
    vyk_rays_cosines(3, cosines, img, &I);
    EXPECT_NEAR(cosines[0], std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(cosines[2], 0.5, 1e-15);
}

// Noisy pairs: the direct linear transform agrees with OpenCV's findHomography within the noise.
TEST(LinearEstimation, HomographyAgreesWithReference)
{
    std::ifstream in(std::string(VYK_TEST_DATA) + "/homography.txt");
    ASSERT_TRUE(in.good());
    int cases = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        int n = 0;
        s >> n;
        std::vector<double> pairs(4 * static_cast<size_t>(n));
        for (double& v : pairs)
            s >> v;
        double ref[9];
        for (double& v : ref)
            s >> v;
        ASSERT_TRUE(s);
        double h[9];
        ASSERT_EQ(vyk_homography_fit(h, n, pairs.data()), 1);
        VykMat3 H, Href;
        vyk_homography_to_mat3(&H, h);
        vyk_homography_to_mat3(&Href, ref);
        double worst = 0.0, mean_ours = 0.0, mean_ref = 0.0;
        for (int i = 0; i < n; ++i) {
            const VykVec2 src { pairs[4 * i], pairs[4 * i + 1] }, dst { pairs[4 * i + 2], pairs[4 * i + 3] };
            VykVec2 ours, theirs;
            const double eo = vyk_homography_transfer_error_sq(&H, &dst, &src);
            const double er = vyk_homography_transfer_error_sq(&Href, &dst, &src);
            mean_ours += eo / n;
            mean_ref += er / n;
            // Distance between the two mapped points.
            const double w1 = H.m[2] * src.x + H.m[5] * src.y + H.m[8];
            const double w2 = Href.m[2] * src.x + Href.m[5] * src.y + Href.m[8];
            ours = { (H.m[0] * src.x + H.m[3] * src.y + H.m[6]) / w1, (H.m[1] * src.x + H.m[4] * src.y + H.m[7]) / w1 };
            theirs = { (Href.m[0] * src.x + Href.m[3] * src.y + Href.m[6]) / w2,
                (Href.m[1] * src.x + Href.m[4] * src.y + Href.m[7]) / w2 };
            worst = std::fmax(worst, std::hypot(ours.x - theirs.x, ours.y - theirs.y));
        }
        EXPECT_LT(worst, 0.3) << line.substr(0, 40);
        EXPECT_LT(mean_ours, 1.2 * mean_ref);
        ++cases;
    }
    EXPECT_GE(cases, 8);
}
