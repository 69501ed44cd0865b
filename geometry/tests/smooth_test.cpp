#include "geometry/smooth.h"

#include "mesh_test_support.h"

#include "libvyk/progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr double kLambda = 0.9;
constexpr double kPassBand = 0.01;
constexpr double kCrease = 2.0943951023931953;

struct Ball {
    double r = 8.3, cx = 10.2, cy = 9.8, cz = 10.4;
};

MeshPtr sphere_mesh(const Ball& b = Ball())
{
    auto occupied = [&](int x, int y, int z) { return std::hypot(x - b.cx, y - b.cy, z - b.cz) <= b.r; };
    VolumePtr volume = make_volume(V3D_STORAGE_RAW, 22, 21, 22, occupied);
    return own(v3d_volume_marching_cubes(volume.get()));
}

double rms_radial_error(const V3dMesh* mesh, const Ball& b, double radius)
{
    double sum = 0.0;
    for (int v = 0; v < mesh->vertex_count; ++v) {
        const VykVec3& p = mesh->vertices[v];
        const double e = std::hypot(p.x - b.cx, p.y - b.cy, p.z - b.cz) - radius;
        sum += e * e;
    }
    return std::sqrt(sum / mesh->vertex_count);
}

bool same_positions(const V3dMesh* a, const V3dMesh* b)
{
    return a->vertex_count == b->vertex_count
        && std::memcmp(a->vertices, b->vertices, sizeof(VykVec3) * a->vertex_count) == 0;
}

TEST(Smooth, RoundCountsAndNullMesh)
{
    MeshPtr mesh = sphere_mesh();
    ASSERT_TRUE(mesh);
    MeshPtr before = own(v3d_mesh_duplicate(mesh.get()));
    EXPECT_EQ(v3d_mesh_smooth(mesh.get(), 0, kLambda, kPassBand, kCrease, nullptr), 1);
    EXPECT_EQ(v3d_mesh_smooth(mesh.get(), -1, kLambda, kPassBand, kCrease, nullptr), 0);
    EXPECT_EQ(v3d_mesh_smooth_taubin(mesh.get(), -3, kLambda, kPassBand, nullptr), 0);
    EXPECT_TRUE(same_positions(mesh.get(), before.get()));
    EXPECT_EQ(v3d_mesh_smooth(nullptr, 3, kLambda, kPassBand, kCrease, nullptr), 0);
    // Triangles that index outside the vertices cannot be walked: nothing moves.
    mesh->triangles[0] = mesh->vertex_count;
    EXPECT_EQ(v3d_mesh_smooth(mesh.get(), 2, kLambda, kPassBand, kCrease, nullptr), 0);
    EXPECT_TRUE(same_positions(mesh.get(), before.get()));
}

TEST(Smooth, NoisySphereComesCloserToTheTrueSphereAndKeepsItsVolume)
{
    const Ball b;
    MeshPtr mesh = sphere_mesh(b);
    ASSERT_TRUE(mesh);
    // The voxel surface of a ball of radius r lies on average close to r; noise adds to the
    // staircase.
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 0.15);
    for (int v = 0; v < mesh->vertex_count; ++v) {
        mesh->vertices[v].x += noise(rng);
        mesh->vertices[v].y += noise(rng);
        mesh->vertices[v].z += noise(rng);
    }
    const double volume_before = signed_volume(mesh.get());
    const double error_before = rms_radial_error(mesh.get(), b, b.r);
    MeshPtr taubin = own(v3d_mesh_duplicate(mesh.get()));
    ASSERT_EQ(v3d_mesh_smooth(mesh.get(), 48, kLambda, kPassBand, kCrease, nullptr), 1);
    const double error_after = rms_radial_error(mesh.get(), b, b.r);
    EXPECT_LT(error_after, 0.6 * error_before) << error_before << " -> " << error_after;
    EXPECT_NEAR(signed_volume(mesh.get()) / volume_before, 1.0, 0.03);
    // Noise folds some triangles past the crease angle; without the test every vertex moves and
    // the error drops further.
    ASSERT_EQ(v3d_mesh_smooth_taubin(taubin.get(), 48, kLambda, kPassBand, nullptr), 1);
    EXPECT_LT(rms_radial_error(taubin.get(), b, b.r), error_after);
    // Shrinking passes alone (a pass band that makes the inflating factor vanish is out of reach;
    // a tiny lambda-mu gap stands for it) lose far more volume.
    MeshPtr shrunk = own(v3d_mesh_duplicate(taubin.get()));
    ASSERT_EQ(v3d_mesh_smooth_taubin(shrunk.get(), 48, kLambda, 1e6, nullptr), 1);
    EXPECT_LT(signed_volume(shrunk.get()), 0.8 * signed_volume(taubin.get()));
}

