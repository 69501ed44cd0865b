#include "calibration/pose_estimation.h"

#include "calibration/calib_error.h"
#include "calibration/calib_record.h"
#include "calibration/intrinsics.h"
#include "calibration/pattern_model.h"
#include "calibration/tests/camera_test_support.h"
#include "calibration/tests/pattern_photo.h"

#include "libvyk/mat3.h"
#include "libvyk/mem.h"
#include "libvyk/vec.h"

#include "calibration/tests/calib_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using vyk_test::CalibPtr;

const pattern_photo::Camera kCameras[] = {
    { 1024, 768, 1000.0, 650.0, 0.0, 55.0, 0.0, { 0, 0 } },
    { 1600, 1200, 1500.0, 900.0, 140.0, 35.0, 12.0, { 20, -10 } },
    { 640, 480, 500.0, 500.0, -70.0, 70.0, -30.0, { 0, 0 } },
};

// Where a photograph shows the mark around the model point: the centre of the ellipse that the
// camera makes of the mark's circle, which perspective moves off the projected centre.
VykVec2 mark_centre(const pattern_photo::Truth& truth, const VykVec3& model)
{
    VykMat3 H, KR;
    vyk_mat3_mul(&KR, &truth.K, &truth.R);
    VykVec3 Kt;
    vyk_vec3_mul_mat3(&Kt, &truth.K, &truth.t);
    // Columns K r1, K r2, K t.
    for (int r = 0; r < 3; ++r) {
        H.m[r] = KR.m[r];
        H.m[3 + r] = KR.m[3 + r];
    }
    H.m[6] = Kt.x;
    H.m[7] = Kt.y;
    H.m[8] = Kt.z;
    const VykEllipse circle { { 10, 10 }, { model.x, model.y }, 0 };
    VykEllipse image {};
    EXPECT_EQ(camera_test::map_ellipse(H, circle, &image), 1);
    return image.centre;
}

// A record holding all sixteen marks as exact pairs and corner marks 0, 1 and 2: the projected
// mark centres, or (as_photographed) the centres of the marks' ellipses.
CalibPtr exact_record(const pattern_photo::Truth& truth, bool as_photographed = false)
{
    CalibPtr calib(vyk_calib_new());
    calib->pair_count = 16;
    calib->pair_image = static_cast<VykVec2*>(vyk_mem_alloc(16 * sizeof(VykVec2)));
    calib->pair_model = static_cast<VykVec3*>(vyk_mem_alloc(16 * sizeof(VykVec3)));
    auto image_of = [&](const VykVec3& X) {
        return as_photographed ? mark_centre(truth, X) : pattern_photo::project(truth, X);
    };
    for (int i = 0; i < 16; ++i) {
        calib->pair_model[i] = vyk_pattern_init_marks()[i];
        calib->pair_image[i] = image_of(calib->pair_model[i]);
    }
    for (int k = 0; k < 3; ++k) {
        VykVec2 c;
        vyk_pattern_corner_point(&c, k);
        calib->mark_present[k] = 1;
        calib->mark_model[k] = { c.x, c.y, 0.0 };
        calib->mark_image[k] = image_of(calib->mark_model[k]);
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
    // The cost compares the pairs with the marks' ellipse centres: the record of photographed
    // centres has none at the true camera.
    CalibPtr photographed = exact_record(truth, true);
    vyk_calib_set_camera(photographed.get(), &truth.K, &truth.R, &truth.t);
    EXPECT_LT(vyk_calib_cost(photographed.get()), 1e-8);
}

TEST_P(PoseEstimation, BrentSearchFindsTheFocalLength)
{
    const pattern_photo::Camera& cam = GetParam();
    const pattern_photo::Truth truth = pattern_photo::make_truth(cam);
    const double M = std::max(cam.width, cam.height);
    CalibPtr calib = exact_record(truth, true);
    VykIntrinsics in = intrinsics_for(cam, 0.5 * cam.focal);
    static int calls;
    calls = 0;
    const double cost = vyk_calib_search_focal_brent(calib.get(), 1e-4, 15 * M / 256, M / 256, &in, 0,
        [](double, const VykMat3*, const VykMat3*, const VykVec3*, double, int finished) {
            EXPECT_EQ(finished, 0);
            ++calls;
        });
    EXPECT_GT(calls, 5);
    // The corner pose takes the ellipse centres for projected mark centres; that tenth of a
    // pixel stays in the cost and moves the minimum by about a thousandth.
    EXPECT_NEAR(vyk_intrinsics_focal_pixels(&in), cam.focal, 2e-3 * cam.focal);
    EXPECT_LT(cost, 0.02);
    EXPECT_LT(centre_error(calib.get(), truth), 2e-3 * cam.distance);
}

TEST_P(PoseEstimation, RefiningObjectiveFreesTheFocalLength)
{
    const pattern_photo::Camera& cam = GetParam();
    const pattern_photo::Truth truth = pattern_photo::make_truth(cam);
    CalibPtr calib = exact_record(truth, true);
    VykIntrinsics in = intrinsics_for(cam, 0.95 * cam.focal);
    ASSERT_EQ(vyk_calib_initial_pose(calib.get(), &in), 1);
    VykFocalSearch search { calib.get(), &in, nullptr };
    const double cost = vyk_calib_focal_objective_refine(in.focal, &search);
    // The point refinement, too, fits projected centres to the ellipse centres.
    EXPECT_LT(cost, 0.02);
    EXPECT_NEAR(vyk_intrinsics_focal_pixels(&in), cam.focal, 2e-3 * cam.focal);
    EXPECT_LT(centre_error(calib.get(), truth), 2e-3 * cam.distance);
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
