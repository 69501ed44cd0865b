/*
 * Tests the half-edge connectivity that v3d_hds_new builds from a vertex count and a flat list of
 * triangle corners. Small meshes are used: a lone triangle, a tetrahedron, several pairing cases,
 * and two tetrahedra that share one vertex. Each is checked against exact counts of half-edges,
 * edges and unmated half-edges, against the neighbours met by walking each vertex's ring, and
 * against the mate and ring invariants in expect_mates_consistent. Further tests cover rejection
 * of bad input, the manifold flags, labelling of components, shortest edge-path distances from
 * seeds, and descent along those distances.
 */
#include "geometry/half_edge.h"

#include "libvyk/array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace {

using HdsPtr = std::unique_ptr<V3dHds, decltype(&v3d_hds_free)>;

// The triangle count is corners.size() / 3, so any corners past the last full multiple of three
// are dropped.
HdsPtr build(int vertices, const std::vector<int>& corners)
{
    return HdsPtr(v3d_hds_new(vertices, static_cast<int>(corners.size() / 3), corners.data()), &v3d_hds_free);
}

// A multiset keeps a neighbour met twice as two entries, which a plain set would merge, so
// repeated ring steps show up in the comparison.
std::multiset<int> ring_neighbours(const V3dHds* hds, int v)
{
    std::multiset<int> out;
    V3dHdsRing ring;
    for (V3dHalfEdge* h = v3d_hds_ring_first(&ring, hds->vertices[v]); h; h = v3d_hds_ring_next(&ring))
        out.insert(ring.neighbour);
    return out;
}

// Every mate pair runs between the same vertices in opposite directions and shares its edge.
void expect_mates_consistent(const V3dHds* hds)
{
    // Each half-edge's edge index must lie in 0 to edge_count - 1. Border half-edges, which have
    // no mate, skip the pairing checks.
    for (int i = 0; i < hds->halfedge_count; ++i) {
        const V3dHalfEdge* h = hds->halfedges + i;
        ASSERT_GE(h->edge, 0);
        ASSERT_LT(h->edge, hds->edge_count);
        if (!h->mate)
            continue;
        EXPECT_EQ(h->mate->mate, h);
        EXPECT_EQ(h->mate->vertex, v3d_hds_end_vertex(h));
        EXPECT_EQ(v3d_hds_end_vertex(h->mate), h->vertex);
        EXPECT_EQ(h->mate->edge, h->edge);
    }
    // Each half-edge sits in the ring of its start vertex exactly once.
    std::vector<int> seen(static_cast<size_t>(hds->halfedge_count), 0);
    // A ring is followed through ring_next until it returns to the entry or reaches null. seen
    // counts each visit by the half-edge's index in the halfedges array.
    for (int v = 0; v < hds->vertex_count; ++v) {
        const V3dHalfEdge* entry = hds->vertices[v];
        for (const V3dHalfEdge* h = entry; h;) {
            EXPECT_EQ(h->vertex, v);
            ++seen[static_cast<size_t>(h - hds->halfedges)];
            h = h->ring_next;
            if (h == entry)
                break;
        }
    }
    for (int count : seen)
        EXPECT_EQ(count, 1);
}

// Each of the four faces runs an edge in the opposite direction to its neighbour face, so all 12
// half-edges pair up into 6 edges.
const std::vector<int> kTetrahedron = { 0, 2, 1, 0, 1, 3, 1, 2, 3, 2, 0, 3 };

TEST(HalfEdge, SingleTriangleIsAllBorder)
{
    HdsPtr hds = build(3, { 0, 1, 2 });
    ASSERT_TRUE(hds);
    EXPECT_EQ(hds->halfedge_count, 3);
    EXPECT_EQ(hds->edge_count, 3);
    // One triangle has no mates, so it is not closed and every vertex's entry half-edge is a
    // border half-edge.
    EXPECT_EQ(v3d_hds_is_closed(hds.get()), 0);
    for (int v = 0; v < 3; ++v) {
        ASSERT_NE(hds->vertices[v], nullptr);
        EXPECT_EQ(hds->vertices[v]->mate, nullptr);
        std::multiset<int> expected;
        for (int w = 0; w < 3; ++w)
            if (w != v)
                expected.insert(w);
        EXPECT_EQ(ring_neighbours(hds.get(), v), expected) << "vertex " << v;
    }
    expect_mates_consistent(hds.get());
    VykIntArray* border = v3d_hds_border_vertices(hds.get());
    ASSERT_NE(border, nullptr);
    ASSERT_EQ(vyk_intarray_count(border), 3);
    // The border vertices come back in index order 0, 1, 2.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(*static_cast<int*>(vyk_array_at(border, i)), i);
    vyk_intarray_free(border);
}

