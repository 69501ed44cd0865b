#include "calibration/calib_error.h"

#include "calibration/calib_record.h"
#include "calibration/conic.h"
#include "calibration/intrinsics.h"
#include "calibration/linear_estimation.h"

#include "libvyk/mat3.h"
#include "libvyk/mem.h"
#include "libvyk/random.h"
#include "libvyk/vec.h"

#include "calibration/tests/camera_test_support.h"

#include "calibration/tests/calib_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using vyk_test::CalibPtr;

// Image of an ellipse of the plane under the homography.
VykEllipse map_ellipse(const VykMat3& H, const VykEllipse& e)
{
    VykEllipse out {};
    EXPECT_EQ(camera_test::map_ellipse(H, e, &out), 1);
    return out;
}

// A calibrated record of a camera above the pattern with exact pairs and ellipse pairs.
CalibPtr exact_record(int pairs, int ellipses, double tilt = 0.5)
{
    CalibPtr c(vyk_calib_new());
    VykMat3 K, R;
    const VykVec2 pp { 640, 480 };
    vyk_calib_k_matrix(&K, 1500, &pp);
    vyk_mat3_identity(&R);
    vyk_mat3_rotate_z(&R, 0.2);
    vyk_mat3_rotate_x(&R, -tilt);
    const VykVec3 t { 10, -20, -800 };
    vyk_calib_set_camera(c.get(), &K, &R, &t);
    c->calibrated = 1;
    VykMat3 H;
    vyk_calib_homography(c.get(), &H);
    c->pair_count = pairs;
    if (pairs) {
        c->pair_image = static_cast<VykVec2*>(vyk_mem_alloc(sizeof(VykVec2) * pairs));
        c->pair_model = static_cast<VykVec3*>(vyk_mem_alloc(sizeof(VykVec3) * pairs));
    }
    // An image point is the centre of the ellipse the camera makes of the mark's circle.
    for (int i = 0; i < pairs; ++i) {
        c->pair_model[i] = { -125.0 + 50.0 * (i % 6), -85.0 + 40.0 * (i / 6), 0.0 };
        const VykEllipse mark { { 10, 10 }, { c->pair_model[i].x, c->pair_model[i].y }, 0 };
        c->pair_image[i] = map_ellipse(H, mark).centre;
    }
    c->ellipse_count = ellipses;
    if (ellipses) {
        c->ellipse_image = static_cast<VykEllipse*>(vyk_mem_alloc(sizeof(VykEllipse) * ellipses));
        c->ellipse_model = static_cast<VykEllipse*>(vyk_mem_alloc(sizeof(VykEllipse) * ellipses));
    }
    for (int i = 0; i < ellipses; ++i) {
        c->ellipse_model[i] = { { 10, 10 }, { -125.0 + 250.0 * (i % 2), -85.0 + 170.0 * (i / 2) }, 0 };
        c->ellipse_image[i] = map_ellipse(H, c->ellipse_model[i]);
    }
    return c;
}

} // namespace

TEST(CalibError, ExactRecordHasNoError)
{
    CalibPtr empty(vyk_calib_new());
    EXPECT_EQ(vyk_calib_cost(empty.get()), 0.0);
    EXPECT_EQ(vyk_calib_mean_distance(empty.get()), 0.0);
    EXPECT_EQ(vyk_calib_error(empty.get()), -1.0);
    EXPECT_EQ(vyk_calib_error(nullptr), -1.0);

    CalibPtr c = exact_record(12, 4);
    EXPECT_NEAR(vyk_calib_cost(c.get()), 0.0, 1e-16);
    EXPECT_NEAR(vyk_calib_mean_distance(c.get()), 0.0, 1e-7);
    EXPECT_NEAR(vyk_calib_error(c.get()), 0.0, 1e-7);

    // The image of a disc's centre is not the centre of the disc's image: taking it as the image
    // point leaves the exact camera with an error (a tenth of a pixel under this tilt).
    VykMat3 H;
    vyk_calib_homography(c.get(), &H);
    for (int i = 0; i < c->pair_count; ++i) {
        const VykVec2 p { c->pair_model[i].x, c->pair_model[i].y };
        vyk_calib_map_points(1, &p, &H, &c->pair_image[i]);
    }
    EXPECT_GT(vyk_calib_mean_distance(c.get()), 0.05);
}

