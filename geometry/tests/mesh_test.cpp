#include "geometry/mesh.h"

#include "mesh_test_support.h"

#include "libvyk/image.h"
#include "libvyk/stream_memory.h"
#include "libvyk/vec.h"
#include "libvyk/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A closed, outward-facing tetrahedron with texture coordinates per corner.
MeshPtr tetrahedron(bool texcoords)
{
    MeshPtr mesh = own(v3d_mesh_new(4, texcoords ? 4 : 0, 4));
    const VykVec3 points[4] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    for (const VykVec3& p : points)
        v3d_mesh_add_vertex(mesh.get(), &p);
    if (texcoords)
        for (int t = 0; t < 4; ++t) {
            const VykVec2 uv = { 0.25 * t, 1.0 - 0.25 * t };
            v3d_mesh_add_texcoord(mesh.get(), &uv);
        }
    const int faces[4][3] = { { 0, 2, 1 }, { 0, 1, 3 }, { 1, 2, 3 }, { 2, 0, 3 } };
    for (const auto& f : faces)
        v3d_mesh_add_triangle(mesh.get(), f[0], f[1], f[2], f[2], f[1], f[0]);
    return mesh;
}

std::vector<uint8_t> write_bytes(const V3dMesh* mesh, int byte_order)
{
    VykStream* out = vyk_memstream_new(nullptr, 0);
    vyk_stream_set_byte_order(out, byte_order);
    EXPECT_EQ(v3d_mesh_write(mesh, out), 1);
    std::vector<uint8_t> bytes(
        vyk_memstream_get_data(out), vyk_memstream_get_data(out) + vyk_memstream_get_size(out));
    vyk_memstream_free(out);
    return bytes;
}

MeshPtr read_bytes(std::vector<uint8_t> bytes, int byte_order)
{
    VykStream* in
        = vyk_memstream_new(bytes.empty() ? nullptr : bytes.data(), static_cast<int64_t>(bytes.size()));
    vyk_stream_set_byte_order(in, byte_order);
    MeshPtr mesh = own(v3d_mesh_read(in));
    vyk_memstream_free(in);
    return mesh;
}

void expect_same(const V3dMesh* a, const V3dMesh* b)
{
    ASSERT_EQ(a->vertex_count, b->vertex_count);
    ASSERT_EQ(a->triangle_count, b->triangle_count);
    ASSERT_EQ(a->texcoord_count, b->texcoord_count);
    ASSERT_EQ(a->texcoord_triangles == nullptr, b->texcoord_triangles == nullptr);
    EXPECT_EQ(0, std::memcmp(a->vertices, b->vertices, sizeof(VykVec3) * a->vertex_count));
    EXPECT_EQ(0, std::memcmp(a->triangles, b->triangles, 3 * sizeof(int) * a->triangle_count));
    if (a->texcoord_triangles) {
        EXPECT_EQ(0, std::memcmp(a->texcoords, b->texcoords, sizeof(VykVec2) * a->texcoord_count));
        EXPECT_EQ(0,
            std::memcmp(a->texcoord_triangles, b->texcoord_triangles, 3 * sizeof(int) * a->triangle_count));
    }
}

