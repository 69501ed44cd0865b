#include "geometry/progressive_mesh.h"
#include "geometry/progressive_mesh_detail.h"

#include "geometry/smooth.h"
#include "geometry/tests/mesh_test_support.h"
#include "geometry/tests/surface_distance.h"
#include "libvyk/chunk.h"
#include "libvyk/progress.h"
#include "libvyk/random.h"
#include "libvyk/stream_memory.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using MapPtr = std::unique_ptr<V3dVertexMap, decltype(&v3d_vertexmap_free)>;

MapPtr own_map(V3dVertexMap* map)
{
    return MapPtr(map, &v3d_vertexmap_free);
}

MeshPtr mesh_of(const std::vector<VykVec3>& points, const std::vector<int>& corners)
{
    MeshPtr mesh
        = own(v3d_mesh_new(static_cast<int>(points.size()), 0, static_cast<int>(corners.size() / 3)));
    for (const VykVec3& p : points)
        v3d_mesh_add_vertex(mesh.get(), &p);
    for (size_t k = 0; k < corners.size(); k += 3)
        v3d_mesh_add_triangle(mesh.get(), corners[k], corners[k + 1], corners[k + 2], 0, 0, 0);
    return mesh;
}

// Outward-facing tetrahedron around (cx, cy, cz).
void add_tetrahedron(std::vector<VykVec3>& points, std::vector<int>& corners, double cx, double cy, double cz)
{
    const int b = static_cast<int>(points.size());
    points.push_back({ cx + 1, cy + 1, cz + 1 });
    points.push_back({ cx + 1, cy - 1, cz - 1 });
    points.push_back({ cx - 1, cy + 1, cz - 1 });
    points.push_back({ cx - 1, cy - 1, cz + 1 });
    for (int t : { 0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2 })
        corners.push_back(b + t);
}

MeshPtr tetrahedron()
{
    std::vector<VykVec3> p;
    std::vector<int> c;
    add_tetrahedron(p, c, 0, 0, 0);
    return mesh_of(p, c);
}

// Marching-cubes ball of the given radius in voxels, optionally smoothed as the mesh step does.
MeshPtr ball(double radius, int smoothing)
{
    const int n = static_cast<int>(2 * radius) + 4;
    const double c = (n - 1) / 2.0;
    VolumePtr volume = make_volume(V3D_STORAGE_RAW, n, n, n, [&](int x, int y, int z) {
        return (x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c) <= radius * radius;
    });
    MeshPtr mesh = own(v3d_volume_marching_cubes(volume.get()));
    if (smoothing > 0)
        v3d_mesh_smooth(mesh.get(), smoothing, 0.9, 0.01, 2.0943951023931953, nullptr);
    return mesh;
}

// The mesh moved by dx along x.
MeshPtr shifted(MeshPtr mesh, double dx)
{
    for (int i = 0; i < mesh->vertex_count; ++i)
        mesh->vertices[i].x += dx;
    return mesh;
}

// Open square grid of (n + 1)^2 vertices in the plane z = 0, facing +z.
MeshPtr grid(int n)
{
    std::vector<VykVec3> p;
    std::vector<int> c;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            p.push_back({ 1.0 * i, 1.0 * j, 0.0 });
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            for (int t : { a, a + 1, a + n + 2, a, a + n + 2, a + n + 1 })
                c.push_back(t);
        }
    return mesh_of(p, c);
}

// The grid with every vertex moved by up to a third of a cell in x and y, so that one-rings are
// uneven and many collapses would turn a triangle over.
MeshPtr jittered_grid(int n)
{
    MeshPtr mesh = grid(n);
    for (int i = 0; i < mesh->vertex_count; ++i) {
        mesh->vertices[i].x += 0.33 * std::sin(12.9898 * i);
        mesh->vertices[i].y += 0.33 * std::cos(78.233 * i);
    }
    return mesh;
}

// Two fans of k triangles closing a ring of k vertices: both apexes have k neighbours.
MeshPtr bipyramid(int k)
{
    std::vector<VykVec3> p = { { 0, 0, 1 }, { 0, 0, -1 } };
    std::vector<int> c;
    for (int i = 0; i < k; ++i) {
        const double a = 2 * M_PI * i / k;
        p.push_back({ std::cos(a), std::sin(a), 0.0 });
        const int r0 = 2 + i, r1 = 2 + (i + 1) % k;
        for (int t : { 0, r0, r1, 1, r1, r0 })
            c.push_back(t);
    }
    return mesh_of(p, c);
}

MeshPtr copy_of(const V3dMesh* mesh)
{
    return own(v3d_mesh_duplicate(mesh));
}

// map[0] = 0 and 0 <= map[i] < i.
::testing::AssertionResult well_formed(const V3dVertexMap* map, int count)
{
    if (!map)
        return ::testing::AssertionFailure() << "no map";
    if (map->count != count)
        return ::testing::AssertionFailure() << "count " << map->count << " != " << count;
    if (count > 0 && map->map[0] != 0)
        return ::testing::AssertionFailure() << "map[0] = " << map->map[0];
    for (int i = 1; i < count; ++i)
        if (map->map[i] < 0 || map->map[i] >= i)
            return ::testing::AssertionFailure() << "map[" << i << "] = " << map->map[i];
    return ::testing::AssertionSuccess();
}