TEST(Smooth, SpikeAndItsRingStayFixed)
{
    MeshPtr mesh = sphere_mesh();
    ASSERT_TRUE(mesh);
    // Pull the topmost vertex far out: its triangles now fold by more than 120 degrees.
    int tip = 0;
    for (int v = 1; v < mesh->vertex_count; ++v)
        if (mesh->vertices[v].z > mesh->vertices[tip].z)
            tip = v;
    mesh->vertices[tip].z += 12.0;
    std::vector<int> ring;
    for (int f = 0; f < mesh->triangle_count; ++f)
        for (int c = 0; c < 3; ++c)
            if (mesh->triangles[3 * f + c] == tip)
                for (int d = 0; d < 3; ++d)
                    if (d != c)
                        ring.push_back(mesh->triangles[3 * f + d]);
    MeshPtr before = own(v3d_mesh_duplicate(mesh.get()));
    MeshPtr taubin = own(v3d_mesh_duplicate(mesh.get()));
    ASSERT_EQ(v3d_mesh_smooth(mesh.get(), 12, kLambda, kPassBand, kCrease, nullptr), 1);
    for (int v : ring) {
        EXPECT_EQ(mesh->vertices[v].x, before->vertices[v].x) << v;
        EXPECT_EQ(mesh->vertices[v].z, before->vertices[v].z) << v;
    }
    EXPECT_EQ(mesh->vertices[tip].z, before->vertices[tip].z);
    int moved = 0;
    for (int v = 0; v < mesh->vertex_count; ++v)
        moved += mesh->vertices[v].x != before->vertices[v].x;
    EXPECT_GT(moved, mesh->vertex_count / 2);
    // Without the crease test the spike is pulled in.
    ASSERT_EQ(v3d_mesh_smooth_taubin(taubin.get(), 12, kLambda, kPassBand, nullptr), 1);
    EXPECT_LT(taubin->vertices[tip].z, before->vertices[tip].z - 1.0);
}

TEST(Smooth, FlatGridKeepsItsInterior)
{
    // A 6 x 6 grid of unit squares, each split along the same diagonal.
    MeshPtr mesh = own(v3d_mesh_new(0, 0, 0));
    const int n = 7;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const VykVec3 p = { 1.0 * x, 1.0 * y, 0.0 };
            v3d_mesh_add_vertex(mesh.get(), &p);
        }
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            const int a = y * n + x, b = a + 1, c = a + n, d = c + 1;
            v3d_mesh_add_triangle(mesh.get(), a, b, d, 0, 0, 0);
            v3d_mesh_add_triangle(mesh.get(), a, d, c, 0, 0, 0);
        }
    const VykVec3 lone = { 50, 50, 50 };
    const int isolated = v3d_mesh_add_vertex(mesh.get(), &lone);
    MeshPtr before = own(v3d_mesh_duplicate(mesh.get()));
    ASSERT_EQ(v3d_mesh_smooth(mesh.get(), 1, kLambda, kPassBand, kCrease, nullptr), 1);
    int border_moved = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const VykVec3 &p = mesh->vertices[y * n + x], &q = before->vertices[y * n + x];
            EXPECT_EQ(p.z, 0.0);
            const bool border = x == 0 || y == 0 || x == n - 1 || y == n - 1;
            if (border) {
                border_moved += p.x != q.x || p.y != q.y;
            } else if (x > 1 && y > 1 && x < n - 2 && y < n - 2) {
                // Each pass carries the border's motion one ring inwards; beyond that the
                // neighbour mean is the vertex itself.
                EXPECT_NEAR(p.x, q.x, 1e-12) << x << "," << y;
                EXPECT_NEAR(p.y, q.y, 1e-12) << x << "," << y;
            }
        }
    EXPECT_GT(border_moved, 0);
    EXPECT_EQ(mesh->vertices[isolated].x, 50.0);
}

