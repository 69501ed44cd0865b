// VMesh: the chain of mesh results, the target vertex count and the holder's chunk.
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "geometry/chart.h"
#include "geometry/mesh.h"
#include "geometry/progressive_mesh.h"
#include "libvyk/chunk.h"
#include "libvyk/image.h"
#include "libvyk/stream_memory.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A flat side x side grid of vertices, two triangles per cell.
V3dMesh* gridMesh(int side)
{
    V3dMesh* mesh = v3d_mesh_new(side * side, 0, 2 * side * side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const VykVec3 p = { double(x), double(y), 0.01 * ((x * 7 + y * 3) % 5) };
            v3d_mesh_add_vertex(mesh, &p);
        }
    }
    for (int y = 0; y + 1 < side; ++y) {
        for (int x = 0; x + 1 < side; ++x) {
            const int a = y * side + x;
            v3d_mesh_add_triangle(mesh, a, a + 1, a + side, -1, -1, -1);
            v3d_mesh_add_triangle(mesh, a + 1, a + side + 1, a + side, -1, -1, -1);
        }
    }
    return mesh;
}

// A mesh of n vertices without triangles.
V3dMesh* pointMesh(int n)
{
    V3dMesh* mesh = v3d_mesh_new(n, 0, 0);
    for (int i = 0; i < n; ++i) {
        const VykVec3 p = { double(i), 0, 0 };
        v3d_mesh_add_vertex(mesh, &p);
    }
    return mesh;
}

V3dChartList* oneChart()
{
    V3dChartList* list = v3d_chartlist_new(0);
    const VykVec2 corners[3] = { { 0, 0 }, { 1, 0 }, { 0, 1 } };
    V3dChart* chart = v3d_chart_from_arrays(3, 0, corners, nullptr);
    v3d_chart_add_triangle(chart, 0, 0, 1, 2);
    v3d_chartlist_append(list, chart);
    return list;
}

VykImage* texture(int w, int h)
{
    VykImage* image = vyk_image_new(VYK_PIXEL_BGRA32, w, h);
    for (int i = 0; i < w * h; ++i) {
        image->pixels[4 * i] = uint8_t(i);
        image->pixels[4 * i + 1] = uint8_t(i >> 8);
        image->pixels[4 * i + 2] = uint8_t(i * 7);
        image->pixels[4 * i + 3] = 255;
    }
    return image;
}

// A holder with every result: progressive mesh and map, texture mesh and atlas, texture.
void fill(VMesh& holder, int textureWidth = 8, int textureHeight = 6)
{
    V3dMesh* mesh = gridMesh(12);
    V3dVertexMap* map = v3d_pm_build(mesh, nullptr, nullptr);
    ASSERT_NE(map, nullptr);
    holder.setProgMesh(mesh, map);
    holder.setTexMesh(gridMesh(5), oneChart());
    holder.setTexture(texture(textureWidth, textureHeight));
}

Bytes saved(VMesh& holder, bool expected = true)
{
    VykStream* s = vyk_memstream_new(nullptr, 0);
    EXPECT_EQ(holder.save(s, nullptr), expected);
    const uint8_t* data = vyk_memstream_get_data(s);
    Bytes out(data, data + vyk_memstream_get_size(s));
    vyk_memstream_free(s);
    return out;
}

bool load(VMesh& holder, Bytes bytes)
{
    VykStream* s = vyk_memstream_new(bytes.empty() ? nullptr : bytes.data(), int64_t(bytes.size()));
    const bool ok = holder.load(s, nullptr);
    vyk_memstream_free(s);
    return ok;
}

uint32_t get32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// Offsets of the container's direct children, by tag.
std::vector<std::pair<uint32_t, size_t>> children(const Bytes& b)
{
    std::vector<std::pair<uint32_t, size_t>> out;
    for (size_t at = 8; at + 8 <= b.size(); at += get32(b, at + 4))
        out.emplace_back(get32(b, at), at);
    return out;
}

class MeshHolder : public doc_test::NoLeftoverComponents
{
};

TEST_F(MeshHolder, TargetVertexCountFollowsTheMeshAndStaysAtLeast100)
{
    struct Case {
        int meshVertices; // 0: no mesh
        int request;
        int expected;
    };
    const Case cases[] = {
        { 80, 50, 100 },
        { 3000, 5000, 3000 },
        { 0, 5000, 5000 },
        { 0, 20, 100 },
        { 60, 5000, 100 },
        { 3000, 1000, 1000 },
    };
    for (const Case& c : cases) {
        VMesh holder;
        if (c.meshVertices > 0)
            holder.setProgMesh(pointMesh(c.meshVertices), nullptr);
        holder.setVertices(c.request);
        EXPECT_EQ(holder.vertices(), c.expected) << c.meshVertices << " " << c.request;
    }
    // A request equal to the target changes nothing, even when the mesh has fewer vertices.
    VMesh holder;
    holder.setProgMesh(pointMesh(80), nullptr);
    holder.setVertices(1000);
    EXPECT_EQ(holder.vertices(), 1000);
}

