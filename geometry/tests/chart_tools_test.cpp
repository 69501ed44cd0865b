/*
 * Checks the chart measuring and editing tools: plane and space areas and border lengths, border
 * overlap counting, alignment of the longest diameter, cutting a ring open and the frame built on
 * a triangle. flat_chart makes a chart whose plane positions are the mesh's x and y, so on a flat
 * mesh the 2D and 3D figures agree until the plane is scaled. make_annulus supplies a surface with
 * a hole for the cut test. Every chart is held in a unique_ptr that calls v3d_chart_free.
 */
#include "geometry/chart_tools.h"

#include "atlas_test_support.h"
#include "geometry/chart.h"
#include "geometry/half_edge.h"
#include "libvyk/vec.h"
#include "libvyk/vec2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using ChartPtr = std::unique_ptr<V3dChart, decltype(&v3d_chart_free)>;

// Gives each chart vertex the mesh vertex's x and y as its plane position, dropping z.
ChartPtr flat_chart(const V3dMesh* mesh)
{
    std::vector<VykVec2> p(static_cast<size_t>(mesh->vertex_count));
    for (int v = 0; v < mesh->vertex_count; ++v)
        p[static_cast<size_t>(v)] = { mesh->vertices[v].x, mesh->vertices[v].y };
    return ChartPtr(
        v3d_chart_from_arrays(mesh->vertex_count, mesh->triangle_count, p.data(), mesh->triangles),
        &v3d_chart_free);
}