TEST(HalfEdge, ClosedTetrahedron)
{
    HdsPtr hds = build(4, kTetrahedron);
    ASSERT_TRUE(hds);
    EXPECT_EQ(hds->halfedge_count, 12);
    EXPECT_EQ(hds->edge_count, 6);
    EXPECT_EQ(v3d_hds_is_closed(hds.get()), 1);
    expect_mates_consistent(hds.get());
    // The flags start at 9, so a 0 afterwards shows that check_manifold wrote each one.
    int flags[4] = { 9, 9, 9, 9 };
    EXPECT_EQ(v3d_hds_check_manifold(hds.get(), flags), 0);
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(flags[v], 0);
        EXPECT_EQ(v3d_hds_valence(hds.get(), v), 3);
        std::multiset<int> others;
        for (int w = 0; w < 4; ++w)
            if (w != v)
                others.insert(w);
        EXPECT_EQ(ring_neighbours(hds.get(), v), others);
    }
    // Every edge is found from both ends and joins the two vertices asked for.
    for (int u = 0; u < 4; ++u) {
        for (int v = 0; v < 4; ++v) {
            if (u == v)
                continue;
            V3dHalfEdge* h = v3d_hds_find_edge(hds.get(), u, v);
            ASSERT_NE(h, nullptr);
            std::set<int> ends = { h->vertex, v3d_hds_end_vertex(h) };
            EXPECT_EQ(ends, (std::set<int> { u, v }));
        }
    }
}

TEST(HalfEdge, PairingRules)
{
    struct Case {
        const char* name;
        int vertices;
        std::vector<int> corners;
        int edges;
        int unmated;
    };
    // Traced counts: the consistent pair has 6 half-edges and mates 1->2 with 2->1, giving 5 edges
    // with 4 unmated. The inconsistent pair runs 1->2 twice, so there are 6 edges and 6 unmated.
    // The degenerate face 0->0, 0->1, 1->0 mates its last two half-edges, giving 2 edges with 1
    // unmated.
    const Case cases[] = {
        { "consistent pair", 4, { 0, 1, 2, 2, 1, 3 }, 5, 4 },
        { "inconsistent pair gets no mates", 4, { 0, 1, 2, 1, 2, 3 }, 6, 6 },
        // Three faces on edge 0-1: the first two pair, the third stays on the border.
        { "non-manifold edge", 5, { 0, 1, 2, 1, 0, 3, 0, 1, 4 }, 8, 7 },
        { "unused vertex", 4, { 0, 1, 2 }, 3, 3 },
        { "degenerate face", 3, { 0, 0, 1 }, 2, 1 },
    };
    for (const Case& c : cases) {
        HdsPtr hds = build(c.vertices, c.corners);
        ASSERT_TRUE(hds) << c.name;
        int unmated = 0;
        for (int i = 0; i < hds->halfedge_count; ++i)
            unmated += hds->halfedges[i].mate == nullptr;
        EXPECT_EQ(hds->edge_count, c.edges) << c.name;
        EXPECT_EQ(unmated, c.unmated) << c.name;
        // Each entry of edges points at a half-edge that carries that entry's own edge index.
        for (int e = 0; e < hds->edge_count; ++e)
            EXPECT_EQ(hds->edges[e]->edge, e) << c.name;
        // Border vertices point at a border half-edge.
        for (int v = 0; v < c.vertices; ++v) {
            const V3dHalfEdge* entry = hds->vertices[v];
            if (!entry)
                continue;
            bool has_border = false;
            for (const V3dHalfEdge* h = entry;;) {
                has_border |= h->mate == nullptr;
                h = h->ring_next;
                if (h == entry)
                    break;
            }
            // The entry half-edge of a vertex is a border half-edge exactly when its ring contains
            // one.
            EXPECT_EQ(entry->mate == nullptr, has_border) << c.name << " vertex " << v;
        }
    }
}

TEST(HalfEdge, RejectsBadInput)
{
    const int good[3] = { 0, 1, 2 };
    const int negative[3] = { 0, -1, 2 };
    const int beyond[3] = { 0, 1, 3 };
    // Negative corners, corners at or past the vertex count, negative counts, and null corners
    // with a nonzero triangle count all give null. Zero vertices, zero triangles and null corners
    // give an empty structure.
    EXPECT_EQ(v3d_hds_new(3, 1, negative), nullptr);
    EXPECT_EQ(v3d_hds_new(3, 1, beyond), nullptr);
    EXPECT_EQ(v3d_hds_new(-1, 1, good), nullptr);
    EXPECT_EQ(v3d_hds_new(3, -1, good), nullptr);
    EXPECT_EQ(v3d_hds_new(3, 1, nullptr), nullptr);
    HdsPtr empty(v3d_hds_new(0, 0, nullptr), &v3d_hds_free);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->edge_count, 0);
    // v3d_hds_free accepts null, and lookups on the empty structure return null or 0 even for a
    // vertex index past its end.
    v3d_hds_free(nullptr);
    EXPECT_EQ(v3d_hds_find_edge(empty.get(), 0, 1), nullptr);
    EXPECT_EQ(v3d_hds_valence(empty.get(), 5), 0);
}

