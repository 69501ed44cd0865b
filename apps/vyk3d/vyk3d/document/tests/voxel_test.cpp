// VVoxel: the chunk, the surface colours, the eraser and its commit, the thumbnail.
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "apps/vyk3d/vyk3d/document/tests/voxel_scene_support.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "geometry/volume.h"
#include "libvyk/chunk.h"
#include "libvyk/hash.h"
#include "libvyk/stream_memory.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

using namespace voxel_test;
using Bytes = std::vector<uint8_t>;

// n^3 run-length voxels over the cube of the given edge about centre, set where the voxel centre
// lies inside the ball.
V3dVolume* ballVolume(int n, const VykVec3& centre, double edge, const Shape& ball)
{
    V3dVolume* volume = v3d_volume_new(V3D_STORAGE_RLE, n, n, n);
    const VykVec3 extent = { edge, edge, edge };
    v3d_volume_set_extent(volume, &extent);
    v3d_volume_set_centre(volume, &centre);
    std::vector<uint8_t> row(n);
    for (int k = 0; k < n; ++k) {
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                VykVec3 p;
                v3d_volume_voxel_position(volume, i, j, k, &p);
                row[i] = ball.inside(p) ? 1 : 0;
            }
            v3d_volume_set_row(volume, k, j, row.data());
        }
    }
    return volume;
}

V3dVolume* copyOf(const V3dVolume* volume)
{
    return v3d_volume_convert(volume, volume->storage);
}

Bytes saved(VVoxel& model, bool expected = true)
{
    VykStream* s = vyk_memstream_new(nullptr, 0);
    EXPECT_EQ(model.save(s, nullptr), expected);
    const uint8_t* data = vyk_memstream_get_data(s);
    Bytes out(data, data + vyk_memstream_get_size(s));
    vyk_memstream_free(s);
    return out;
}

bool load(VVoxel& model, Bytes bytes)
{
    VykStream* s = vyk_memstream_new(bytes.empty() ? nullptr : bytes.data(), int64_t(bytes.size()));
    const bool ok = model.load(s, nullptr);
    vyk_memstream_free(s);
    return ok;
}

void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

std::set<uint32_t> keys(VykHashTable* table)
{
    std::set<uint32_t> out;
    VykHashIter it;
    for (void* value = vyk_hash_iter_first(&it, table); value; value = vyk_hash_iter_next(&it))
        out.insert(it.key);
    return out;
}

// Counts the model's seen.
struct Signals : Vcom::Slots<> {
    int volume = 0, crop = 0, colours = 0, erased = 0, thumbnail = 0;

    explicit Signals(VVoxel& model)
    {
        model.volumeChangedSignal()->connect(this, &Signals::onVolume);
        model.cropChangedSignal()->connect(this, &Signals::onCrop);
        model.coloursChangedSignal()->connect(this, &Signals::onColours);
        model.erasedSignal()->connect(this, &Signals::onErased);
        model.changedSignal()->connect(this, &Signals::onThumbnail);
    }
    void onVolume(Vyk3dApp::IVoxel*) { ++volume; }
    void onCrop(Vyk3dApp::IVoxel*) { ++crop; }
    void onColours(Vyk3dApp::IVoxel*) { ++colours; }
    void onErased(Vyk3dApp::IVoxel*) { ++erased; }
    void onThumbnail(Vyk3dApp::IThumbnail*) { ++thumbnail; }
};

// A voxel model of a ball photographed in one colour by twelve cameras above the ground.
struct PhotographedBall {
    static constexpr uint32_t kColour = 0x3070C0;
    VoxelScene scene;
    VVoxel* model = new VVoxel;
    std::vector<Camera> cameras = ring(12, { 0, 0, 1 }, 6);

    PhotographedBall()
    {
        scene.addGroup();
        for (const Camera& camera : cameras)
            scene.addImage(camera, { Shape::ball({ 0, 0, 1 }, 1) }, kColour);
        model->setScene(scene.root());
        // The model's ball lies a little inside the photographed one, so every voxel centre
        // projects well inside the silhouettes.
        model->setVolume(ballVolume(32, { 0, 0, 1 }, 2.4, Shape::ball({ 0, 0, 1 }, 0.95)));
    }
    ~PhotographedBall() { model->Release(); }
};