bool same_point(const VykVec3& a, const VykVec3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The built mesh holds the same triangles with the same corner order, its vertices permuted.
::testing::AssertionResult same_triangles(const V3dMesh* before, const V3dMesh* after)
{
    if (before->vertex_count != after->vertex_count || before->triangle_count != after->triangle_count)
        return ::testing::AssertionFailure() << "counts changed";
    for (int k = 0; k < 3 * before->triangle_count; ++k)
        if (!same_point(before->vertices[before->triangles[k]], after->vertices[after->triangles[k]]))
            return ::testing::AssertionFailure() << "corner " << k << " moved";
    std::vector<int> seen(static_cast<size_t>(after->vertex_count), 0);
    for (int i = 0; i < after->vertex_count; ++i)
        for (int j = 0; j < before->vertex_count; ++j)
            if (same_point(after->vertices[i], before->vertices[j]))
                seen[static_cast<size_t>(i)] = 1;
    for (int s : seen)
        if (!s)
            return ::testing::AssertionFailure() << "a vertex is not one of the input's";
    return ::testing::AssertionSuccess();
}

struct BuildCase {
    const char* name;
    MeshPtr (*make)();
};

MeshPtr two_tetrahedra()
{
    std::vector<VykVec3> p;
    std::vector<int> c;
    add_tetrahedron(p, c, 0, 0, 0);
    add_tetrahedron(p, c, 10, 0, 0);
    return mesh_of(p, c);
}

MeshPtr small_ball()
{
    return ball(4.5, 0);
}

MeshPtr open_grid()
{
    return grid(6);
}

MeshPtr wide_fans()
{
    return bipyramid(300);
}

MeshPtr with_degenerate_triangle()
{
    MeshPtr mesh = tetrahedron();
    v3d_mesh_add_triangle(mesh.get(), 1, 1, 2, 0, 0, 0);
    return mesh;
}

MeshPtr all_at_origin()
{
    return mesh_of(
        { { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 } }, { 0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2 });
}

MeshPtr points_only()
{
    return mesh_of({ { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 } }, {});
}

MeshPtr empty_mesh()
{
    return mesh_of({}, {});
}

TEST(ProgressiveMesh, BuildGivesAWellFormedMapAndKeepsTheTriangles)
{
    const BuildCase cases[] = {
        { "tetrahedron", &tetrahedron },
        { "two tetrahedra", &two_tetrahedra },
        { "ball", &small_ball },
        { "open grid", &open_grid },
        { "300 neighbours", &wide_fans },
        { "degenerate triangle", &with_degenerate_triangle },
        { "all at the origin", &all_at_origin },
        { "no triangles", &points_only },
        { "empty", &empty_mesh },
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        MeshPtr mesh = c.make();
        MeshPtr before = copy_of(mesh.get());
        MapPtr map = own_map(v3d_pm_build(mesh.get(), nullptr, nullptr));
        ASSERT_TRUE(well_formed(map.get(), before->vertex_count));
        EXPECT_TRUE(same_triangles(before.get(), mesh.get()));
        // Cutting to every count gives triangles of kept vertices only, none collapsed to an edge.
        for (int n = 0; n <= before->vertex_count; ++n) {
            MeshPtr cut = own(v3d_pm_extract_mesh(mesh.get(), map.get(), n));
            ASSERT_TRUE(cut);
            EXPECT_LE(cut->vertex_count, std::max(n, 3));
            std::vector<int> used(static_cast<size_t>(cut->vertex_count), 0);
            for (int f = 0; f < cut->triangle_count; ++f) {
                const int* t = cut->triangles + 3 * f;
                EXPECT_TRUE(t[0] != t[1] && t[1] != t[2] && t[0] != t[2]);
                for (int k = 0; k < 3; ++k)
                    used[static_cast<size_t>(t[k])] = 1;
            }
            for (int u : used)
                EXPECT_EQ(u, 1);
        }
    }
}

TEST(ProgressiveMesh, BuildRejectsBadInputAndLeavesTheMeshAlone)
{
    EXPECT_EQ(v3d_pm_build(nullptr, nullptr, nullptr), nullptr);
    for (int bad : { -1, 4 }) {
        MeshPtr mesh = tetrahedron();
        mesh->triangles[4] = bad;
        MeshPtr before = copy_of(mesh.get());
        EXPECT_EQ(v3d_pm_build(mesh.get(), nullptr, nullptr), nullptr);
        EXPECT_EQ(0, std::memcmp(before->vertices, mesh->vertices, sizeof(VykVec3) * 4));
        EXPECT_EQ(0, std::memcmp(before->triangles, mesh->triangles, sizeof(int) * 12));
    }
}

// Maps, vertex orders and triangles of two builds compared entry by entry.
::testing::AssertionResult same_build(
    const V3dVertexMap* ma, const V3dMesh* a, const V3dVertexMap* mb, const V3dMesh* b)
{
    if (!ma || !mb)
        return ::testing::AssertionFailure() << "no map";
    if (ma->count != mb->count || a->vertex_count != b->vertex_count
        || a->triangle_count != b->triangle_count)
        return ::testing::AssertionFailure() << "counts differ";
    for (int i = 0; i < ma->count; ++i)
        if (ma->map[i] != mb->map[i])
            return ::testing::AssertionFailure() << "map[" << i << "] " << ma->map[i] << " != " << mb->map[i];
    for (int i = 0; i < a->vertex_count; ++i)
        if (!same_point(a->vertices[i], b->vertices[i]))
            return ::testing::AssertionFailure() << "vertex " << i << " differs";
    for (int k = 0; k < 3 * a->triangle_count; ++k)
        if (a->triangles[k] != b->triangles[k])
            return ::testing::AssertionFailure() << "corner " << k << " differs";
    return ::testing::AssertionSuccess();
}

// The triangles of a mesh by the positions of their corners, each turned to start at its least
// corner (corner order kept), as a sorted list: equal for the same surface however it is numbered.
std::vector<std::array<double, 9>> triangles_by_position(const V3dMesh* mesh)
{
    std::vector<std::array<double, 9>> out;
    for (int t = 0; t < mesh->triangle_count; ++t) {
        std::array<std::array<double, 3>, 3> c;
        for (int k = 0; k < 3; ++k) {
            const VykVec3& p = mesh->vertices[mesh->triangles[3 * t + k]];
            c[static_cast<size_t>(k)] = { p.x, p.y, p.z };
        }
        std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
        out.push_back({ c[0][0], c[0][1], c[0][2], c[1][0], c[1][1], c[1][2], c[2][0], c[2][1], c[2][2] });
    }
    std::sort(out.begin(), out.end());
    return out;
}

MeshPtr smoothed_ball()
{
    return ball(4.5, 4);
}

// On a plane most costs tie, and the tie-breaks decide much of the order.
MeshPtr plane()
{
    return grid(12);
}

// A build gives the same map and order whatever the calling thread's generator did before, and
// leaves the generator where it was.
TEST(ProgressiveMesh, TheThreadsGeneratorHasNoSayInTheBuild)
{
    const BuildCase cases[] = { { "smoothed ball", &smoothed_ball }, { "plane", &plane } };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        MeshPtr a = c.make();
        MeshPtr b = copy_of(a.get());
        vyk_srand(7);
        MapPtr ma = own_map(v3d_pm_build(a.get(), nullptr, nullptr));
        EXPECT_EQ(vyk_rand_state(), 7u);
        vyk_srand(8);
        for (int i = 0; i < 5; ++i)
            vyk_rand();
        const unsigned before = vyk_rand_state();
        MapPtr mb = own_map(v3d_pm_build(b.get(), nullptr, nullptr));
        EXPECT_EQ(vyk_rand_state(), before);
        EXPECT_TRUE(same_build(ma.get(), a.get(), mb.get(), b.get()));
    }
}

