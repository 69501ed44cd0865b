/*
 * Exercises the texture atlas pipeline on generated meshes: v3d_atlas_build rewrites a mesh's
 * texture coordinates and returns a chart list, and check_atlas compares the two. It checks that
 * each triangle lands in exactly one chart, that texture coordinates match the chart positions,
 * that orientation and stretch hold, and that no two charts overlap, using the exact predicates.
 * Further tests cover the chunk write/read round trip, tighter limits giving more charts, a failed
 * or cancelled build leaving the mesh as it was, the packing scale rule on square charts, and
 * component splitting order.
 */
#include "geometry/atlas.h"

#include "atlas_test_support.h"
#include "geometry/marching_cubes.h"
#include "geometry/smooth.h"
#include "geometry/volume.h"
#include "libvyk/array.h"
#include "libvyk/progress.h"
#include "libvyk/stream_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Frees the charts and then the list itself, so a ListPtr owns both.
struct ListDeleter {
    void operator()(V3dChartList* list) const
    {
        v3d_chartlist_free_charts(list);
        v3d_chartlist_free(list);
    }
};
using ListPtr = std::unique_ptr<V3dChartList, ListDeleter>;

// π/6 and π/18 radians (30° and 10°), passed as the first two angle arguments of every build here.
constexpr double kHard = M_PI / 6, kSoft = M_PI / 18;

// A sphere with a box cut out of one side, carved from voxels, made into a mesh and smoothed.
AtlasMeshPtr make_carved(int n)
{
    std::unique_ptr<V3dVolume, decltype(&v3d_volume_free)> volume(
        v3d_volume_new(0, n, n, n), &v3d_volume_free);
    const VykVec3 extent = { 1.0 * n, 1.0 * n, 1.0 * n }, centre = { n / 2.0, n / 2.0, n / 2.0 };
    v3d_volume_set_extent(volume.get(), &extent);
    v3d_volume_set_centre(volume.get(), &centre);
    // c is the centre in voxel indices and r the sphere radius; for n = 28, c = 13.5 and r = 11.2.
    const double c = (n - 1) / 2.0, r = n * 0.4;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const double dx = x - c, dy = y - c, dz = z - c;
                const bool inside = dx * dx + dy * dy + dz * dz <= r * r;
                // Clears the octant with dx > 0 and dy > 0 down to half a radius below the centre
                // in z, leaving concave box-corner walls for the atlas to cut.
                const bool notch = dx > 0 && dy > 0 && dz > -r / 2;
                v3d_volume_set_voxel(volume.get(), x, y, z, inside && !notch ? 1 : 0);
            }
    AtlasMeshPtr mesh = own_mesh(v3d_volume_marching_cubes(volume.get()));
    // Smoothed only when marching cubes produced a mesh; with lambda 0.6 and pass band 0.1 the
    // inflating factor is mu = 1 / (0.1 - 1 / 0.6) ≈ -0.638.
    if (mesh)
        v3d_mesh_smooth_taubin(mesh.get(), 10, 0.6, 0.1, nullptr);
    return mesh;
}