class VoxelModel : public doc_test::NoLeftoverComponents
{
};

TEST_F(VoxelModel, WithoutVolumeNothingIsSavedOrColouredAndTheThumbnailIsBackground)
{
    VVoxel model;
    EXPECT_TRUE(saved(model).empty());
    EXPECT_EQ(model.volume(), nullptr);
    EXPECT_EQ(model.cropVolume(), nullptr);
    EXPECT_EQ(model.colours(), nullptr);
    VykVec3 centroid = { 5, 5, 5 };
    model.colourCentroid(&centroid);
    EXPECT_EQ(centroid.x, 0);
    model.colourCentroid(nullptr);
    EXPECT_EQ(model.erase(1, 1, 1, 3), 0);
    model.commitErase();
    std::unique_ptr<QPixmap> picture(model.pixmap(16, 8));
    const QImage image = picture->toImage();
    ASSERT_EQ(image.size(), QSize(16, 8));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(image.pixel(x, y), VVOXEL_THUMBNAIL_BACKGROUND);
    }
}

TEST_F(VoxelModel, ChunkRoundTripsVoxelForVoxel)
{
    VVoxel model;
    model.setVolume(ballVolume(24, { 1, 2, 3 }, 2, Shape::ball({ 1.2, 2, 3 }, 0.7)));
    const Bytes bytes = saved(model);
    ASSERT_GT(bytes.size(), 16u);
    EXPECT_EQ(bytes[3], 0x80);
    EXPECT_EQ(bytes[1], 0x30);

    VVoxel back;
    Signals seen(back);
    ASSERT_TRUE(load(back, bytes));
    ASSERT_NE(back.volume(), nullptr);
    EXPECT_EQ(v3d_volume_compare(back.volume(), model.volume()), 0);
    VykVec3 c;
    v3d_volume_centre(back.volume(), &c);
    EXPECT_DOUBLE_EQ(c.y, 2);
    EXPECT_EQ(seen.volume, 1);
    EXPECT_EQ(seen.thumbnail, 1);

    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        { "foreign tag", [](Bytes& b) { put32(b, 0, 0x80003001u); } },
        { "volume passes the container", [](Bytes& b) { put32(b, 4, 24); } },
        { "damaged volume", [](Bytes& b) { put32(b, 12, 3); } },
        { "truncated", [](Bytes& b) { b.resize(b.size() / 2); } },
        { "empty", [](Bytes& b) { b.clear(); } },
    };
    for (const Case& c : cases) {
        Bytes damaged = bytes;
        c.damage(damaged);
        VVoxel other;
        other.setVolume(copyOf(model.volume()));
        EXPECT_FALSE(load(other, damaged)) << c.name;
        EXPECT_EQ(other.volume(), nullptr) << c.name;
    }
}

