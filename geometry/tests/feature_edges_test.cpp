/*
 * Checks the feature-edge pipeline on generated meshes: edge angles with hysteresis marking,
 * thinning so no triangle keeps all three edges marked, junction resolution, dropping short
 * curves, triangle distances from marked edges, growing, gap closing and corner cutting, plus
 * small helpers over per-edge values. Flags are one byte per edge of the half-edge structure,
 * indexed by edge number. hysteresis builds flags from the mesh's shape, while grid_line marks
 * chosen edges of a flat grid directly so each step can be tested apart from the angle code.
 */
#include "geometry/feature_edges.h"

#include "atlas_test_support.h"
#include "geometry/half_edge.h"
#include "libvyk/array.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using HdsPtr = std::unique_ptr<V3dHds, decltype(&v3d_hds_free)>;

HdsPtr hds_of(const V3dMesh* mesh)
{
    return HdsPtr(v3d_mesh_hds(mesh), &v3d_hds_free);
}

// Marks edges by hysteresis on their angles with thresholds of 30 and 10 degrees; the test fails
// if the angles cannot be computed.
std::vector<uint8_t> hysteresis(const V3dMesh* mesh, const V3dHds* hds)
{
    std::vector<double> angles(static_cast<size_t>(hds->edge_count));
    std::vector<uint8_t> flags(static_cast<size_t>(hds->edge_count));
    EXPECT_EQ(v3d_edges_angles(mesh, hds, angles.data()), 1);
    v3d_edges_hysteresis(hds, angles.data(), M_PI / 6, M_PI / 18, flags.data());
    return flags;
}

// Flags are 0 or 1, so their sum is the number of marked edges.
int count(const std::vector<uint8_t>& flags)
{
    int n = 0;
    for (uint8_t f : flags)
        n += f;
    return n;
}

// The edges of the horizontal grid line y = row of make_saddle(n), from column first on, count
// of them (flat grid: no two in one triangle).
std::vector<uint8_t> grid_line(const V3dMesh* mesh, const V3dHds* hds, int n, int row, int first, int length)
{
    // Grid line row lies at y = -1 + 2 row / n, e.g. row 5 of n = 10 at y = 0; only edges with
    // both ends on that y and inside the column range, widened by 1e-9, are marked, which excludes
    // diagonals.
    std::vector<uint8_t> flags(static_cast<size_t>(hds->edge_count), 0);
    const double y = -1.0 + 2.0 * row / n;
    for (int e = 0; e < hds->edge_count; ++e) {
        const VykVec3& a = mesh->vertices[hds->edges[e]->vertex];
        const VykVec3& b = mesh->vertices[v3d_hds_end_vertex(hds->edges[e])];
        const double lo = -1.0 + 2.0 * first / n - 1e-9, hi = -1.0 + 2.0 * (first + length) / n + 1e-9;
        if (std::fabs(a.y - y) < 1e-9 && std::fabs(b.y - y) < 1e-9 && std::min(a.x, b.x) >= lo
            && std::max(a.x, b.x) <= hi)
            flags[static_cast<size_t>(e)] = 1;
    }
    return flags;
}

