#include "calibration/pose_estimation.h"

#include "calibration/calib_error.h"
#include "calibration/calib_record.h"
#include "calibration/intrinsics.h"
#include "calibration/pattern_model.h"
#include "calibration/tests/pattern_photo.h"

#include "libvyk/mem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

struct CalibDeleter {
    void operator()(VykCalib* c) const { vyk_calib_free(c); }
};
using CalibPtr = std::unique_ptr<VykCalib, CalibDeleter>;

const pattern_photo::Camera kCameras[] = {
    { 1024, 768, 1000.0, 650.0, 0.0, 55.0, 0.0, { 0, 0 } },
    { 1600, 1200, 1500.0, 900.0, 140.0, 35.0, 12.0, { 20, -10 } },
    { 640, 480, 500.0, 500.0, -70.0, 70.0, -30.0, { 0, 0 } },
};

// A record holding all sixteen marks as exact pairs and corner marks 0, 1 and 2.
CalibPtr exact_record(const pattern_photo::Truth& truth)
{
    CalibPtr calib(vyk_calib_new());
    calib->pair_count = 16;
    calib->pair_image = static_cast<VykVec2*>(vyk_mem_alloc(16 * sizeof(VykVec2)));
    calib->pair_model = static_cast<VykVec3*>(vyk_mem_alloc(16 * sizeof(VykVec3)));
    for (int i = 0; i < 16; ++i) {
        calib->pair_model[i] = vyk_pattern_init_marks()[i];
        calib->pair_image[i] = pattern_photo::project(truth, calib->pair_model[i]);
    }
    for (int k = 0; k < 3; ++k) {
        VykVec2 c;
        vyk_pattern_corner_point(&c, k);
        calib->mark_present[k] = 1;
        calib->mark_model[k] = { c.x, c.y, 0.0 };
        calib->mark_image[k] = pattern_photo::project(truth, calib->mark_model[k]);
    }
    return calib;
}

VykIntrinsics intrinsics_for(const pattern_photo::Camera& cam, double focal_pixels)
{
    VykIntrinsics in;
    vyk_intrinsics_init(&in);
    in.centre_x = cam.width / 2;
    in.centre_y = cam.height / 2;
    in.focal = focal_pixels * in.pixel_size;
    return in;
}

double centre_error(const VykCalib* calib, const pattern_photo::Truth& truth)
{
    VykMat3 A, R;
    VykVec3 t;
    vyk_calib_get_camera(calib, &A, &R, &t);
    const VykVec3 C { -(R.m[0] * t.x + R.m[1] * t.y + R.m[2] * t.z),
        -(R.m[3] * t.x + R.m[4] * t.y + R.m[5] * t.z), -(R.m[6] * t.x + R.m[7] * t.y + R.m[8] * t.z) };
    return std::hypot(C.x - truth.centre.x, C.y - truth.centre.y, C.z - truth.centre.z);
}

class PoseEstimation : public ::testing::TestWithParam<pattern_photo::Camera>
{
};

TEST_P(PoseEstimation, PairsGiveTheCameraAndItsFocalLength)
{
    const pattern_photo::Camera& cam = GetParam();
    const pattern_photo::Truth truth = pattern_photo::make_truth(cam);
    CalibPtr calib = exact_record(truth);
    const VykVec2 centre { static_cast<double>(cam.width / 2), static_cast<double>(cam.height / 2) };

    VykMat3 K, R;
    VykVec3 t;
    vyk_pose_from_pairs_focal(16, calib->pair_image, calib->pair_model, &centre, &K, &R, &t);
    EXPECT_NEAR(K.m[0], cam.focal, 1e-4 * cam.focal);
    vyk_pose_from_pairs(16, calib->pair_image, calib->pair_model, &centre, cam.focal, &K, &R, &t);
    EXPECT_EQ(K.m[0], cam.focal);
    EXPECT_LT(vyk_calib_reprojection_sum(&K, &R, &t, 16, calib->pair_model, calib->pair_image), 1e-4);

    // At a wrong focal length the stored focal stays, the estimate then follows the pairs.
    VykIntrinsics in = intrinsics_for(cam, 0.8 * cam.focal);
    ASSERT_EQ(vyk_calib_initial_pose_focal(calib.get(), &in), 1);
    EXPECT_EQ(calib->calibrated, 1);
    EXPECT_NEAR(vyk_intrinsics_focal_pixels(&in), cam.focal, 1e-4 * cam.focal);
    EXPECT_LT(centre_error(calib.get(), truth), 1e-3 * cam.distance);

    in = intrinsics_for(cam, cam.focal);
    ASSERT_EQ(vyk_calib_initial_pose(calib.get(), &in), 1);
    EXPECT_LT(centre_error(calib.get(), truth), 1e-3 * cam.distance);
    EXPECT_LT(calib->mean_error, 1e-4);
}

