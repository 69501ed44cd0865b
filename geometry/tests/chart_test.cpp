/*
 * Tests of the chart module: building single charts, merging and removing charts in a list,
 * writing a list to a chunked stream and reading it back, refusing damaged input, checking ids and
 * tags against a mesh, turning a chart upright, and splitting a mesh into charts along texture
 * seams. The deleters wrap chart lists and memory streams so each test frees them on every exit.
 * sample_list builds the same two-chart list for every test that uses it. The damage test's byte
 * offsets rely on the chunk layout whose total size the round-trip test asserts.
 */
#include "geometry/chart.h"

#include "atlas_test_support.h"
#include "libvyk/chunk.h"
#include "libvyk/stream_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

struct ListDeleter {
    // The charts are freed before the list, since they are reached through it.
    void operator()(V3dChartList* list) const
    {
        v3d_chartlist_free_charts(list);
        v3d_chartlist_free(list);
    }
};
using ListPtr = std::unique_ptr<V3dChartList, ListDeleter>;
using StreamPtr = std::unique_ptr<VykStream, decltype(&vyk_memstream_free)>;

// Given a vector, the stream is opened over its bytes for reading; otherwise it starts empty, for
// writing.
StreamPtr memstream(std::vector<uint8_t>* bytes = nullptr)
{
    if (bytes)
        return StreamPtr(
            vyk_memstream_new(bytes->data(), static_cast<int64_t>(bytes->size())), &vyk_memstream_free);
    return StreamPtr(vyk_memstream_new(nullptr, 0), &vyk_memstream_free);
}

// Copies the written bytes out, so they can be damaged or fed to a fresh reading stream.
std::vector<uint8_t> contents(VykStream* stream)
{
    const uint8_t* data = vyk_memstream_get_data(stream);
    return std::vector<uint8_t>(data, data + vyk_memstream_get_size(stream));
}

// The counts are compared first, so each memcmp covers the same length in both charts; positions
// are compared bit for bit, so the doubles must match exactly.
bool same_chart(const V3dChart* a, const V3dChart* b)
{
    return a->vertex_count == b->vertex_count && a->triangle_count == b->triangle_count
        && std::memcmp(a->ids, b->ids, sizeof(int) * a->vertex_count) == 0
        && std::memcmp(a->positions, b->positions, sizeof(VykVec2) * a->vertex_count) == 0
        && std::memcmp(a->tags, b->tags, sizeof(int) * a->triangle_count) == 0
        && std::memcmp(a->corners, b->corners, sizeof(int) * 3 * a->triangle_count) == 0;
}

// Two charts: a quad split in two, and a single triangle with ids and tags of its own.
ListPtr sample_list()
{
    ListPtr list(v3d_chartlist_new(0));
    const VykVec2 quad[4] = { { 0, 0 }, { 1.5, 0 }, { 1.5, 2.25 }, { 0, 2.25 } };
    const int corners[6] = { 0, 1, 2, 0, 2, 3 };
    // Through v3d_chart_from_arrays the ids and tags come out as the vertex and triangle indices
    // (0..3 and 0..1), as the merge test's expected values show.
    v3d_chartlist_append(list.get(), v3d_chart_from_arrays(4, 2, quad, corners));
    V3dChart* tri = v3d_chart_new(0, 0);
    const VykVec2 p[3] = { { -1, 0.5 }, { 3, 0.5 }, { 1, 7 } };
    for (int k = 0; k < 3; ++k)
        v3d_chart_add_vertex(tri, 10 + k, &p[k]);
    // Tag 7 with corners (2, 0, 1); the ids run 10..12.
    v3d_chart_add_triangle(tri, 7, 2, 0, 1);
    v3d_chartlist_append(list.get(), tri);
    return list;
}

