#include "calibration/focus_point.h"

#include "libvyk/mat4.h"
#include "libvyk/vec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using FocusPtr = std::unique_ptr<VykFocusPoint, decltype(&vyk_focuspoint_free)>;

FocusPtr new_focus()
{
    return FocusPtr(vyk_focuspoint_new(), vyk_focuspoint_free);
}

// World-to-camera matrix of a camera at eye whose -z axis looks at target (z up in the world).
VykMat4 camera_looking_at(const VykVec3& eye, const VykVec3& target)
{
    VykVec3 back, side, up;
    vyk_vec3_sub(&back, &eye, &target);
    vyk_vec3_normalize(&back);
    const VykVec3 world_up { 0, 0, 1 };
    vyk_vec3_cross(&side, &world_up, &back);
    if (vyk_vec3_length(&side) < 1e-9)
        side = { 1, 0, 0 };
    vyk_vec3_normalize(&side);
    vyk_vec3_cross(&up, &back, &side);
    // Rows of the rotation are the camera axes; t = -R eye.
    VykMat4 M;
    vyk_mat4_identity(&M);
    vyk_mat4_set_row_vec3(&M, 0, &side);
    vyk_mat4_set_row_vec3(&M, 1, &up);
    vyk_mat4_set_row_vec3(&M, 2, &back);
    M.m[12] = -vyk_vec3_dot(&side, &eye);
    M.m[13] = -vyk_vec3_dot(&up, &eye);
    M.m[14] = -vyk_vec3_dot(&back, &eye);
    return M;
}

} // namespace

TEST(FocusPoint, RingOfCamerasLooksAtOnePoint)
{
    const VykVec3 target { 12, -7, 30 };
    FocusPtr focus = new_focus();
    ASSERT_TRUE(focus);
    for (int i = 0; i < 12; ++i) {
        const double a = i * 2 * M_PI / 12;
        const VykVec3 eye { target.x + 500 * std::cos(a), target.y + 500 * std::sin(a),
            target.z + 150 + 20 * (i % 3) };
        const VykMat4 M = camera_looking_at(eye, target);
        EXPECT_EQ(vyk_focuspoint_add_camera(focus.get(), &M), i);
    }
    EXPECT_EQ(vyk_focuspoint_camera_count(focus.get()), 12);
    VykVec3 out {};
    ASSERT_EQ(vyk_focuspoint_compute(focus.get(), &out), 1);
    EXPECT_NEAR(out.x, target.x, 1e-8);
    EXPECT_NEAR(out.y, target.y, 1e-8);
    EXPECT_NEAR(out.z, target.z, 1e-8);
    EXPECT_EQ(focus->valid, 1);

    // Every axis passes through the target, so its closest point is the target itself.
    VykVec3 axis {};
    vyk_focuspoint_axis_point(focus.get(), 5, &axis);
    EXPECT_NEAR(vyk_vec3_distance(&axis, &target), 0, 1e-8);
}

TEST(FocusPoint, AxisPointOfAnOffsetFocus)
{
    FocusPtr focus = new_focus();
    const VykVec3 eye { 0, -100, 0 }, target { 0, 0, 0 };
    const VykMat4 M = camera_looking_at(eye, target);
    vyk_focuspoint_add_camera(focus.get(), &M);
    VykVec3 out { 7, 7, 7 };
    vyk_focuspoint_axis_point(focus.get(), 0, &out); // nothing before a point exists
    EXPECT_EQ(out.x, 7);
    const VykVec3 p { 5, 40, 3 };
    vyk_focuspoint_set(focus.get(), &p);
    vyk_focuspoint_axis_point(focus.get(), 0, &out);
    // The axis is the y axis: the foot of p on it.
    EXPECT_NEAR(out.x, 0, 1e-12);
    EXPECT_NEAR(out.y, 40, 1e-12);
    EXPECT_NEAR(out.z, 0, 1e-12);
    out = { 7, 7, 7 };
    vyk_focuspoint_axis_point(focus.get(), 1, &out); // no such camera
    EXPECT_EQ(out.x, 7);

    VykVec4 plane;
    vyk_focuspoint_axis_plane(&M, 0, &plane); // the camera's x plane: x = 0 through its centre
    EXPECT_NEAR(std::fabs(plane.x), 1, 1e-12);
    EXPECT_NEAR(plane.w, 0, 1e-12);
}

TEST(FocusPoint, TooFewOrParallelCameras)
{
    FocusPtr focus = new_focus();
    const VykVec3 p { 1, 2, 3 };
    vyk_focuspoint_set(focus.get(), &p);
    const VykMat4 a = camera_looking_at({ 0, -100, 0 }, { 0, 0, 0 });
    vyk_focuspoint_add_camera(focus.get(), &a);
    VykVec3 out { 9, 9, 9 };
    EXPECT_EQ(vyk_focuspoint_compute(focus.get(), &out), 0);
    EXPECT_EQ(out.x, 9); // untouched
    EXPECT_EQ(focus->valid, 1); // left as it was

    // A second camera on a parallel axis.
    const VykMat4 b = camera_looking_at({ 50, -100, 0 }, { 50, 0, 0 });
    vyk_focuspoint_add_camera(focus.get(), &b);
    EXPECT_EQ(vyk_focuspoint_compute(focus.get(), &out), 0);
    EXPECT_EQ(focus->valid, 0);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, 0);

    // A matrix that cannot be inverted adds nothing: two good crossing cameras still give their point.
    FocusPtr crossing = new_focus();
    VykMat4 singular;
    vyk_mat4_zero(&singular);
    vyk_focuspoint_add_camera(crossing.get(), &singular);
    const VykMat4 c = camera_looking_at({ 100, 5, 0 }, { 0, 5, 0 });
    const VykMat4 d = camera_looking_at({ 0, -95, 0 }, { 0, 5, 0 });
    vyk_focuspoint_add_camera(crossing.get(), &c);
    vyk_focuspoint_add_camera(crossing.get(), &d);
    ASSERT_EQ(vyk_focuspoint_compute(crossing.get(), &out), 1);
    EXPECT_NEAR(out.x, 0, 1e-9);
    EXPECT_NEAR(out.y, 5, 1e-9);
    EXPECT_NEAR(out.z, 0, 1e-9);
}
