// VImageGroup and VPlane: relays, planes, frustum bounds and the group record.
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/image_group.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "calibration/calib_record.h"
#include "libvyk/chunk.h"
#include "libvyk/mat4.h"
#include "libvyk/stream_memory.h"
#include "libvyk/ustring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Bytes = std::vector<uint8_t>;
using Names = std::vector<std::string>;

// One reference on a group made by class ID.
struct GroupRef {
    Vyk3dApp::IImageGroup* group = nullptr;
    explicit GroupRef(const char* name = "g")
    {
        Vcom::createInstance(CLSID_VImageGroup, Vyk3dApp::IID_IImageGroup, reinterpret_cast<void**>(&group),
            __FILE__, __LINE__);
        dynamic_cast<Vcom::IName*>(group)->setName(Vfc::String(name));
    }
    ~GroupRef() { group->Release(); }
    Vyk3dApp::IImageGroup* operator->() const { return group; }
    VImageGroup* impl() const { return dynamic_cast<VImageGroup*>(group); }
    void add(Vyk3dApp::IImage* image) { impl()->addChild(image); }
    void remove(Vyk3dApp::IImage* image) { impl()->removeChild(image); }
};

struct GroupLog : Vcom::Slots<> {
    Names names;
    void watch(Vyk3dApp::IImageGroup* g)
    {
        g->textureDataChangedSignal()->connect(this, &GroupLog::textureData);
        g->voxelMaskChangedSignal()->connect(this, &GroupLog::voxelMask);
        g->textureMaskChangedSignal()->connect(this, &GroupLog::textureMask);
        g->detailMaskChangedSignal()->connect(this, &GroupLog::detailMask);
        g->calibrationChangedSignal()->connect(this, &GroupLog::calibration);
        g->colorChangedSignal()->connect(this, &GroupLog::colour);
        g->imageAddedSignal()->connect(this, &GroupLog::added);
        g->imageRemovedSignal()->connect(this, &GroupLog::removed);
    }
    void textureData(Vyk3dApp::IImageGroup*) { names.push_back("textureData"); }
    void voxelMask(Vyk3dApp::IImageGroup*) { names.push_back("voxelMask"); }
    void textureMask(Vyk3dApp::IImageGroup*) { names.push_back("textureMask"); }
    void detailMask(Vyk3dApp::IImageGroup*) { names.push_back("detailMask"); }
    void calibration(Vyk3dApp::IImageGroup*) { names.push_back("calibration"); }
    void colour(Vyk3dApp::IImageGroup*) { names.push_back("colour"); }
    void added(Vyk3dApp::IImage*) { names.push_back("added"); }
    void removed(Vyk3dApp::IImage*) { names.push_back("removed"); }
};

void changeEverything(Vyk3dApp::IImage* image)
{
    image->setData(doc_test::makeImage(image->width(), image->height(), [](int, int) { return 0x0f000000u; }).get(),
        true);
    image->setCalibFixed(!image->calibFixed());
}

class ImageGroup : public doc_test::NoLeftoverComponents
{
};

