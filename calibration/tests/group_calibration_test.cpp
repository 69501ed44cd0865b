#include "calibration/group_calibration.h"

#include "calibration/camera.h"
#include "libvyk/vec_array.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

struct CalibFree {
    void operator()(VykGroupCalib* c) const { vyk_groupcalib_free(c); }
};
using CalibPtr = std::unique_ptr<VykGroupCalib, CalibFree>;
struct SetFree {
    void operator()(VykMarkerSet* s) const { vyk_markerset_free(s); }
};
using SetPtr = std::unique_ptr<VykMarkerSet, SetFree>;
struct ArrayFree {
    void operator()(VykArray* a) const { vyk_array_free(a); }
};
using ArrayPtr = std::unique_ptr<VykArray, ArrayFree>;
struct AlternationFree {
    void operator()(VykAlternation* a) const { vyk_alternation_free(a); }
};
using AlternationPtr = std::unique_ptr<VykAlternation, AlternationFree>;

// Steps that replay scripted errors and count their calls.
struct Script {
    std::vector<double> a, b;
    size_t na = 0, nb = 0;
};

double script_a(void* user, VykArray*)
{
    Script* s = static_cast<Script*>(user);
    return s->a[std::min(s->na++, s->a.size() - 1)];
}

double script_b(void* user, VykArray*)
{
    Script* s = static_cast<Script*>(user);
    return s->b[std::min(s->nb++, s->b.size() - 1)];
}