// A flat annulus of radii 1 and 2, seg segments round and two rings of quads.
AtlasMeshPtr make_annulus(int seg)
{
    MeshBuilder b;
    // i % seg wraps column seg back to column 0 so the last quads close the ring; j of 0, 1 and 2
    // gives radii 1, 1.5 and 2, e.g. with seg 16, i = 16 gives angle 0 again.
    auto at = [&](int i, int j) {
        const double a = 2 * M_PI * (i % seg) / seg, r = 1.0 + 0.5 * j;
        return b.vertex(r * std::cos(a), r * std::sin(a), 0.0);
    };
    for (int i = 0; i < seg; ++i)
        for (int j = 0; j < 2; ++j)
            b.quad(at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
    return b.take();
}

TEST(ChartTools, MeasuresOfAFlatSquareGrid)
{
    // With z set to 0 the grid is the square of side 2, so the area is 4 and the border length is
    // 8 both in space and in the plane.
    AtlasMeshPtr mesh = make_saddle(4); // [-1, 1]^2
    for (int v = 0; v < mesh->vertex_count; ++v)
        mesh->vertices[v].z = 0.0;
    ChartPtr chart = flat_chart(mesh.get());
    EXPECT_NEAR(v3d_chart_area_3d(chart.get(), mesh->vertices), 4.0, 1e-12);
    EXPECT_NEAR(v3d_chart_area_2d(chart.get()), 4.0, 1e-12);
    EXPECT_NEAR(v3d_chart_border_length_3d(chart.get(), mesh->vertices), 8.0, 1e-12);
    EXPECT_NEAR(v3d_chart_border_length_2d(chart.get()), 8.0, 1e-12);
    // Stretching the plane doubles plane lengths and quadruples plane areas only.
    for (int v = 0; v < chart->vertex_count; ++v)
        vyk_vec2_scale(&chart->positions[v], 2.0);
    EXPECT_NEAR(v3d_chart_area_2d(chart.get()), 16.0, 1e-12);
    EXPECT_NEAR(v3d_chart_border_length_2d(chart.get()), 16.0, 1e-12);
    EXPECT_NEAR(v3d_chart_border_length_3d(chart.get(), mesh->vertices), 8.0, 1e-12);
    // flat_chart keeps the mesh numbering, so the highest id and tag are the last vertex and
    // triangle; a null chart gives -1.
    EXPECT_EQ(v3d_chart_max_id(chart.get()), mesh->vertex_count - 1);
    EXPECT_EQ(v3d_chart_max_tag(chart.get()), mesh->triangle_count - 1);
    EXPECT_EQ(v3d_chart_max_id(nullptr), -1);
    EXPECT_EQ(v3d_chart_border_overlaps(chart.get()), 0);
}

// The second triangle's edge from (3, -1) to (3, 3) crosses the first triangle's border at x = 3;
// mirroring it to x = -3 leaves only the shared vertex 0 in common, which counts as no overlap.
TEST(ChartTools, BorderOverlapIsFound)
{
    // Two triangles joined at vertex 0 only, the second folded back over the first.
    const VykVec2 p[5] = { { 0, 0 }, { 4, 0 }, { 4, 2 }, { 3, -1 }, { 3, 3 } };
    const int corners[6] = { 0, 1, 2, 0, 3, 4 };
    ChartPtr crossing(v3d_chart_from_arrays(5, 2, p, corners), &v3d_chart_free);
    EXPECT_EQ(v3d_chart_border_overlaps(crossing.get()), 1);
    const VykVec2 q[5] = { { 0, 0 }, { 4, 0 }, { 4, 2 }, { -3, -1 }, { -3, 3 } };
    ChartPtr apart(v3d_chart_from_arrays(5, 2, q, corners), &v3d_chart_free);
    EXPECT_EQ(v3d_chart_border_overlaps(apart.get()), 0);
}

TEST(ChartTools, AlignTurnsTheLongestDiameterOntoTheDirection)
{
    // The diameter from (0, 0) to (3, 4) has length 5, and align must keep that length while only
    // turning the chart.
    const VykVec2 p[4] = { { 0, 0 }, { 1, 0.2 }, { 3, 4 }, { 0.5, 1 } }; // diameter from (0, 0) to (3, 4)
    const int corners[6] = { 0, 1, 2, 0, 2, 3 };
    const VykVec2 directions[] = { { 1, 0 }, { 0, 1 }, { -1, 1 }, { 2, -0.5 } };
    for (const VykVec2& d : directions) {
        ChartPtr chart(v3d_chart_from_arrays(4, 2, p, corners), &v3d_chart_free);
        ASSERT_EQ(v3d_chart_align(chart.get(), &d), 1);
        VykVec2 diameter;
        vyk_vec2_sub(&diameter, &chart->positions[2], &chart->positions[0]);
        EXPECT_NEAR(vyk_vec2_length(&diameter), 5.0, 1e-12);
        // A zero cross product means the diameter is parallel to d; the fabs on the dot product
        // accepts it pointing either way along d.
        EXPECT_NEAR(vyk_vec2_cross(&diameter, &d), 0.0, 1e-9);
        EXPECT_GT(std::fabs(vyk_vec2_dot(&diameter, &d)), 0.0);
    }
    const VykVec2 none = { 0, 0 };
    ChartPtr chart(v3d_chart_from_arrays(4, 2, p, corners), &v3d_chart_free);
    // A zero direction gives no angle to turn to, so align returns 0.
    EXPECT_EQ(v3d_chart_align(chart.get(), &none), 0);
}

TEST(ChartTools, CuttingAnAnnulusMakesADisc)
{
    AtlasMeshPtr mesh = make_annulus(16);
    ChartPtr chart = flat_chart(mesh.get());
    // Builds a fresh half-edge structure on each call because the cut changes the chart's corners;
    // V - E + F is 0 for the ring and 1 for a disc.
    auto euler = [&] {
        std::unique_ptr<V3dHds, decltype(&v3d_hds_free)> hds(
            v3d_hds_new(chart->vertex_count, chart->triangle_count, chart->corners), &v3d_hds_free);
        return chart->vertex_count - hds->edge_count + chart->triangle_count;
    };
    ASSERT_EQ(euler(), 0);
    // Inner ring vertex at angle 0 and outer ring vertex at angle 0: a radial path of 2 edges.
    int inner = -1, outer = -1;
    // Keeps only vertices on the positive x axis and picks those at radius 1 and 2, the two ends
    // of the radial path through the middle ring.
    for (int v = 0; v < mesh->vertex_count; ++v) {
        if (std::fabs(mesh->vertices[v].y) > 1e-9 || mesh->vertices[v].x < 0)
            continue;
        if (std::fabs(mesh->vertices[v].x - 1) < 1e-9)
            inner = v;
        if (std::fabs(mesh->vertices[v].x - 2) < 1e-9)
            outer = v;
    }
    const int before = chart->vertex_count;
    // Each of the path's three vertices gets a copy, so V grows by 3 while the two cut edges
    // become four border edges, E growing by 2: 0 + 3 - 2 = 1.
    ASSERT_EQ(v3d_chart_cut(chart.get(), mesh->vertices, inner, outer), 3);
    EXPECT_EQ(chart->vertex_count, before + 3);
    EXPECT_EQ(euler(), 1);
    // The copies stand for the same mesh vertices; every triangle still covers its mesh triangle.
    for (int t = 0; t < chart->triangle_count; ++t)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(chart->ids[chart->corners[3 * t + k]], mesh->triangles[3 * t + k]);
    // The radial edges now lie on the border: cutting along them again finds nothing to open.
    EXPECT_EQ(v3d_chart_cut(chart.get(), mesh->vertices, inner, outer), 0);
    // A path from a vertex to itself has no edges to open, giving 0; an invalid vertex gives -1.
    EXPECT_EQ(v3d_chart_cut(chart.get(), mesh->vertices, inner, inner), 0);
    EXPECT_EQ(v3d_chart_cut(chart.get(), mesh->vertices, -1, outer), -1);
}

TEST(ChartTools, TriangleFrameMapsTheCornersOntoItsAxes)
{
    const VykVec3 p0 = { 1, 2, 3 }, p1 = { 2, 4, 3.5 }, p2 = { 4, 1, 2 };
    // Columns x, y and z sit at m[0..2], m[4..6] and m[8..10], and the origin at m[12..14], so
    // m[12] is p0.x = 1.
    VykMat4 frame;
    ASSERT_EQ(v3d_triangle_frame(&frame, &p0, &p1, &p2), 1);
    // Columns x, y, z are orthonormal and right-handed; p0 + a x = p2; p1 lies at (c, h, 0).
    const VykVec3 x = { frame.m[0], frame.m[1], frame.m[2] }, y = { frame.m[4], frame.m[5], frame.m[6] };
    const VykVec3 z = { frame.m[8], frame.m[9], frame.m[10] };
    VykVec3 xy;
    vyk_vec3_cross(&xy, &x, &y);
    EXPECT_NEAR(vyk_vec3_dot(&x, &y), 0.0, 1e-12);
    EXPECT_NEAR(vyk_vec3_distance(&xy, &z), 0.0, 1e-12);
    VykVec3 d1, d2;
    vyk_vec3_sub(&d1, &p1, &p0);
    vyk_vec3_sub(&d2, &p2, &p0);
    EXPECT_NEAR(vyk_vec3_dot(&d2, &y), 0.0, 1e-12);
    EXPECT_GT(vyk_vec3_dot(&d2, &x), 0.0);
    EXPECT_GT(vyk_vec3_dot(&d1, &y), 0.0);
    EXPECT_NEAR(vyk_vec3_dot(&d1, &z), 0.0, 1e-12);
    EXPECT_EQ(frame.m[12], 1.0);
    const VykVec3 same = p0;
    // With p2 equal to p0 the triangle has no area, so the call returns 0 and leaves m[0] at 1 and
    // the translation x at 0, as in an identity.
    EXPECT_EQ(v3d_triangle_frame(&frame, &p0, &p1, &same), 0);
    EXPECT_EQ(frame.m[0], 1.0);
    EXPECT_EQ(frame.m[12], 0.0);
}

} // namespace