// The mesh with vertex i moved to place to[i], the triangles renamed to match.
MeshPtr renumbered(const V3dMesh* mesh, const std::vector<int>& to)
{
    MeshPtr out = copy_of(mesh);
    for (int i = 0; i < mesh->vertex_count; ++i)
        out->vertices[to[static_cast<size_t>(i)]] = mesh->vertices[i];
    for (int k = 0; k < 3 * mesh->triangle_count; ++k)
        out->triangles[k] = to[static_cast<size_t>(mesh->triangles[k])];
    return out;
}

MeshPtr weighted_ball()
{
    return ball(6.5, 8);
}

MeshPtr bumpy_plane()
{
    return jittered_grid(16);
}

// Two tetrahedra and points that no triangle uses, two of them at the same place.
MeshPtr tetrahedra_and_points()
{
    MeshPtr mesh = two_tetrahedra();
    for (const VykVec3& p :
        { VykVec3 { 5, 5, 5 }, VykVec3 { -3, 2, 1 }, VykVec3 { 5, 5, 5 }, VykVec3 { 0, 0, 9 } })
        v3d_mesh_add_vertex(mesh.get(), &p);
    return mesh;
}

// However the input numbers its vertices, the build gives the same progressive mesh and map, and
// so the same cuts. The pipeline builds a map again from the mesh that the previous build
// renumbered (after the map was cleared), and a map made again from the same surface must be the
// same. Weights go with the positions.
TEST(ProgressiveMesh, TheInputsVertexOrderHasNoSayInTheBuild)
{
    const auto heavy_top = [](const VykVec3& p) { return p.z > 7.0 ? 10000.0f : 1.0f; };
    const auto even = [](const VykVec3&) { return 1.0f; };
    struct Case {
        const char* name;
        MeshPtr (*make)();
        std::function<float(const VykVec3&)> weight;
    };
    const Case cases[] = {
        { "smoothed ball, heavy top", &weighted_ball, heavy_top },
        { "bumpy open plane", &bumpy_plane, even },
        { "tetrahedra and loose points", &tetrahedra_and_points, even },
    };
    const auto weights_of = [](const V3dMesh* mesh, const std::function<float(const VykVec3&)>& weight) {
        std::vector<float> w;
        for (int i = 0; i < mesh->vertex_count; ++i)
            w.push_back(weight(mesh->vertices[i]));
        return w;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshPtr source = c.make();
        const int nv = source->vertex_count;
        MeshPtr first = copy_of(source.get());
        MapPtr map = own_map(v3d_pm_build(first.get(), weights_of(first.get(), c.weight).data(), nullptr));
        ASSERT_TRUE(well_formed(map.get(), nv));

        std::vector<int> reversed(static_cast<size_t>(nv));
        for (int i = 0; i < nv; ++i)
            reversed[static_cast<size_t>(i)] = nv - 1 - i;
        std::vector<int> shuffled(static_cast<size_t>(nv));
        for (int i = 0; i < nv; ++i)
            shuffled[static_cast<size_t>(i)] = i;
        uint32_t state = 12345u;
        for (int i = nv - 1; i > 0; --i) {
            state = state * 1664525u + 1013904223u;
            std::swap(shuffled[static_cast<size_t>(i)], shuffled[static_cast<size_t>(state >> 8) % (i + 1)]);
        }
        const struct {
            const char* name;
            MeshPtr mesh;
        } orders[] = {
            { "as the first build left it", copy_of(first.get()) },
            { "reversed", renumbered(source.get(), reversed) },
            { "shuffled", renumbered(source.get(), shuffled) },
        };
        for (const auto& order : orders) {
            SCOPED_TRACE(order.name);
            V3dMesh* again = order.mesh.get();
            MapPtr other = own_map(v3d_pm_build(again, weights_of(again, c.weight).data(), nullptr));
            ASSERT_TRUE(well_formed(other.get(), nv));
            for (int n : { nv, nv * 2 / 3, nv / 3, nv / 10, 12, 4 }) {
                MeshPtr a = own(v3d_pm_extract_mesh(first.get(), map.get(), n));
                MeshPtr b = own(v3d_pm_extract_mesh(again, other.get(), n));
                EXPECT_EQ(triangles_by_position(a.get()), triangles_by_position(b.get())) << "cut to " << n;
            }
            EXPECT_TRUE(same_build(map.get(), first.get(), other.get(), again));
        }
    }
}