TEST(Smooth, LargeMeshesGiveTheSameResultAsSmallOnes)
{
    // Large meshes are smoothed in ranges on several threads; forty identical copies of a small mesh
    // (spike included) must each end exactly where the small mesh alone does.
    MeshPtr small = sphere_mesh();
    ASSERT_TRUE(small);
    small->vertices[0].z += 12.0;
    const int copies = 40, nv = small->vertex_count, nt = small->triangle_count;
    ASSERT_GT(copies * nv, 2 * 16384); // several ranges
    MeshPtr large = own(v3d_mesh_new(copies * nv, 0, copies * nt));
    for (int c = 0; c < copies; ++c) {
        for (int v = 0; v < nv; ++v)
            v3d_mesh_add_vertex(large.get(), &small->vertices[v]);
        for (int f = 0; f < nt; ++f) {
            const int* t = small->triangles + 3 * f;
            v3d_mesh_add_triangle(large.get(), t[0] + c * nv, t[1] + c * nv, t[2] + c * nv, 0, 0, 0);
        }
    }
    MeshPtr large_taubin = own(v3d_mesh_duplicate(large.get()));
    MeshPtr small_taubin = own(v3d_mesh_duplicate(small.get()));
    ASSERT_EQ(v3d_mesh_smooth(small.get(), 6, kLambda, kPassBand, kCrease, nullptr), 1);
    ASSERT_EQ(v3d_mesh_smooth(large.get(), 6, kLambda, kPassBand, kCrease, nullptr), 1);
    ASSERT_EQ(v3d_mesh_smooth_taubin(small_taubin.get(), 6, kLambda, kPassBand, nullptr), 1);
    ASSERT_EQ(v3d_mesh_smooth_taubin(large_taubin.get(), 6, kLambda, kPassBand, nullptr), 1);
    for (int c = 0; c < copies; ++c) {
        EXPECT_EQ(0, std::memcmp(large->vertices + c * nv, small->vertices, sizeof(VykVec3) * nv)) << c;
        EXPECT_EQ(
            0, std::memcmp(large_taubin->vertices + c * nv, small_taubin->vertices, sizeof(VykVec3) * nv))
            << c;
    }
}

struct CancelAfter {
    int calls = 0;
    int limit = 0;
    std::vector<double> values;
};

TEST(Smooth, CancellationKeepsTheRoundsDone)
{
    MeshPtr mesh = sphere_mesh();
    ASSERT_TRUE(mesh);
    MeshPtr three = own(v3d_mesh_duplicate(mesh.get()));
    ASSERT_EQ(v3d_mesh_smooth(three.get(), 3, kLambda, kPassBand, kCrease, nullptr), 1);

    CancelAfter state;
    state.limit = 3;
    VykProgress* progress = vyk_progress_new(
        &state, 0.0, nullptr,
        [](void* user) {
            auto* s = static_cast<CancelAfter*>(user);
            return ++s->calls >= s->limit ? 1 : 0;
        },
        nullptr, [](void* user, double value) { static_cast<CancelAfter*>(user)->values.push_back(value); },
        nullptr, nullptr, 0);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(v3d_mesh_smooth(mesh.get(), 10, kLambda, kPassBand, kCrease, progress), 0);
    vyk_progress_free(progress);
    EXPECT_EQ(state.calls, 3);
    EXPECT_EQ(state.values, (std::vector<double> { 0.1, 0.2, 0.3 }));
    // The first three rounds of ten are the three rounds of a shorter run.
    EXPECT_TRUE(same_positions(mesh.get(), three.get()));
}

} // namespace