TEST_F(MeshHolder, ClearsCascadeDownTheChainAndNotWhileAutoClearIsOff)
{
    VMesh holder;
    fill(holder);
    holder.clearTexture();
    EXPECT_EQ(holder.texture(), nullptr);
    EXPECT_NE(holder.texMesh(), nullptr);

    holder.setTexture(texture(4, 4));
    holder.clearTexMesh();
    EXPECT_EQ(holder.texMesh(), nullptr);
    EXPECT_EQ(holder.atlas(), nullptr);
    EXPECT_EQ(holder.texture(), nullptr);
    EXPECT_NE(holder.progMap(), nullptr);

    holder.setTexMesh(gridMesh(3), oneChart());
    holder.clearProgMap();
    EXPECT_EQ(holder.progMap(), nullptr);
    EXPECT_EQ(holder.texMesh(), nullptr);
    EXPECT_NE(holder.progMesh(), nullptr);

    fill(holder);
    EXPECT_TRUE(holder.setAutoClear(false));
    holder.clearProgMesh();
    holder.clearProgMap();
    holder.clearTexMesh();
    holder.clearTexture();
    EXPECT_NE(holder.progMesh(), nullptr);
    EXPECT_NE(holder.progMap(), nullptr);
    EXPECT_NE(holder.texMesh(), nullptr);
    EXPECT_NE(holder.texture(), nullptr);
    EXPECT_FALSE(holder.setAutoClear(true));
    holder.clearProgMesh();
    EXPECT_EQ(holder.progMesh(), nullptr);
    EXPECT_EQ(holder.progMap(), nullptr);
    EXPECT_EQ(holder.atlas(), nullptr);
    EXPECT_EQ(holder.texture(), nullptr);
}

TEST_F(MeshHolder, SettersDropLaterResultsAndResetScales)
{
    VMesh holder;
    fill(holder);
    holder.setVertices(500);
    V3dMesh* texMesh = pointMesh(1234);
    holder.setTexMesh(texMesh, oneChart());
    EXPECT_EQ(holder.vertices(), 1234);
    EXPECT_EQ(holder.texture(), nullptr);
    EXPECT_EQ(holder.texMesh(), texMesh);

    const VykVec3 centre = { 1, 2, 3 };
    holder.setProgMeshCenter(centre);
    holder.setTexMeshCenter(centre);
    holder.setProgMesh(gridMesh(4), nullptr);
    EXPECT_EQ(holder.texMesh(), nullptr);
    EXPECT_EQ(holder.progMap(), nullptr);
    EXPECT_EQ(holder.vertices(), 1234);
    VykVec3 scale, c;
    holder.progMeshScale(&scale);
    holder.texMeshCenter(&c);
    EXPECT_EQ(scale.x, 1);
    EXPECT_EQ(c.z, 3);
}

TEST_F(MeshHolder, CurrentMeshIsTheTextureMeshElseTheCutProgressiveMesh)
{
    VMesh holder;
    EXPECT_EQ(holder.currentMesh(), nullptr);
    holder.setProgMesh(gridMesh(20), nullptr);
    EXPECT_EQ(holder.currentMesh(), nullptr);
    fill(holder);
    std::unique_ptr<V3dMesh, void (*)(V3dMesh*)> copy(holder.currentMesh(), v3d_mesh_free);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), holder.texMesh());
    EXPECT_EQ(copy->vertex_count, holder.texMesh()->vertex_count);
    holder.clearTexMesh();
    holder.setVertices(100);
    std::unique_ptr<V3dMesh, void (*)(V3dMesh*)> cut(holder.currentMesh(), v3d_mesh_free);
    ASSERT_NE(cut, nullptr);
    EXPECT_LE(cut->vertex_count, 100);
    EXPECT_GT(cut->vertex_count, 50);
}