// The set-up and the first costs run on the parallel jobs; a thread bound to one processor builds
// alone. Both must give the same map and order.
TEST(ProgressiveMesh, SameOrderOnOneProcessor)
{
    MeshPtr shared = ball(18.5, 4); // above 5000 vertices: several jobs
    MeshPtr alone = copy_of(shared.get());
    ASSERT_GT(shared->vertex_count, 5000);
    vyk_srand(1);
    MapPtr a = own_map(v3d_pm_build(shared.get(), nullptr, nullptr));
    const unsigned after_shared = vyk_rand_state();
    unsigned after_alone = 0;
    MapPtr b(nullptr, &v3d_vertexmap_free);
    std::thread single([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(sched_getcpu(), &set);
        pthread_setaffinity_np(pthread_self(), sizeof set, &set);
        b.reset(v3d_pm_build(alone.get(), nullptr, nullptr));
        after_alone = vyk_rand_state();
    });
    single.join();
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->count, b->count);
    EXPECT_EQ(0, std::memcmp(a->map, b->map, sizeof(int) * a->count));
    EXPECT_EQ(0, std::memcmp(shared->vertices, alone->vertices, sizeof(VykVec3) * shared->vertex_count));
    // Neither build moved the caller's sequence (it starts at 1 on every thread).
    EXPECT_EQ(after_shared, 1u);
    EXPECT_EQ(after_alone, 1u);
}

// The build finds most costs with quick tests on several triangles at once and works out the exact
// cost of a collapse that breaks the surface only where it can matter; the order must be the one
// the plain evaluation of every candidate, one triangle after the other, gives. The sums below
// were taken from that plain evaluation.
TEST(ProgressiveMesh, QuickTestsKeepThePlainOrder)
{
    const auto hash = [](const V3dVertexMap* map, const V3dMesh* mesh) {
        uint32_t h = 2166136261u;
        const auto add = [&h](int v) {
            for (int b = 0; b < 4; ++b)
                h = (h ^ ((static_cast<uint32_t>(v) >> (8 * b)) & 0xffu)) * 16777619u;
        };
        for (int i = 0; i < map->count; ++i)
            add(map->map[i]);
        for (int k = 0; k < 3 * mesh->triangle_count; ++k)
            add(mesh->triangles[k]);
        return h;
    };
    // A bumpy open grid: border planes, turned triangles and wide corners everywhere.
    const auto bumpy_grid = [] {
        MeshPtr mesh = jittered_grid(40);
        for (int i = 0; i < mesh->vertex_count; ++i)
            mesh->vertices[i].z
                = 0.4 * std::sin(0.7 * mesh->vertices[i].x) * std::cos(0.5 * mesh->vertices[i].y);
        return mesh;
    };
    struct Case {
        const char* name;
        std::function<MeshPtr()> make;
        bool heavy_half;
        uint32_t expected;
    };
    const Case cases[] = {
        { "smoothed ball", [] { return ball(14.5, 8); }, false, 0xf89b892eu },
        { "smoothed ball, heavy half", [] { return ball(14.5, 8); }, true, 0x87ab446au },
        { "rough ball", [] { return ball(9.5, 0); }, false, 0xd9e0b6a9u },
        // Every fan small beside its coordinates.
        { "rough ball far off the origin", [] { return shifted(ball(9.5, 0), 400.0); }, false, 0xb7531dc3u },
        { "bumpy open grid", bumpy_grid, false, 0x7a5936b9u },
        // Flat lattice faces: many collapses lay a triangle's corners on a line, where the turn
        // test is doubtful and a corner opens to 180 degrees.
        { "raw box",
            [] {
                VolumePtr volume = make_volume(V3D_STORAGE_RAW, 20, 18, 16, [](int x, int y, int z) {
                    return x >= 3 && x <= 15 && y >= 3 && y <= 13 && z >= 3 && z <= 11;
                });
                return own(v3d_volume_marching_cubes(volume.get()));
            },
            false, 0xaffc2fd3u },
        // Apexes of more triangles than the quick tests take at once.
        { "wide fans", [] { return bipyramid(90); }, false, 0x3d88b237u },
    };
    // The eight-lane kernel where the processor has it, and the four-lane one that every processor
    // runs.
    for (const bool wide : { true, false }) {
        SCOPED_TRACE(wide ? "wide lanes" : "portable lanes");
        const bool was_wide = v3d_detail::pm_wide_lanes(wide);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            MeshPtr mesh = c.make();
            std::vector<float> weights(static_cast<size_t>(mesh->vertex_count), 1.0f);
            for (int i = 0; c.heavy_half && i < mesh->vertex_count; ++i)
                weights[static_cast<size_t>(i)] = mesh->vertices[i].z > 17.0 ? 10000.0f : 1.0f;
            MapPtr map = own_map(v3d_pm_build(mesh.get(), weights.data(), nullptr));
            ASSERT_TRUE(map);
            EXPECT_EQ(hash(map.get(), mesh.get()), c.expected);
        }
        v3d_detail::pm_wide_lanes(was_wide);
    }
}