TEST(FeatureEdges, SharpCubeEdgesAreFoundAndSmoothSurfacesHaveNone)
{
    // Edge angles compare the vertex normals opposite an edge, and those of the vertices on a
    // cube edge point half-way between two faces: the marked region is a band one cell wide on
    // either side of every cube edge, which the later steps narrow to curves.
    const int n = 8;
    AtlasMeshPtr cube = make_cube(n);
    HdsPtr hds = hds_of(cube.get());
    std::vector<uint8_t> flags = hysteresis(cube.get(), hds.get());
    auto near_edge = [&](const VykVec3& p, double margin) {
        return (std::fabs(p.x) > 1 - margin) + (std::fabs(p.y) > 1 - margin) + (std::fabs(p.z) > 1 - margin)
            >= 2;
    };
    int along = 0;
    for (int e = 0; e < hds->edge_count; ++e) {
        const VykVec3& a = cube->vertices[hds->edges[e]->vertex];
        const VykVec3& b = cube->vertices[v3d_hds_end_vertex(hds->edges[e])];
        // Two equal coordinates make the edge axis-aligned, and both ends near a cube edge place
        // it on that edge; 12 cube edges of n = 8 segments give 96.
        if (near_edge(a, 1e-9) && near_edge(b, 1e-9) && ((a.x == b.x) + (a.y == b.y) + (a.z == b.z) == 2)) {
            EXPECT_EQ(flags[static_cast<size_t>(e)], 1) << "cube edge " << e;
            ++along;
        }
        if (flags[static_cast<size_t>(e)]) {
            // Each marked edge must have an end within one cell, 2 / n, of a cube edge.
            EXPECT_TRUE(near_edge(a, 2.0 / n + 1e-9) || near_edge(b, 2.0 / n + 1e-9)) << "far edge " << e;
        }
    }
    EXPECT_EQ(along, 12 * n);

    ASSERT_EQ(v3d_edges_thin(hds.get(), flags.data()), 1);
    for (int f = 0; f < hds->face_count; ++f) {
        const V3dHalfEdge* h = hds->faces[f];
        EXPECT_LT(flags[static_cast<size_t>(h->edge)] + flags[static_cast<size_t>(h->next->edge)]
                + flags[static_cast<size_t>(h->prev->edge)],
            3);
    }
    v3d_edges_resolve_junctions(hds.get(), cube->vertices, flags.data());
    for (int v = 0; v < hds->vertex_count; ++v) {
        int around = 0;
        V3dHdsRing ring;
        // Counts the marked edges around each vertex; after junction resolution no vertex may have
        // more than two, so curves do not branch.
        for (V3dHalfEdge* h = v3d_hds_ring_first(&ring, hds->vertices[v]); h; h = v3d_hds_ring_next(&ring))
            around += flags[static_cast<size_t>(h->edge)];
        EXPECT_LE(around, 2) << v;
    }
    EXPECT_GT(count(flags), 0);

    AtlasMeshPtr sphere = make_sphere(24, 48);
    HdsPtr shds = hds_of(sphere.get());
    std::vector<uint8_t> none = hysteresis(sphere.get(), shds.get());
    EXPECT_EQ(count(none), 0);
    // Filled with 7 so the check sees that every entry was written; with no marked edges the call
    // returns 0 and sets each triangle to -2.
    std::vector<int> distances(static_cast<size_t>(sphere->triangle_count), 7);
    EXPECT_EQ(v3d_edges_triangle_distances(shds.get(), none.data(), distances.data()), 0);
    for (int d : distances)
        ASSERT_EQ(d, -2);
}

TEST(FeatureEdges, CurvesShorterThanFifteenEdgesAreDropped)
{
    const int n = 20;
    AtlasMeshPtr grid = make_saddle(n);
    HdsPtr hds = hds_of(grid.get());
    // Lengths 14 and 15 straddle the minimum of 15: the shorter line is removed and the other kept
    // whole.
    for (int length : { 14, 15 }) {
        std::vector<uint8_t> flags = grid_line(grid.get(), hds.get(), n, 10, 2, length);
        ASSERT_EQ(count(flags), length);
        ASSERT_EQ(v3d_edges_drop_short(hds.get(), flags.data(), 15), 1);
        EXPECT_EQ(count(flags), length < 15 ? 0 : length) << length;
    }
}