// Image points moved by (3, 4) give a squared error of 25 and a distance of 5 per pair. Seen
// straight from above the circles stay circles, and image circles 2 pixels larger put every
// sample 2 pixels from its image ellipse.
TEST(CalibError, OffsetsShowInTheMeasures)
{
    CalibPtr c = exact_record(12, 0);
    for (int i = 0; i < c->pair_count; ++i) {
        c->pair_image[i].x += 3;
        c->pair_image[i].y += 4;
    }
    VykMat3 H;
    vyk_calib_homography(c.get(), &H);
    EXPECT_NEAR(vyk_calib_pair_error_sq(c.get(), &H), 25.0, 1e-9);
    EXPECT_NEAR(vyk_calib_pair_distance(c.get(), &H), 5.0, 1e-9);
    EXPECT_NEAR(vyk_calib_cost(c.get()), 25.0, 1e-9);

    CalibPtr e = exact_record(0, 4, 0.0);
    for (int i = 0; i < e->ellipse_count; ++i) {
        EXPECT_NEAR(e->ellipse_image[i].axes.x, e->ellipse_image[i].axes.y, 1e-9);
        e->ellipse_image[i].axes.x += 2;
        e->ellipse_image[i].axes.y += 2;
    }
    EXPECT_NEAR(vyk_calib_cost(e.get()), 4.0, 1e-9);
    EXPECT_NEAR(vyk_calib_mean_distance(e.get()), 2.0, 1e-9);
    e->calibrated = 0;
    EXPECT_EQ(vyk_calib_error(e.get()), -1.0);
}

TEST(CalibError, ProjectionHelpersAgree)
{
    CalibPtr c = exact_record(12, 0);
    VykMat3 K, R;
    VykVec3 t;
    vyk_calib_get_camera(c.get(), &K, &R, &t);
    std::vector<VykVec3> model(c->pair_model, c->pair_model + 12);
    std::vector<VykVec2> image(12);
    for (int i = 0; i < 12; ++i) {
        vyk_calib_project(&image[i], &model[i], &K, &R, &t);
        image[i].y += 2; // every pixel 2 below its projection
    }
    EXPECT_NEAR(vyk_calib_reprojection_sum(&K, &R, &t, 12, model.data(), image.data()), 24.0, 1e-9);
    EXPECT_NEAR(vyk_calib_project_distance(&image[3], &model[3], &K, &R, &t), 2.0, 1e-9);
    VykMat3 KR;
    VykVec3 Kt;
    vyk_mat3_mul(&KR, &K, &R);
    vyk_vec3_mul_mat3(&Kt, &K, &t);
    EXPECT_NEAR(vyk_calib_project_error(&KR, &Kt, &model[5], &image[5]), 2.0, 1e-9);

    // A mapped point through the record's homography is the projection of the model point.
    VykMat3 H;
    vyk_calib_homography(c.get(), &H);
    VykVec2 projected, mapped;
    vyk_calib_project(&projected, &model[7], &K, &R, &t);
    const VykVec2 flat { model[7].x, model[7].y };
    vyk_calib_map_points(1, &flat, &H, &mapped);
    EXPECT_NEAR(projected.x, mapped.x, 1e-9);
    EXPECT_NEAR(projected.y, mapped.y, 1e-9);

    VykVec3 h[2] = { { 4, 2, 2 }, { 1, 1, 1e-9 } };
    vyk_calib_dehomogenize_points(2, h);
    EXPECT_EQ(h[0].x, 2);
    EXPECT_EQ(h[0].z, 1);
    EXPECT_EQ(h[1].x, 0);
    EXPECT_EQ(h[1].z, 1);
}

TEST(CalibError, JitterDrawsThreeNumbersPerPoint)
{
    const VykVec3 centre { 1, 2, 3 };
    const double amplitude[3] = { 10, 0, -4 };
    VykVec3 out[5];
    vyk_srand(5);
    vyk_calib_jitter_points(&centre, amplitude, 5, out);
    const int next = vyk_rand();
    vyk_srand(5);
    for (const VykVec3& p : out) {
        EXPECT_NEAR(p.x, 1 + vyk_rand() * 10.0 / 32767.0, 1e-12);
        EXPECT_EQ(p.y, 2);
        EXPECT_NEAR(p.z, 3 - vyk_rand() * 0 - vyk_rand() * 4.0 / 32767.0, 1e-12);
    }
    EXPECT_EQ(vyk_rand(), next);
}

TEST(CalibError, IsClose)
{
    struct Case {
        double a, b, c;
        int close;
    };
    const Case cases[] = { { 2, 4.00000001, 2, 1 }, { 2, 4.001, 2, 0 }, { 0, 1e-8, 5, 1 }, { -1, 3, -3, 1 } };
    for (const Case& k : cases)
        EXPECT_EQ(vyk_calib_is_close(k.a, k.b, k.c), k.close) << k.b;
}
