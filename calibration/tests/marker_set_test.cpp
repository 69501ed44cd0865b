#include "calibration/marker_set.h"

#include "libvyk/vec_array.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

struct SetFree {
    void operator()(VykMarkerSet* s) const { vyk_markerset_free(s); }
};
using SetPtr = std::unique_ptr<VykMarkerSet, SetFree>;
struct ArrayFree {
    void operator()(VykArray* a) const { vyk_array_free(a); }
};
using ArrayPtr = std::unique_ptr<VykArray, ArrayFree>;
struct PtrArrayFree {
    void operator()(VykPtrArray* a) const { vyk_ptrarray_free(a); }
};
using PtrArrayPtr = std::unique_ptr<VykPtrArray, PtrArrayFree>;

// A 3 x 4 projection given row by row, as a 4 x 4 by columns with last row (0, 0, 0, 1).
VykMat4 from_rows(const double p[12])
{
    VykMat4 m {};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[4 * c + r] = p[4 * r + c];
    m.m[15] = 1.0;
    return m;
}

// Rotation by angle about the axis, row by row.
void rotation(double R[9], VykVec3 axis, double angle)
{
    const double n = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    const double x = axis.x / n, y = axis.y / n, z = axis.z / n, c = std::cos(angle), s = std::sin(angle),
                 C = 1 - c;
    const double v[9] = { c + x * x * C, x * y * C - z * s, x * z * C + y * s, y * x * C + z * s,
        c + y * y * C, y * z * C - x * s, z * x * C - y * s, z * y * C + x * s, c + z * z * C };
    std::memcpy(R, v, sizeof v);
}

// K [R | t] for a camera of focal length f at principal point (cx, cy).
VykMat4 camera(double f, double cx, double cy, VykVec3 axis, double angle, VykVec3 t)
{
    double R[9];
    rotation(R, axis, angle);
    const double T[3] = { t.x, t.y, t.z };
    const double K[9] = { f, 0, cx, 0, f, cy, 0, 0, 1 };
    double p[12];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += K[3 * r + k] * (c < 3 ? R[3 * k + c] : T[k]);
            p[4 * r + c] = sum;
        }
    return from_rows(p);
}

VykVec2 project(const VykMat4& P, VykVec3 X)
{
    const double* m = P.m;
    const double u = m[0] * X.x + m[4] * X.y + m[8] * X.z + m[12];
    const double v = m[1] * X.x + m[5] * X.y + m[9] * X.z + m[13];
    const double w = m[2] * X.x + m[6] * X.y + m[10] * X.z + m[14];
    return { u / w, v / w };
}

// A scene of four cameras around the origin and named markers, each seen by the listed cameras.
struct Scene {
    std::vector<VykMat4> cameras;
    std::vector<std::string> names;
    std::vector<VykVec3> points;
    std::vector<std::vector<int>> seen_by;

    Scene()
    {
        cameras = { camera(900, 400, 300, { 0, 1, 0 }, 0.0, { 0, 0, 600 }),
            camera(900, 400, 300, { 0, 1, 0 }, -0.5, { 250, 0, 650 }),
            camera(850, 390, 310, { 1, 0.3, 0 }, 0.4, { 0, -200, 700 }),
            camera(950, 410, 290, { 0.2, 1, 0.1 }, 0.7, { -300, 40, 640 }) };
        const VykVec3 p[] = { { -80, 40, 10 }, { 60, 70, -30 }, { 10, -90, 45 }, { 95, -20, 5 },
            { -40, -60, -70 }, { 30, 10, 80 }, { 0, 0, 0 } };
        const std::vector<int> views[]
            = { { 0, 1 }, { 0, 1, 2 }, { 1, 2, 3 }, { 0, 3 }, { 0, 1, 2, 3 }, { 2, 3 }, { 1 } };
        for (size_t i = 0; i < std::size(p); ++i) {
            names.push_back("marker " + std::to_string(i));
            points.push_back(p[i]);
            seen_by.push_back(views[i]);
        }
    }