// A closed ball cut to any count down to a tetrahedron stays a closed, manifold, outward-facing
// sphere.
TEST(ProgressiveMesh, CutBallStaysAClosedOutwardSphere)
{
    MeshPtr mesh = ball(6.5, 8);
    ASSERT_EQ(topology(mesh.get()).non_manifold, 0);
    MapPtr map = own_map(v3d_pm_build(mesh.get(), nullptr, nullptr));
    ASSERT_TRUE(map);
    const int nv = mesh->vertex_count;
    for (int n : { nv, nv * 3 / 4, nv / 2, nv / 4, nv / 10, nv / 50, 20, 8, 5, 4 }) {
        SCOPED_TRACE(n);
        MeshPtr cut = own(v3d_pm_extract_mesh(mesh.get(), map.get(), n));
        ASSERT_TRUE(cut);
        EXPECT_EQ(cut->vertex_count, n);
        const Topology t = topology(cut.get());
        EXPECT_TRUE(t.closed);
        EXPECT_EQ(t.non_manifold, 0);
        EXPECT_EQ(t.euler, 2);
        EXPECT_GT(signed_volume(cut.get()), 0.0);
    }
}

// A smoothed marching-cubes figure of the given shape, as the mesh step leaves it.
MeshPtr carved(int n, const std::function<bool(double, double, double)>& inside)
{
    const double c = (n - 1) / 2.0;
    VolumePtr volume = make_volume(
        V3D_STORAGE_RAW, n, n, n, [&](int x, int y, int z) { return inside(x - c, y - c, z - c); });
    MeshPtr mesh = own(v3d_volume_marching_cubes(volume.get()));
    v3d_mesh_smooth(mesh.get(), 8, 0.9, 0.01, 2.0943951023931953, nullptr);
    return mesh;
}

MeshPtr carved_ball()
{
    return ball(6.5, 8);
}

MeshPtr carved_ring()
{
    return carved(28, [](double x, double y, double z) {
        const double r = std::hypot(x, y) - 8.0;
        return r * r + z * z <= 3.6 * 3.6;
    });
}

MeshPtr carved_blobs()
{
    return carved(30, [](double x, double y, double z) {
        return (x - 7) * (x - 7) + y * y + z * z <= 36.0 || (x + 7) * (x + 7) + y * y + z * z <= 30.0;
    });
}

// Triangles sharing all three corners, and edges with more than two triangles.
struct Folds {
    int twins = 0;
    int crowded_edges = 0;
};

Folds folds(const V3dMesh* mesh)
{
    Folds f;
    std::map<std::array<int, 3>, int> triangles;
    std::map<std::pair<int, int>, int> edges;
    for (int t = 0; t < mesh->triangle_count; ++t) {
        std::array<int, 3> c
            = { mesh->triangles[3 * t], mesh->triangles[3 * t + 1], mesh->triangles[3 * t + 2] };
        for (int k = 0; k < 3; ++k)
            edges[{ std::min(c[k], c[(k + 1) % 3]), std::max(c[k], c[(k + 1) % 3]) }]++;
        std::sort(c.begin(), c.end());
        f.twins += triangles[c]++ > 0 ? 1 : 0;
    }
    for (const auto& [edge, count] : edges)
        f.crowded_edges += count > 2 ? 1 : 0;
    return f;
}

// Every cut of a closed figure, down to the fewest vertices its shape allows (a tetrahedron per
// blob, a handful for a ring), is a closed manifold of the figure's Euler number with no triangle
// folded onto another.
TEST(ProgressiveMesh, CutsOfClosedFiguresKeepTheirTopology)
{
    struct Figure {
        const char* name;
        MeshPtr (*make)();
        int euler;
        int fewest;
    };
    const Figure figures[] = {
        { "ball", &carved_ball, 2, 4 },
        { "ring", &carved_ring, 0, 12 },
        { "two blobs", &carved_blobs, 4, 8 },
    };
    for (const Figure& figure : figures) {
        SCOPED_TRACE(figure.name);
        MeshPtr mesh = figure.make();
        ASSERT_EQ(topology(mesh.get()).euler, figure.euler);
        ASSERT_EQ(topology(mesh.get()).non_manifold, 0);
        MapPtr map = own_map(v3d_pm_build(mesh.get(), nullptr, nullptr));
        ASSERT_TRUE(well_formed(map.get(), mesh->vertex_count));
        int failures = 0;
        for (int n = mesh->vertex_count; n >= figure.fewest && failures<5; n = n> 60 ? n * 15 / 16 : n - 1) {
            MeshPtr cut = own(v3d_pm_extract_mesh(mesh.get(), map.get(), n));
            const Topology t = topology(cut.get());
            const Folds f = folds(cut.get());
            const bool ok = cut->vertex_count == n && t.closed && t.non_manifold == 0
                && t.euler == figure.euler && f.twins == 0 && f.crowded_edges == 0;
            EXPECT_TRUE(ok) << "at " << n << " vertices: " << cut->vertex_count << " vertices, closed "
                            << t.closed << ", " << t.non_manifold << " non-manifold, Euler " << t.euler
                            << ", " << f.twins << " twins, " << f.crowded_edges << " crowded edges";
            failures += ok ? 0 : 1;
        }
    }
}