TEST(Mesh, CreationAndGrowth)
{
    MeshPtr mesh = own(v3d_mesh_new(0, -1, 0));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->vertex_capacity, 32);
    EXPECT_EQ(mesh->triangle_capacity, 16);
    EXPECT_EQ(mesh->texcoord_capacity, 0);
    EXPECT_EQ(mesh->texcoords, nullptr);
    EXPECT_EQ(mesh->texcoord_triangles, nullptr);
    // Texcoord indices are dropped by a mesh without texture coordinates.
    EXPECT_EQ(v3d_mesh_add_triangle(mesh.get(), 1, 2, 3, 4, 5, 6), 0);
    EXPECT_EQ(mesh->triangles[2], 3);

    const int capacity_after[] = { 32, 64, 64, 128 };
    const int appended[] = { 32, 33, 64, 65 };
    int done = 0;
    for (int k = 0; k < 4; ++k) {
        while (done < appended[k]) {
            const VykVec3 p = { 1.0 * done, 0, 0 };
            ASSERT_EQ(v3d_mesh_add_vertex(mesh.get(), &p), done);
            ++done;
        }
        EXPECT_EQ(mesh->vertex_capacity, capacity_after[k]) << appended[k] << " vertices";
    }
    for (int v = 0; v < done; ++v)
        ASSERT_EQ(mesh->vertices[v].x, v);
    EXPECT_EQ(v3d_mesh_add_vertex(mesh.get(), nullptr), done);
    EXPECT_EQ(mesh->vertices[done].x, 0.0);

    // Reserving texture coordinates adds them, with zeroed triples for existing triangles.
    ASSERT_EQ(v3d_mesh_reserve_texcoords(mesh.get(), 10), 1);
    EXPECT_EQ(mesh->texcoord_capacity, 64);
    ASSERT_NE(mesh->texcoord_triangles, nullptr);
    EXPECT_EQ(mesh->texcoord_triangles[0], 0);
    const int v3[3] = { 7, 8, 9 }, t3[3] = { 1, 2, 3 };
    EXPECT_EQ(v3d_mesh_add_triangle_v(mesh.get(), v3, t3), 1);
    EXPECT_EQ(mesh->texcoord_triangles[5], 3);
    EXPECT_EQ(v3d_mesh_add_triangle_v(mesh.get(), nullptr, nullptr), 2);
    EXPECT_EQ(mesh->triangles[6], 0);

    // Reserving below the count cuts it.
    ASSERT_EQ(v3d_mesh_reserve_vertices(mesh.get(), 3), 1);
    EXPECT_EQ(mesh->vertex_capacity, 64);
    EXPECT_EQ(mesh->vertex_count, 64);

    // A null mesh gives no index.
    EXPECT_EQ(v3d_mesh_add_triangle(nullptr, 0, 1, 2, 0, 0, 0), -1);
    EXPECT_EQ(v3d_mesh_add_vertex(nullptr, nullptr), -1);
    EXPECT_EQ(v3d_mesh_add_texcoord(nullptr, nullptr), -1);
    EXPECT_EQ(v3d_mesh_reserve_triangles(nullptr, 10), 0);
}

TEST(Mesh, DuplicateAndAssign)
{
    MeshPtr mesh = tetrahedron(true);
    MeshPtr copy = own(v3d_mesh_duplicate(mesh.get()));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->vertices, mesh->vertices);
    EXPECT_EQ(copy->vertex_capacity, mesh->vertex_capacity);
    expect_same(mesh.get(), copy.get());
    EXPECT_EQ(v3d_mesh_duplicate(nullptr), nullptr);

    VykVec3* before = mesh->vertices;
    v3d_mesh_assign(mesh.get(), mesh.get());
    EXPECT_EQ(mesh->vertices, before);
    expect_same(mesh.get(), copy.get());

    V3dMesh* plain = v3d_mesh_new(0, 0, 0);
    v3d_mesh_assign(plain, v3d_mesh_duplicate(copy.get()));
    expect_same(plain, copy.get());
    v3d_mesh_free(plain);
}

