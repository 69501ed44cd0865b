// Group calibration and the calibrate-all job on synthetic set-ups: cameras on a circle about
// named markers, each photograph calibrated on its own with exact pattern points; set-ups of one
// object in frames that differ by a known rigid transform.
#include "apps/vyk3d/vyk3d/document/calibrate_all.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "apps/vyk3d/vyk3d/document/tests/project_support.h"
#include "apps/vyk3d/vyk3d/document/worker_thread.h"
#include "calibration/marker_set.h"
#include "component/transform.h"
#include "libvyk/mem.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace project_test;
using Markers = std::map<std::string, VykVec3>;

constexpr double kFocal = 800;

// Pixel of the world point through intrinsic x pose (by columns; w from the third row).
VykVec2 project(const VykCalib* record, const VykVec3& p)
{
    VykMat4 m;
    vyk_calib_matrix(record, &m);
    const double x = m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12];
    const double y = m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13];
    const double w = m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14];
    return { x / w, y / w };
}

// A calibrated record of a camera turned by angle about the y axis, 500 units from the origin,
// with exact pattern pairs on the plane z = 0.
VykCalib* record(double angle)
{
    VykCalib* r = vyk_calib_new();
    r->calibrated = 1;
    r->intrinsic.m[0] = kFocal;
    r->intrinsic.m[5] = -kFocal;
    r->intrinsic.m[8] = 320;
    r->intrinsic.m[9] = 240;
    const double c = std::cos(angle), s = std::sin(angle);
    r->pose.m[0] = c;
    r->pose.m[2] = -s;
    r->pose.m[8] = s;
    r->pose.m[10] = c;
    r->pose.m[14] = 500;
    r->mean_error = 0.1;
    r->pair_count = 9;
    r->pair_image = static_cast<VykVec2*>(vyk_mem_alloc(sizeof(VykVec2) * 9));
    r->pair_model = static_cast<VykVec3*>(vyk_mem_alloc(sizeof(VykVec3) * 9));
    for (int i = 0; i < 9; ++i) {
        r->pair_model[i] = { 40.0 * (i % 3) - 40, 40.0 * (i / 3) - 40, 0 };
        r->pair_image[i] = project(r, r->pair_model[i]);
    }
    return r;
}

// A photograph of the group from the angle, seeing the markers.
Vyk3dApp::IImage* addView(VDocument& doc, const QString& group, double angle, const Markers& markers)
{
    Vyk3dApp::IImage* image = nullptr;
    Vcom::createInstance(CLSID_VImage, Vyk3dApp::IID_IImage, reinterpret_cast<void**>(&image), __FILE__, __LINE__);
    image->setPixels(vyk_image_new(VYK_PIXEL_BGRA32, 64, 48), true);
    image->setGroupName(group);
    VykCalib* r = record(angle);
    for (const auto& [name, position] : markers) {
        const VykVec2 pixel = project(r, position);
        addMarker(image, name, pixel.x, pixel.y);
    }
    image->setCalibration(r);
    doc.addImage(image);
    image->Release();
    return image;
}

Vyk3dApp::IImageGroup* group(VDocument& doc, const QString& name)
{
    // Lent: the scene holds the group.
    return doc.scene()->findGroup(name).get();
}

VykMat4 matrixOf(Vyk3dApp::IImageGroup* g)
{
    VykMat4 m;
    dynamic_cast<Vcom::ITransform*>(g)->getMatrix(&m);
    return m;
}

bool isRegistered(Vyk3dApp::IImageGroup* g)
{
    return dynamic_cast<VImageGroup*>(g)->isRegistered();
}

const Markers kObject = {
    { "a", { 30, 20, 10 } },
    { "b", { -25, 35, -15 } },
    { "c", { 10, -30, 25 } },
    { "d", { -20, -10, -30 } },
};

