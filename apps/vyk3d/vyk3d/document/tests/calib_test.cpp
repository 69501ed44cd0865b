// VCalib: fields of view, frustum, manual points, markers and their chunks.
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "calibration/calib_record.h"
#include "calibration/conic.h"
#include "libvyk/array.h"
#include "libvyk/chunk.h"
#include "libvyk/mat4.h"
#include "libvyk/stream_memory.h"
#include "libvyk/ustring.h"
#include "libvyk/vec.h"
#include "libvyk/vec_array.h"
#include "libvyk/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct ChangeCounter : Vcom::Slots<> {
    int count = 0;
    void changed(VCalib*) { ++count; }
};

// A camera of focal length 800 with its principal point in the middle of a 1024 x 768 picture,
// placed by a rotation about y and a translation.
VykCalib* makeRecord(int calibrated = 1)
{
    VykCalib* record = vyk_calib_new();
    record->calibrated = calibrated;
    VykMat4& A = record->intrinsic;
    vyk_mat4_identity(&A);
    A.m[0] = 800; // (0,0)
    A.m[5] = -800; // (1,1): rows grow downwards
    A.m[8] = 512; // (0,2)
    A.m[9] = 384; // (1,2)
    vyk_mat4_identity(&record->pose);
    vyk_mat4_rotate_y(&record->pose, 0.3);
    record->pose.m[12] = 10;
    record->pose.m[13] = -5;
    record->pose.m[14] = -400;
    return record;
}

void projectCorners(VCalib* calib, const VykVec3 corners[4], std::set<std::pair<long, long>>* out)
{
    // Pixels = A [R|t] (world matrix of the calibration without its pose) applied to the corner.
    VykMat4 intrinsic, world, full;
    calib->intrinsicMatrix(&intrinsic);
    calib->worldMatrix(&world);
    vyk_mat4_mul(&full, &intrinsic, &world);
    for (int i = 0; i < 4; ++i) {
        VykVec4 p = { corners[i].x, corners[i].y, corners[i].z, 1 }, q;
        vyk_vec4_transform(&q, &full, &p);
        // The third row of A gives the depth that divides.
        out->insert({ std::lround(q.x / q.z), std::lround(q.y / q.z) });
    }
}

class Calib : public doc_test::NoLeftoverComponents
{
};

TEST_F(Calib, StartsUncalibratedWithQuarterPiFieldsOfView)
{
    VCalib* calib = new VCalib;
    EXPECT_FALSE(calib->isCalibrated());
    EXPECT_DOUBLE_EQ(calib->horizontalFov(), kPi / 4);
    EXPECT_DOUBLE_EQ(calib->verticalFov(), kPi / 4);
    EXPECT_FALSE(calib->isManual());
    EXPECT_EQ(calib->points(), nullptr);
    EXPECT_FALSE(calib->hasMarkers());
    VykVec3 corners[4];
    EXPECT_FALSE(calib->frustumCorners(corners));
    calib->Release();
}

TEST_F(Calib, SetCameraDerivesFieldsOfViewAndAlwaysSignals)
{
    VCalib* calib = new VCalib;
    ChangeCounter counter;
    calib->changedSignal()->connect(&counter, &ChangeCounter::changed);

    calib->setCamera(makeRecord(0));
    EXPECT_EQ(counter.count, 1);
    EXPECT_NE(calib->camera(), nullptr);
    EXPECT_FALSE(calib->isCalibrated());
    EXPECT_DOUBLE_EQ(calib->horizontalFov(), kPi / 4);

    calib->setCamera(makeRecord(1));
    EXPECT_TRUE(calib->isCalibrated());
    EXPECT_NEAR(calib->horizontalFov(), 2 * std::atan(512.0 / 800), 1e-12);
    EXPECT_NEAR(calib->verticalFov(), 2 * std::atan(384.0 / 800), 1e-12);

    calib->setCamera(nullptr);
    EXPECT_EQ(counter.count, 3);
    EXPECT_EQ(calib->camera(), nullptr);
    EXPECT_FALSE(calib->isCalibrated());
    calib->Release();
}