TEST_F(VoxelModel, SurfaceColoursAreThePhotographedColourOrBlackWhereNoCameraLooks)
{
    PhotographedBall ball;
    Signals seen(*ball.model);
    VykHashTable* colours = ball.model->colours();
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(seen.colours, 1);
    EXPECT_EQ(ball.model->colours(), colours);
    EXPECT_EQ(seen.colours, 1);

    const V3dVolume* volume = ball.model->volume();
    int coloured = 0, black = 0;
    VykHashIter it;
    for (void* value = vyk_hash_iter_first(&it, colours); value; value = vyk_hash_iter_next(&it)) {
        const auto* record = static_cast<const VVoxelColour*>(value);
        const int x = int(it.key % 32), y = int(it.key / 32 % 32), z = int(it.key / 1024);
        VykVec3 p;
        v3d_volume_voxel_position(volume, x, y, z, &p);
        EXPECT_FLOAT_EQ(record->x, float(p.x));
        EXPECT_FLOAT_EQ(record->z, float(p.z));
        EXPECT_EQ(record->zero, 0);
        const uint32_t rgb = uint32_t(record->red) << 16 | uint32_t(record->green) << 8 | record->blue;
        if (rgb == PhotographedBall::kColour) {
            ++coloured;
        } else {
            EXPECT_EQ(rgb, 0u) << x << " " << y << " " << z;
            ++black;
            // Only the underside is hidden from the cameras, all of which look down.
            EXPECT_LT(p.z, 1.0) << x << " " << y << " " << z;
        }
    }
    EXPECT_GT(coloured, 1000);
    EXPECT_GT(black, 20);
    EXPECT_EQ(colours->count, unsigned(coloured + black));

    // The bottom voxel of the ball shows only its underside: black; the top one the colour.
    const auto* bottom = static_cast<const VVoxelColour*>(vyk_hash_lookup(colours, 16 + 32 * (16 + 32 * 3)));
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->red + bottom->green + bottom->blue, 0);
    const auto* top = static_cast<const VVoxelColour*>(vyk_hash_lookup(colours, 16 + 32 * (16 + 32 * 28)));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->blue, 0xC0);

    VykVec3 centroid;
    ball.model->colourCentroid(&centroid);
    EXPECT_NEAR(centroid.x, 0, 0.05);
    EXPECT_NEAR(centroid.y, 0, 0.05);
    EXPECT_NEAR(centroid.z, 1, 0.05);

    // A new volume drops the cache; the next request builds it again.
    ball.model->setVolume(copyOf(volume));
    EXPECT_EQ(seen.volume, 1);
    EXPECT_EQ(ball.model->colours()->count, unsigned(coloured + black));
}

TEST_F(VoxelModel, EraseClearsABallOfTheCropVolume)
{
    VVoxel model;
    model.setVolume(ballVolume(16, { 0, 0, 0 }, 2, Shape::box({ -2, -2, -2 }, { 2, 2, 2 })));
    Signals seen(model);
    model.setCropBox(2, 3, 4, 10, 9, 8);
    EXPECT_EQ(seen.crop, 1);
    ASSERT_NE(model.cropVolume(), nullptr);
    V3dVolume* crop = model.cropVolume();
    EXPECT_EQ(crop->nx, 10);
    EXPECT_EQ(crop->nz, 8);
    VykVec3 c;
    v3d_volume_centre(crop, &c);
    EXPECT_EQ(c.x, 0);
    const int64_t full = v3d_volume_count(crop);

    struct Case {
        int x, y, z, r;
        int cleared;
    };
    const Case cases[] = {
        { 5, 5, 5, -1, 0 }, // a negative radius clears nothing
        { 5, 5, 5, 0, 1 }, // radius 0: the centre voxel alone
        { 5, 5, 5, 1, 7 }, // the centre and its six face neighbours
        { 0, 0, 0, 1, 4 }, // cut by the crop volume's corner
        { -3, 0, 0, 2, 0 }, // wholly outside
        { 5, 4, 3, 2, 33 },
    };
    int total = 0;
    for (const Case& c : cases) {
        VVoxel fresh;
        fresh.setVolume(copyOf(model.volume()));
        fresh.setCropBox(2, 3, 4, 10, 9, 8);
        EXPECT_EQ(fresh.erase(c.x, c.y, c.z, c.r), c.cleared) << c.x << " " << c.r;
        EXPECT_EQ(v3d_volume_count(fresh.cropVolume()), full - c.cleared) << c.x << " " << c.r;
        total += c.cleared > 0;
    }
    EXPECT_EQ(model.erase(5, 5, 5, -1), 0);
    EXPECT_EQ(seen.erased, 0);
    EXPECT_EQ(model.erase(5, 5, 5, 0), 1);
    EXPECT_EQ(seen.erased, 1);
    EXPECT_EQ(v3d_volume_get_voxel(crop, 5, 5, 5), 0);
    // The full volume is untouched until the commit.
    EXPECT_EQ(v3d_volume_count(model.volume()), 16 * 16 * 16);
    EXPECT_GT(total, 0);
}