TEST_F(ImageGroup, RelaysOnlyWhileRegisteredAndByTheUseFlags)
{
    GroupRef group;
    doc_test::ImageRef image;
    image->setPixels(doc_test::makeImage(4, 4, [](int, int) { return 0xff000000u; }).release(), true);
    GroupLog log;
    log.watch(group.group);
    group.add(image.get());
    EXPECT_EQ(log.names, (Names { "added" }));
    ASSERT_EQ(group->images().size(), 1);
    EXPECT_EQ(group->images().front(), image.get());

    struct Case {
        const char* what;
        bool registered, voxel, texture;
        Names expected;
    };
    const Case cases[] = {
        { "not registered: nothing", false, true, true, {} },
        { "registered, both uses", true, true, true,
            { "voxelMask", "textureMask", "textureMask", "detailMask", "textureData", "calibration" } },
        { "not for texturing", true, true, false, { "voxelMask", "detailMask", "calibration" } },
        { "not for voxels", true, false, true,
            { "textureMask", "textureMask", "detailMask", "textureData", "calibration" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        group->setRegistered(c.registered);
        image->setUseForVoxel(c.voxel);
        image->setUseForTexture(c.texture);
        log.names.clear();
        changeEverything(image.get());
        EXPECT_EQ(log.names, c.expected);
    }

    // The image inherits the registered flag through its transform.
    Vcom::ITransform* transform = nullptr;
    ASSERT_TRUE(image->QueryInterface(Vcom::IID_ITransform, reinterpret_cast<void**>(&transform)));
    group->setRegistered(false);
    EXPECT_FALSE(transform->hasParentTransform());
    group->setRegistered(true);
    EXPECT_TRUE(transform->hasParentTransform());
    transform->Release();

    log.names.clear();
    group.remove(image.get());
    changeEverything(image.get());
    EXPECT_EQ(log.names, (Names { "removed" }));
    EXPECT_TRUE(group->images().isEmpty());
}

TEST_F(ImageGroup, ColourPlanesAndClipping)
{
    GroupRef group;
    GroupLog log;
    log.watch(group.group);
    EXPECT_EQ(group->color(), QColor(Qt::red));
    group->setColor(QColor(Qt::red));
    EXPECT_TRUE(log.names.empty());
    group->setColor(QColor(10, 20, 30));
    EXPECT_EQ(log.names, (Names { "colour" }));

    struct Box {
        double minZ;
        bool withPlane;
        double expected;
    };
    for (const Box& b : { Box { -5, true, 0 }, Box { 3, true, 3 }, Box { -5, false, -5 } }) {
        GroupRef g;
        if (b.withPlane)
            g->addPlane(VPlane());
        VykVec3 min = { -1, -2, b.minZ }, max = { 1, 2, 3 };
        g->clipBox(&min, &max);
        EXPECT_EQ(min.z, b.expected);
        EXPECT_EQ(min.x, -1);
        EXPECT_EQ(max.z, 3);
    }

    VPlane ground;
    ground.setNormal({ 0, 0, -1 });
    VPlane raised;
    raised.setPoint({ 0, 0, 5, 0 });
    raised.setNormal({ 0, 0, 1 });
    group->addPlane(ground);
    group->addPlane(raised);
    const VykVec3 origin = { 0, 0, 0 };
    VPlane* found = group->findPlane(origin, 0);
    ASSERT_NE(found, nullptr);
    VykVec3 n;
    found->normal(&n);
    EXPECT_EQ(n.z, -1);
    EXPECT_EQ(group->findPlane(origin, -5 + 1e-9), group.impl()->planeAt(1));
    EXPECT_EQ(group->findPlane(origin, -5 + 1e-7), nullptr);
    group->removePlane(found);
    EXPECT_EQ(group.impl()->planeCount(), 1);
    delete found;
}

VykCalib* calibratedRecord(double x)
{
    VykCalib* record = vyk_calib_new();
    record->calibrated = 1;
    record->intrinsic.m[0] = 800;
    record->intrinsic.m[5] = -800;
    record->intrinsic.m[8] = 400;
    record->intrinsic.m[9] = 300;
    record->pose.m[12] = x;
    record->pose.m[14] = -100;
    return record;
}

TEST_F(ImageGroup, FrustumBounds)
{
    GroupRef group;
    VykVec3 min = { 7, 7, 7 }, max = { 7, 7, 7 };
    EXPECT_FALSE(group->frustumBounds(&min, &max));
    EXPECT_EQ(min.x, 7);

    doc_test::ImageRef a, b;
    group.add(a.get());
    group.add(b.get());
    group->setRegistered(true);
    EXPECT_TRUE(group->frustumBounds(&min, &max));
    EXPECT_EQ(min.x, 0);
    EXPECT_EQ(max.z, 0);

    a->setCalibration(calibratedRecord(0));
    b->setCalibration(calibratedRecord(50));
    group->computeFrustums({ 0, 0, 0 });
    ASSERT_TRUE(group->frustumBounds(&min, &max));
    // Camera a sits at (0, 0, 100) looking down -z at the origin: corners at z = 0, x = +-50.
    // Camera b sits at (-50, 0, 100), d away from the origin: half-width d / 2, half-height 3d / 8.
    const double d = std::sqrt(50.0 * 50 + 100.0 * 100);
    EXPECT_NEAR(min.x, -50 - d / 2, 1e-9);
    EXPECT_NEAR(max.x, 50, 1e-9);
    EXPECT_NEAR(max.y, 3 * d / 8, 1e-9);
    EXPECT_NEAR(min.z, 100 - d, 1e-9);
    EXPECT_NEAR(max.z, 0, 1e-9);

    // Images not used for voxels, or in an unregistered group, do not count.
    b->setUseForVoxel(false);
    ASSERT_TRUE(group->frustumBounds(&min, &max));
    EXPECT_NEAR(min.x, -50, 1e-9);
    group->setRegistered(false);
    ASSERT_TRUE(group->frustumBounds(&min, &max));
    EXPECT_EQ(min.x, 0);
}

Bytes saved(Vyk3dApp::IImageGroup* group)
{
    VykStream* s = vyk_memstream_new(nullptr, 1024);
    EXPECT_TRUE(group->save(s, nullptr));
    Bytes bytes(vyk_memstream_get_data(s), vyk_memstream_get_data(s) + vyk_memstream_get_size(s));
    vyk_memstream_free(s);
    return bytes;
}

bool loaded(Vyk3dApp::IImageGroup* group, Bytes bytes)
{
    VykStream* s = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
    const bool ok = group->load(s, nullptr);
    vyk_memstream_free(s);
    return ok;
}

TEST_F(ImageGroup, RecordRoundTripsByteForByte)
{
    GroupRef group("turntable");
    group->setColor(QColor(255, 127, 0));
    group->setRegistered(true);
    VykMat4 m;
    vyk_mat4_identity(&m);
    vyk_mat4_rotate_z(&m, 0.7);
    m.m[12] = 12.5;
    group.impl()->setMatrix(&m);
    VPlane named;
    VykString* name = vyk_string_new_latin1("floor");
    named.setName(name);
    vyk_string_free(name);
    named.setNormal({ 0, 0, -1 });
    VPlane unnamed;
    unnamed.setPoint({ 1, 2, 3, 1 });
    group->addPlane(named);
    group->addPlane(unnamed);

    const Bytes bytes = saved(group.group);
    GroupRef copy("other");
    GroupLog log;
    log.watch(copy.group);
    ASSERT_TRUE(loaded(copy.group, bytes));
    EXPECT_EQ(saved(copy.group), bytes);
    EXPECT_TRUE(copy.impl()->isRegistered());
    EXPECT_EQ(copy.impl()->planeCount(), 2);
    EXPECT_EQ(copy->color(), QColor(255, 127, 0));
    // The colour arrives without its signal.
    EXPECT_TRUE(log.names.empty());
}

// A group record of the given children.
Bytes groupRecord(const Bytes& children)
{
    Bytes out(8);
    const uint32_t tag = VCHUNK_GROUP, size = static_cast<uint32_t>(children.size() + 8);
    std::memcpy(&out[0], &tag, 4);
    std::memcpy(&out[4], &size, 4);
    out.insert(out.end(), children.begin(), children.end());
    return out;
}

Bytes leaf(uint32_t tag, const std::vector<double>& values, int extraBytes = 0)
{
    Bytes out(8 + values.size() * 8 + extraBytes);
    const uint32_t size = static_cast<uint32_t>(out.size());
    std::memcpy(&out[0], &tag, 4);
    std::memcpy(&out[4], &size, 4);
    if (!values.empty())
        std::memcpy(&out[8], values.data(), values.size() * 8);
    return out;
}

TEST_F(ImageGroup, ColourReadsTruncatedAndClamped)
{
    struct Case {
        std::vector<double> colour;
        QColor expected;
    };
    const Case cases[] = {
        { { 1.0, 0.5, 0.0 }, QColor(255, 127, 0) },
        { { 2.0, -1.0, 0.999 }, QColor(255, 0, 254) },
    };
    for (const Case& c : cases) {
        GroupRef group;
        ASSERT_TRUE(loaded(group.group, groupRecord(leaf(VCHUNK_GROUP_COLOR, c.colour))));
        EXPECT_EQ(group->color(), c.expected);
    }
}

TEST_F(ImageGroup, DamagedRecordsFail)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> identity(16, 0.0);
    identity[0] = identity[5] = identity[10] = identity[15] = 1;
    std::vector<double> badMatrix = identity;
    badMatrix[12] = nan;
    Bytes unterminated = leaf(VCHUNK_GROUP_NAME, {}, 4);
    unterminated[8] = 'a';
    unterminated[10] = 'b';
    struct Case {
        const char* what;
        Bytes record;
    };
    const Case cases[] = {
        { "transform of 128 bytes", groupRecord(leaf(VCHUNK_GROUP_MATRIX, std::vector<double>(15, 0.0))) },
        { "transform that is not finite", groupRecord(leaf(VCHUNK_GROUP_MATRIX, badMatrix)) },
        { "colour that is not finite", groupRecord(leaf(VCHUNK_GROUP_COLOR, { nan, 0, 0 })) },
        { "infinite colour", groupRecord(leaf(VCHUNK_GROUP_COLOR, { 0, inf, 0 })) },
        { "colour of 24 bytes", groupRecord(leaf(VCHUNK_GROUP_COLOR, { 0, 0 })) },
        { "name without terminator", groupRecord(unterminated) },
        { "registered flag with payload", groupRecord(leaf(VCHUNK_GROUP_REGISTERED, { 1 })) },
        { "plane point that is not finite",
            groupRecord(groupRecord(leaf(VCHUNK_PLANE_POINT, { 0, nan, 0, 0 }))) },
        { "plane normal that is not finite", groupRecord(groupRecord(leaf(VCHUNK_PLANE_NORMAL, { 0, 0, inf }))) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes record = c.record;
        if (std::string(c.what).rfind("plane", 0) == 0) {
            // The inner container is a plane.
            const uint32_t planeTag = VCHUNK_PLANE;
            std::memcpy(&record[8], &planeTag, 4);
        }
        GroupRef group;
        EXPECT_FALSE(loaded(group.group, record));
    }

    GroupRef source("cut");
    source->addPlane(VPlane());
    const Bytes valid = saved(source.group);
    for (size_t n = 0; n < valid.size(); ++n) {
        GroupRef group;
        EXPECT_FALSE(loaded(group.group, Bytes(valid.begin(), valid.begin() + n))) << n;
    }
}

} // namespace
