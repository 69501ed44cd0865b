// VVoxelHullBuilder: visual hulls of analytic shapes, the box search, failure and cancel codes.
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "apps/vyk3d/vyk3d/document/tests/voxel_scene_support.h"
#include "apps/vyk3d/vyk3d/document/voxel_hull_builder.h"
#include "geometry/volume.h"
#include "geometry/volume_detail.h"
#include "libvyk/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace voxel_test;

struct VolumeDeleter {
    void operator()(V3dVolume* volume) const { v3d_volume_free(volume); }
};
using VolumePtr = std::unique_ptr<V3dVolume, VolumeDeleter>;

// Faults of a carved volume against the shape seen by the cameras: voxels inside the shape that
// are gone, voxels whose centre some camera sees off the silhouette, voxels below the ground.
struct HullCheck {
    int64_t occupied = 0;
    int64_t lostInside = 0;
    int64_t keptOutside = 0;
    int64_t belowGround = 0;
};

// slack: what the tolerance needs beyond the voxel where a pixel of the photographs is larger.
HullCheck check(
    const V3dVolume* volume, const std::vector<Camera>& cameras, const Shape& shape, double slack = 0)
{
    HullCheck out;
    // One voxel of tolerance at the boundary, measured along the voxel's diagonal.
    const VykVec3& s = volume->voxel_size;
    const double tolerance = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z) + slack;
    for (int k = 0; k < volume->nz; ++k) {
        for (int j = 0; j < volume->ny; ++j) {
            for (int i = 0; i < volume->nx; ++i) {
                VykVec3 p;
                v3d_volume_voxel_position(volume, i, j, k, &p);
                const bool on = v3d_volume_get_voxel(volume, i, j, k) != 0;
                if (!on) {
                    // The majority filter clears the outermost rows and columns of the grid.
                    const bool edge = i == 0 || j == 0 || k == 0 || i == volume->nx - 1 || j == volume->ny - 1
                        || k == volume->nz - 1;
                    if (!edge && shape.inside(p, tolerance))
                        ++out.lostInside;
                    continue;
                }
                ++out.occupied;
                if (p.z < -0.5 * s.z)
                    ++out.belowGround;
                for (const Camera& camera : cameras) {
                    if (!shape.hit(camera.eye, sub(p, camera.eye), tolerance)) {
                        ++out.keptOutside;
                        break;
                    }
                }
            }
        }
    }
    return out;
}

TEST(VoxelHullBuilder, GridSizesAreMultiplesOfFourWithinARow)
{
    const unsigned cases[][2] = { { 97, 100 }, { 1, 4 }, { 0, 4 }, { 96, 96 }, { 2047, 2048 }, { 2048, 2048 },
        { 5000, 2048 }, { 0xFFFFFFFFu, 2048 } };
    for (const auto& c : cases) {
        VVoxelHullBuilder builder;
        builder.setGridSize(c[0], c[0], c[0]);
        int nx, ny, nz;
        builder.gridSize(&nx, &ny, &nz);
        EXPECT_EQ(nx, int(c[1])) << c[0];
        EXPECT_EQ(ny, int(c[1])) << c[0];
        EXPECT_EQ(nz, int(c[1])) << c[0];
    }
}

class HullScenes : public doc_test::NoLeftoverComponents
{
};