// Starting from capacity 1, 200 vertices make the arrays double through 2, 4, ..., 128 to 256.
// Each add returns the new element's index.
TEST(Chart, ArraysGrowByDoublingAndKeepTheirContents)
{
    V3dChart* chart = v3d_chart_new(1, 1);
    ASSERT_NE(chart, nullptr);
    for (int v = 0; v < 200; ++v) {
        const VykVec2 p = { 1.0 * v, -1.0 * v };
        ASSERT_EQ(v3d_chart_add_vertex(chart, 1000 + v, &p), v);
    }
    for (int t = 0; t < 150; ++t)
        ASSERT_EQ(v3d_chart_add_triangle(chart, 5 * t, t, t + 1, t + 2), t);
    EXPECT_EQ(chart->vertex_capacity, 256);
    EXPECT_EQ(chart->ids[199], 1199);
    EXPECT_EQ(chart->positions[123].y, -123.0);
    EXPECT_EQ(chart->tags[149], 745);
    EXPECT_EQ(chart->corners[3 * 149 + 2], 151);
    // A null position is stored as the origin.
    EXPECT_EQ(v3d_chart_add_vertex(chart, 0, nullptr), 200);
    EXPECT_EQ(chart->positions[200].x, 0.0);

    V3dChart* copy = v3d_chart_duplicate(chart);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(same_chart(chart, copy));
    v3d_chart_free(copy);
    v3d_chart_free(chart);
    // A null chart gives -1 and a negative count gives no chart.
    EXPECT_EQ(v3d_chart_add_vertex(nullptr, 0, nullptr), -1);
    EXPECT_EQ(v3d_chart_from_arrays(-1, 0, nullptr, nullptr), nullptr);
}

TEST(ChartList, RemoveAndMergeKeepOrderAndShiftIdsAndTags)
{
    ListPtr list = sample_list();
    ListPtr other = sample_list();
    // The other list is released and never freed by the test, so the merge takes it over.
    V3dChartList* raw_other = other.release();
    // Ids are shifted by 100 and tags by 50: the copied quad's id 3 becomes 103 and tag 1 becomes
    // 51; the triangle's id 10 becomes 110 and tag 7 becomes 57.
    ASSERT_EQ(v3d_chartlist_merge(list.get(), raw_other, 100, 50), 1);
    ASSERT_EQ(list->count, 4);
    EXPECT_EQ(list->charts[2]->ids[3], 103);
    EXPECT_EQ(list->charts[2]->tags[1], 51);
    EXPECT_EQ(list->charts[3]->ids[0], 110);
    EXPECT_EQ(list->charts[3]->tags[0], 57);
    EXPECT_EQ(list->charts[0]->ids[3], 3); // the receiving list's charts stay as they were

    V3dChart* second = list->charts[1];
    // Removing hands the chart back for the caller to free, and the later charts move down by one.
    EXPECT_EQ(v3d_chartlist_remove(list.get(), 1), second);
    v3d_chart_free(second);
    ASSERT_EQ(list->count, 3);
    EXPECT_EQ(list->charts[1]->ids[0], 100);
    // With 3 charts left, index 3 is out of range and yields nothing.
    EXPECT_EQ(v3d_chartlist_remove(list.get(), 3), nullptr);
}

TEST(ChartList, WrittenAndReadBackEqualInBothByteOrders)
{
    for (int order : { 1, 0 }) {
        ListPtr list = sample_list();
        StreamPtr out = memstream();
        vyk_stream_set_byte_order(out.get(), order);
        ASSERT_EQ(v3d_chartlist_write(list.get(), out.get()), 1);
        // For the quad, 16 + 80 + 32 = 128 bytes; for the triangle, 16 + 60 + 16 = 92 bytes; with
        // the 8-byte header that makes 228.
        std::vector<uint8_t> bytes = contents(out.get());
        // Container header plus the two chart chunks of 16 + 20 nv + 16 nt bytes.
        EXPECT_EQ(bytes.size(), 8u + (16 + 80 + 32) + (16 + 60 + 16));

        StreamPtr in = memstream(&bytes);
        vyk_stream_set_byte_order(in.get(), order);
        ListPtr back(v3d_chartlist_read(in.get()));
        ASSERT_TRUE(back);
        ASSERT_EQ(back->count, 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(same_chart(list->charts[i], back->charts[i])) << "order " << order << " chart " << i;
        // The reader must consume the whole container, not stop after the charts.
        EXPECT_EQ(vyk_stream_tell(in.get()), static_cast<int64_t>(bytes.size()));
    }
}

// The container is built by hand, so a u32 child and a double child surround the chart; the reader
// must skip both and return only the chart.
TEST(ChartList, ReaderSkipsForeignChildren)
{
    ListPtr list = sample_list();
    StreamPtr out = memstream();
    VykChunk chunk {};
    vyk_chunk_begin(&chunk, V3D_CHARTLIST_CHUNK_TAG, out.get());
    vyk_chunk_write_u32(0x123, 77, out.get());
    v3d_chart_write(list->charts[1], out.get());
    vyk_chunk_write_double(0x124, 1.5, out.get());
    vyk_chunk_end(&chunk, out.get());
    std::vector<uint8_t> bytes = contents(out.get());
    StreamPtr in = memstream(&bytes);
    ListPtr back(v3d_chartlist_read(in.get()));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->count, 1);
    EXPECT_TRUE(same_chart(back->charts[0], list->charts[1]));
}