TEST(Mesh, Normals)
{
    MeshPtr mesh = tetrahedron(false);
    const VykVec3 lone = { 5, 5, 5 };
    v3d_mesh_add_vertex(mesh.get(), &lone);
    const VykVec3 a = { 2, 2, 2 }, b = { 3, 3, 3 }, c = { 4, 4, 4 };
    const int ia = v3d_mesh_add_vertex(mesh.get(), &a), ib = v3d_mesh_add_vertex(mesh.get(), &b);
    const int ic = v3d_mesh_add_vertex(mesh.get(), &c);
    v3d_mesh_add_triangle(mesh.get(), ia, ib, ic, 0, 0, 0);

    std::vector<VykVec3> faces(static_cast<size_t>(mesh->triangle_count));
    v3d_mesh_face_normals(mesh.get(), faces.data());
    const VykVec3 expected_faces[5] = { { 0, 0, -1 }, { 0, -1, 0 },
        { 1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0) }, { -1, 0, 0 }, { 0, 0, 1 } };
    for (int f = 0; f < 5; ++f) {
        EXPECT_NEAR(faces[f].x, expected_faces[f].x, 1e-12) << f;
        EXPECT_NEAR(faces[f].y, expected_faces[f].y, 1e-12) << f;
        EXPECT_NEAR(faces[f].z, expected_faces[f].z, 1e-12) << f;
    }
    std::vector<VykVec3> vertices(static_cast<size_t>(mesh->vertex_count));
    v3d_mesh_vertex_normals(mesh.get(), vertices.data());
    // Corner 0 averages three axis normals with equal weight; the lone vertex gets (0, 0, 1).
    const double third = -1 / std::sqrt(3.0);
    EXPECT_NEAR(vertices[0].x, third, 1e-12);
    EXPECT_NEAR(vertices[0].y, third, 1e-12);
    EXPECT_NEAR(vertices[0].z, third, 1e-12);
    EXPECT_EQ(vertices[4].z, 1.0);
    EXPECT_EQ(vertices[4].x, 0.0);
}

TEST(Mesh, PlacementInSpace)
{
    MeshPtr mesh = tetrahedron(false);
    VykVec3 c;
    v3d_mesh_centroid(mesh.get(), &c);
    EXPECT_DOUBLE_EQ(c.x, 0.25);
    v3d_mesh_box_centre(mesh.get(), &c);
    EXPECT_DOUBLE_EQ(c.y, 0.5);
    const VykVec3 offset = { 1, 2, 3 };
    v3d_mesh_translate(mesh.get(), &offset);
    v3d_mesh_scale(mesh.get(), 2.0);
    EXPECT_DOUBLE_EQ(mesh->vertices[3].z, 8.0);
    // Fitting into 4 x 1 x 2 is limited by the 1: the box becomes 1 x 1 x 1 about the origin.
    v3d_mesh_fit(mesh.get(), 4, 1, 2);
    VykVec3 lo, hi;
    vyk_vec3_bounds(&lo, &hi, mesh->vertex_count, mesh->vertices);
    EXPECT_DOUBLE_EQ(lo.x, -0.5);
    EXPECT_DOUBLE_EQ(hi.y, 0.5);
    EXPECT_DOUBLE_EQ(hi.z, 0.5);
    // A flat mesh is fitted by its other axes, without dividing by its zero thickness.
    MeshPtr flat = own(v3d_mesh_new(0, 0, 0));
    const VykVec3 p[3] = { { 0, 0, 7 }, { 2, 0, 7 }, { 0, 4, 7 } };
    for (const auto& q : p)
        v3d_mesh_add_vertex(flat.get(), &q);
    v3d_mesh_fit(flat.get(), 1, 1, 1);
    EXPECT_DOUBLE_EQ(flat->vertices[2].y, 0.5);
    EXPECT_DOUBLE_EQ(flat->vertices[2].z, 0.0);
}

TEST(Mesh, HalfEdgeStructures)
{
    MeshPtr mesh = tetrahedron(true);
    std::unique_ptr<V3dHds, decltype(&v3d_hds_free)> hds(v3d_mesh_hds(mesh.get()), &v3d_hds_free);
    ASSERT_TRUE(hds);
    EXPECT_EQ(v3d_hds_is_closed(hds.get()), 1);
    std::unique_ptr<V3dHds, decltype(&v3d_hds_free)> uv(v3d_mesh_texcoord_hds(mesh.get()), &v3d_hds_free);
    ASSERT_TRUE(uv);
    EXPECT_EQ(uv->vertex_count, 4);
    MeshPtr plain = tetrahedron(false);
    EXPECT_EQ(v3d_mesh_texcoord_hds(plain.get()), nullptr);
    plain->triangles[4] = 9; // out of range
    EXPECT_EQ(v3d_mesh_hds(plain.get()), nullptr);
}