TEST_F(MeshHolder, ChunkRoundTripsByteForByte)
{
    VMesh holder;
    fill(holder);
    const Bytes first = saved(holder);
    ASSERT_GT(first.size(), 16u);
    EXPECT_EQ(get32(first, 0), VCHUNK_MESH);
    EXPECT_EQ(get32(first, 4), first.size());
    std::vector<uint32_t> tags;
    for (const auto& child : children(first))
        tags.push_back(child.first);
    EXPECT_EQ(tags,
        (std::vector<uint32_t> {
            VCHUNK_MESH_PROGRESSIVE, VCHUNK_MESH_VERTICES, VCHUNK_MESH_TEXTURED, VCHUNK_MESH_TEXTURE }));

    VMesh back;
    ASSERT_TRUE(load(back, first));
    // The texture mesh, read after the stored target, sets the target to its vertex count.
    EXPECT_EQ(back.vertices(), 25);
    ASSERT_NE(back.texture(), nullptr);
    EXPECT_EQ(back.texture()->format, VYK_PIXEL_BGRA32);
    EXPECT_EQ(back.texture()->width, 8);
    EXPECT_EQ(saved(back), first);
}

TEST_F(MeshHolder, WithoutMapNothingIsWrittenAndAFailedLoadLeavesTheDefaults)
{
    VMesh holder;
    EXPECT_TRUE(saved(holder).empty());
    holder.setProgMesh(gridMesh(4), nullptr);
    EXPECT_TRUE(saved(holder).empty());

    VMesh other;
    fill(other);
    other.setVertices(300);
    EXPECT_FALSE(load(other, Bytes()));
    EXPECT_EQ(other.progMesh(), nullptr);
    EXPECT_EQ(other.texture(), nullptr);
    EXPECT_EQ(other.vertices(), 1000);
}

TEST_F(MeshHolder, LargeTextureLoadsWithItsLongerSideAt512)
{
    VMesh holder;
    fill(holder, 1024, 768);
    VMesh back;
    ASSERT_TRUE(load(back, saved(holder)));
    ASSERT_NE(back.texture(), nullptr);
    EXPECT_EQ(back.texture()->width, 512);
    EXPECT_EQ(back.texture()->height, 384);
    EXPECT_EQ(back.texture()->format, VYK_PIXEL_BGRA32);
}

TEST_F(MeshHolder, DamagedChildrenFailCleanly)
{
    VMesh holder;
    fill(holder);
    const Bytes good = saved(holder);
    std::map<uint32_t, size_t> at;
    for (const auto& child : children(good))
        at[child.first] = child.second;

    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    const size_t texture = at[VCHUNK_MESH_TEXTURE];
    const size_t vertices = at[VCHUNK_MESH_VERTICES];
    const size_t progressive = at[VCHUNK_MESH_PROGRESSIVE];
    const Case cases[] = {
        { "texture side overflows 32 bits",
            [&](Bytes& b) {
                put32(b, texture + 8, 0x80000000u);
                put32(b, texture + 12, 0x80000000u);
            } },
        // The product of two such sides does not fit 64 signed bits.
        { "texture sides near 2^32",
            [&](Bytes& b) {
                put32(b, texture + 8, 0xFFFFFFFFu);
                put32(b, texture + 12, 0xFFFFFFFFu);
            } },
        { "texture larger than its chunk",
            [&](Bytes& b) { put32(b, texture + 12, get32(b, texture + 12) + 1); } },
        { "texture of zero width", [&](Bytes& b) { put32(b, texture + 8, 0); } },
        { "target below 1", [&](Bytes& b) { put32(b, vertices + 8, 0); } },
        { "negative target", [&](Bytes& b) { put32(b, vertices + 8, uint32_t(-5)); } },
        { "nested mesh passes its parent", [&](Bytes& b) { put32(b, progressive + 4, 40); } },
        { "child passes the container",
            [&](Bytes& b) { put32(b, texture + 4, get32(b, texture + 4) + 100); } },
        { "foreign container", [&](Bytes& b) { put32(b, 0, 0x80004003u); } },
        { "truncated", [&](Bytes& b) { b.resize(b.size() - 7); } },
    };
    for (const Case& c : cases) {
        Bytes bytes = good;
        c.damage(bytes);
        VMesh back;
        EXPECT_FALSE(load(back, bytes)) << c.name;
    }

    // A second texture chunk is refused.
    Bytes twice = good;
    const Bytes chunk(good.begin() + texture, good.end());
    twice.insert(twice.end(), chunk.begin(), chunk.end());
    put32(twice, 4, uint32_t(twice.size()));
    VMesh back;
    EXPECT_FALSE(load(back, twice));
    EXPECT_NE(back.texture(), nullptr);
}

// The texture mesh's vertex count becomes the target, so a texture mesh without vertices would
// leave a holder whose target is 0.
TEST_F(MeshHolder, TextureMeshWithoutVerticesIsRefused)
{
    VMesh holder;
    fill(holder);
    holder.setTexMesh(pointMesh(0), oneChart());
    const Bytes bytes = saved(holder);
    ASSERT_FALSE(bytes.empty());
    VMesh back;
    EXPECT_FALSE(load(back, bytes));
    EXPECT_GE(back.vertices(), 1);
}

} // namespace
