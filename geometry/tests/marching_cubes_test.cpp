/*
 * Tests v3d_volume_marching_cubes on volumes that make_volume builds from an occupancy predicate,
 * in both raw and run-length storage. expect_sound_surface compares each surface with an
 * independent answer. crossing_edges lists the midpoint of every edge between an occupied and an
 * empty voxel, doubled so that halves become integers, and the mesh's doubled vertices must match
 * that set one for one. topology and signed_volume then require a closed, manifold surface
 * enclosing a positive volume. Cases run from hand-built configurations, all 254 mixed patterns of
 * one cube and seeded random volumes, to reference files, a sphere, occupied high faces, long
 * axes, and empty or null input.
 */
#include "geometry/marching_cubes.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Doubled = std::array<long long, 3>;

// Vertex positions as doubled voxel indices (the volumes of make_volume put voxel i at i).
std::vector<Doubled> doubled_vertices(const V3dMesh* mesh)
{
    // llround of twice the coordinate turns a midpoint such as 2.5 into exactly 5, so vertices
    // compare as integers with no tolerance.
    std::vector<Doubled> out;
    for (int v = 0; v < mesh->vertex_count; ++v) {
        const VykVec3& p = mesh->vertices[v];
        out.push_back({ std::llround(2 * p.x), std::llround(2 * p.y), std::llround(2 * p.z) });
    }
    return out;
}

// The edges between an occupied and an empty voxel, as doubled midpoints; voxels beyond the
// high faces count as empty, the low faces are not looked past.
std::set<Doubled> crossing_edges(int nx, int ny, int nz, const std::function<bool(int, int, int)>& occupied)
{
    // Anything past a high face is reported as empty. The loops only add 1 to an index, so
    // negative indices never occur.
    auto at = [&](int x, int y, int z) { return x < nx && y < ny && z < nz && occupied(x, y, z); };
    std::set<Doubled> out;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                // Each voxel compares itself only with its +x, +y and +z neighbours, so each edge
                // is listed once. For example, occupied (2,2,2) next to empty (3,2,2) gives
                // (5,4,4).
                if (at(x, y, z) != at(x + 1, y, z))
                    out.insert({ 2 * x + 1, 2 * y, 2 * z });
                if (at(x, y, z) != at(x, y + 1, z))
                    out.insert({ 2 * x, 2 * y + 1, 2 * z });
                if (at(x, y, z) != at(x, y, z + 1))
                    out.insert({ 2 * x, 2 * y, 2 * z + 1 });
            }
    return out;
}

// A closed, consistently oriented, manifold surface without repeated vertices, whose vertices
// are exactly the crossing edges.
void expect_sound_surface(const V3dMesh* mesh, const std::set<Doubled>& edges, const std::string& what)
{
    std::vector<Doubled> vertices = doubled_vertices(mesh);
    const std::set<Doubled> unique(vertices.begin(), vertices.end());
    // The set has as many entries as the vector only when no vertex is repeated.
    EXPECT_EQ(unique.size(), vertices.size()) << what << ": repeated vertices";
    EXPECT_TRUE(unique == edges) << what << ": vertex set";
    // A mesh with no triangles skips the topology checks, but its vertex set must still match,
    // which means both must be empty.
    if (mesh->triangle_count == 0)
        return;
    const Topology t = topology(mesh);
    EXPECT_TRUE(t.closed) << what;
    EXPECT_EQ(t.non_manifold, 0) << what;
    // A positive signed volume rules out a surface whose winding is reversed everywhere.
    EXPECT_GT(signed_volume(mesh), 0.0) << what;
}