TEST(HalfEdge, ManifoldCheckFindsBadVertices)
{
    // Two tetrahedra sharing only vertex 0: that vertex has two separate fans.
    std::vector<int> corners = kTetrahedron;
    // The second tetrahedron uses vertices 0, 4, 5 and 6, so vertex 0 is the only one shared with
    // the first.
    for (int k : { 0, 5, 4, 0, 4, 6, 4, 5, 6, 5, 0, 6 })
        corners.push_back(k);
    // Vertex 7 is used by no face; the open fan of a lone triangle (8, 9, 10) fails as well.
    for (int k : { 8, 9, 10 })
        corners.push_back(k);
    HdsPtr hds = build(11, corners);
    ASSERT_TRUE(hds);
    std::vector<int> flags(11, -1);
    // Five vertices are flagged 1: vertex 0 for its two fans, 7 for being unused, and 8, 9 and 10
    // for their open fan. Vertices 1 to 6 have closed single fans and are flagged 0.
    EXPECT_EQ(v3d_hds_check_manifold(hds.get(), flags.data()), 5);
    EXPECT_EQ(flags, (std::vector<int> { 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1 }));
}

TEST(HalfEdge, LabelsComponentsAndMeasuresDistances)
{
    // A strip of two triangles (0..3) and a separate triangle (4..6).
    HdsPtr hds = build(7, { 0, 1, 2, 2, 1, 3, 4, 5, 6 });
    ASSERT_TRUE(hds);
    std::vector<int> labels(7, 0);
    // Labelling from vertex 0 with label 5 marks the four vertices of the strip and returns 4. A
    // second call finds them already labelled 5 and returns 0, and a start vertex out of range
    // returns -1.
    EXPECT_EQ(v3d_hds_label(hds.get(), labels.data(), 0, 5), 4);
    EXPECT_EQ(labels, (std::vector<int> { 5, 5, 5, 5, 0, 0, 0 }));
    EXPECT_EQ(v3d_hds_label(hds.get(), labels.data(), 0, 5), 0);
    EXPECT_EQ(v3d_hds_label(hds.get(), labels.data(), 99, 5), -1);

    // Unit square split along 1-2; vertex 3 is two edges from 0 through 1 or 2 (length 2) and
    // must not take the shorter diagonal path that does not exist.
    const VykVec3 positions[7]
        = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 }, { 5, 5, 5 }, { 6, 5, 5 }, { 5, 6, 5 } };
    std::vector<double> distances(7);
    std::vector<int> predecessors(7);
    const int seed = 0;
    // From seed 0, the edges 0-1 and 0-2 have length 1 and vertex 3 is reached at 1 + 1 = 2. The
    // separate triangle is never reached, so vertex 4 keeps 1e10 and predecessor -1.
    EXPECT_EQ(
        v3d_hds_distances(hds.get(), positions, nullptr, &seed, 1, distances.data(), predecessors.data()), 3);
    EXPECT_DOUBLE_EQ(distances[0], 0.0);
    EXPECT_DOUBLE_EQ(distances[1], 1.0);
    EXPECT_DOUBLE_EQ(distances[2], 1.0);
    EXPECT_DOUBLE_EQ(distances[3], 2.0);
    EXPECT_EQ(predecessors[0], -1);
    EXPECT_TRUE(predecessors[3] == 1 || predecessors[3] == 2);
    EXPECT_EQ(distances[4], 1e10);
    EXPECT_EQ(predecessors[4], -1);

    // Descending from 3 over the distances walks to a vertex next to the seed.
    VykPtrArray* path = v3d_hds_descend(hds.get(), distances.data(), 3);
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(vyk_ptrarray_count(path), 1);
    const auto* step = static_cast<const V3dHalfEdge*>(vyk_ptrarray_get(path, 0));
    std::set<int> ends = { step->vertex, v3d_hds_end_vertex(step) };
    EXPECT_TRUE(ends.count(3) == 1 && (ends.count(1) == 1 || ends.count(2) == 1));
    vyk_ptrarray_free(path);
    // v3d_hds_dump runs here with no check on what it prints.
    v3d_hds_dump(hds.get());
}

} // namespace
