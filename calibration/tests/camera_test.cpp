#include "calibration/camera.h"

#include "calibration/intrinsics.h"

#include "libvyk/mat3.h"
#include "libvyk/vec.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using CameraPtr = std::unique_ptr<VykCamera, decltype(&vyk_camera_free)>;

CameraPtr new_camera()
{
    return CameraPtr(vyk_camera_new(), vyk_camera_free);
}

} // namespace

TEST(Camera, NewCameraProjectsThroughIdentity)
{
    CameraPtr camera = new_camera();
    ASSERT_TRUE(camera);
    const VykVec3 X { 2, 4, -2 };
    VykVec2 p;
    vyk_camera_project(camera.get(), &X, &p);
    EXPECT_DOUBLE_EQ(p.x, -1);
    EXPECT_DOUBLE_EQ(p.y, -2);
    // A point in the camera's plane has no image: the library's (0, 0) fallback.
    const VykVec3 flat { 2, 4, 0 };
    vyk_camera_project(camera.get(), &flat, &p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

TEST(Camera, SetFocalTouchesOnlyTheTwoFocalEntries)
{
    CameraPtr camera = new_camera();
    camera->K.m[3] = 0.25; // a skew that must stay
    EXPECT_EQ(vyk_camera_set_focal(camera.get(), 800), camera.get());
    const double expected[9] = { 800, 0, 0, 0.25, -800, 0, 0, 0, 1 };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(camera->K.m[i], expected[i]) << i;
    EXPECT_EQ(vyk_camera_focal(camera.get()), 800);
    EXPECT_EQ(vyk_camera_set_focal(nullptr, 1), nullptr);
}

// The 4x4 projection, the 3x3 projection and the homogeneous one agree on a posed camera.
TEST(Camera, ProjectionMatrixAgreesWithProjection)
{
    CameraPtr camera = new_camera();
    const VykVec2 centre { 320, 240 };
    VykMat3 K;
    vyk_calib_k_matrix(&K, 900, &centre);
    vyk_camera_copy_mat3(&camera->K, &K);
    VykMat3 R;
    vyk_mat3_identity(&R);
    vyk_mat3_rotate_x(&R, 0.3);
    vyk_mat3_rotate_y(&R, -0.2);
    const VykVec3 t { 1, 2, 3 };
    vyk_camera_set_pose(camera.get(), &R, &t);

    VykMat4 P;
    vyk_camera_projection(camera.get(), &P);
    // Column 3 is (K t, 1).
    VykVec3 Kt;
    vyk_vec3_mul_mat3(&Kt, &K, &t);
    EXPECT_NEAR(P.m[12], Kt.x, 1e-12);
    EXPECT_NEAR(P.m[13], Kt.y, 1e-12);
    EXPECT_NEAR(P.m[14], Kt.z, 1e-12);
    EXPECT_EQ(P.m[15], 1);

    const VykVec3 X { 10, -20, -400 };
    VykVec2 a, b;
    vyk_camera_project(camera.get(), &X, &a);
    const VykVec4 X4 { X.x * 2, X.y * 2, X.z * 2, 2 }; // any homogeneous scale
    vyk_camera_project_point4(camera.get(), &X4, &b);
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);

    VykMat3 K2, R2;
    VykVec3 t2;
    vyk_camera_get(camera.get(), &K2, &R2, &t2);
    EXPECT_EQ(K2.m[0], 900);
    EXPECT_EQ(R2.m[5], R.m[5]);
    EXPECT_EQ(t2.z, 3);
}