// The object's markers as a second set-up sees them: turned by 0.3 about z, moved by (15, -5, 8).
Markers moved(const Markers& markers)
{
    const double c = std::cos(0.3), s = std::sin(0.3);
    Markers out;
    for (const auto& [name, p] : markers)
        out[name] = { c * p.x - s * p.y + 15, s * p.x + c * p.y - 5, p.z + 8 };
    return out;
}

TEST(GroupCalibration, RefinesSharedMarkersAndWritesCamerasBackSparingFixedImages)
{
    VDocument doc;
    std::vector<Vyk3dApp::IImage*> images;
    for (double angle : { -0.4, 0.0, 0.4 })
        images.push_back(addView(doc, QStringLiteral("turntable"), angle, kObject));
    images[2]->setCalibFixed(true);
    doc_test::SignalLog logs[3];
    for (int i = 0; i < 3; ++i)
        logs[i].watch(images[i]);

    Vyk3dApp::IImageGroup* g = group(doc, QStringLiteral("turntable"));
    ASSERT_TRUE(g->calibrate(nullptr));
    EXPECT_TRUE(g->isCalibrated());
    EXPECT_EQ(std::count(logs[0].names.begin(), logs[0].names.end(), "calib"), 1);
    EXPECT_EQ(std::count(logs[1].names.begin(), logs[1].names.end(), "calib"), 1);
    EXPECT_EQ(std::count(logs[2].names.begin(), logs[2].names.end(), "calib"), 0);
    // Two views took part: the fixed one is not in the marker set.
    EXPECT_EQ(vyk_markerset_view_count(g->markerSet()), 2);
    for (const auto& [name, p] : kObject) {
        VykVec4 found;
        ASSERT_TRUE(g->markerPosition(name.c_str(), &found)) << name;
        EXPECT_NEAR(found.x / found.w, p.x, 1e-3) << name;
        EXPECT_NEAR(found.y / found.w, p.y, 1e-3) << name;
        EXPECT_NEAR(found.z / found.w, p.z, 1e-3) << name;
    }
    // Exact observations: the refined cameras still see the markers where they were placed.
    VCalib* calib = images[0]->calib();
    const VykVec2 seen = project(calib->camera(), kObject.at("a"));
    calib->unlock();
    VykCalib* truth = record(-0.4);
    const VykVec2 expected = project(truth, kObject.at("a"));
    vyk_calib_free(truth);
    EXPECT_NEAR(seen.x, expected.x, 1e-2);
    EXPECT_NEAR(seen.y, expected.y, 1e-2);
}

TEST(GroupCalibration, WithoutSharedMarkersTheGroupFailsAndCamerasStay)
{
    VDocument doc;
    Vyk3dApp::IImage* first = addView(doc, QStringLiteral("g"), -0.3, { { "a", { 1, 2, 3 } } });
    Vyk3dApp::IImage* second = addView(doc, QStringLiteral("g"), 0.3, { { "b", { 4, 5, 6 } } });
    doc_test::SignalLog log;
    log.watch(first);
    log.watch(second);
    Vyk3dApp::IImageGroup* g = group(doc, QStringLiteral("g"));
    EXPECT_FALSE(g->calibrate(nullptr));
    EXPECT_FALSE(g->isCalibrated());
    EXPECT_TRUE(log.names.empty());

    // Only fixed images: nothing takes part, which is no failure.
    first->setCalibFixed(true);
    second->setCalibFixed(true);
    EXPECT_TRUE(g->calibrate(nullptr));
    EXPECT_EQ(vyk_markerset_view_count(g->markerSet()), 0);
}