TEST(Alternation, StopsWhenTheErrorSettles)
{
    struct Case {
        const char* what;
        std::vector<double> a, b;
        double result;
        size_t calls_b;
    } const cases[] = {
        { "settled at once", { 10, 10 }, { 10 }, 10, 1 },
        { "the smaller of the two steps", { 10, 4, 4 }, { 5, 4.002 }, 4, 2 },
        { "camera step better", { 10, 6, 6 }, { 5, 5 }, 5, 2 },
        { "within the tolerance", { 1.0, 0.9995 }, { 1.0 }, 0.9995, 1 },
        { "zero error", { 0, 0 }, { 0 }, 0, 1 },
        { "shrinking by halves", { 8, 4, 2, 1, 1 }, { 100 }, 1, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AlternationPtr alternation(vyk_alternation_new());
        Script s { c.a, c.b };
        EXPECT_DOUBLE_EQ(vyk_alternation_run(alternation.get(), nullptr, script_a, script_b, &s), c.result);
        EXPECT_EQ(s.nb, c.calls_b);
        EXPECT_EQ(s.na, c.calls_b + 1);
    }
}

TEST(Alternation, RepetitionsAreBounded)
{
    // Errors that swing between 1 and 2 for ever never settle.
    AlternationPtr alternation(vyk_alternation_new());
    Script s;
    for (int i = 0; i < 1000; ++i)
        s.a.push_back(i % 2 ? 1.0 : 2.0);
    s.b = { 100 };
    EXPECT_GT(vyk_alternation_run(alternation.get(), nullptr, script_a, script_b, &s), 0.0);
    EXPECT_EQ(s.nb, static_cast<size_t>(VYK_ALTERNATION_MAX_REPETITIONS));
}

TEST(Alternation, ArraysAreCopied)
{
    AlternationPtr alternation(vyk_alternation_new());
    EXPECT_EQ(alternation->tolerance, 0.001);
    EXPECT_EQ(vyk_alternation_set_tolerance(alternation.get(), 0.5)->tolerance, 0.5);
    ArrayPtr positions(vyk_vec4array_new(1));
    const VykVec4 p { 1, 2, 3, 1 };
    vyk_vec4array_append(positions.get(), &p);
    VykArray* copy = vyk_alternation_set_positions(alternation.get(), positions.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, positions.get());
    EXPECT_EQ(vyk_alternation_positions(alternation.get()), copy);
    vyk_vec4array_clear(positions.get());
    EXPECT_EQ(vyk_vec4array_count(copy), 1);
    ArrayPtr matrices(vyk_mat4array_new(1));
    VykArray* mcopy = vyk_alternation_set_matrices(alternation.get(), matrices.get());
    EXPECT_EQ(vyk_alternation_matrices(alternation.get()), mcopy);
    EXPECT_NE(mcopy, matrices.get());
}

// Cameras of the calibration's convention (looking along -z, image y downwards) around a pattern
// in the plane z = 0, with named markers above it.
struct Group {
    std::vector<VykCamera> truth;
    std::vector<VykVec3> markers;
    std::vector<std::vector<int>> seen_by;
    std::vector<VykVec3> pattern;

    Group()
    {
        const double angles[] = { -0.35, 0.0, 0.3, 0.55 };
        const double focals[] = { 1500, 1450, 1600, 1520 };
        for (int i = 0; i < 4; ++i) {
            VykCamera c {};
            const double f = focals[i];
            c.K = VykMat3 { { f, 0, 0, 0, -f, 0, -640, -480, -1 } };
            const double a = angles[i], ca = std::cos(a), sa = std::sin(a);
            // Rotation about y, then a tilt about x; by columns.
            const double b = 0.1 * (i + 1), cb = std::cos(b), sb = std::sin(b);
            const double Ry[9] = { ca, 0, -sa, 0, 1, 0, sa, 0, ca };
            const double Rx[9] = { 1, 0, 0, 0, cb, sb, 0, -sb, cb };
            for (int col = 0; col < 3; ++col)
                for (int row = 0; row < 3; ++row) {
                    double s = 0;
                    for (int k = 0; k < 3; ++k)
                        s += Rx[3 * k + row] * Ry[3 * col + k];
                    c.R.m[3 * col + row] = s;
                }
            c.t = { 10.0 * i, -5.0 * i, -700.0 - 20 * i };
            truth.push_back(c);
        }
        markers = { { -100, 60, 40 }, { 80, -70, 60 }, { 20, 90, 30 }, { -60, -40, 80 }, { 110, 30, 50 },
            { 0, 0, 100 } };
        seen_by = { { 0, 1, 2 }, { 1, 2, 3 }, { 0, 1, 2, 3 }, { 0, 3 }, { 0, 2, 3 }, { 0, 1 } };
        for (int y = -2; y <= 2; ++y)
            for (int x = -3; x <= 3; ++x)
                pattern.push_back({ x * 40.0, y * 40.0, 0 });
    }

    VykVec2 pixel(int view, const VykVec3& X) const
    {
        VykVec2 out;
        vyk_camera_project(&truth[view], &X, &out);
        return out;
    }

    // A marker set seen through the given cameras (the pixels are always the true ones).
    SetPtr marker_set(const std::vector<VykCamera>& cameras, bool every_marker_once = false) const
    {
        SetPtr set(vyk_markerset_new());
        for (size_t v = 0; v < cameras.size(); ++v) {
            VykMat4 P;
            vyk_camera_projection(&cameras[v], &P);
            vyk_markerset_add_view(set.get(), static_cast<int>(v), &P);
        }
        for (size_t i = 0; i < markers.size(); ++i)
            for (int v : seen_by[i]) {
                const VykVec2 x = pixel(v, markers[i]);
                const std::string name = every_marker_once
                    ? std::string("m") + std::to_string(i) + "/" + std::to_string(v)
                    : std::string("m") + std::to_string(i);
                vyk_markerset_add_observation(set.get(), name.c_str(), v, &x);
            }
        return set;
    }

    void give_pattern(VykGroupCalib* calib) const
    {
        for (size_t v = 0; v < truth.size(); ++v) {
            ArrayPtr image(vyk_vec2array_new(1)), model(vyk_vec3array_new(1));
            for (const VykVec3& X : pattern) {
                const VykVec2 x = pixel(static_cast<int>(v), X);
                vyk_vec2array_append(image.get(), &x);
                vyk_vec3array_append(model.get(), &X);
            }
            ASSERT_EQ(vyk_groupcalib_set_points(calib, static_cast<int>(v), image.get(), model.get()), 1);
        }
    }
};

struct Joint {
    CalibPtr calib { vyk_groupcalib_new() };
    std::unique_ptr<VykPtrArray, void (*)(VykPtrArray*)> pointers { vyk_ptrarray_new(4), vyk_ptrarray_free };

    Joint(VykMarkerSet* set, std::vector<VykCamera>& cameras)
    {
        for (VykCamera& c : cameras)
            vyk_ptrarray_append(pointers.get(), &c);
        vyk_groupcalib_set_markerset(calib.get(), set);
        vyk_groupcalib_set_cameras(calib.get(), pointers.get());
    }
};

double mean_view_error(VykMarkerSet* set)
{
    double sum = 0;
    for (int v = 0; v < vyk_markerset_view_count(set); ++v)
        sum += vyk_markerset_view_error(set, v);
    return sum / vyk_markerset_view_count(set);
}

TEST(GroupCalibration, JointRefinementReducesTheError)
{
    Group group;
    std::vector<VykCamera> cameras = group.truth;
    // Disturbed starting cameras: focal lengths off by 3 %, positions by several units.
    for (size_t i = 0; i < cameras.size(); ++i) {
        vyk_camera_set_focal(&cameras[i], cameras[i].K.m[0] * (i % 2 ? 1.03 : 0.97));
        cameras[i].t.x += 6.0 - 4.0 * i;
        cameras[i].t.y += 3.0 * i;
    }
    SetPtr set = group.marker_set(cameras);
    vyk_markerset_triangulate(set.get());
    const double before = mean_view_error(set.get());
    ASSERT_GT(before, 0.5);

    Joint run(set.get(), cameras);
    group.give_pattern(run.calib.get());
    vyk_groupcalib_run(run.calib.get(), nullptr);

    const double after = mean_view_error(set.get());
    EXPECT_LT(after, 0.1 * before);
    for (size_t i = 0; i < cameras.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(vyk_camera_focal(&cameras[i]), vyk_camera_focal(&group.truth[i]), 1.0);
        EXPECT_NEAR(cameras[i].t.z, group.truth[i].t.z, 0.5);
        // The set's view matrices follow the refined cameras.
        VykMat4 P;
        vyk_camera_projection(&cameras[i], &P);
        const VykMarkerView* view
            = static_cast<VykMarkerView*>(vyk_array_at(set->views, static_cast<int>(i)));
        for (int k = 0; k < 16; ++k)
            EXPECT_DOUBLE_EQ(view->matrix.m[k], P.m[k]);
    }
    // The alternation's positions are the triangulated markers.
    EXPECT_EQ(vyk_vec4array_count(vyk_alternation_positions(run.calib->alternation)), 6);
}

TEST(GroupCalibration, ExactDataStaysPut)
{
    Group group;
    std::vector<VykCamera> cameras = group.truth;
    SetPtr set = group.marker_set(cameras);
    Joint run(set.get(), cameras);
    group.give_pattern(run.calib.get());
    vyk_groupcalib_run(run.calib.get(), nullptr);
    EXPECT_LT(mean_view_error(set.get()), 1e-3);
    for (size_t i = 0; i < cameras.size(); ++i) {
        EXPECT_NEAR(vyk_camera_focal(&cameras[i]), vyk_camera_focal(&group.truth[i]), 1e-2);
        EXPECT_NEAR(cameras[i].t.x, group.truth[i].t.x, 1e-3);
        EXPECT_NEAR(cameras[i].t.z, group.truth[i].t.z, 1e-2);
    }
}

TEST(GroupCalibration, MarkersSeenOnceLeaveTheCamerasAlone)
{
    Group group;
    std::vector<VykCamera> cameras = group.truth;
    vyk_camera_set_focal(&cameras[0], 1200);
    SetPtr set = group.marker_set(cameras, true);
    Joint run(set.get(), cameras);
    group.give_pattern(run.calib.get());
    EXPECT_EQ(vyk_groupcalib_triangulation_step(run.calib.get(), nullptr), 0.0);
    EXPECT_EQ(vyk_groupcalib_camera_step(run.calib.get(), nullptr), 0.0);
    vyk_groupcalib_run(run.calib.get(), nullptr);
    EXPECT_EQ(vyk_camera_focal(&cameras[0]), 1200);
    EXPECT_EQ(vyk_vec4array_count(vyk_alternation_positions(run.calib->alternation)), 0);
}

TEST(GroupCalibration, PatternPairsAreReplacedOrAppended)
{
    CalibPtr calib(vyk_groupcalib_new());
    ArrayPtr image(vyk_vec2array_new(1)), model(vyk_vec3array_new(1));
    const VykVec2 x { 1, 2 };
    const VykVec3 X { 3, 4, 5 };
    vyk_vec2array_append(image.get(), &x);
    vyk_vec3array_append(model.get(), &X);
    struct Step {
        int view;
        int pairs; // pairs handed over
        int stored_views;
    } const steps[] = { { 0, 1, 1 }, { 0, 2, 1 }, { 1, 3, 2 }, { 5, 4, 3 }, { 1, 5, 3 } };
    for (const Step& s : steps) {
        while (vyk_vec2array_count(image.get()) < s.pairs) {
            vyk_vec2array_append(image.get(), &x);
            vyk_vec3array_append(model.get(), &X);
        }
        ASSERT_EQ(vyk_groupcalib_set_points(calib.get(), s.view, image.get(), model.get()), 1);
        EXPECT_EQ(vyk_ptrarray_count(calib->image_points), s.stored_views);
        EXPECT_EQ(vyk_ptrarray_count(calib->model_points), s.stored_views);
    }
    // The caller's arrays were copied: view 0 holds the second hand-over, views 1 and 2 the last two.
    const int expected[] = { 2, 5, 4 };
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(vyk_vec2array_count(static_cast<VykArray*>(vyk_ptrarray_get(calib->image_points, v))),
            expected[v]);
        EXPECT_EQ(vyk_vec3array_count(static_cast<VykArray*>(vyk_ptrarray_get(calib->model_points, v))),
            expected[v]);
    }
}

} // namespace