TEST(MarchingCubes, SmallConfigurations)
{
    struct Case {
        const char* name;
        std::vector<std::array<int, 3>> voxels;
        int vertices, triangles, euler;
    };
    // One voxel has six empty face neighbours: 6 vertices, 12 edges and 8 faces, so the Euler
    // number is 6 - 12 + 8 = 2. Two side-by-side voxels lose their shared face: 5 + 5 = 10
    // vertices and 24 edges, again 2. Pieces that stay apart count 2 each, giving 4, and the ring,
    // a torus, gives 0 with its counts left unchecked as -1.
    const Case cases[] = {
        { "one voxel is an octahedron", { { 2, 2, 2 } }, 6, 8, 2 },
        { "two voxels side by side share their edge", { { 2, 2, 2 }, { 3, 2, 2 } }, 10, 16, 2 },
        // Voxels touching along an edge or at a corner only are kept apart.
        { "edge neighbours", { { 2, 2, 2 }, { 3, 3, 2 } }, 12, 16, 4 },
        { "corner neighbours", { { 2, 2, 2 }, { 3, 3, 3 } }, 12, 16, 4 },
        { "ring of eight around a hole",
            { { 1, 1, 2 }, { 2, 1, 2 }, { 3, 1, 2 }, { 1, 2, 2 }, { 3, 2, 2 }, { 1, 3, 2 }, { 2, 3, 2 },
                { 3, 3, 2 } },
            -1, -1, 0 },
    };
    for (const Case& c : cases) {
        auto occupied = [&](int x, int y, int z) {
            return std::find(c.voxels.begin(), c.voxels.end(), std::array<int, 3> { x, y, z })
                != c.voxels.end();
        };
        VolumePtr volume = make_volume(V3D_STORAGE_RAW, 6, 6, 6, occupied);
        MeshPtr mesh = own(v3d_volume_marching_cubes(volume.get()));
        ASSERT_TRUE(mesh) << c.name;
        if (c.vertices >= 0) {
            EXPECT_EQ(mesh->vertex_count, c.vertices) << c.name;
            EXPECT_EQ(mesh->triangle_count, c.triangles) << c.name;
        }
        EXPECT_EQ(topology(mesh.get()).euler, c.euler) << c.name;
        expect_sound_surface(mesh.get(), crossing_edges(6, 6, 6, occupied), c.name);
        // Every face looks away from the nearest occupied voxel centre.
        for (int f = 0; f < mesh->triangle_count; ++f) {
            const int* t = mesh->triangles + 3 * f;
            const VykVec3 &a = mesh->vertices[t[0]], &b = mesh->vertices[t[1]], &d = mesh->vertices[t[2]];
            const VykVec3 centre = { (a.x + b.x + d.x) / 3, (a.y + b.y + d.y) / 3, (a.z + b.z + d.z) / 3 };
            const VykVec3 u = { b.x - a.x, b.y - a.y, b.z - a.z }, w = { d.x - a.x, d.y - a.y, d.z - a.z };
            const VykVec3 n = { u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x };
            // The starting value of 1e9 is larger than any distance inside a 6-voxel volume.
            double best = 1e9;
            VykVec3 nearest {};
            for (const auto& v : c.voxels) {
                const double dist = std::hypot(centre.x - v[0], centre.y - v[1], centre.z - v[2]);
                if (dist < best) {
                    best = dist;
                    nearest = { 1.0 * v[0], 1.0 * v[1], 1.0 * v[2] };
                }
            }
            const double outward
                = n.x * (centre.x - nearest.x) + n.y * (centre.y - nearest.y) + n.z * (centre.z - nearest.z);
            EXPECT_GT(outward, 0.0) << c.name << " triangle " << f;
        }
    }
}

TEST(MarchingCubes, EveryCubeCaseGivesAClosedSurface)
{
    // Each of the 256 corner patterns of one cube, alone in the middle of an empty volume.
    for (int index = 1; index < 255; ++index) {
        static const int corner[8][3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 0, 0, 1 },
            { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } };
        auto occupied = [&](int x, int y, int z) {
            for (int c = 0; c < 8; ++c)
                if ((index >> c & 1) && x == 2 + corner[c][0] && y == 2 + corner[c][1]
                    && z == 2 + corner[c][2])
                    return true;
            return false;
        };
        VolumePtr volume = make_volume(V3D_STORAGE_RAW, 6, 6, 6, occupied);
        MeshPtr mesh = own(v3d_volume_marching_cubes(volume.get()));
        ASSERT_TRUE(mesh);
        expect_sound_surface(mesh.get(), crossing_edges(6, 6, 6, occupied), "case " + std::to_string(index));
        // Each closed, orientable piece contributes 2 - 2g to the Euler number, so the total must
        // be even.
        EXPECT_EQ(topology(mesh.get()).euler % 2, 0) << index;
    }
}