    // The set seen through the cameras, each first moved by the rigid transform M (4 x 4 by
    // columns): the same pixels, the points moved to M X.
    SetPtr make(const VykMat4* Minv = nullptr) const
    {
        SetPtr set(vyk_markerset_new());
        for (size_t v = 0; v < cameras.size(); ++v) {
            VykMat4 P = cameras[v];
            if (Minv) {
                VykMat4 Q {};
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                        for (int k = 0; k < 4; ++k)
                            Q.m[4 * c + r] += P.m[4 * k + r] * Minv->m[4 * c + k];
                P = Q;
            }
            EXPECT_EQ(vyk_markerset_add_view(set.get(), 100 + int(v), &P), 1);
        }
        for (size_t i = 0; i < names.size(); ++i)
            for (int v : seen_by[i]) {
                const VykVec2 x = project(cameras[v], points[i]);
                EXPECT_EQ(vyk_markerset_add_observation(set.get(), names[i].c_str(), v, &x), 1);
            }
        return set;
    }
};

// Two-view triangulation against OpenCV's triangulatePoints on noisy pixels
// (make_marker_fixtures.py).
TEST(MarkerSet, TriangulationMatchesReference)
{
    std::ifstream in(VYK_TEST_DATA "/triangulation.txt");
    ASSERT_TRUE(in.good());
    int cases = 0;
    in >> cases;
    ASSERT_GT(cases, 0);
    for (int c = 0; c < cases; ++c) {
        int n = 0;
        double p1[12], p2[12];
        in >> n;
        for (double& v : p1)
            in >> v;
        for (double& v : p2)
            in >> v;
        SetPtr set(vyk_markerset_new());
        const VykMat4 P1 = from_rows(p1), P2 = from_rows(p2);
        vyk_markerset_add_view(set.get(), 0, &P1);
        vyk_markerset_add_view(set.get(), 1, &P2);
        std::vector<VykVec3> expected(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            VykVec2 x1, x2;
            in >> x1.x >> x1.y >> x2.x >> x2.y >> expected[i].x >> expected[i].y >> expected[i].z;
            const std::string name = std::string("m") + std::to_string(i);
            vyk_markerset_add_observation(set.get(), name.c_str(), 0, &x1);
            vyk_markerset_add_observation(set.get(), name.c_str(), 1, &x2);
        }
        ASSERT_TRUE(in.good());
        vyk_markerset_triangulate(set.get());
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(testing::Message() << "case " << c << " point " << i);
            VykVec4 X;
            ASSERT_EQ(vyk_markerset_marker_position(set.get(), (std::string("m") + std::to_string(i)).c_str(), &X), 1);
            EXPECT_NEAR(X.x / X.w, expected[i].x, 1e-6);
            EXPECT_NEAR(X.y / X.w, expected[i].y, 1e-6);
            EXPECT_NEAR(X.z / X.w, expected[i].z, 1e-6);
        }
    }
}

TEST(MarkerSet, ExactScenePointsAreRecovered)
{
    Scene scene;
    SetPtr set = scene.make();
    vyk_markerset_triangulate(set.get());
    for (size_t i = 0; i + 1 < scene.names.size(); ++i) {
        SCOPED_TRACE(scene.names[i]);
        VykVec4 X;
        ASSERT_EQ(vyk_markerset_marker_position(set.get(), scene.names[i].c_str(), &X), 1);
        EXPECT_NEAR(X.x / X.w, scene.points[i].x, 1e-7);
        EXPECT_NEAR(X.y / X.w, scene.points[i].y, 1e-7);
        EXPECT_NEAR(X.z / X.w, scene.points[i].z, 1e-7);
        EXPECT_LT(vyk_markerset_marker_error(set.get(), scene.names[i].c_str()), 1e-7);
    }
    for (int v = 0; v < 4; ++v)
        EXPECT_LT(vyk_markerset_view_error(set.get(), v), 1e-7) << v;
    ArrayPtr positions(vyk_markerset_positions(set.get()));
    EXPECT_EQ(vyk_vec4array_count(positions.get()), 6);
    ArrayPtr matrices(vyk_markerset_view_matrices(set.get()));
    ASSERT_EQ(vyk_mat4array_count(matrices.get()), 4);
    VykMat4 M;
    vyk_mat4array_get(matrices.get(), 2, &M);
    EXPECT_EQ(std::memcmp(&M, &scene.cameras[2], sizeof M), 0);
}

