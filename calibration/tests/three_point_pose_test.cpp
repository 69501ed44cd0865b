#include "calibration/three_point_pose.h"

#include "calibration/intrinsics.h"

#include "libvyk/mat3.h"
#include "libvyk/vec.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool same_points(const VykVec3* a, const VykVec3* b, double tol)
{
    for (int i = 0; i < 3; ++i)
        if (vyk_vec3_distance(&a[i], &b[i]) > tol)
            return false;
    return true;
}

bool contains(const VykP3pSolutions& s, const VykVec3* points, double tol)
{
    for (int k = 0; k < s.count; ++k)
        if (same_points(s.points[k], points, tol))
            return true;
    return false;
}

// Pixel of a camera-space point under K (looking along -z).
VykVec2 project(const VykMat3& K, const VykVec3& X)
{
    VykVec3 p;
    vyk_vec3_mul_mat3(&p, &K, &X);
    return { p.x / p.z, p.y / p.z };
}

} // namespace

// Random poses solved by OpenCV's solveP3P: the true pose and every solution OpenCV finds are
// among ours, and each of ours lies on the three rays with the model's side lengths.
TEST(ThreePointPose, RecoversPosesOfReference)
{
    std::ifstream in(std::string(VYK_TEST_DATA) + "/p3p.txt");
    ASSERT_TRUE(in.good());
    int cases = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        double fx, fy, cx, cy;
        s >> fx >> fy >> cx >> cy;
        VykVec3 model[3], truth[3];
        VykVec2 image[3];
        for (VykVec3& p : model)
            s >> p.x >> p.y >> p.z;
        for (VykVec2& p : image)
            s >> p.x >> p.y;
        for (VykVec3& p : truth)
            s >> p.x >> p.y >> p.z;
        int count = 0;
        s >> count;
        std::vector<std::vector<VykVec3>> reference(static_cast<size_t>(count), std::vector<VykVec3>(3));
        for (auto& solution : reference)
            for (VykVec3& p : solution)
                s >> p.x >> p.y >> p.z;
        ASSERT_TRUE(s) << line;

        VykMat3 K;
        const VykVec2 centre { cx, cy };
        vyk_calib_k_matrix_full(&K, fx, fy, &centre, 0.0);
        const VykMat3 K0 = K;
        ASSERT_EQ(vyk_mat3_invert(&K), 1);
        VykP3pSolutions solutions;
        vyk_p3p_solve(model, image, &K, &solutions);
        EXPECT_LE(solutions.count, 4);
        for (int k = 0; k < solutions.count; ++k) {
            for (int i = 0; i < 3; ++i) {
                const VykVec2 pixel = project(K0, solutions.points[k][i]);
                EXPECT_NEAR(pixel.x, image[i].x, 1e-6);
                EXPECT_NEAR(pixel.y, image[i].y, 1e-6);
                EXPECT_NEAR(vyk_vec3_distance(&solutions.points[k][i], &solutions.points[k][(i + 1) % 3]),
                    vyk_vec3_distance(&model[i], &model[(i + 1) % 3]), 1e-6);
            }
        }
        EXPECT_TRUE(contains(solutions, truth, 1e-4 * vyk_vec3_length(&truth[0]))) << "case " << cases;
        for (const auto& solution : reference)
            EXPECT_TRUE(contains(solutions, solution.data(), 1e-3 * vyk_vec3_length(&truth[0])))
                << "case " << cases;
        ++cases;
    }
    EXPECT_EQ(cases, 25);
}

TEST(ThreePointPose, FrontalRightIsoscelesTriangle)
{
    VykMat3 K;
    const VykVec2 centre { 320, 240 };
    vyk_calib_k_matrix(&K, 1000.0, &centre);
    // Camera-space corners of a right isosceles triangle facing the camera at distance 500.
    const VykVec3 truth[3] = { { 0, 0, -500 }, { 100, 0, -500 }, { 0, 100, -500 } };
    VykVec2 image[3];
    for (int i = 0; i < 3; ++i)
        image[i] = project(K, truth[i]);
    const VykVec3 model[3] = { { 0, 0, 0 }, { 100, 0, 0 }, { 0, 100, 0 } };
    VykMat3 Kinv = K;
    ASSERT_EQ(vyk_mat3_invert(&Kinv), 1);
    VykP3pSolutions solutions;
    vyk_p3p_solve(model, image, &Kinv, &solutions);
    // Seen frontally, the cubic of this triangle has a double root, found only to about the square
    // root of the rounding; the solution still agrees to a few parts in 1e9 of the distance.
    EXPECT_TRUE(contains(solutions, truth, 1e-5));
    for (int k = 0; k < solutions.count; ++k)
        for (int i = 0; i < 3; ++i)
            EXPECT_LT(solutions.points[k][i].z, 0.0); // in front of the camera
}