TEST(CalibrateAll, AFailingGroupStopsTheJobBeforeAnyAlignment)
{
    VDocument doc;
    for (double angle : { -0.3, 0.3 })
        addView(doc, QStringLiteral("one"), angle, kObject);
    addView(doc, QStringLiteral("two"), -0.3, { { "x", { 1, 2, 3 } } });
    addView(doc, QStringLiteral("two"), 0.3, { { "y", { 4, 5, 6 } } });
    for (double angle : { -0.3, 0.3 })
        addView(doc, QStringLiteral("three"), angle, moved(kObject));
    Vyk3dApp::IImageGroup* one = group(doc, QStringLiteral("one"));
    Vyk3dApp::IImageGroup* three = group(doc, QStringLiteral("three"));
    const bool oneRegistered = isRegistered(one);
    const VykMat4 oneMatrix = matrixOf(one);

    VCalibrateAllJob job;
    EXPECT_EQ(job.result(), VCalibrateAllJob::Succeeded);
    EXPECT_FALSE(job.run(doc.scene(), nullptr));
    EXPECT_EQ(job.result(), VCalibrateAllJob::CalibrationFailed);
    EXPECT_TRUE(three->isCalibrated());
    EXPECT_EQ(isRegistered(one), oneRegistered);
    const VykMat4 after = matrixOf(one);
    EXPECT_EQ(0, std::memcmp(after.m, oneMatrix.m, sizeof oneMatrix.m));
}

TEST(CalibrateAll, SetUpsSharingThreeMarkersAreAlignedToTheActiveGroup)
{
    struct Case {
        const char* name;
        Markers second;
        bool aligned;
    };
    Markers two = moved(kObject);
    two.erase("c");
    two.erase("d");
    two["e"] = { 5, 5, 5 };
    two["f"] = { -5, 15, 0 };
    const Case cases[] = {
        { "four shared markers", moved(kObject), true },
        { "two shared markers", two, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VDocument doc;
        // The group created last is the active one: "reference".
        for (double angle : { -0.35, 0.0, 0.35 })
            addView(doc, QStringLiteral("second"), angle, c.second);
        for (double angle : { -0.35, 0.0, 0.35 })
            addView(doc, QStringLiteral("reference"), angle, kObject);
        ASSERT_EQ(doc.scene()->activeGroupName(), QStringLiteral("reference"));
        Vyk3dApp::IImageGroup* second = group(doc, QStringLiteral("second"));

        VCalibrateAllRunner* runner = doc.calibrateAllRunner();
        ASSERT_EQ(runner, doc.calibrateAllRunner());
        const size_t mark = doc.workerThread()->changeBitsLog().size();
        QSignalSpy scale(doc.scene(), &VScene::viewScaleChanged);
        EXPECT_EQ(runner->run(doc.scene(), nullptr), c.aligned);
        // The 3-D view is told of the box the groups give as the job placed them.
        ASSERT_FALSE(scale.isEmpty());
        EXPECT_EQ(scale.last().at(0).toDouble(), doc.scene()->viewScale());
        EXPECT_EQ(runner->result(), c.aligned ? VCalibrateAllJob::Succeeded : VCalibrateAllJob::NotAligned);
        // The job runs inside a bracket of the calibrations and the groups it changes.
        const auto& bits = doc.workerThread()->changeBitsLog();
        ASSERT_GE(bits.size(), mark + 2);
        EXPECT_EQ(bits[mark], unsigned(VChangeCalibration | VChangeGroups));
        EXPECT_EQ(bits.back(), 0u);

        EXPECT_TRUE(isRegistered(group(doc, QStringLiteral("reference"))));
        EXPECT_EQ(isRegistered(second), c.aligned);
        if (c.aligned) {
            // The group's matrix carries reference coordinates into its own.
            const VykMat4 m = matrixOf(second);
            for (const auto& [name, p] : kObject) {
                const VykVec3 q = moved(kObject).at(name);
                EXPECT_NEAR(m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], q.x, 1e-3) << name;
                EXPECT_NEAR(m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13], q.y, 1e-3) << name;
                EXPECT_NEAR(m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14], q.z, 1e-3) << name;
            }
        }
    }
}

TEST(CalibrateAll, RunnerWithoutDocumentOrJobDoesNothing)
{
    VCalibrateAllRunner runner;
    EXPECT_FALSE(runner.run(nullptr, nullptr));
    EXPECT_EQ(runner.result(), 0);
    VCalibrateAllJob job;
    EXPECT_TRUE(job.load(nullptr, nullptr));
}

} // namespace