TEST(ProgressiveMesh, CutOpenGridKeepsItsBorderAndFacing)
{
    MeshPtr mesh = grid(12);
    MapPtr map = own_map(v3d_pm_build(mesh.get(), nullptr, nullptr));
    ASSERT_TRUE(map);
    for (int n : { 100, 40, 12, 6 }) {
        SCOPED_TRACE(n);
        MeshPtr cut = own(v3d_pm_extract_mesh(mesh.get(), map.get(), n));
        const Topology t = topology(cut.get());
        EXPECT_FALSE(t.closed);
        EXPECT_EQ(t.euler, 1); // still one disc
        EXPECT_EQ(folds(cut.get()).crowded_edges, 0);
        // One border loop through every border vertex once: no border pinched onto another.
        std::map<std::pair<int, int>, int> edges;
        for (int k = 0; k < 3 * cut->triangle_count; ++k) {
            const int a = cut->triangles[k], b = cut->triangles[k % 3 == 2 ? k - 2 : k + 1];
            edges[{ std::min(a, b), std::max(a, b) }]++;
        }
        std::vector<int> border_edges(static_cast<size_t>(cut->vertex_count), 0);
        for (const auto& [edge, count] : edges)
            if (count == 1) {
                border_edges[static_cast<size_t>(edge.first)]++;
                border_edges[static_cast<size_t>(edge.second)]++;
            }
        for (int e : border_edges)
            EXPECT_TRUE(e == 0 || e == 2) << e;
        std::vector<VykVec3> normals(static_cast<size_t>(cut->triangle_count));
        v3d_mesh_face_normals(cut.get(), normals.data());
        double area = 0.0;
        for (int f = 0; f < cut->triangle_count; ++f) {
            EXPECT_GT(normals[static_cast<size_t>(f)].z, 0.99);
            const VykVec3& a = cut->vertices[cut->triangles[3 * f]];
            const VykVec3& b = cut->vertices[cut->triangles[3 * f + 1]];
            const VykVec3& c = cut->vertices[cut->triangles[3 * f + 2]];
            area += 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
        }
        // The border constraints keep the square's outline while there are vertices to spare.
        if (n >= 40) {
            EXPECT_NEAR(area, 144.0, 1e-9);
        }
    }
}

// On a plane every collapse costs nothing but its penalties, so only the penalty keeps triangles
// from turning over.
TEST(ProgressiveMesh, CutPlaneNeverTurnsATriangleOver)
{
    MeshPtr mesh = jittered_grid(24);
    MapPtr map = own_map(v3d_pm_build(mesh.get(), nullptr, nullptr));
    ASSERT_TRUE(map);
    for (int n = mesh->vertex_count; n >= 10; n = n * 4 / 5) {
        MeshPtr cut = own(v3d_pm_extract_mesh(mesh.get(), map.get(), n));
        std::vector<VykVec3> normals(static_cast<size_t>(cut->triangle_count));
        v3d_mesh_face_normals(cut.get(), normals.data());
        int over = 0;
        for (const VykVec3& normal : normals)
            over += normal.z < 0.0 ? 1 : 0;
        EXPECT_EQ(over, 0) << "at " << n << " vertices";
    }
}

TEST(ProgressiveMesh, VerticesLeftAloneGoRightAfterTheirLastNeighbour)
{
    MeshPtr mesh = two_tetrahedra();
    MapPtr map = own_map(v3d_pm_build(mesh.get(), nullptr, nullptr));
    ASSERT_TRUE(well_formed(map.get(), 8));
    // The tetrahedron without vertex 0 is used up first: its last collapse leaves its remaining
    // vertices without neighbours, and they go at once, into nothing (0).
    const bool left = mesh->vertices[0].x < 5;
    int last_collapse = 8;
    std::vector<int> alone;
    for (int i = 1; i < 8; ++i) {
        if ((mesh->vertices[i].x < 5) == left)
            continue;
        if (map->map[i] == 0)
            alone.push_back(i);
        else
            last_collapse = std::min(last_collapse, i);
    }
    ASSERT_FALSE(alone.empty());
    for (size_t k = 0; k < alone.size(); ++k)
        EXPECT_EQ(alone[alone.size() - 1 - k], last_collapse - 1 - static_cast<int>(k));
    // Cut to 4 vertices, only the tetrahedron of vertex 0 remains.
    MeshPtr cut = own(v3d_pm_extract_mesh(mesh.get(), map.get(), 4));
    for (int i = 0; i < cut->vertex_count; ++i)
        EXPECT_EQ(cut->vertices[i].x < 5, left);
}

TEST(ProgressiveMesh, HeavyVerticesSurviveLonger)
{
    MeshPtr mesh = ball(6.5, 8);
    const int nv = mesh->vertex_count;
    std::vector<float> weights(static_cast<size_t>(nv));
    for (int i = 0; i < nv; ++i)
        weights[static_cast<size_t>(i)] = mesh->vertices[i].x > 7.0 ? 10000.0f : 1.0f;
    MapPtr map = own_map(v3d_pm_build(mesh.get(), weights.data(), nullptr));
    ASSERT_TRUE(map);
    // The heavy half holds most of the vertices that survive a cut to a quarter.
    int heavy = 0;
    for (int i = 0; i < nv / 4; ++i)
        heavy += mesh->vertices[i].x > 7.0 ? 1 : 0;
    EXPECT_GT(heavy, 0.9 * (nv / 4));
}

struct CancelAt {
    int polls = 0;
    int cancel_at = 0;
    std::vector<double> values;
};