// Signed area, positive when a, b, c run counter-clockwise.
double triangle_area(const VykVec2& a, const VykVec2& b, const VykVec2& c)
{
    return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

// Singular values of the map from a plane triangle to its 3-D triangle.
void singular_values(const VykVec2* p, const VykVec3* q, double& big, double& small)
{
    // Twice the signed area of the plane triangle; the s and t coefficients divided by it give the
    // partial derivatives of the linear map (the y one with its sign flipped, which the squares
    // below ignore).
    const double area2 = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
    VykVec3 ss {}, st {};
    const double s[3] = { p[1].y - p[2].y, p[2].y - p[0].y, p[0].y - p[1].y };
    const double t[3] = { p[1].x - p[2].x, p[2].x - p[0].x, p[0].x - p[1].x };
    for (int k = 0; k < 3; ++k) {
        ss = { ss.x + q[k].x * s[k] / area2, ss.y + q[k].y * s[k] / area2, ss.z + q[k].z * s[k] / area2 };
        st = { st.x + q[k].x * t[k] / area2, st.y + q[k].y * t[k] / area2, st.z + q[k].z * t[k] / area2 };
    }
    // a, b, c are the entries of the 2×2 Gram matrix JᵀJ; its eigenvalues (a + c ± root) / 2 are
    // the squared singular values.
    const double a = ss.x * ss.x + ss.y * ss.y + ss.z * ss.z, b = ss.x * st.x + ss.y * st.y + ss.z * st.z;
    const double c = st.x * st.x + st.y * st.y + st.z * st.z;
    const double root = std::sqrt((a - c) * (a - c) + 4 * b * b);
    big = std::sqrt((a + c + root) / 2);
    // Clamped at zero because rounding can make a + c - root slightly negative for a nearly
    // degenerate triangle; e.g. a triangle scaled by 2 gives a = c = 4, b = 0 and both values 2.
    small = std::sqrt(std::max(0.0, (a + c - root) / 2));
}

struct AtlasReport {
    double efficiency = 0.0;
    int charts = 0;
};

// Checks everything an atlas promises about the mesh it rewrote; returns the packing efficiency.
AtlasReport check_atlas(const std::string& what, const V3dMesh* before, const V3dMesh* mesh,
    const V3dChartList* list, int width, int height, double max_stretch)
{
    AtlasReport report;
    report.charts = list->count;
    EXPECT_EQ(mesh->triangle_count, before->triangle_count) << what;
    EXPECT_EQ(v3d_chartlist_check_mesh(list, mesh), 1) << what;
    // Counts how often each mesh triangle appears as a chart tag; each must end at exactly 1.
    std::vector<int> seen(static_cast<size_t>(mesh->triangle_count), 0);
    double chart_area = 0.0, most = 0.0, least = 1e300;
    // Chart vertices follow one another in the mesh's texcoord array in chart order, so base is
    // the index of chart i's first vertex there.
    int base = 0;
    for (int i = 0; i < list->count; ++i) {
        const V3dChart* chart = list->charts[i];
        for (int v = 0; v < chart->vertex_count; ++v) {
            const VykVec2& p = chart->positions[v];
            EXPECT_TRUE(p.x >= 0 && p.x <= width && p.y >= 0 && p.y <= height) << what << " chart " << i;
            // The mesh's texture coordinate of this chart vertex.
            EXPECT_EQ(std::memcmp(&mesh->texcoords[base + v], &p, sizeof p), 0) << what;
        }
        for (int t = 0; t < chart->triangle_count; ++t) {
            const int tag = chart->tags[t];
            ++seen[static_cast<size_t>(tag)];
            VykVec2 p[3];
            VykVec3 q[3];
            for (int k = 0; k < 3; ++k) {
                const int c = chart->corners[3 * t + k];
                p[k] = chart->positions[c];
                q[k] = mesh->vertices[chart->ids[c]];
                // Corner k of the chart triangle must be corner k of the mesh triangle it tags,
                // and its texture index must be the chart vertex's place in that array.
                EXPECT_EQ(chart->ids[c], mesh->triangles[3 * tag + k]) << what;
                EXPECT_EQ(mesh->texcoord_triangles[3 * tag + k], base + c) << what;
            }
            // (p1 - p2) x (p0 - p2) > 0, exactly.
            EXPECT_GT(exact::orient(p[2], p[1], p[0]), 0) << what << " chart " << i << " triangle " << t;
            // Chart triangles run clockwise (checked just above), so the negated signed area adds
            // a positive amount.
            chart_area += -triangle_area(p[0], p[1], p[2]);
            double big, small;
            singular_values(p, q, big, small);
            most = std::max(most, big);
            least = std::min(least, small);
        }
        base += chart->vertex_count;
    }
    for (int t = 0; t < mesh->triangle_count; ++t)
        EXPECT_EQ(seen[static_cast<size_t>(t)], 1) << what << " triangle " << t;
    // All charts share one scale f: every triangle had max(f big, 1 / (f small)) within the limit,
    // which needs the largest big over the smallest small to stay below the limit squared.
    EXPECT_LE(most / least, max_stretch * max_stretch * (1 + 1e-6)) << what;

    // No two charts share a point: boxes first, then every pair of triangles exactly.
    struct Box {
        VykVec2 lo, hi;
    };
    std::vector<Box> boxes(static_cast<size_t>(list->count));
    for (int i = 0; i < list->count; ++i)
        v3d_chart_bounds(
            list->charts[i], &boxes[static_cast<size_t>(i)].lo, &boxes[static_cast<size_t>(i)].hi);
    // True only for strictly separated boxes; touching boxes still go to the exact test.
    auto apart = [](const Box& a, const Box& b) {
        return a.hi.x < b.lo.x || b.hi.x < a.lo.x || a.hi.y < b.lo.y || b.hi.y < a.lo.y;
    };
    for (int i = 0; i < list->count; ++i)
        for (int j = i + 1; j < list->count; ++j) {
            if (apart(boxes[static_cast<size_t>(i)], boxes[static_cast<size_t>(j)]))
                continue;
            const V3dChart *a = list->charts[i], *b = list->charts[j];
            for (int s = 0; s < a->triangle_count; ++s)
                for (int t = 0; t < b->triangle_count; ++t) {
                    VykVec2 u[3], v[3];
                    for (int k = 0; k < 3; ++k) {
                        u[k] = a->positions[a->corners[3 * s + k]];
                        v[k] = b->positions[b->corners[3 * t + k]];
                    }
                    // triangles_meet counts shared boundary points too, so even charts that only
                    // touch are reported.
                    if (exact::triangles_meet(u, v)) {
                        ADD_FAILURE() << what << ": charts " << i << " and " << j << " overlap";
                        // Stops at the first overlap and leaves the efficiency at 0.
                        return report;
                    }
                }
        }
    // Total chart area over the atlas area.
    report.efficiency = chart_area / (static_cast<double>(width) * height);
    return report;
}

TEST(Atlas, ShapesAreCutUnfoldedAndPackedSoundly)
{
    const struct {
        const char* name;
        std::function<AtlasMeshPtr()> make;
        // size is both the width and the height of the atlas.
        int size;
    } cases[] = {
        { "cube", [] { return make_cube(8); }, 512 },
        { "sphere", [] { return make_sphere(24, 48); }, 512 },
        { "torus", [] { return make_torus(1.0, 0.35, 48, 24); }, 512 },
        { "carved", [] { return make_carved(28); }, 1024 },
        { "two spheres",
            [] {
                AtlasMeshPtr a = make_sphere(10, 20);
                // Counts are taken before adding, because the loops below grow the mesh; the copy
                // is shifted 3 in x, clear of the unit sphere, and its triangles are re-indexed by
                // offset.
                const int offset = a->vertex_count, triangles = a->triangle_count;
                for (int v = 0; v < offset; ++v) {
                    VykVec3 p = a->vertices[v];
                    p.x += 3;
                    v3d_mesh_add_vertex(a.get(), &p);
                }
                for (int t = 0; t < triangles; ++t)
                    v3d_mesh_add_triangle(a.get(), offset + a->triangles[3 * t],
                        offset + a->triangles[3 * t + 1], offset + a->triangles[3 * t + 2], 0, 0, 0);
                return a;
            },
            512 },
    };
    for (const auto& c : cases) {
        AtlasMeshPtr mesh = c.make();
        ASSERT_TRUE(mesh) << c.name;
        // The build rewrites the mesh, so this copy keeps the original for comparison.
        AtlasMeshPtr before = own_mesh(v3d_mesh_duplicate(mesh.get()));
        const double max_stretch = 1.5;
        ListPtr list(
            v3d_atlas_build(mesh.get(), kHard, kSoft, max_stretch, 1.25, 0, c.size, c.size, nullptr));
        ASSERT_TRUE(list) << c.name;
        const AtlasReport r
            = check_atlas(c.name, before.get(), mesh.get(), list.get(), c.size, c.size, max_stretch);
        std::cout << "    " << c.name << ": " << before->triangle_count << " triangles, " << r.charts
                  << " charts, packing efficiency " << r.efficiency << "\n";
        // The components keep their vertices: the mesh is the same surface.
        EXPECT_EQ(mesh->vertex_count, before->vertex_count) << c.name;

        // The atlas survives the chunk round trip unchanged.
        std::unique_ptr<VykStream, decltype(&vyk_memstream_free)> out(
            vyk_memstream_new(nullptr, 0), &vyk_memstream_free);
        ASSERT_EQ(v3d_chartlist_write(list.get(), out.get()), 1);
        // Rewinds the memory stream to its start so that the read sees what was written.
        vyk_stream_seek(out.get(), 0, 0);
        ListPtr back(v3d_chartlist_read(out.get()));
        ASSERT_TRUE(back) << c.name;
        ASSERT_EQ(back->count, list->count);
        for (int i = 0; i < list->count; ++i) {
            const V3dChart *a = list->charts[i], *b = back->charts[i];
            ASSERT_EQ(a->vertex_count, b->vertex_count);
            ASSERT_EQ(a->triangle_count, b->triangle_count);
            // Compared bytewise, so the round trip must reproduce every double exactly.
            EXPECT_EQ(std::memcmp(a->positions, b->positions, sizeof(VykVec2) * a->vertex_count), 0);
            EXPECT_EQ(std::memcmp(a->corners, b->corners, sizeof(int) * 3 * a->triangle_count), 0);
            EXPECT_EQ(std::memcmp(a->ids, b->ids, sizeof(int) * a->vertex_count), 0);
            EXPECT_EQ(std::memcmp(a->tags, b->tags, sizeof(int) * a->triangle_count), 0);
        }
    }
}

TEST(Atlas, ChartVertexLimitAndTighterStretchGiveMoreCharts)
{
    AtlasMeshPtr loose = make_sphere(16, 32);
    AtlasMeshPtr tight = own_mesh(v3d_mesh_duplicate(loose.get()));
    AtlasMeshPtr limited = own_mesh(v3d_mesh_duplicate(loose.get()));
    // Each build rewrites its own copy, and all three copies start equal to before.
    AtlasMeshPtr before = own_mesh(v3d_mesh_duplicate(loose.get()));
    ListPtr a(v3d_atlas_build(loose.get(), kHard, kSoft, 1.5, 1.25, 0, 512, 512, nullptr));
    ListPtr b(v3d_atlas_build(tight.get(), kHard, kSoft, 1.05, 1.25, 0, 512, 512, nullptr));
    ListPtr c(v3d_atlas_build(limited.get(), kHard, kSoft, 1.5, 1.25, 20, 512, 512, nullptr));
    ASSERT_TRUE(a && b && c);
    EXPECT_GT(b->count, a->count);
    EXPECT_GT(c->count, a->count);
    for (int i = 0; i < c->count; ++i)
        EXPECT_LE(c->charts[i]->vertex_count, 20);
    // Each list is checked against the stretch limit it was built with.
    check_atlas("tight", before.get(), tight.get(), b.get(), 512, 512, 1.05);
    check_atlas("limited", before.get(), limited.get(), c.get(), 512, 512, 1.5);
}

TEST(Atlas, TooSmallAtlasOrCancellationLeavesTheMeshUnchanged)
{
    AtlasMeshPtr mesh = make_sphere(12, 24);
    AtlasMeshPtr before = own_mesh(v3d_mesh_duplicate(mesh.get()));
    auto unchanged = [&] {
        // A null texcoords array shows the failed build attached no coordinates.
        return mesh->vertex_count == before->vertex_count && mesh->triangle_count == before->triangle_count
            && mesh->texcoords == nullptr
            && std::memcmp(mesh->triangles, before->triangles, sizeof(int) * 3 * mesh->triangle_count) == 0;
    };
    // A 6×6 atlas has no room for the charts, so the build returns null.
    EXPECT_EQ(v3d_atlas_build(mesh.get(), kHard, kSoft, 1.5, 1.25, 0, 6, 6, nullptr), nullptr);
    EXPECT_TRUE(unchanged());

    int polls = 0;
    VykProgress* progress = vyk_progress_new(
        &polls, 0.01, nullptr, [](void* user) { return ++*static_cast<int*>(user) > 50 ? 1 : 0; }, nullptr,
        nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(v3d_atlas_build(mesh.get(), kHard, kSoft, 1.5, 1.25, 0, 512, 512, progress), nullptr);
    vyk_progress_free(progress);
    EXPECT_GT(polls, 50);
    EXPECT_TRUE(unchanged());
}

// Square charts of the given sides, each two triangles.
ListPtr squares(const std::vector<double>& sides)
{
    ListPtr list(v3d_chartlist_new(0));
    for (double s : sides) {
        const VykVec2 p[4] = { { 0, 0 }, { s, 0 }, { s, s }, { 0, s } };
        // Both triangles, (0, 2, 1) and (0, 3, 2), run clockwise, the orientation that check_atlas
        // expects of chart triangles.
        const int corners[6] = { 0, 2, 1, 0, 3, 2 };
        v3d_chartlist_append(list.get(), v3d_chart_from_arrays(4, 2, p, corners));
    }
    return list;
}

TEST(AtlasPack, ScaleDropsOneTexelPerUnitUntilEverythingFits)
{
    // Each square needs 4 + ceil(k s) texels a side. Largest side 1 (after normalising), atlas 64:
    // one square fits at k = 60; two at k = 28 (side by side, 32 + 32 = 64); a third of half the
    // size goes below the first two at the same k (4 + 14 = 18 <= 64 - 32).
    const struct {
        std::vector<double> sides;
        int width, height, k;
    } cases[] = {
        { { 1.0 }, 64, 64, 60 }, { { 2.0, 2.0 }, 64, 64, 28 }, { { 2.0, 2.0, 1.0 }, 64, 64, 28 },
        { { 1.0, 1.0 }, 64, 40, 28 }, { { 1.0 }, 5, 5, 1 },
        { { 1.0 }, 4, 40, 0 }, // 4 + ceil(k) > 4 for every k >= 1: fails
    };
    for (const auto& c : cases) {
        ListPtr list = squares(c.sides);
        const int ok = v3d_atlas_pack(list.get(), c.width, c.height, nullptr);
        // The expected k is 0 exactly for the case that must fail.
        ASSERT_EQ(ok, c.k > 0 ? 1 : 0) << c.width << "x" << c.height;
        if (!ok)
            continue;
        for (int i = 0; i < list->count; ++i) {
            VykVec2 lo, hi;
            v3d_chart_bounds(list->charts[i], &lo, &hi);
            const double side = *std::max_element(c.sides.begin(), c.sides.end());
            // Every square's side is k times its normalised side.
            bool found = false;
            for (double s : c.sides)
                found = found || std::fabs((hi.x - lo.x) - c.k * s / side) < 1e-9;
            EXPECT_TRUE(found) << "side " << hi.x - lo.x << " at k " << c.k;
            // The 4 extra texels are a margin of 2 on every side.
            EXPECT_GE(lo.x, 2.0);
            EXPECT_GE(lo.y, 2.0);
            EXPECT_LE(hi.x, c.width - 2.0);
            EXPECT_LE(hi.y, c.height - 2.0);
        }
        // Widest first.
        for (int i = 1; i < list->count; ++i) {
            VykVec2 lo0, hi0, lo1, hi1;
            v3d_chart_bounds(list->charts[i - 1], &lo0, &hi0);
            v3d_chart_bounds(list->charts[i], &lo1, &hi1);
            EXPECT_GE(hi0.x - lo0.x, hi1.x - lo1.x - 1e-9);
        }
    }
}

TEST(AtlasSplit, ComponentsInOrderOfTheirLowestVertexWithTheirTextureCoordinates)
{
    // Vertices 0..3 and 5..7 form two pieces (interleaved), vertex 4 is used by nothing.
    AtlasMeshPtr mesh = own_mesh(v3d_mesh_new(0, 8, 0));
    for (int v = 0; v < 8; ++v) {
        // x equals the vertex index, so a part's vertex x shows which original vertex it came
        // from; likewise texcoord x is half the texcoord index.
        const VykVec3 p = { 1.0 * v, 1.0 * (v % 3), 0 };
        v3d_mesh_add_vertex(mesh.get(), &p);
    }
    for (int t = 0; t < 6; ++t) {
        const VykVec2 uv = { 0.5 * t, 0 };
        v3d_mesh_add_texcoord(mesh.get(), &uv);
    }
    // This piece is added first but comes second, since parts are ordered by their lowest vertex
    // (5 here against 0).
    v3d_mesh_add_triangle(mesh.get(), 5, 6, 7, 5, 4, 3);
    v3d_mesh_add_triangle(mesh.get(), 0, 1, 3, 0, 1, 2);
    v3d_mesh_add_triangle(mesh.get(), 1, 2, 3, 1, 2, 3);
    auto free_parts = [](VykPtrArray* parts) {
        for (int i = 0; i < vyk_ptrarray_count(parts); ++i)
            v3d_mesh_free(static_cast<V3dMesh*>(vyk_ptrarray_get(parts, i)));
        vyk_ptrarray_free(parts);
    };
    // The deleter frees every part mesh and then the array.
    std::unique_ptr<VykPtrArray, decltype(free_parts)> owner(
        v3d_mesh_split_components(mesh.get()), free_parts);
    VykPtrArray* parts = owner.get();
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(vyk_ptrarray_count(parts), 2);
    auto* a = static_cast<V3dMesh*>(vyk_ptrarray_get(parts, 0));
    auto* b = static_cast<V3dMesh*>(vyk_ptrarray_get(parts, 1));
    EXPECT_EQ(a->vertex_count, 4);
    EXPECT_EQ(a->triangle_count, 2);
    // Part a keeps original vertices 0 to 3 in order, and its second triangle (1, 2, 3) starts
    // with vertex 1.
    EXPECT_EQ(a->vertices[3].x, 3.0);
    EXPECT_EQ(a->triangles[3], 1);
    EXPECT_EQ(a->texcoord_count, 4);
    EXPECT_EQ(b->vertex_count, 3);
    // Part b's first vertex is original vertex 5.
    EXPECT_EQ(b->vertices[0].x, 5.0);
    ASSERT_EQ(b->texcoord_count, 3);
    // First-use order: texture coordinates 5, 4, 3 become 0, 1, 2.
    EXPECT_EQ(b->texcoords[0].x, 2.5);
    EXPECT_EQ(b->texcoord_triangles[2], 2);
}

} // namespace