TEST_P(PoseEstimation, CornerMarksGiveThePoseAtTheRightFocalLength)
{
    const pattern_photo::Camera& cam = GetParam();
    const pattern_photo::Truth truth = pattern_photo::make_truth(cam);
    CalibPtr calib = exact_record(truth);
    VykIntrinsics in = intrinsics_for(cam, cam.focal);
    ASSERT_EQ(vyk_pose_from_corners(calib.get(), &in), 1);
    EXPECT_EQ(calib->calibrated, 1);
    EXPECT_LT(calib->mean_error, 1e-4);
    EXPECT_LT(centre_error(calib.get(), truth), 1e-4 * cam.distance);
    EXPECT_LT(vyk_calib_cost(calib.get()), 1e-8);
}

TEST_P(PoseEstimation, BrentSearchFindsTheFocalLength)
{
    const pattern_photo::Camera& cam = GetParam();
    const pattern_photo::Truth truth = pattern_photo::make_truth(cam);
    const double M = std::max(cam.width, cam.height);
    CalibPtr calib = exact_record(truth);
    VykIntrinsics in = intrinsics_for(cam, 0.5 * cam.focal);
    static int calls;
    calls = 0;
    const double cost = vyk_calib_search_focal_brent(calib.get(), 1e-4, 15 * M / 256, M / 256, &in, 0,
        [](double, const VykMat3*, const VykMat3*, const VykVec3*, double, int finished) {
            EXPECT_EQ(finished, 0);
            ++calls;
        });
    EXPECT_GT(calls, 5);
    EXPECT_NEAR(vyk_intrinsics_focal_pixels(&in), cam.focal, 1e-3 * cam.focal);
    EXPECT_LT(cost, 1e-3);
    EXPECT_LT(centre_error(calib.get(), truth), 1e-3 * cam.distance);
}

TEST_P(PoseEstimation, RefiningObjectiveFreesTheFocalLength)
{
    const pattern_photo::Camera& cam = GetParam();
    const pattern_photo::Truth truth = pattern_photo::make_truth(cam);
    CalibPtr calib = exact_record(truth);
    VykIntrinsics in = intrinsics_for(cam, 0.95 * cam.focal);
    ASSERT_EQ(vyk_calib_initial_pose(calib.get(), &in), 1);
    VykFocalSearch search { calib.get(), &in, nullptr };
    const double cost = vyk_calib_focal_objective_refine(in.focal, &search);
    EXPECT_LT(cost, 1e-3);
    EXPECT_NEAR(vyk_intrinsics_focal_pixels(&in), cam.focal, 1e-3 * cam.focal);
    EXPECT_LT(centre_error(calib.get(), truth), 1e-3 * cam.distance);
}

TEST_P(PoseEstimation, HomographyGridFindsTheFocalLength)
{
    const pattern_photo::Camera& cam = GetParam();
    const pattern_photo::Truth truth = pattern_photo::make_truth(cam);
    CalibPtr calib = exact_record(truth);
    VykIntrinsics in = intrinsics_for(cam, 0.5 * cam.focal);
    const double M = std::max(cam.width, cam.height);
    const double cost
        = vyk_calib_search_focal_homography(calib.get(), 3, 100, 15 * M / 256, M / 256, &in, nullptr);
    EXPECT_NEAR(vyk_intrinsics_focal_pixels(&in), cam.focal, 0.01 * cam.focal);
    EXPECT_LT(cost, 1.0);
    EXPECT_LT(centre_error(calib.get(), truth), 0.01 * cam.distance);
}

INSTANTIATE_TEST_SUITE_P(Cameras, PoseEstimation, ::testing::ValuesIn(kCameras));

TEST(PoseEstimation, TooLittleInputLeavesTheRecordUncalibrated)
{
    const pattern_photo::Truth truth = pattern_photo::make_truth(kCameras[0]);
    VykIntrinsics in = intrinsics_for(kCameras[0], kCameras[0].focal);

    CalibPtr three = exact_record(truth);
    three->pair_count = 3;
    three->calibrated = 1;
    EXPECT_EQ(vyk_calib_initial_pose(three.get(), &in), 0);
    EXPECT_EQ(three->calibrated, 0);
    three->calibrated = 1;
    EXPECT_EQ(vyk_calib_initial_pose_focal(three.get(), &in), 0);
    EXPECT_EQ(three->calibrated, 0);

    // Two or four corner marks, or no pairs: no pose, nothing but the flag changes.
    for (int corners : { 2, 4, 3 }) {
        CalibPtr calib = exact_record(truth);
        for (int k = 0; k < 4; ++k)
            calib->mark_present[k] = k < corners;
        if (corners == 3) {
            calib->pair_count = 0;
        }
        calib->calibrated = 1;
        const VykMat4 pose = calib->pose;
        const double error = calib->mean_error;
        EXPECT_EQ(vyk_pose_from_corners(calib.get(), &in), 0) << corners;
        EXPECT_EQ(calib->calibrated, 0);
        EXPECT_EQ(0, std::memcmp(&pose, &calib->pose, sizeof(pose)));
        EXPECT_EQ(error, calib->mean_error);
        VykVec2 image[4];
        VykVec3 model[4];
        EXPECT_EQ(vyk_calib_corner_pairs(calib.get(), image, model), corners == 3);
    }
}

} // namespace