TEST(MarkerSet, MarkerSeenOnceIsLeftOut)
{
    Scene scene;
    SetPtr set = scene.make();
    vyk_markerset_triangulate(set.get());
    // "marker 6" is the seventh name and is seen by view 1 only.
    VykVec4 X { -1, -1, -1, -1 };
    EXPECT_EQ(vyk_markerset_marker_position(set.get(), "marker 6", &X), 0);
    EXPECT_TRUE(X.x == 7 && X.y == 7 && X.z == 7 && X.w == 7);
    // View 1 sees markers 0, 1, 2, 4 and 6: four of them count.
    ArrayPtr points(vyk_markerset_view_image_points(set.get(), 1));
    ArrayPtr positions(vyk_markerset_view_positions(set.get(), 1));
    ASSERT_EQ(vyk_vec2array_count(points.get()), 4);
    ASSERT_EQ(vyk_vec4array_count(positions.get()), 4);
    const int expected[] = { 0, 1, 2, 4 };
    for (int j = 0; j < 4; ++j) {
        VykVec2 x;
        VykVec4 p;
        vyk_vec2array_get(points.get(), j, &x);
        vyk_vec4array_get(positions.get(), j, &p);
        const VykVec2 truth = project(scene.cameras[1], scene.points[expected[j]]);
        EXPECT_NEAR(x.x, truth.x, 1e-12);
        EXPECT_NEAR(p.x / p.w, scene.points[expected[j]].x, 1e-7);
    }
    // Its placeholder projects far from where it was seen, but never into the view's error.
    EXPECT_GT(vyk_markerset_marker_error(set.get(), "marker 6"), 1.0);
    EXPECT_LT(vyk_markerset_view_error(set.get(), 1), 1e-7);
    // A view with no triangulated marker has no error.
    SetPtr lone(vyk_markerset_new());
    vyk_markerset_add_view(lone.get(), 0, &scene.cameras[0]);
    const VykVec2 x { 1, 2 };
    vyk_markerset_add_observation(lone.get(), "a", 0, &x);
    vyk_markerset_triangulate(lone.get());
    EXPECT_EQ(vyk_markerset_view_error(lone.get(), 0), 0.0);
    ArrayPtr none(vyk_markerset_positions(lone.get()));
    EXPECT_EQ(vyk_vec4array_count(none.get()), 0);
}

TEST(MarkerSet, ObservationsAreCountedPerMarkerAndView)
{
    Scene scene;
    SetPtr set(vyk_markerset_new());
    vyk_markerset_add_view(set.get(), 7, &scene.cameras[0]);
    vyk_markerset_add_view(set.get(), 9, &scene.cameras[1]);
    EXPECT_EQ(vyk_markerset_view_count(set.get()), 2);
    const VykVec2 a { 10, 20 }, b { 11, 21 }, c { 30, 40 };
    EXPECT_EQ(vyk_markerset_add_observation(set.get(), "twice", 0, &a), 1);
    EXPECT_EQ(vyk_markerset_add_observation(set.get(), "twice", 0, &b), 1);
    EXPECT_EQ(vyk_markerset_add_observation(set.get(), "other", 1, &c), 1);
    // Refused: a view that does not exist, a missing name.
    EXPECT_EQ(vyk_markerset_add_observation(set.get(), "bad", 2, &c), 0);
    EXPECT_EQ(vyk_markerset_add_observation(set.get(), "bad", -1, &c), 0);
    EXPECT_EQ(vyk_markerset_add_observation(set.get(), nullptr, 0, &c), 0);
    PtrArrayPtr twice(vyk_markerset_marker_observations(set.get(), 1));
    ASSERT_EQ(vyk_ptrarray_count(twice.get()), 2);
    EXPECT_EQ(static_cast<VykMarkerObservation*>(vyk_ptrarray_get(twice.get(), 1))->point.x, 11);
    PtrArrayPtr in_view1(vyk_markerset_view_observations(set.get(), 1));
    ASSERT_EQ(vyk_ptrarray_count(in_view1.get()), 1);
    EXPECT_EQ(static_cast<VykMarkerObservation*>(vyk_ptrarray_get(in_view1.get(), 0))->marker, 2);
    // Seen twice (in one view) counts as triangulated.
    VykVec4 X;
    EXPECT_EQ(vyk_markerset_marker_position(set.get(), "twice", &X), 1);
    // Unknown names.
    X = { 5, 6, 7, 8 };
    EXPECT_EQ(vyk_markerset_marker_position(set.get(), "nobody", &X), 0);
    EXPECT_TRUE(X.x == 5 && X.w == 8);
    EXPECT_TRUE(std::isinf(vyk_markerset_marker_error(set.get(), "nobody")));
    // View matrices are replaced in place, ids kept.
    vyk_markerset_set_view_matrix(set.get(), 1, &scene.cameras[2]);
    vyk_markerset_set_view_matrix(set.get(), 5, &scene.cameras[2]);
    const VykMarkerView* v = static_cast<VykMarkerView*>(vyk_array_at(set->views, 1));
    EXPECT_EQ(v->id, 9);
    EXPECT_EQ(std::memcmp(&v->matrix, &scene.cameras[2], sizeof(VykMat4)), 0);
}