TEST_F(Calib, FrustumCornersProjectOntoImageCornersAndFollowTheWorldMatrix)
{
    doc_test::ImageRef image;
    image->setCalibration(makeRecord());
    VCalib* calib = image->calib();
    const VykVec3 target = { 5, 3, 20 };
    calib->computeFrustum(target);
    VykVec3 corners[4];
    ASSERT_TRUE(calib->frustumCorners(corners));

    const std::set<std::pair<long, long>> imageCorners = { { 0, 0 }, { 1024, 0 }, { 1024, 768 }, { 0, 768 } };
    std::set<std::pair<long, long>> projected;
    projectCorners(calib, corners, &projected);
    EXPECT_EQ(projected, imageCorners);
    // The corners lie at the target's distance in front of the camera.
    VykMat4 toWorld;
    calib->worldMatrix(&toWorld);
    vyk_mat4_invert(&toWorld);
    const VykVec3 centre = { toWorld.m[12], toWorld.m[13], toWorld.m[14] };
    VykVec3 middle = { 0, 0, 0 };
    for (const VykVec3& c : corners)
        middle = { middle.x + c.x / 4, middle.y + c.y / 4, middle.z + c.z / 4 };
    EXPECT_NEAR(vyk_vec3_distance(&centre, &middle), vyk_vec3_distance(&centre, &target), 1e-9);

    // Moving the image (as its group would) moves the frustum at the next request.
    VykMat4 moved;
    vyk_mat4_identity(&moved);
    vyk_mat4_rotate_z(&moved, 0.2);
    moved.m[12] = 30;
    Vcom::ITransform* placement = nullptr;
    ASSERT_TRUE(image->QueryInterface(Vcom::IID_ITransform, reinterpret_cast<void**>(&placement)));
    placement->setMatrix(&moved);
    placement->Release();
    VykVec3 after[4];
    ASSERT_TRUE(calib->frustumCorners(after));
    EXPECT_GT(vyk_vec3_distance(&after[0], &corners[0]), 1.0);
    projected.clear();
    projectCorners(calib, after, &projected);
    EXPECT_EQ(projected, imageCorners);
    calib->unlock();
}

TEST_F(Calib, ManualModeStartsFromTheRecordAndSwitchingOffDropsIt)
{
    VCalib* calib = new VCalib;
    VykCalib* record = makeRecord();
    record->pair_count = 2;
    record->pair_image = new VykVec2[2] { { 10, 20 }, { 30, 40 } };
    record->pair_model = new VykVec3[2] {};
    record->ellipse_count = 1;
    record->ellipse_image = new VykEllipse[1] { { { 3, 2 }, { 10, 20 }, 0.5 } };
    record->ellipse_model = new VykEllipse[1] {};
    // The record's arrays belong to the calibration library's allocator.
    VykCalib* copy = vyk_calib_duplicate(record);
    delete[] record->pair_image;
    delete[] record->pair_model;
    delete[] record->ellipse_image;
    delete[] record->ellipse_model;
    record->pair_count = record->ellipse_count = 0;
    record->pair_image = nullptr;
    record->pair_model = nullptr;
    record->ellipse_image = record->ellipse_model = nullptr;
    vyk_calib_free(record);
    ASSERT_NE(copy, nullptr);
    calib->setCamera(copy);

    ChangeCounter counter;
    calib->changedSignal()->connect(&counter, &ChangeCounter::changed);
    calib->enableManual(true);
    EXPECT_EQ(counter.count, 0);
    ASSERT_TRUE(calib->isManual());
    ASSERT_EQ(vyk_vec2array_count(calib->points()), 2);
    EXPECT_EQ(vyk_vec2array_at(calib->points(), 1)->y, 40);
    ASSERT_EQ(vyk_array_count(calib->correspondences()), 1);

    calib->enableManual(false);
    EXPECT_EQ(counter.count, 1);
    EXPECT_FALSE(calib->isManual());
    EXPECT_EQ(calib->camera(), nullptr);
    EXPECT_FALSE(calib->isCalibrated());
    calib->Release();
}

TEST_F(Calib, ManualPointEditingByRadius)
{
    VCalib* calib = new VCalib;
    ChangeCounter counter;
    calib->changedSignal()->connect(&counter, &ChangeCounter::changed);
    calib->addPoint({ 1, 1 }, 5); // manual mode off: nothing
    EXPECT_EQ(counter.count, 0);
    calib->enableManual(true);

    calib->addPoint({ 100, 100 }, 5);
    // Within the radius in x and in y separately (a square test): refused, silent.
    calib->addPoint({ 105, 96 }, 5);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(vyk_vec2array_count(calib->points()), 1);
    calib->addPoint({ 106, 100 }, 5);
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(vyk_vec2array_count(calib->points()), 2);

    // Moving with an ellipse: the point at its centre is overwritten, the ellipse appended.
    const VykEllipse ellipse = { { 4, 3 }, { 102, 101 }, 0 };
    calib->movePoint({ 0, 0 }, &ellipse, 5);
    EXPECT_EQ(counter.count, 3);
    EXPECT_EQ(vyk_vec2array_at(calib->points(), 0)->x, 102);
    ASSERT_EQ(vyk_array_count(calib->correspondences()), 1);
    // A second ellipse near the first replaces it.
    const VykEllipse other = { { 5, 5 }, { 103, 101 }, 0 };
    calib->movePoint({ 0, 0 }, &other, 5);
    ASSERT_EQ(vyk_array_count(calib->correspondences()), 1);
    EXPECT_EQ(static_cast<VykEllipse*>(vyk_array_at(calib->correspondences(), 0))->axes.x, 5);

    // Removing where no point lies still removes an ellipse within the radius (Euclidean).
    calib->removePoint({ 106, 100 }, 2); // removes the point (106, 100) only
    EXPECT_EQ(vyk_vec2array_count(calib->points()), 1);
    vyk_vec2array_remove(calib->points(), 0);
    EXPECT_TRUE(calib->removePoint({ 100, 100 }, 4));
    EXPECT_EQ(vyk_array_count(calib->correspondences()), 0);
    const int before = counter.count;
    EXPECT_FALSE(calib->removePoint({ 100, 100 }, 4));
    EXPECT_EQ(counter.count, before);
    calib->Release();
}