TEST(ProgressiveMesh, CancellationLeavesTheMeshUnchanged)
{
    MeshPtr source = ball(12.5, 0); // about 4000 vertices: four polls
    for (int cancel_at : { 1, 2, 3 }) {
        SCOPED_TRACE(cancel_at);
        CancelAt state;
        state.cancel_at = cancel_at;
        VykProgress* progress = vyk_progress_new(
            &state, 0.0, nullptr,
            [](void* u) {
                auto* s = static_cast<CancelAt*>(u);
                return ++s->polls >= s->cancel_at ? 1 : 0;
            },
            nullptr, [](void* u, double v) { static_cast<CancelAt*>(u)->values.push_back(v); }, nullptr,
            nullptr, 0);
        MeshPtr mesh = copy_of(source.get());
        EXPECT_EQ(v3d_pm_build(mesh.get(), nullptr, progress), nullptr);
        EXPECT_EQ(state.polls, cancel_at);
        EXPECT_EQ(0, std::memcmp(source->vertices, mesh->vertices, sizeof(VykVec3) * source->vertex_count));
        EXPECT_EQ(
            0, std::memcmp(source->triangles, mesh->triangles, sizeof(int) * 3 * source->triangle_count));
        vyk_progress_free(progress);
    }
}

TEST(ProgressiveMesh, ExtractionEdgeCases)
{
    MeshPtr mesh = ball(4.5, 0);
    MapPtr map = own_map(v3d_pm_build(mesh.get(), nullptr, nullptr));
    const int nv = mesh->vertex_count;
    // At or above the vertex count: every triangle, vertices in first-use order.
    MeshPtr whole = own(v3d_pm_extract_mesh(mesh.get(), map.get(), nv + 5));
    ASSERT_EQ(whole->triangle_count, mesh->triangle_count);
    ASSERT_EQ(whole->vertex_count, nv);
    int next = 0;
    for (int k = 0; k < 3 * whole->triangle_count; ++k) {
        const int id = whole->triangles[k];
        EXPECT_LE(id, next);
        next = std::max(next, id + 1);
        EXPECT_TRUE(same_point(whole->vertices[id], mesh->vertices[mesh->triangles[k]]));
    }
    // Below 3 vertices: the mesh at 3.
    MeshPtr three = own(v3d_pm_extract_mesh(mesh.get(), map.get(), 3));
    for (int n : { -4, 0, 1, 2 }) {
        MeshPtr cut = own(v3d_pm_extract_mesh(mesh.get(), map.get(), n));
        ASSERT_EQ(cut->vertex_count, three->vertex_count);
        ASSERT_EQ(cut->triangle_count, three->triangle_count);
        EXPECT_EQ(0, std::memcmp(cut->triangles, three->triangles, sizeof(int) * 3 * cut->triangle_count));
    }
    // A map of another, smaller mesh: triangles using vertices it does not cover are dropped.
    MapPtr short_map = own_map(v3d_vertexmap_new(nv / 2));
    std::memcpy(short_map->map, map->map, sizeof(int) * (nv / 2));
    MeshPtr partial = own(v3d_pm_extract_mesh(mesh.get(), short_map.get(), nv));
    int expected = 0;
    for (int f = 0; f < mesh->triangle_count; ++f) {
        const int* t = mesh->triangles + 3 * f;
        expected += t[0] < nv / 2 && t[1] < nv / 2 && t[2] < nv / 2 ? 1 : 0;
    }
    EXPECT_EQ(partial->triangle_count, expected);
    EXPECT_EQ(v3d_pm_extract_mesh(nullptr, map.get(), 10), nullptr);
    EXPECT_EQ(v3d_pm_extract_mesh(mesh.get(), nullptr, 10), nullptr);
}

// At 50 %, 10 % and 2 % of the vertices of a smoothed carved figure, the cut mesh stays near
// the full one: within small factors of what a standard quadric decimation with optimal placement
// achieves (tests/data/make_progressive_mesh_reference.cpp). Collapsing onto existing vertices
// cannot reach that placement, so the factors are not 1.
TEST(ProgressiveMesh, CutFigureStaysCloseToTheFullOne)
{
    std::ifstream in(std::string(VYK_TEST_DATA) + "/progressive_mesh_reference.txt");
    ASSERT_TRUE(in) << "missing reference figures";
    std::string word;
    int volume = 0, rounds = 0, vertices = 0, triangles = 0;
    std::map<int, std::pair<double, double>> reference; // percent -> (Hausdorff, mean)
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line.rfind("figure", 0) == 0) {
            std::sscanf(line.c_str(), "figure %d %d %d %d", &volume, &rounds, &vertices, &triangles);
            continue;
        }
        int percent = 0, kept = 0;
        double h = 0, m = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %lf %lf", &percent, &kept, &h, &m), 4) << line;
        reference[percent] = { h, m };
    }
    ASSERT_EQ(reference.size(), 3u);

    MeshPtr full = own(surface_distance::smoothed_carved_figure(volume, rounds));
    ASSERT_EQ(full->vertex_count, vertices) << "the figure changed; make the reference figures again";
    ASSERT_EQ(full->triangle_count, triangles);
    MeshPtr ordered = copy_of(full.get());
    MapPtr map = own_map(v3d_pm_build(ordered.get(), nullptr, nullptr));
    ASSERT_TRUE(map);
    for (const auto& [percent, figures] : reference) {
        SCOPED_TRACE(percent);
        const int n = vertices * percent / 100;
        MeshPtr cut = own(v3d_pm_extract_mesh(ordered.get(), map.get(), n));
        EXPECT_EQ(cut->vertex_count, n);
        EXPECT_EQ(topology(cut.get()).non_manifold, 0);
        const surface_distance::Figures ours = surface_distance::compare(full.get(), cut.get());
        EXPECT_LT(ours.hausdorff, 5.0 * figures.first);
        EXPECT_LT(ours.mean, 3.0 * figures.second);
    }
}