TEST(MarkerSet, NamesAreCopied)
{
    Scene scene;
    SetPtr set(vyk_markerset_new());
    vyk_markerset_add_view(set.get(), 0, &scene.cameras[0]);
    char name[16] = "corner";
    const VykVec2 x { 1, 2 };
    vyk_markerset_add_observation(set.get(), name, 0, &x);
    // The caller renames its marker after handing the name over.
    std::strcpy(name, "edge");
    VykVec4 X;
    EXPECT_EQ(vyk_markerset_marker_position(set.get(), "corner", &X), 0);
    EXPECT_TRUE(X.x == 1 && X.w == 1);
    EXPECT_TRUE(std::isinf(vyk_markerset_marker_error(set.get(), "edge")));
    vyk_markerset_add_observation(set.get(), name, 0, &x);
    PtrArrayPtr corner(vyk_markerset_marker_observations(set.get(), 1));
    EXPECT_EQ(vyk_ptrarray_count(corner.get()), 1);
}

TEST(MarkerSet, AlignmentRecoversRigidTransform)
{
    Scene scene;
    // M = rotation about (1, 2, 3) by 0.6 with translation (40, -25, 300).
    double R[9];
    rotation(R, { 1, 2, 3 }, 0.6);
    const double t[3] = { 40, -25, 300 };
    VykMat4 Minv {};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            Minv.m[4 * c + r] = R[3 * c + r]; // R^T
        Minv.m[12 + r] = -(R[r] * t[0] + R[3 + r] * t[1] + R[6 + r] * t[2]);
    }
    Minv.m[15] = 1;
    SetPtr a = scene.make();
    SetPtr b = scene.make(&Minv);
    vyk_markerset_triangulate(a.get());
    vyk_markerset_triangulate(b.get());
    PtrArrayPtr common(vyk_markerset_common_markers(a.get(), b.get()));
    ASSERT_EQ(vyk_ptrarray_count(common.get()), 7);
    VykMat4 out;
    ASSERT_EQ(vyk_markerset_align(a.get(), b.get(), common.get(), &out), 1);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(out.m[4 * c + r], R[3 * r + c], 1e-9) << r << "," << c;
        EXPECT_NEAR(out.m[12 + r], t[r], 1e-6) << r;
        EXPECT_EQ(out.m[4 * r + 3], 0.0);
    }
    EXPECT_EQ(out.m[15], 1.0);

    // Common names: only those both sets hold; with two usable markers there is no transform.
    SetPtr few(vyk_markerset_new());
    for (int v = 0; v < 2; ++v)
        vyk_markerset_add_view(few.get(), v, &scene.cameras[v]);
    for (int i : { 0, 1, 6 })
        for (int v : { 0, 1 }) {
            const VykVec2 x = project(scene.cameras[v], scene.points[i]);
            vyk_markerset_add_observation(few.get(), scene.names[i].c_str(), v, &x);
        }
    const VykVec2 x { 5, 5 };
    vyk_markerset_add_observation(few.get(), "only here", 0, &x);
    vyk_markerset_triangulate(few.get());
    PtrArrayPtr shared(vyk_markerset_common_markers(few.get(), a.get()));
    std::set<std::string> names;
    for (int i = 0; i < vyk_ptrarray_count(shared.get()); ++i)
        names.insert(static_cast<const char*>(vyk_ptrarray_get(shared.get(), i)));
    EXPECT_EQ(names, (std::set<std::string> { "marker 0", "marker 1", "marker 6" }));
    // "marker 6" is triangulated in few but seen once in a: two pairs remain.
    EXPECT_EQ(vyk_markerset_align(few.get(), a.get(), shared.get(), &out), 0);
    PtrArrayPtr empty(vyk_ptrarray_new(1));
    EXPECT_EQ(vyk_markerset_align(a.get(), b.get(), empty.get(), &out), 0);
}

} // namespace