// A marker container with the given children.
std::vector<uint8_t> markerChunk(bool position, int positionSize, bool name)
{
    VykStream* s = vyk_memstream_new(nullptr, 256);
    VykChunk marker {};
    vyk_chunk_begin(&marker, VCHUNK_CALIB_MARKER, s);
    if (position) {
        VykChunk leaf = { VCHUNK_CALIB_MARKER_POSITION, static_cast<uint32_t>(positionSize), 0, 0 };
        vyk_chunk_write_header(&leaf, s);
        for (int i = 8; i + 8 <= positionSize; i += 8)
            vyk_stream_write_double(s, i == 8 ? 12.5 : 7.0);
    }
    // An unknown leaf and a nested marker are skipped.
    vyk_chunk_write_u32(0x2399, 5, s);
    if (name) {
        VykString* text = vyk_string_new_latin1("corner A");
        vyk_chunk_write_string(VCHUNK_CALIB_MARKER_NAME, text, s);
        vyk_string_free(text);
    }
    vyk_chunk_end(&marker, s);
    std::vector<uint8_t> bytes(vyk_memstream_get_data(s), vyk_memstream_get_data(s) + vyk_memstream_get_size(s));
    vyk_memstream_free(s);
    return bytes;
}

TEST_F(Calib, LoadMarkerNeedsANameAndWellSizedLeaves)
{
    struct Case {
        const char* what;
        bool position;
        int positionSize;
        bool name;
        bool loads;
    };
    const Case cases[] = {
        { "position and name", true, 24, true, true },
        { "name alone", false, 24, true, true },
        { "no name", true, 24, false, false },
        { "position of 32 bytes", true, 32, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VCalib* calib = new VCalib;
        std::vector<uint8_t> bytes = markerChunk(c.position, c.positionSize, c.name);
        VykStream* s = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(calib->loadMarker(s, nullptr), c.loads);
        EXPECT_EQ(calib->hasMarkers(), c.loads);
        if (c.loads) {
            const VCalibMarker& marker = calib->markers().front();
            EXPECT_EQ(marker.position().x, c.position ? 12.5 : 0.0);
            char name[32];
            vyk_string_to_latin1(marker.name(), sizeof name, name);
            EXPECT_STREQ(name, "corner A");
            EXPECT_EQ(vyk_stream_tell(s), static_cast<int64_t>(bytes.size()));
        }
        vyk_memstream_free(s);
        calib->Release();
    }
}

TEST_F(Calib, ScaleMovesPointsEllipsesMarkersRecordAndProjection)
{
    VCalib* calib = new VCalib;
    std::vector<uint8_t> bytes = markerChunk(true, 24, true);
    VykStream* s = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
    ASSERT_TRUE(calib->loadMarker(s, nullptr));
    vyk_memstream_free(s);
    calib->setCamera(makeRecord());
    calib->enableManual(true);
    calib->addPoint({ 100, 50 }, 1);
    const VykEllipse ellipse = { { 4, 2 }, { 10, 10 }, 0 };
    calib->movePoint({ 0, 0 }, &ellipse, 1);
    VykMat4 before;
    calib->projectionMatrix(&before);

    calib->scale(0.5);
    EXPECT_EQ(vyk_vec2array_at(calib->points(), 0)->x, 50);
    const auto* e = static_cast<VykEllipse*>(vyk_array_at(calib->correspondences(), 0));
    EXPECT_EQ(e->centre.x, 5);
    EXPECT_EQ(e->axes.x, 2);
    EXPECT_EQ(calib->markers().front().position().x, 6.25);
    EXPECT_EQ(calib->camera()->intrinsic.m[0], 400);
    VykMat4 after;
    calib->projectionMatrix(&after);
    for (int column = 0; column < 4; ++column) {
        EXPECT_DOUBLE_EQ(after.m[4 * column], before.m[4 * column] * 0.5);
        EXPECT_DOUBLE_EQ(after.m[4 * column + 1], before.m[4 * column + 1] * 0.5);
        EXPECT_DOUBLE_EQ(after.m[4 * column + 2], before.m[4 * column + 2]);
    }
    // The fields of view stay: they follow the record only when it is set.
    EXPECT_NEAR(calib->horizontalFov(), 2 * std::atan(512.0 / 800), 1e-12);
    calib->Release();
}

TEST_F(Calib, ViewLooksThroughTheWorldMatrix)
{
    doc_test::ImageRef image;
    image->setCalibration(makeRecord());
    VCalib* calib = image->calib();
    VykView* view = calib->view();
    ASSERT_NE(view, nullptr);
    EXPECT_NEAR(vyk_view_get_fovy(view), 2 * std::atan(384.0 / 800), 1e-12);
    VykVec3 t;
    vyk_view_get_translation(view, &t);
    EXPECT_EQ(t.x, 10);
    EXPECT_EQ(t.z, -400);
    vyk_view_free(view);
    calib->unlock();
}

} // namespace