// Overwrites four bytes at the given offset in host byte order; each damaged value only needs to
// differ from the good one.
void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    std::memcpy(&b[at], &v, 4);
}

TEST(ChartList, DamagedDataIsRefusedCleanly)
{
    ListPtr list = sample_list();
    StreamPtr out = memstream();
    ASSERT_EQ(v3d_chartlist_write(list.get(), out.get()), 1);
    const std::vector<uint8_t> good = contents(out.get());
    const size_t chart0 = 8; // first chart chunk
    // The container header is 8 bytes and the chart header 16, followed by 4 vertex records of 20
    // bytes, so the first triangle record starts at 8 + 16 + 80 = 104.
    const size_t tri0 = chart0 + 16 + 20 * 4; // its first triangle record
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        { "foreign container tag", [](auto& b) { put_u32(b, 0, 0x80400051u); } },
        { "chart size not 16 + 20 nv + 16 nt", [&](auto& b) { put_u32(b, chart0 + 4, 16 + 80 + 32 + 4); } },
        { "vertex count disagreeing with the size", [&](auto& b) { put_u32(b, chart0 + 8, 5); } },
        // 16 + 20 nv + 16 nt equals the true size modulo 2^32: only a 64-bit check refuses it.
        { "counts whose size wraps in 32 bits", [&](auto& b) { put_u32(b, chart0 + 8, 0x40000004u); } },
        { "corner beyond the vertices", [&](auto& b) { put_u32(b, tri0 + 8, 4); } },
        { "negative corner", [&](auto& b) { put_u32(b, tri0 + 12, 0xFFFFFFFFu); } },
        { "container longer than the data",
            [](auto& b) { put_u32(b, 4, static_cast<uint32_t>(b.size() + 16)); } },
        { "truncated", [](auto& b) { b.resize(b.size() - 5); } },
        { "child running past the container", [&](auto& b) { put_u32(b, 4, 8 + 20); } },
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        StreamPtr in = memstream(&bytes);
        EXPECT_EQ(v3d_chartlist_read(in.get()), nullptr) << c.what;
    }
    // Every strict prefix, the empty one included, must be refused.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(cut));
        StreamPtr in = memstream(&bytes);
        EXPECT_EQ(v3d_chartlist_read(in.get()), nullptr) << "prefix of " << cut << " bytes";
    }
}

TEST(ChartList, IdsAndTagsAreCheckedAgainstTheMesh)
{
    // 13 vertices and 8 triangles name ids 0..12 and tags 0..7 exactly, so lowering either count
    // by one, or using a negative id, must fail the check.
    ListPtr list = sample_list(); // ids up to 12, tags up to 7
    AtlasMeshPtr mesh = own_mesh(v3d_mesh_new(0, 0, 0));
    for (int v = 0; v < 13; ++v)
        v3d_mesh_add_vertex(mesh.get(), nullptr);
    for (int t = 0; t < 8; ++t)
        v3d_mesh_add_triangle(mesh.get(), 0, 1, 2, 0, 0, 0);
    EXPECT_EQ(v3d_chartlist_check_mesh(list.get(), mesh.get()), 1);
    // The mesh counts are changed in place to probe each bound, and restored before the next
    // probe.
    mesh->triangle_count = 7; // tag 7 no longer names a triangle
    EXPECT_EQ(v3d_chartlist_check_mesh(list.get(), mesh.get()), 0);
    mesh->triangle_count = 8;
    mesh->vertex_count = 12; // id 12 no longer names a vertex
    EXPECT_EQ(v3d_chartlist_check_mesh(list.get(), mesh.get()), 0);
    mesh->vertex_count = 13;
    list->charts[0]->ids[0] = -1;
    EXPECT_EQ(v3d_chartlist_check_mesh(list.get(), mesh.get()), 0);
}