TEST(FeatureEdges, DistancesGrowInLayersAwayFromTheCurve)
{
    const int n = 10;
    AtlasMeshPtr grid = make_saddle(n);
    HdsPtr hds = hds_of(grid.get());
    // Row 5 of n = 10 is the line y = 0 across the whole grid.
    std::vector<uint8_t> flags = grid_line(grid.get(), hds.get(), n, 5, 0, n);
    std::vector<int> d(static_cast<size_t>(grid->triangle_count));
    const int layers = v3d_edges_triangle_distances(hds.get(), flags.data(), d.data());
    EXPECT_GT(layers, 2);
    // Triangles touching the line (rows 4 and 5 of cells) are at 0; the distance never falls
    // with the cell row's distance from the line, and every triangle is reached.
    for (int t = 0; t < grid->triangle_count; ++t) {
        double cy = 0;
        for (int k = 0; k < 3; ++k)
            cy += grid->vertices[grid->triangles[3 * t + k]].y / 3;
        // The centroid's cell row runs from 0 to 9; rows 4 and 5 touch y = 0, e.g. cy = -0.05
        // gives row 4 and away 0.
        const int row = static_cast<int>(std::floor((cy + 1) * n / 2));
        const int away = row >= 5 ? row - 5 : 4 - row;
        EXPECT_GE(d[static_cast<size_t>(t)], 0);
        if (away == 0) {
            EXPECT_EQ(d[static_cast<size_t>(t)], 0) << t;
        } else {
            EXPECT_GE(d[static_cast<size_t>(t)], away - 1) << t;
        }
    }
}

TEST(FeatureEdges, ThinningLeavesNoTriangleWithThreeFeatureEdges)
{
    const int n = 12;
    AtlasMeshPtr grid = make_saddle(n);
    HdsPtr hds = hds_of(grid.get());
    // A band two cells wide: every edge of the triangles between the lines y = 0 and y = 2 / n.
    std::vector<uint8_t> flags(static_cast<size_t>(hds->edge_count), 0);
    // Every triangle with all corners between y = 0 and y = 2 / n has its three edges marked, so
    // each starts with three marked edges.
    for (int f = 0; f < hds->face_count; ++f) {
        V3dHalfEdge* h = hds->faces[f];
        bool inside = true;
        for (const V3dHalfEdge* s : { h, h->next, h->prev })
            inside = inside && grid->vertices[s->vertex].y > -1e-9
                && grid->vertices[s->vertex].y < 2.0 / n + 1e-9;
        if (inside)
            for (const V3dHalfEdge* s : { h, h->next, h->prev })
                flags[static_cast<size_t>(s->edge)] = 1;
    }
    const int band = count(flags);
    ASSERT_EQ(v3d_edges_thin(hds.get(), flags.data()), 1);
    // Thinning must remove some marked edges but not all of them.
    EXPECT_LT(count(flags), band);
    EXPECT_GT(count(flags), 0);
    for (int f = 0; f < hds->face_count; ++f) {
        const V3dHalfEdge* h = hds->faces[f];
        EXPECT_LT(flags[static_cast<size_t>(h->edge)] + flags[static_cast<size_t>(h->next->edge)]
                + flags[static_cast<size_t>(h->prev->edge)],
            3)
            << f;
    }
}

TEST(FeatureEdges, ValueTools)
{
    // The two 2.0 values tie and v3d_edges_max returns the first, index 1; the threshold is
    // strict, so 0.5 itself is not marked and 3 values pass.
    const double values[6] = { 0.5, 2.0, -1.0, 2.0, 0.1, 1.5 };
    EXPECT_EQ(v3d_edges_max(6, values), 1);
    EXPECT_EQ(v3d_edges_max(0, values), -1);
    uint8_t flags[6];
    EXPECT_EQ(v3d_edges_threshold(6, values, 0.5, flags), 3);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[5], 1);
    const struct {
        double fraction;
        int count;
        uint8_t expected[6];
    } top[] = {
        { 0.0, 0, { 0, 0, 0, 0, 0, 0 } },
        { 0.2, 1, { 0, 1, 0, 0, 0, 0 } }, // ties: the lower index first
        { 0.5, 3, { 0, 1, 0, 1, 0, 1 } },
        { 2.0, 6, { 1, 1, 1, 1, 1, 1 } },
    };
    for (const auto& c : top) {
        EXPECT_EQ(v3d_edges_mark_top(6, values, c.fraction, flags), c.count) << c.fraction;
        for (int e = 0; e < 6; ++e)
            EXPECT_EQ(flags[e], c.expected[e]) << c.fraction << " edge " << e;
    }

    // A single triangle: all three edges on the border.
    const int corners[3] = { 0, 1, 2 };
    HdsPtr tri(v3d_hds_new(3, 1, corners), &v3d_hds_free);
    const double tv[3] = { 3.0, -2.0, 5.0 };
    // With all three edges on the border, the highest value, 5.0, is at edge 2 and the lowest,
    // -2.0, at edge 1.
    EXPECT_EQ(v3d_edges_border_max(tri.get(), tv), 2);
    EXPECT_EQ(v3d_edges_border_min(tri.get(), tv), 1);
}