TEST(MarchingCubes, RandomVolumesGiveClosedSurfaces)
{
    // The fixed seed makes every run produce the same volumes.
    std::mt19937 rng(1234);
    for (int round = 0; round < 12; ++round) {
        // Sizes and densities change each round: round 0 is 5 x 6 x 4 at 0.2, and round 11 is 8 x
        // 8 x 5 at 0.75.
        const int nx = 5 + round % 4, ny = 6 + round % 3, nz = 4 + round % 5;
        const double density = 0.2 + 0.05 * round;
        std::vector<uint8_t> bits(static_cast<size_t>(nx * ny * nz));
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        for (auto& b : bits)
            b = uniform(rng) < density;
        // Low faces cleared; high faces stay, the layer beyond them closes the surface.
        auto occupied = [&](int x, int y, int z) {
            // bits is laid out with x fastest, then y, then z.
            return x > 0 && y > 0 && z > 0 && bits[static_cast<size_t>((z * ny + y) * nx + x)];
        };
        for (int storage : { V3D_STORAGE_RAW, V3D_STORAGE_RLE }) {
            VolumePtr volume = make_volume(storage, nx, ny, nz, occupied);
            MeshPtr mesh = own(v3d_volume_marching_cubes(volume.get()));
            ASSERT_TRUE(mesh);
            expect_sound_surface(mesh.get(), crossing_edges(nx, ny, nz, occupied),
                "round " + std::to_string(round) + " storage " + std::to_string(storage));
        }
    }
}

struct ReferenceCase {
    std::string name;
    int nx = 0, ny = 0, nz = 0;
    bool has_euler = false;
    int euler = 0;
    std::vector<std::string> rows;
    std::set<Doubled> vertices;
};

// Each case starts with "case name nx ny nz euler", with "-" meaning no Euler number. Then come ny
// * nz row strings, and then one word, a vertex count and that many doubled vertices. Reading
// stops at the first word that is not "case".
std::vector<ReferenceCase> read_reference()
{
    std::ifstream in(std::string(VYK_TEST_DATA) + "/marching_cubes_reference.txt");
    std::vector<ReferenceCase> cases;
    std::string word;
    while (in >> word) {
        if (word != "case")
            break;
        ReferenceCase c;
        std::string euler;
        in >> c.name >> c.nx >> c.ny >> c.nz >> euler;
        c.has_euler = euler != "-";
        c.euler = c.has_euler ? std::stoi(euler) : 0;
        // Rows are indexed z * ny + y, and character x of a row is '1' where the voxel is
        // occupied.
        c.rows.resize(static_cast<size_t>(c.ny * c.nz));
        for (auto& row : c.rows)
            in >> row;
        size_t count = 0;
        in >> word >> count;
        for (size_t i = 0; i < count; ++i) {
            Doubled d;
            in >> d[0] >> d[1] >> d[2];
            c.vertices.insert(d);
        }
        cases.push_back(c);
    }
    return cases;
}

TEST(MarchingCubes, MatchesReferenceSurfaces)
{
    const std::vector<ReferenceCase> cases = read_reference();
    // The reference file must hold exactly four cases.
    ASSERT_EQ(cases.size(), 4u);
    for (const ReferenceCase& c : cases) {
        auto occupied
            = [&](int x, int y, int z) { return c.rows[static_cast<size_t>(z * c.ny + y)][x] == '1'; };
        for (int storage : { V3D_STORAGE_RAW, V3D_STORAGE_RLE }) {
            VolumePtr volume = make_volume(storage, c.nx, c.ny, c.nz, occupied);
            MeshPtr mesh = own(v3d_volume_marching_cubes(volume.get()));
            ASSERT_TRUE(mesh);
            expect_sound_surface(mesh.get(), c.vertices, c.name);
            if (c.has_euler) {
                EXPECT_EQ(topology(mesh.get()).euler, c.euler) << c.name;
            }
        }
    }
}