TEST(Chart, OrientTurnsTheSmallestBoxUpright)
{
    // A 4 x 1 rectangle turned by 30 degrees about a far point.
    const double a = M_PI / 6;
    VykVec2 p[4] = { { 0, 0 }, { 4, 0 }, { 4, 1 }, { 0, 1 } };
    for (VykVec2& q : p)
        q = { 10 + std::cos(a) * q.x - std::sin(a) * q.y, -3 + std::sin(a) * q.x + std::cos(a) * q.y };
    const int corners[6] = { 0, 1, 2, 0, 2, 3 };
    // Landscape 1 asks for the long side along x, and 0 asks for it along y.
    for (int landscape : { 1, 0 }) {
        V3dChart* chart = v3d_chart_from_arrays(4, 2, p, corners);
        v3d_chart_orient(chart, landscape);
        VykVec2 lo, hi;
        v3d_chart_bounds(chart, &lo, &hi);
        const double w = hi.x - lo.x, h = hi.y - lo.y;
        EXPECT_NEAR(std::max(w, h), 4.0, 0.02) << landscape;
        EXPECT_NEAR(std::min(w, h), 1.0, 0.02) << landscape;
        EXPECT_EQ(w > h, landscape == 1);
        // Turned, not mirrored: the triangles keep their orientation; the centroid stays.
        EXPECT_GT(exact::orient(chart->positions[0], chart->positions[1], chart->positions[2]), 0);
        // The rectangle's centre (2, 0.5), turned by 30 degrees and moved to (10, -3), gives the
        // expected x of the box centre.
        EXPECT_NEAR((lo.x + hi.x) / 2, 10 + std::cos(a) * 2 - std::sin(a) * 0.5, 0.05);
        v3d_chart_free(chart);
    }
}

TEST(Chart, SplitComponentsFollowsTheTextureSeams)
{
    // Two triangles sharing an edge in space but not in texture space, and a third sharing one
    // texture edge with the second.
    AtlasMeshPtr mesh = own_mesh(v3d_mesh_new(0, 8, 0));
    // Triangle 1 shares the spatial edge 1-2 with triangle 0 but uses texture coordinates 3..5, so
    // it shares no texture edge with it. Triangle 2 shares edge 1-3 with triangle 1 at the same
    // coordinates 4 and 5, so these two form one chart.
    for (int v = 0; v < 5; ++v) {
        const VykVec3 p = { 1.0 * v, 0.5 * (v % 2), 0 };
        v3d_mesh_add_vertex(mesh.get(), &p);
    }
    for (int t = 0; t < 7; ++t) {
        const VykVec2 uv = { 0.1 * t, 0.2 * t };
        v3d_mesh_add_texcoord(mesh.get(), &uv);
    }
    v3d_mesh_add_triangle(mesh.get(), 0, 1, 2, 0, 1, 2);
    v3d_mesh_add_triangle(mesh.get(), 2, 1, 3, 3, 4, 5);
    v3d_mesh_add_triangle(mesh.get(), 3, 1, 4, 5, 4, 6);
    ListPtr list(v3d_chart_split_components(mesh.get()));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(list->charts[0]->triangle_count, 1);
    ASSERT_EQ(list->charts[1]->triangle_count, 2);
    // The second chart has one vertex per texture coordinate it uses: 3, 4, 5 and 6.
    EXPECT_EQ(list->charts[1]->vertex_count, 4);
    // Tags hold the mesh triangle index.
    EXPECT_EQ(list->charts[1]->tags[1], 2);
    // Corner 2 of triangle 2 is mesh vertex 4 at texture coordinate 6.
    const int c = list->charts[1]->corners[5];
    EXPECT_EQ(list->charts[1]->ids[c], 4);
    // Texture coordinate 6 has y = 0.2 × 6 = 1.2.
    EXPECT_DOUBLE_EQ(list->charts[1]->positions[c].y, 1.2);

    AtlasMeshPtr plain = own_mesh(v3d_mesh_new(0, 0, 0));
    // A mesh without triangles gives no list.
    EXPECT_EQ(v3d_chart_split_components(plain.get()), nullptr);
}

} // namespace