TEST(VertexMap, Resolve)
{
    MapPtr map = own_map(v3d_vertexmap_new(6));
    const int entries[6] = { 0, 0, 1, 1, 3, 2 };
    std::memcpy(map->map, entries, sizeof(entries));
    struct Case {
        int i, n, expected;
    };
    const Case cases[] = {
        { 5, 6, 5 },
        { 5, 5, 2 },
        { 5, 2, 1 },
        { 5, 1, 0 },
        { 4, 4, 3 },
        { 4, 3, 1 },
        { 4, 0, 0 },
        { 0, 0, 0 },
        { 6, 10, -1 },
        { 7, 1, -1 },
        { 2, 3, 2 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(v3d_vertexmap_resolve(map.get(), c.i, c.n), c.expected) << c.i << " at " << c.n;
    EXPECT_EQ(v3d_vertexmap_resolve(nullptr, 0, 1), -1);
    EXPECT_EQ(v3d_vertexmap_new(-1), nullptr);
}

std::vector<uint8_t> chunk_bytes(const V3dVertexMap* map, int order)
{
    VykStream* out = vyk_memstream_new(nullptr, 0);
    vyk_stream_set_byte_order(out, order);
    EXPECT_EQ(v3d_vertexmap_write(map, out), 1);
    const uint8_t* data = vyk_memstream_get_data(out);
    std::vector<uint8_t> bytes(data, data + vyk_memstream_get_size(out));
    vyk_memstream_free(out);
    return bytes;
}

MapPtr read_bytes(std::vector<uint8_t> bytes, int order, int64_t* end = nullptr)
{
    VykStream* in
        = vyk_memstream_new(bytes.empty() ? nullptr : bytes.data(), static_cast<int64_t>(bytes.size()));
    vyk_stream_set_byte_order(in, order);
    MapPtr map = own_map(v3d_vertexmap_read(in));
    if (end)
        *end = vyk_stream_tell(in);
    vyk_memstream_free(in);
    return map;
}

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int order)
{
    for (int b = 0; b < 4; ++b)
        bytes[at + static_cast<size_t>(b)] = static_cast<uint8_t>(value >> (order ? 8 * b : 24 - 8 * b));
}

TEST(VertexMap, ChunkRoundTripInBothByteOrders)
{
    MeshPtr mesh = ball(4.5, 0);
    MapPtr map = own_map(v3d_pm_build(mesh.get(), nullptr, nullptr));
    MapPtr empty = own_map(v3d_vertexmap_new(0));
    for (const V3dVertexMap* m : { map.get(), empty.get() })
        for (int order : { 1, 0 }) {
            std::vector<uint8_t> bytes = chunk_bytes(m, order);
            ASSERT_EQ(bytes.size(), 12 + 4 * static_cast<size_t>(m->count));
            EXPECT_EQ(bytes[order ? 0 : 3], 0x20);
            // A following chunk stays readable: the reader stops at the chunk's end.
            bytes.insert(bytes.end(), { 1, 2, 3, 4 });
            int64_t end = 0;
            MapPtr back = read_bytes(bytes, order, &end);
            ASSERT_TRUE(back);
            EXPECT_EQ(end, static_cast<int64_t>(bytes.size()) - 4);
            ASSERT_EQ(back->count, m->count);
            EXPECT_EQ(0, std::memcmp(back->map, m->map, sizeof(int) * m->count));
        }
    EXPECT_EQ(v3d_vertexmap_write(nullptr, nullptr), 0);
    EXPECT_EQ(v3d_vertexmap_read(nullptr), nullptr);
    // A full fixed buffer makes the write fail.
    uint8_t small[20];
    VykStream* out = vyk_memstream_new(small, sizeof(small));
    EXPECT_EQ(v3d_vertexmap_write(map.get(), out), 0);
    vyk_memstream_free(out);
}

TEST(VertexMap, DamagedChunksAreRefused)
{
    MapPtr map = own_map(v3d_vertexmap_new(5));
    const int entries[5] = { 0, 0, 1, 0, 2 };
    std::memcpy(map->map, entries, sizeof(entries));
    struct Damage {
        const char* name;
        size_t at;
        uint32_t value;
    };
    const Damage damages[] = {
        { "foreign tag", 0, 0x40400010u },
        { "size one entry short", 4, 28 },
        { "size one entry long", 4, 36 },
        { "size below the header", 4, 4 },
        { "count one short", 8, 4 },
        { "count one long", 8, 6 },
        { "negative count", 8, 0xffffffffu },
        { "huge count", 8, 0x7fffffffu },
        { "map[0] not 0", 12, 1 },
        { "entry pointing at itself", 20, 2 },
        { "entry pointing upwards", 24, 4 },
        { "negative entry", 28, 0xfffffffeu },
    };
    for (int order : { 1, 0 }) {
        const std::vector<uint8_t> good = chunk_bytes(map.get(), order);
        ASSERT_TRUE(read_bytes(good, order));
        for (const Damage& d : damages) {
            SCOPED_TRACE(d.name);
            std::vector<uint8_t> bad = good;
            put32(bad, d.at, d.value, order);
            EXPECT_FALSE(read_bytes(bad, order));
        }
        for (size_t cut = 0; cut < good.size(); ++cut)
            EXPECT_FALSE(
                read_bytes(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)), order))
                << "cut at " << cut;
    }
}

} // namespace