TEST_F(VoxelModel, CommitWritesTheErasedRegionBackAndRefreshesItsColours)
{
    PhotographedBall ball;
    VVoxel* model = ball.model;
    VykHashTable* colours = model->colours();
    const int64_t before = v3d_volume_count(model->volume());
    Signals seen(*model);
    model->commitErase(); // nothing pending
    EXPECT_EQ(seen.colours, 0);

    // Crop voxel (c + 2, c + 3, c + 4) is full-volume voxel c + (2, 3, 4) + box origin.
    model->setCropBox(6, 5, 4, 20, 22, 26);
    // A ball of radius 3 about the top surface voxel (16, 16, 28) of the full volume.
    const int cleared = model->erase(16 - 6, 16 - 5, 28 - 4, 3);
    EXPECT_GT(cleared, 50);
    const int64_t inCrop = v3d_volume_count(model->cropVolume());
    model->commitErase();
    EXPECT_EQ(seen.colours, 1);
    EXPECT_EQ(seen.thumbnail, 1);
    EXPECT_EQ(v3d_volume_get_voxel(model->volume(), 16, 16, 28), 0);
    EXPECT_EQ(v3d_volume_get_voxel(model->volume(), 16, 16, 25), 0);
    EXPECT_EQ(v3d_volume_get_voxel(model->volume(), 16, 16, 24), 1);
    const int64_t after = v3d_volume_count(model->volume());
    EXPECT_LT(after, before);
    EXPECT_GT(after, before - cleared - 1);
    EXPECT_EQ(v3d_volume_count(model->cropVolume()), inCrop);

    // The erased voxels lost their entries, their exposed neighbours gained one: the cache is
    // what a fresh model of the edited volume computes.
    EXPECT_EQ(model->colours(), colours);
    EXPECT_EQ(vyk_hash_lookup(colours, 16 + 32 * (16 + 32 * 28)), nullptr);
    EXPECT_NE(vyk_hash_lookup(colours, 16 + 32 * (16 + 32 * 24)), nullptr);
    VVoxel fresh;
    fresh.setScene(ball.scene.root());
    fresh.setVolume(copyOf(model->volume()));
    EXPECT_EQ(keys(colours), keys(fresh.colours()));
    const auto* inner = static_cast<const VVoxelColour*>(vyk_hash_lookup(colours, 16 + 32 * (16 + 32 * 24)));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->blue, 0xC0);

    // A second commit without a new erase does nothing.
    model->commitErase();
    EXPECT_EQ(seen.colours, 1);
}

TEST_F(VoxelModel, ThumbnailIsATopViewOfTheColours)
{
    PhotographedBall ball;
    std::unique_ptr<QPixmap> picture(ball.model->pixmap(32, 32));
    const QImage image = picture->toImage();
    ASSERT_EQ(image.size(), QSize(32, 32));
    // Inside the ball's outline every pixel shows a surface voxel of its column (the top in the
    // ball's colour or the black underside, whichever the cache lists later); outside it the
    // background stays.
    int coloured = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const double dx = (x - 15.5) * 0.075, dy = (y - 15.5) * 0.075;
            const double r = std::sqrt(dx * dx + dy * dy);
            const uint32_t pixel = image.pixel(x, y);
            if (r > 1.0) {
                EXPECT_EQ(pixel, VVOXEL_THUMBNAIL_BACKGROUND) << x << " " << y;
            } else if (r < 0.8) {
                EXPECT_TRUE((pixel & 0xFFFFFFu) == PhotographedBall::kColour || (pixel & 0xFFFFFFu) == 0)
                    << x << " " << y;
                coloured += (pixel & 0xFFFFFFu) == PhotographedBall::kColour;
            }
        }
    }
    EXPECT_GT(coloured, 50);
    std::unique_ptr<QPixmap> small(ball.model->pixmap(16, 8));
    EXPECT_EQ(small->size(), QSize(16, 8));
    EXPECT_NE(small->toImage().pixel(8, 4), VVOXEL_THUMBNAIL_BACKGROUND);
    EXPECT_EQ(small->toImage().pixel(0, 0), VVOXEL_THUMBNAIL_BACKGROUND);
}

} // namespace