TEST(FeatureEdges, GrowAndCloseGaps)
{
    const int n = 10;
    AtlasMeshPtr grid = make_saddle(n);
    HdsPtr hds = hds_of(grid.get());
    // One interior edge grows to its two triangles (5 edges), then to their neighbours.
    std::vector<uint8_t> flags = grid_line(grid.get(), hds.get(), n, 5, 5, 1);
    EXPECT_EQ(v3d_edges_grow(hds.get(), flags.data(), 1), 4);
    const int once = count(flags);
    EXPECT_GT(v3d_edges_grow(hds.get(), flags.data(), 1), 0);
    EXPECT_GT(count(flags), once);

    // Two pieces of one line with a gap of one edge are joined; a gap of two is left.
    for (int gap : { 1, 2 }) {
        // Pieces over columns 1 to 4 and from 4 + gap on: a gap of one edge is filled, giving 3 +
        // 3 + 1 = 7, while a gap of two stays at 6.
        std::vector<uint8_t> a = grid_line(grid.get(), hds.get(), n, 5, 1, 3);
        std::vector<uint8_t> b = grid_line(grid.get(), hds.get(), n, 5, 4 + gap, 3);
        for (size_t e = 0; e < a.size(); ++e)
            a[e] |= b[e];
        EXPECT_EQ(v3d_edges_close_gaps(hds.get(), a.data()), gap == 1 ? 1 : 0) << gap;
        EXPECT_EQ(count(a), gap == 1 ? 7 : 6) << gap;
    }
}

} // namespace

namespace {

TEST(FeatureEdges, CornerInsideATriangleMovesToItsThirdEdge)
{
    const int n = 6;
    AtlasMeshPtr grid = make_saddle(n);
    HdsPtr hds = hds_of(grid.get());
    // An interior triangle and one on the border, each with two feature edges meeting at a corner.
    int inner = -1, border = -1;
    for (int f = 0; f < hds->face_count; ++f) {
        V3dHalfEdge* h = hds->faces[f];
        // A half-edge with no mate lies on the border, so the face touches it.
        const bool open = !h->mate || !h->next->mate || !h->prev->mate;
        if (open && border < 0)
            border = f;
        bool deep = true;
        for (const V3dHalfEdge* s : { h, h->next, h->prev })
            deep = deep && std::fabs(grid->vertices[s->vertex].x) < 0.5
                && std::fabs(grid->vertices[s->vertex].y) < 0.5;
        if (deep && inner < 0)
            inner = f;
    }
    ASSERT_GE(inner, 0);
    ASSERT_GE(border, 0);
    for (int f : { inner, border }) {
        const V3dHalfEdge* h = hds->faces[f];
        std::vector<uint8_t> flags(static_cast<size_t>(hds->edge_count), 0);
        // h and h->next share the vertex where h ends, so the two marked edges meet at a corner of
        // the triangle.
        flags[static_cast<size_t>(h->edge)] = flags[static_cast<size_t>(h->next->edge)] = 1;
        v3d_edges_cut_corners(hds.get(), flags.data());
        // Inside the mesh the two edges are replaced by the third, prev; on the border the pair is
        // kept as it was.
        if (f == inner) {
            EXPECT_EQ(count(flags), 1);
            EXPECT_EQ(flags[static_cast<size_t>(h->prev->edge)], 1);
        } else {
            EXPECT_EQ(count(flags), 2);
            EXPECT_EQ(flags[static_cast<size_t>(h->edge)], 1);
        }
    }
}

} // namespace