TEST(MarchingCubes, SphereNormalsPointOutwards)
{
    const double r = 9.3, cx = 12.2, cy = 11.7, cz = 12.4;
    // The centre lies off the grid, and a voxel is occupied when its centre is within r of it.
    auto occupied = [&](int x, int y, int z) { return std::hypot(x - cx, y - cy, z - cz) <= r; };
    VolumePtr volume = make_volume(V3D_STORAGE_RLE, 26, 25, 27, occupied);
    MeshPtr mesh = own(v3d_volume_marching_cubes(volume.get()));
    ASSERT_TRUE(mesh);
    std::vector<VykVec3> normals(static_cast<size_t>(mesh->vertex_count));
    v3d_mesh_vertex_normals(mesh.get(), normals.data());
    for (int v = 0; v < mesh->vertex_count; ++v) {
        const VykVec3& p = mesh->vertices[v];
        const double radial
            = normals[v].x * (p.x - cx) + normals[v].y * (p.y - cy) + normals[v].z * (p.z - cz);
        EXPECT_GT(radial, 0.0) << "vertex " << v;
    }
    // For r = 9.3 the sphere's volume is about 3369, and the enclosed volume must be within 8
    // percent of it.
    const double volume_ratio = signed_volume(mesh.get()) / (4.0 / 3.0 * M_PI * r * r * r);
    EXPECT_NEAR(volume_ratio, 1.0, 0.08);
}

TEST(MarchingCubes, OccupiedHighFacesAndLastRows)
{
    // A block reaching the last row, column and slice of the volume: the empty layer beyond closes
    // it, and vertices of the last rows must not be created twice.
    for (int storage : { V3D_STORAGE_RAW, V3D_STORAGE_RLE }) {
        // The block fills x >= 2, y >= 3 and z >= 1 up to the high faces of the 7 x 6 x 5 volume.
        // The cleared column at x = 4, y = 5 cuts a groove along the last row, and the surface
        // still counts as one sphere.
        auto occupied = [](int x, int y, int z) { return x >= 2 && y >= 3 && z >= 1 && !(x == 4 && y == 5); };
        VolumePtr volume = make_volume(storage, 7, 6, 5, occupied);
        MeshPtr mesh = own(v3d_volume_marching_cubes(volume.get()));
        ASSERT_TRUE(mesh);
        expect_sound_surface(mesh.get(), crossing_edges(7, 6, 5, occupied), "block");
        EXPECT_EQ(topology(mesh.get()).euler, 2);
    }
}

TEST(MarchingCubes, LongAxesKeepDistinctVertices)
{
    // Doubled coordinates beyond 1023 along each axis in turn: a bar along the long axis, cut into
    // separate pieces at every 600th voxel.
    auto on = [](int i, int n) { return n > 4 ? i >= 1 && i < n - 1 && i % 600 != 0 : i == 1 || i == 2; };
    struct Case {
        int nx, ny, nz, pieces;
    };
    for (const Case& c : { Case { 2048, 4, 4, 4 }, Case { 4, 700, 4, 2 }, Case { 4, 4, 700, 2 } }) {
        auto occupied = [&](int x, int y, int z) { return on(x, c.nx) && on(y, c.ny) && on(z, c.nz); };
        VolumePtr volume = make_volume(V3D_STORAGE_RLE, c.nx, c.ny, c.nz, occupied);
        MeshPtr mesh = own(v3d_volume_marching_cubes(volume.get()));
        ASSERT_TRUE(mesh);
        expect_sound_surface(mesh.get(), crossing_edges(c.nx, c.ny, c.nz, occupied), "long axis");
        // Each separate piece is a sphere, so the Euler number is 2 per piece.
        EXPECT_EQ(topology(mesh.get()).euler, 2 * c.pieces);
    }
}

TEST(MarchingCubes, EmptyAndNullVolumes)
{
    // A null volume gives a null mesh. An all-empty volume gives a non-null mesh with no vertices,
    // no triangles and no texcoords.
    EXPECT_EQ(v3d_volume_marching_cubes(nullptr), nullptr);
    VolumePtr empty = make_volume(V3D_STORAGE_RLE, 8, 8, 8, [](int, int, int) { return false; });
    MeshPtr mesh = own(v3d_volume_marching_cubes(empty.get()));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->vertex_count, 0);
    EXPECT_EQ(mesh->triangle_count, 0);
    EXPECT_EQ(mesh->texcoords, nullptr);
}

} // namespace