TEST_F(HullScenes, VisualHullOfSpheresAndBoxesWhereverTheFirstBoxLies)
{
    struct Case {
        const char* name;
        Shape shape;
        int cameras;
        VykVec3 centre; // first search box
        VykVec3 size;
    };
    const Case cases[] = {
        { "sphere in the box", Shape::ball({ 0, 0, 1 }, 1), 12, { 0, 0, 1 }, { 3, 3, 3 } },
        { "sphere larger than the box", Shape::ball({ 0, 0, 1 }, 1), 16, { 0, 0, 1 }, { 1.5, 1.5, 1.5 } },
        { "sphere beside the box", Shape::ball({ 0.5, 0.3, 0.7 }, 0.65), 12, { 0, 0, 0 }, { 2, 2, 2 } },
        { "sphere far from the origin", Shape::ball({ 4, 3, 0.8 }, 0.6), 12, { 3.5, 2.5, 1 }, { 2, 2, 2 } },
        { "off-centre box", Shape::box({ 1.5, -0.5, 0 }, { 2.5, 0.8, 1.2 }), 24, { 1.3, 0, 0.5 },
            { 2, 2, 2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoxelScene scene;
        scene.addGroup();
        VykVec3 target = c.shape.sphere
            ? c.shape.a
            : VykVec3 { (c.shape.a.x + c.shape.b.x) / 2, (c.shape.a.y + c.shape.b.y) / 2,
                  (c.shape.a.z + c.shape.b.z) / 2 };
        const std::vector<Camera> cameras = ring(c.cameras, target, 6);
        for (const Camera& camera : cameras)
            scene.addImage(camera, { c.shape });

        VVoxelHullBuilder builder;
        builder.setGridSize(48, 48, 48);
        builder.setCentre(c.centre);
        builder.setSize(c.size);
        V3dVolume* raw = nullptr;
        ASSERT_EQ(builder.build(scene.root(), &raw, nullptr), 0);
        VolumePtr volume(raw);
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(volume->nx, 48);
        EXPECT_EQ(volume->storage, V3D_STORAGE_RLE);
        const HullCheck result = check(volume.get(), cameras, c.shape);
        EXPECT_GT(result.occupied, 1000);
        EXPECT_EQ(result.lostInside, 0);
        EXPECT_EQ(result.keptOutside, 0);
        EXPECT_EQ(result.belowGround, 0);
        // The grid holds the whole object (less one voxel), and nothing below the ground.
        VykVec3 lo, hi;
        v3d_volume_bounds(volume.get(), &lo, &hi);
        EXPECT_GE(lo.z, -1e-9);
        const VykVec3& s = volume->voxel_size;
        const VykVec3 objectLo
            = c.shape.sphere ? sub(c.shape.a, { c.shape.b.x, c.shape.b.x, c.shape.b.x }) : c.shape.a;
        const VykVec3 objectHi = c.shape.sphere
            ? VykVec3 { c.shape.a.x + c.shape.b.x, c.shape.a.y + c.shape.b.x, c.shape.a.z + c.shape.b.x }
            : c.shape.b;
        EXPECT_LE(lo.x, objectLo.x + s.x);
        EXPECT_LE(lo.y, objectLo.y + s.y);
        EXPECT_LE(lo.z, std::max(objectLo.z, 0.0) + s.z);
        EXPECT_GE(hi.x, objectHi.x - s.x);
        EXPECT_GE(hi.y, objectHi.y - s.y);
        EXPECT_GE(hi.z, objectHi.z - s.z);
        for (int i = 0; i < c.cameras; ++i)
            ASSERT_TRUE(builder.image(i));
        EXPECT_FALSE(builder.image(c.cameras));
        EXPECT_FALSE(builder.image(-1));
    }
}

// The first box is the scene's: the box of the cameras' views at the distance they look at,
// several times the object's size (about five times the pipeline tests' ball, fifteen times a ball
// that fills a tenth of the photographs). Every resolution finds the object, also those whose
// quarter and half are too coarse for a voxel centre to land inside the object's silhouettes.
TEST_F(HullScenes, AnObjectSmallInTheScenesBoxIsFoundAtEveryResolution)
{
    for (const double radius : { 0.8, 0.25 }) {
        SCOPED_TRACE(radius);
        VoxelScene scene;
        scene.addGroup();
        const Shape ball = Shape::ball({ 0, 0, 1 }, radius);
        const std::vector<Camera> cameras = ring(8, ball.a, 6, 160, 120, 150);
        for (const Camera& camera : cameras)
            scene.addImage(camera, { ball });
        scene.scene->updateSceneSize();
        const VykVec3 centre = scene.scene->center(), size = scene.scene->size();
        // The box holds the ball with room on every side.
        EXPECT_LT(std::fabs(centre.z - ball.a.z), 0.5);
        EXPECT_GT(std::min(size.x, size.z), 5 * radius);

        for (const int n : { 4, 8, 12, 16, 24, 32, 40, 48, 64, 96 }) {
            SCOPED_TRACE(n);
            VVoxelHullBuilder builder;
            builder.setGridSize(n, n, n);
            builder.setCentre(centre);
            builder.setSize(size);
            V3dVolume* raw = nullptr;
            const int code = builder.build(scene.root(), &raw, nullptr);
            VolumePtr volume(raw);
            EXPECT_EQ(code, 0) << std::hex << code;
            if (!volume) {
                ADD_FAILURE() << "no volume";
                continue;
            }
            EXPECT_EQ(volume->nz, n);
            // The grid fits the ball, not the scene: it holds all of the ball (less a voxel), and
            // the ball fills a good part of it. A pixel of the photographs is 0.04 across at the
            // ball.
            const HullCheck result = check(volume.get(), cameras, ball, 0.04);
            EXPECT_GT(result.occupied, n * n * n / 50);
            EXPECT_EQ(result.lostInside, 0);
            EXPECT_EQ(result.keptOutside, 0);
            EXPECT_EQ(result.belowGround, 0);
            VykVec3 lo, hi;
            v3d_volume_bounds(volume.get(), &lo, &hi);
            const VykVec3& s = volume->voxel_size;
            EXPECT_LE(lo.x, ball.a.x - radius + s.x);
            EXPECT_GE(hi.x, ball.a.x + radius - s.x);
            EXPECT_LE(lo.y, ball.a.y - radius + s.y);
            EXPECT_GE(hi.y, ball.a.y + radius - s.y);
            EXPECT_LE(lo.z, ball.a.z - radius + s.z);
            EXPECT_GE(hi.z, ball.a.z + radius - s.z);
            EXPECT_LT(hi.x - lo.x, 5 * radius);
        }
    }
}

// The highest overall progress the build reported within the box search (its first quarter).
struct SearchProgress {
    double reached = 0;
    VykProgress* progress = vyk_progress_new(
        this, 0, nullptr, nullptr, nullptr, &SearchProgress::onUpdate, nullptr, nullptr, 0);
    ~SearchProgress() { vyk_progress_free(progress); }
    static void onUpdate(void* user, double fraction)
    {
        auto* self = static_cast<SearchProgress*>(user);
        if (fraction <= 0.25 + 1e-9)
            self->reached = std::max(self->reached, fraction);
    }
};

// A column through every photograph touches the faces of every grid's box, legitimately: the
// fit of the first grid, placed by several voxels across, stands, and no finer grid is carved.
// The search's share of a build at 96 is split 1 : 2 : 4 among its grids of 24, 48 and 96.
TEST_F(HullScenes, AFitThatTouchesItsFacesWithEnoughVoxelsAcrossEndsTheSearch)
{
    VoxelScene scene;
    scene.addGroup();
    const Shape column = Shape::box({ -0.4, -0.4, -100 }, { 0.4, 0.4, 100 });
    for (const Camera& camera : ring(8, { 0, 0, 1 }, 6, 160, 120, 150))
        scene.addImage(camera, { column });
    scene.scene->updateSceneSize();

    VVoxelHullBuilder builder;
    builder.setGridSize(96, 96, 96);
    builder.setCentre(scene.scene->center());
    builder.setSize(scene.scene->size());
    SearchProgress search;
    V3dVolume* raw = nullptr;
    ASSERT_EQ(builder.build(scene.root(), &raw, search.progress), 0);
    VolumePtr volume(raw);
    ASSERT_NE(volume, nullptr);
    EXPECT_GT(v3d_volume_count(volume.get()), 1000);
    EXPECT_NEAR(search.reached, 0.25 / 7, 1e-9);
}

TEST_F(HullScenes, NoQualifyingImageGivesSuccessWithoutVolume)
{
    VoxelScene scene;
    scene.addGroup();
    const Shape ball = Shape::ball({ 0, 0, 1 }, 1);
    const std::vector<Camera> cameras = ring(4, { 0, 0, 1 }, 6);
    scene.addImage(cameras[0], { ball }, 0x808080, false);
    scene.addImage(cameras[1], { ball })->setUseForVoxel(false);

    VVoxelHullBuilder builder;
    V3dVolume* volume = reinterpret_cast<V3dVolume*>(&builder);
    EXPECT_EQ(builder.build(scene.root(), &volume, nullptr), 0);
    EXPECT_EQ(volume, nullptr);
    EXPECT_FALSE(builder.image(0));
    EXPECT_EQ(builder.build(scene.root(), nullptr, nullptr), -1);

    // Images of a group that is not in the scene's world frame do not count either.
    VoxelScene loose;
    loose.addImage(cameras[2], { ball });
    EXPECT_EQ(builder.build(loose.root(), &volume, nullptr), 0);
    EXPECT_EQ(volume, nullptr);
}

TEST_F(HullScenes, DisjointSilhouetteConesFindNoBox)
{
    VoxelScene scene;
    scene.addGroup();
    const std::vector<Camera> cameras = ring(12, { 0, 0, 1 }, 6);
    // Every second camera sees a ball on the left, the others one on the right.
    for (size_t i = 0; i < cameras.size(); ++i)
        scene.addImage(cameras[i], { Shape::ball({ i % 2 ? -1.5 : 1.5, 0, 1 }, 0.3) });
    VVoxelHullBuilder builder;
    builder.setGridSize(32, 32, 32);
    builder.setCentre({ 0, 0, 1 });
    builder.setSize({ 1, 1, 1 });
    V3dVolume* volume = nullptr;
    const int code = builder.build(scene.root(), &volume, nullptr);
    EXPECT_EQ(code & ~0xFFFF, VHULL_EMPTY) << std::hex << code;
    EXPECT_TRUE(builder.image(code & 0xFFFF));
    EXPECT_EQ(volume, nullptr);
}

// The photographs agree on a part of the scene, but the final grid has no voxel centre in it.
// One photograph, taken level along the x axis through a long lens, shows only a speck where the
// box centre projects: the object is a needle along that axis, a few thousandths across. On a grid
// of 4 the search first carves one voxel, at the box centre, which keeps the needle; the voxel
// centres of its finer grids (even sizes) lie at least 1/128 of the box off the axis, so that
// one-voxel fit is used. The final grid of 4 has no voxel on the needle.
TEST_F(HullScenes, AFinalGridWithoutAVoxelCentreInTheObjectIsTooCoarse)
{
    VoxelScene scene;
    scene.addGroup();
    const VykVec3 centre = { 0, 0, 1.5 };
    std::vector<Camera> cameras = ring(8, centre, 6);
    cameras[5] = Camera({ 6, 0, centre.z }, centre, 320, 240, 3000);
    for (size_t i = 0; i < cameras.size(); ++i)
        scene.addImage(cameras[i], { Shape::ball(centre, i == 5 ? 0.002 : 1) });
    VVoxelHullBuilder builder;
    builder.setGridSize(1, 1, 1);
    builder.setCentre(centre);
    builder.setSize({ 1, 1, 1 });
    V3dVolume* volume = nullptr;
    EXPECT_EQ(builder.build(scene.root(), &volume, nullptr), VHULL_COARSE);
    EXPECT_EQ(volume, nullptr);
}

// Photographs that have nothing in common: the search finds no voxel on any grid, and the code
// names the photograph after which nothing was left.
TEST_F(HullScenes, ThePhotographThatLeavesNothingIsNamed)
{
    VoxelScene scene;
    scene.addGroup();
    const std::vector<Camera> cameras = ring(8, { 0, 0, 1 }, 6, 160, 120, 150);
    Vyk3dApp::IImage* elsewhere = nullptr;
    for (size_t i = 0; i < cameras.size(); ++i) {
        // The sixth sees the ball somewhere else: its cone misses what the first five keep.
        Vyk3dApp::IImage* image = scene.addImage(
            cameras[i], { Shape::ball(i == 5 ? VykVec3 { 1.5, 1.5, 1 } : VykVec3 { 0, 0, 1 }, 0.5) });
        if (i == 5)
            elsewhere = image;
    }
    scene.scene->updateSceneSize();
    VVoxelHullBuilder builder;
    builder.setGridSize(48, 48, 48);
    builder.setCentre(scene.scene->center());
    builder.setSize(scene.scene->size());
    V3dVolume* volume = nullptr;
    const int code = builder.build(scene.root(), &volume, nullptr);
    EXPECT_EQ(volume, nullptr);
    ASSERT_EQ(code & ~0xFFFF, VHULL_EMPTY) << std::hex << code;
    EXPECT_EQ(builder.image(code & 0xFFFF).get(), elsewhere);
}

// A grid beyond the builder's limit is not allocated: the build fails as out of memory, whether
// the search's grid or the final one is too large, and leaves no volume. At 48 the search fits a
// grid of 12 (1728 voxels) and the final grid holds 110592.
TEST_F(HullScenes, AGridBeyondTheLimitFailsAsOutOfMemory)
{
    VoxelScene scene;
    scene.addGroup();
    const Shape ball = Shape::ball({ 0, 0, 1 }, 1);
    for (const Camera& camera : ring(12, { 0, 0, 1 }, 6))
        scene.addImage(camera, { ball });
    const struct {
        int64_t limit;
        int code;
    } cases[] = { { 1000, VHULL_NO_MEMORY }, { 50000, VHULL_NO_MEMORY }, { 110591, VHULL_NO_MEMORY },
        { 110592, 0 }, { 0, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        VVoxelHullBuilder builder;
        builder.setGridSize(48, 48, 48);
        builder.setCentre({ 0, 0, 1 });
        builder.setSize({ 3, 3, 3 });
        builder.setGridLimit(c.limit);
        V3dVolume* raw = nullptr;
        EXPECT_EQ(builder.build(scene.root(), &raw, nullptr), c.code);
        VolumePtr volume(raw);
        EXPECT_EQ(volume != nullptr, c.code == 0);
    }
}

// The majority filter, the build's last step, fails as out of memory when the last run-length
// row it stores finds none; the build then leaves no volume, not one filtered in part. The volume
// module's requests for working memory are counted in a first build; the second one grants all
// but the last.
TEST_F(HullScenes, AFilterWithoutMemoryFailsAsOutOfMemory)
{
    VoxelScene scene;
    scene.addGroup();
    const Shape ball = Shape::ball({ 0, 0, 1 }, 1);
    for (const Camera& camera : ring(12, { 0, 0, 1 }, 6))
        scene.addImage(camera, { ball });
    const auto build = [&](int64_t grants, V3dVolume** volume) {
        VVoxelHullBuilder builder;
        builder.setGridSize(48, 48, 48);
        builder.setCentre({ 0, 0, 1 });
        builder.setSize({ 3, 3, 3 });
        v3d_detail::volume_grant_memory(grants);
        const int code = builder.build(scene.root(), volume, nullptr);
        return std::pair(code, v3d_detail::volume_grant_memory(-1));
    };
    V3dVolume* raw = nullptr;
    const auto [code, requests] = build(INT64_MAX, &raw);
    VolumePtr whole(raw);
    ASSERT_EQ(code, 0);
    ASSERT_GT(requests, 0);
    raw = nullptr;
    EXPECT_EQ(build(requests - 1, &raw).first, VHULL_NO_MEMORY);
    EXPECT_EQ(raw, nullptr);
    v3d_volume_free(raw);
}

// A progress tracker whose cancel query answers true from its limit-th call on.
struct CancelAfter {
    std::atomic<int> calls { 0 };
    int limit;
    VykProgress* progress;

    explicit CancelAfter(int n)
        : limit(n)
        , progress(vyk_progress_new(
              this, 0.01, nullptr, &CancelAfter::query, nullptr, nullptr, nullptr, nullptr, 0))
    {
    }
    ~CancelAfter() { vyk_progress_free(progress); }
    static int query(void* user)
    {
        auto* self = static_cast<CancelAfter*>(user);
        return self->calls.fetch_add(1) >= self->limit;
    }
};

TEST_F(HullScenes, ACancelAtAnyMomentLeavesNoVolume)
{
    VoxelScene scene;
    scene.addGroup();
    const Shape ball = Shape::ball({ 0, 0, 1 }, 1);
    for (const Camera& camera : ring(12, { 0, 0, 1 }, 6))
        scene.addImage(camera, { ball });
    VVoxelHullBuilder builder;
    builder.setGridSize(32, 32, 32);
    builder.setCentre({ 0, 0, 1 });
    builder.setSize({ 3, 3, 3 });

    bool finished = false;
    for (int limit = 0; !finished && limit < 2000; limit += limit < 40 ? 1 : 37) {
        CancelAfter cancel(limit);
        V3dVolume* volume = nullptr;
        const int code = builder.build(scene.root(), &volume, cancel.progress);
        if (cancel.calls.load() <= limit) {
            // The cancel was never reported: a normal build.
            EXPECT_EQ(code, 0);
            EXPECT_NE(volume, nullptr);
            finished = true;
        } else {
            EXPECT_TRUE(code == -1 || (code & VHULL_CANCELLED)) << limit << ": " << std::hex << code;
            EXPECT_EQ(volume, nullptr) << limit;
        }
        v3d_volume_free(volume);
    }
    EXPECT_TRUE(finished);
}

} // namespace