TEST(Mesh, SelectsVerticesSeenOnBrightPixels)
{
    // The default view looks down -z; points in front of it project into a 100 x 100 image whose
    // left half is bright.
    VykView* view = vyk_view_new();
    VykImage* image = vyk_image_new(VYK_PIXEL_GRAY8, 100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            image->pixels[y * 100 + x] = x < 50 ? 200 : 10;
    MeshPtr mesh = own(v3d_mesh_new(0, 0, 0));
    const VykVec3 points[]
        = { { -1, 0, -10 }, { 1, 0, -10 }, { -1, 0.5, -10 }, { -100, 0, -10 }, { 0, 0, 0 } };
    for (const auto& p : points)
        v3d_mesh_add_vertex(mesh.get(), &p);
    MeshPtr selected = own(v3d_mesh_select_vertices(mesh.get(), view, image, 100));
    ASSERT_TRUE(selected);
    ASSERT_EQ(selected->vertex_count, 2);
    EXPECT_EQ(selected->vertices[0].x, -1.0);
    EXPECT_EQ(selected->vertices[1].y, 0.5);
    EXPECT_EQ(selected->triangle_count, 0);
    vyk_image_free(image);
    vyk_view_free(view);
}

TEST(Mesh, ChunkRoundTrip)
{
    for (bool texcoords : { false, true }) {
        for (int order : { 1, 0 }) {
            MeshPtr mesh = tetrahedron(texcoords);
            const std::vector<uint8_t> bytes = write_bytes(mesh.get(), order);
            const size_t expected = 20 + 24 * 4 + 12 * 4 + (texcoords ? 16 * 4 + 12 * 4 : 0);
            EXPECT_EQ(bytes.size(), expected);
            MeshPtr back = read_bytes(bytes, order);
            ASSERT_TRUE(back) << texcoords << order;
            expect_same(mesh.get(), back.get());
            EXPECT_EQ(back->texcoords == nullptr, !texcoords);
        }
    }
    MeshPtr empty = own(v3d_mesh_new(0, 0, 0));
    MeshPtr back = read_bytes(write_bytes(empty.get(), 1), 1);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->vertex_count, 0);
    EXPECT_EQ(v3d_mesh_write(nullptr, nullptr), 0);
}

TEST(Mesh, DamagedChunksAreRejected)
{
    MeshPtr mesh = tetrahedron(true);
    const std::vector<uint8_t> good = write_bytes(mesh.get(), 1);
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    const size_t vertex_indices = 20 + 24 * 4, texcoord_indices = vertex_indices + 48 + 64;
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
        size_t keep; // bytes kept, 0 for all
    };
    const Case cases[] = {
        { "foreign tag", 0, 0x40400011u, 0 },
        { "negative vertex count", 8, 0xffffffffu, 0 },
        { "negative texcoord count", 12, 0x80000000u, 0 },
        { "negative triangle count", 16, 0xfffffffeu, 0 },
        { "vertex count beyond the chunk", 8, 5, 0 },
        { "huge vertex count", 8, 0x7fffffffu, 0 },
        { "huge triangle count", 16, 0x7fffffffu, 0 },
        { "texcoord count beyond the chunk", 12, 0x10000000u, 0 },
        { "vertex index out of range", vertex_indices + 4, 4, 0 },
        { "negative vertex index", vertex_indices, 0xffffffffu, 0 },
        { "texcoord index out of range", texcoord_indices + 8, 4, 0 },
        { "chunk size beyond the data", 4, 0x00100000u, 0 },
        { "truncated", 0, 0x40400010u, good.size() - 5 },
        { "header only", 0, 0x40400010u, 8 },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        put32(bytes, c.at, c.value);
        if (c.keep)
            bytes.resize(c.keep);
        EXPECT_FALSE(read_bytes(bytes, 1)) << c.name;
    }
    EXPECT_TRUE(read_bytes(good, 1));
    EXPECT_FALSE(read_bytes({}, 1));
}

} // namespace
