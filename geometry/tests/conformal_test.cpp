/*
 * Checks the least-squares conformal map v3d_chart_lscm with two pinned vertices. Charts are built
 * from mesh triangles with no positions, and the map writes one plane position per vertex. The
 * cases cover a flat sheared grid, which must come back exactly up to a mirror, curved patches,
 * which must have no flipped triangles, bad arguments, which must return 0 and change nothing, and
 * triangles with no area, which must not spoil the rest.
 */
#include "geometry/conformal.h"

#include "atlas_test_support.h"
#include "geometry/chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using ChartPtr = std::unique_ptr<V3dChart, decltype(&v3d_chart_free)>;

ChartPtr chart_of(const V3dMesh* mesh)
{
    // Passing nullptr leaves positions at zero; the bad-argument test relies on x still being 0
    // after failed calls.
    return ChartPtr(v3d_chart_from_arrays(mesh->vertex_count, mesh->triangle_count, nullptr, mesh->triangles),
        &v3d_chart_free);
}

// Index of the mesh vertex nearest to (x, y, *).
int nearest(const V3dMesh* mesh, double x, double y)
{
    // The strict < keeps the lowest index among vertices at equal distance.
    int best = 0;
    double d = 1e300;
    for (int v = 0; v < mesh->vertex_count; ++v) {
        const double e = std::hypot(mesh->vertices[v].x - x, mesh->vertices[v].y - y);
        if (e < d) {
            d = e;
            best = v;
        }
    }
    return best;
}

TEST(Conformal, FlatPatchIsReproducedUpToTheMirrorOfItsFrame)
{
    // A flat grid with its triangles facing +z; the map turns it over (charts run clockwise), so
    // pins at (x, -y) make every vertex land at (x, -y).
    AtlasMeshPtr mesh = make_saddle(8);
    for (int v = 0; v < mesh->vertex_count; ++v) {
        mesh->vertices[v].z = 0.0;
        // Shear the grid so the equations are not all alike.
        mesh->vertices[v].x += 0.3 * mesh->vertices[v].y * mesh->vertices[v].y;
    }
    ChartPtr chart = chart_of(mesh.get());
    // The shear moves the corner (1, 1) to x = 1 + 0.3 * 1 * 1 = 1.3, so the pins sit on opposite
    // corners of the sheared grid.
    const int pins[2] = { nearest(mesh.get(), -1, -1), nearest(mesh.get(), 1.3, 1) };
    VykVec2 at[2];
    for (int k = 0; k < 2; ++k)
        at[k] = { mesh->vertices[pins[k]].x, -mesh->vertices[pins[k]].y };
    ASSERT_EQ(v3d_chart_lscm(chart.get(), mesh->vertices, 2, pins, at), 1);
    for (int v = 0; v < mesh->vertex_count; ++v) {
        EXPECT_NEAR(chart->positions[v].x, mesh->vertices[v].x, 1e-5) << v;
        EXPECT_NEAR(chart->positions[v].y, -mesh->vertices[v].y, 1e-5) << v;
    }
    // A pinned vertex must land exactly on its target, not only within the solver's tolerance.
    EXPECT_EQ(chart->positions[pins[1]].x, at[1].x);
}

TEST(Conformal, DiscLikePatchUnfoldsWithoutFlips)
{
    const struct {
        const char* name;
        int n;
        double bend; // how far the patch curls
    } cases[] = { { "saddle", 12, 1.0 }, { "deep saddle", 16, 2.5 }, { "cap", 14, -1.0 } };
    for (const auto& c : cases) {
        AtlasMeshPtr mesh = make_saddle(c.n);
        for (int v = 0; v < mesh->vertex_count; ++v) {
            VykVec3& p = mesh->vertices[v];
            // A negative bend makes a downward paraboloid cap; otherwise the saddle's height is
            // scaled by bend.
            p.z = c.bend < 0 ? -0.6 * (p.x * p.x + p.y * p.y) : c.bend * p.z;
        }
        ChartPtr chart = chart_of(mesh.get());
        const int pins[2] = { nearest(mesh.get(), -1, 0), nearest(mesh.get(), 1, 0) };
        const VykVec2 at[2] = { { 0, 0 }, { 1, 0 } };
        ASSERT_EQ(v3d_chart_lscm(chart.get(), mesh->vertices, 2, pins, at), 1) << c.name;
        for (int t = 0; t < chart->triangle_count; ++t) {
            const int* k = chart->corners + 3 * t;
            // Corners are passed in reverse order because the map turns triangles over; a positive
            // orient then means no triangle is flipped.
            EXPECT_GT(
                exact::orient(chart->positions[k[2]], chart->positions[k[1]], chart->positions[k[0]]), 0)
                << c.name << " triangle " << t;
        }
    }
}

TEST(Conformal, BadArgumentsLeaveTheChartUnchanged)
{
    AtlasMeshPtr mesh = make_saddle(3);
    ChartPtr chart = chart_of(mesh.get());
    // Index vertex_count is one past the last vertex, so the pin is out of range.
    const int outside[2] = { 0, mesh->vertex_count };
    const VykVec2 at[2] = { { 0, 0 }, { 1, 0 } };
    EXPECT_EQ(v3d_chart_lscm(chart.get(), mesh->vertices, 2, outside, at), 0);
    EXPECT_EQ(v3d_chart_lscm(chart.get(), nullptr, 2, outside, at), 0);
    // A corner of -1 makes the triangle list invalid, so the third call must fail too.
    chart->corners[4] = -1;
    const int pins[2] = { 0, 1 };
    EXPECT_EQ(v3d_chart_lscm(chart.get(), mesh->vertices, 2, pins, at), 0);
    for (int v = 0; v < chart->vertex_count; ++v)
        EXPECT_EQ(chart->positions[v].x, 0.0);
}

TEST(Conformal, TrianglesWithoutAreaAddNothing)
{
    // Two triangles of a unit square and a third whose corners lie on one line.
    const VykVec3 p[5] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 2, 0, 0 } };
    // Triangle 0, 1, 4 lies along the x axis, so its area is zero.
    const int corners[9] = { 0, 1, 2, 0, 2, 3, 0, 1, 4 };
    ChartPtr chart(v3d_chart_from_arrays(5, 3, nullptr, corners), &v3d_chart_free);
    const int pins[2] = { 0, 1 };
    const VykVec2 at[2] = { { 0, 0 }, { 1, 0 } };
    ASSERT_EQ(v3d_chart_lscm(chart.get(), p, 2, pins, at), 1);
    // Vertex 2 lands at (1, -1), the mirror image of (1, 1), as in the flat-patch test.
    EXPECT_NEAR(chart->positions[2].x, 1.0, 1e-6);
    EXPECT_NEAR(chart->positions[2].y, -1.0, 1e-6);
    // Vertex 4 is only in the zero-area triangle, so its position is only checked to be finite.
    EXPECT_TRUE(std::isfinite(chart->positions[4].x) && std::isfinite(chart->positions[4].y));
}

} // namespace
