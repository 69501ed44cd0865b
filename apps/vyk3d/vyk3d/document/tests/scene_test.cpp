// VScene: groups, the active group and its frame, colours and the scene box.
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "calibration/calib_record.h"
#include "libvyk/mat4.h"
#include "libvyk/ustring.h"
#include "libvyk/vec.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979323846;

Vyk3dApp::IImageGroup* newGroup(const char* name)
{
    Vyk3dApp::IImageGroup* group = nullptr;
    Vcom::createInstance(
        CLSID_VImageGroup, Vyk3dApp::IID_IImageGroup, reinterpret_cast<void**>(&group), __FILE__, __LINE__);
    dynamic_cast<Vcom::IName*>(group)->setName(Vfc::String(name));
    return group;
}

VykMat4 localOf(Vyk3dApp::IImageGroup* group)
{
    VykMat4 m;
    dynamic_cast<Vcom::ITransform*>(group)->getMatrix(&m);
    return m;
}

void setLocal(Vyk3dApp::IImageGroup* group, const VykMat4& m)
{
    dynamic_cast<Vcom::ITransform*>(group)->setMatrix(&m);
}

bool isIdentity(const VykMat4& m)
{
    VykMat4 id;
    vyk_mat4_identity(&id);
    return vyk_mat4_distance(&m, &id) < 1e-12;
}

bool registered(Vyk3dApp::IImageGroup* group)
{
    return dynamic_cast<Vcom::ITransform*>(group)->hasParentTransform();
}

struct SceneFixture {
    Vyk3dApp::IScene* sceneInterface = nullptr;
    VScene* scene = nullptr;
    std::vector<Vyk3dApp::IImageGroup*> groups;
    std::vector<Vyk3dApp::IImage*> images;

    SceneFixture()
    {
        Vcom::createInstance(
            CLSID_VScene, Vyk3dApp::IID_IScene, reinterpret_cast<void**>(&sceneInterface), __FILE__, __LINE__);
        scene = dynamic_cast<VScene*>(sceneInterface);
    }
    ~SceneFixture()
    {
        for (Vyk3dApp::IImage* image : images)
            image->Release();
        for (Vyk3dApp::IImageGroup* group : groups)
            group->Release();
        sceneInterface->Release();
    }
    Vyk3dApp::IImageGroup* add(const char* name, bool expectAdded = true)
    {
        groups.push_back(newGroup(name));
        EXPECT_EQ(scene->addGroup(groups.back()), expectAdded);
        return groups.back();
    }
    // A calibrated image in the group whose camera sits at centre and looks at target.
    Vyk3dApp::IImage* camera(Vyk3dApp::IImageGroup* group, const VykVec3& centre, const VykVec3& target)
    {
        Vyk3dApp::IImage* image = nullptr;
        Vcom::createInstance(CLSID_VImage, Vyk3dApp::IID_IImage, reinterpret_cast<void**>(&image), __FILE__, __LINE__);
        images.push_back(image);
        VykVec3 z = { centre.x - target.x, centre.y - target.y, centre.z - target.z };
        vyk_vec3_normalize(&z);
        VykVec3 up = { 0, 0, 1 };
        VykVec3 x = { up.y * z.z - up.z * z.y, up.z * z.x - up.x * z.z, up.x * z.y - up.y * z.x };
        if (vyk_vec3_length(&x) < 1e-8)
            x = { 1, 0, 0 };
        vyk_vec3_normalize(&x);
        const VykVec3 y = { z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x };
        VykCalib* record = vyk_calib_new();
        record->calibrated = 1;
        record->intrinsic.m[0] = 800;
        record->intrinsic.m[5] = -800;
        record->intrinsic.m[8] = 512;
        record->intrinsic.m[9] = 384;
        VykMat4& pose = record->pose;
        vyk_mat4_identity(&pose);
        const VykVec3 rows[3] = { x, y, z };
        for (int r = 0; r < 3; ++r) {
            pose.m[r] = rows[r].x;
            pose.m[4 + r] = rows[r].y;
            pose.m[8 + r] = rows[r].z;
            pose.m[12 + r] = -vyk_vec3_dot(&rows[r], &centre);
        }
        image->setCalibration(record);
        dynamic_cast<VImageGroup*>(group)->addChild(image);
        return image;
    }
};

// The camera centre in world coordinates: the translation of the inverted world matrix.
VykVec3 centreOf(Vyk3dApp::IImage* image)
{
    VykMat4 m;
    dynamic_cast<Vcom::ITransform*>(image)->worldMatrix(&m);
    vyk_mat4_invert(&m);
    return { m.m[12], m.m[13], m.m[14] };
}

class Scene : public doc_test::NoLeftoverComponents
{
};

TEST_F(Scene, GroupsByNameTheFirstActiveLaterOnesIdentity)
{
    SceneFixture f;
    Vyk3dApp::IScene* scene = f.scene;
    EXPECT_EQ(scene->activeGroupName(), QStringLiteral("Default"));
    Vyk3dApp::IImageGroup* first = f.add("one");
    EXPECT_EQ(scene->activeGroup(), first);
    EXPECT_TRUE(registered(first));
    f.add("one", false);
    EXPECT_EQ(f.scene->groupCount(), 1);

    VykMat4 moved;
    vyk_mat4_identity(&moved);
    moved.m[12] = 9;
    Vyk3dApp::IImageGroup* loose = newGroup("two");
    f.groups.push_back(loose);
    setLocal(loose, moved);
    EXPECT_TRUE(scene->addGroup(loose));
    EXPECT_TRUE(isIdentity(localOf(loose)));
    EXPECT_FALSE(registered(loose));
    EXPECT_EQ(scene->activeGroupName(), QStringLiteral("one"));

    EXPECT_EQ(scene->findGroup(QStringLiteral("two")).get(), loose);
    EXPECT_FALSE(scene->findGroup(QStringLiteral("three")));

    // Removing the active group hands the role to group 0, registered and at the identity.
    f.add("three");
    setLocal(f.groups.back(), moved);
    scene->removeGroup(first);
    EXPECT_EQ(scene->activeGroup(), loose);
    EXPECT_TRUE(registered(loose));
    EXPECT_TRUE(isIdentity(localOf(loose)));
    scene->removeGroup(loose);
    scene->removeGroup(f.groups.back());
    EXPECT_EQ(scene->activeGroup(), nullptr);
    EXPECT_EQ(f.scene->groupCount(), 0);
}

TEST_F(Scene, SwitchingToARegisteredGroupKeepsTheCamerasInPlace)
{
    SceneFixture f;
    Vyk3dApp::IImageGroup* a = f.add("a");
    Vyk3dApp::IImageGroup* b = f.add("b");
    b->setRegistered(true);
    VykMat4 placeB;
    vyk_mat4_identity(&placeB);
    vyk_mat4_rotate_z(&placeB, 0.8);
    vyk_mat4_rotate_x(&placeB, 0.3);
    placeB.m[12] = 40;
    placeB.m[13] = -25;
    setLocal(b, placeB);
    Vyk3dApp::IImage* ca = f.camera(a, { 300, 0, 50 }, { 0, 0, 0 });
    Vyk3dApp::IImage* cb = f.camera(b, { 0, 250, 80 }, { 0, 0, 10 });
    Vyk3dApp::IImage* cb2 = f.camera(b, { -200, -100, 30 }, { 0, 0, 10 });
    const VykVec3 before[3] = { centreOf(ca), centreOf(cb), centreOf(cb2) };

    QSignalSpy active(f.scene, &VScene::activeGroupChanged);
    VykString* name = vyk_string_new_latin1("b");
    static_cast<Vyk3dApp::IScene*>(f.scene)->setActiveGroup(name);
    vyk_string_free(name);
    EXPECT_EQ(static_cast<Vyk3dApp::IScene*>(f.scene)->activeGroup(), b);
    EXPECT_TRUE(isIdentity(localOf(b)));
    ASSERT_EQ(active.count(), 1);
    EXPECT_EQ(active.at(0).at(0).toString(), QStringLiteral("b"));
    const VykVec3 after[3] = { centreOf(ca), centreOf(cb), centreOf(cb2) };
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j)
            EXPECT_NEAR(vyk_vec3_distance(&after[i], &after[j]), vyk_vec3_distance(&before[i], &before[j]), 1e-9);
    }
    // Group b's cameras, now in the world frame, sit where b's own frame had them.
    EXPECT_NEAR(after[1].y, 250, 1e-9);

    // Switching to an unregistered group leaves only it registered.
    Vyk3dApp::IImageGroup* c = f.add("c");
    EXPECT_FALSE(registered(c));
    name = vyk_string_new_latin1("c");
    static_cast<Vyk3dApp::IScene*>(f.scene)->setActiveGroup(name);
    vyk_string_free(name);
    EXPECT_TRUE(registered(c));
    EXPECT_FALSE(registered(a));
    EXPECT_FALSE(registered(b));
}

TEST_F(Scene, NextGroupColourShiftsTheHueAndWraps)
{
    SceneFixture f;
    int h0, s0, v0;
    QColor(187, 215, 238).getHsv(&h0, &s0, &v0);
    const int shifts[] = { 0, 40, 80, 121 };
    for (int shift : shifts) {
        SCOPED_TRACE(shift);
        const QColor colour = static_cast<Vyk3dApp::IScene*>(f.scene)->nextGroupColor();
        EXPECT_EQ(colour.hsvHue(), (h0 + shift) & 255);
        EXPECT_EQ(colour.hsvSaturation(), s0);
        EXPECT_EQ(colour.value(), v0);
        f.add(("g" + std::to_string(shift)).c_str());
    }
    // The base hue (about 207) plus 80 passes 255 and wraps to its low eight bits.
    EXPECT_LT((h0 + 80) & 255, h0);
}

TEST_F(Scene, SceneBoxFromARingOfCameras)
{
    SceneFixture f;
    QSignalSpy scale(f.scene, &VScene::viewScaleChanged);
    f.scene->updateSceneSize();
    ASSERT_EQ(scale.count(), 1);
    EXPECT_NEAR(scale.at(0).at(0).toDouble(), 1732.05, 0.01);

    Vyk3dApp::IImageGroup* group = f.add("ring");
    const VykVec3 target = { 50, -20, 30 };
    f.camera(group, { target.x + 400, target.y, target.z }, target);
    // One camera is not enough.
    EXPECT_EQ(f.scene->size().x, 1000);
    EXPECT_NEAR(f.scene->viewScale(), 1732.05, 0.01);
    for (int i = 1; i < 8; ++i) {
        const double a = 2 * kPi * i / 8;
        f.camera(group, { target.x + 400 * std::cos(a), target.y + 400 * std::sin(a), target.z }, target);
    }
    const VykVec3 centre = f.scene->center();
    const VykVec3 size = f.scene->size();
    EXPECT_LT(vyk_vec3_distance(&centre, &target), 1e-6);
    // Each frustum at the target's distance is 512 wide and 384 high, across the view.
    EXPECT_NEAR(size.x, 512, 1e-6);
    EXPECT_NEAR(size.y, 512, 1e-6);
    EXPECT_NEAR(size.z, 384, 1e-6);
    for (Vyk3dApp::IImage* image : f.images) {
        VCalib* calib = image->calib();
        VykVec3 corners[4];
        ASSERT_TRUE(calib->frustumCorners(corners));
        calib->unlock();
        for (const VykVec3& c : corners) {
            EXPECT_LE(std::fabs(c.x - centre.x), size.x / 2 + 1e-6);
            EXPECT_LE(std::fabs(c.y - centre.y), size.y / 2 + 1e-6);
            EXPECT_LE(std::fabs(c.z - centre.z), size.z / 2 + 1e-6);
        }
    }
}

// The box is today's cameras' and groups', whatever changed them: after each change it is, to the
// last bit, the box of a scene built afresh in the state the change leads to.
TEST_F(Scene, TheSceneBoxFollowsEveryChangeOfTheGroups)
{
    VykMat4 placed, moved;
    vyk_mat4_identity(&placed);
    vyk_mat4_rotate_z(&placed, 0.4);
    placed.m[12] = 30;
    placed.m[13] = -12;
    moved = placed;
    moved.m[14] = 55;
    // Group a and, behind it in child order, group b, each a ring of cameras about its own target.
    struct State {
        bool withA = true;
        bool bRegistered = false;
        VykMat4 bPlace;
    };
    const auto build = [](SceneFixture& f, const State& state) {
        if (state.withA) {
            Vyk3dApp::IImageGroup* a = f.add("a");
            for (int i = 0; i < 6; ++i) {
                const double t = 2 * kPi * i / 6;
                f.camera(a, { 400 * std::cos(t), 400 * std::sin(t), 60 }, { 0, 0, 20 });
            }
        }
        Vyk3dApp::IImageGroup* b = f.add("b");
        b->setRegistered(state.bRegistered);
        setLocal(b, state.bPlace);
        for (int i = 0; i < 5; ++i) {
            const double t = 2 * kPi * i / 5 + 0.3;
            f.camera(b, { 90 + 250 * std::cos(t), 250 * std::sin(t), 150 }, { 90, 0, 0 });
        }
        return b;
    };
    State identity;
    vyk_mat4_identity(&identity.bPlace);
    State registered = identity;
    registered.bRegistered = true;
    registered.bPlace = placed;
    State movedState = registered;
    movedState.bPlace = moved;
    State bAlone = identity;
    bAlone.withA = false;
    bAlone.bRegistered = true;
    const struct {
        const char* change;
        State before, after;
        std::function<void(SceneFixture&, Vyk3dApp::IImageGroup*)> run;
    } cases[] = {
        // As the calibrate-all job aligns a group to the active one.
        { "a group placed and registered", identity, registered,
            [&](SceneFixture&, Vyk3dApp::IImageGroup* b) {
                setLocal(b, placed);
                b->setRegistered(true);
            } },
        { "a registered group moved", registered, movedState,
            [&](SceneFixture&, Vyk3dApp::IImageGroup* b) { setLocal(b, moved); } },
        { "a group no longer registered", registered, identity,
            [&](SceneFixture&, Vyk3dApp::IImageGroup* b) {
                b->setRegistered(false);
                setLocal(b, identity.bPlace);
            } },
        // The next group becomes the active one, registered, in the identity.
        { "the active group removed", registered, bAlone,
            [](SceneFixture& f, Vyk3dApp::IImageGroup*) { f.scene->removeGroup(f.groups.front()); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        SceneFixture edited, fresh;
        Vyk3dApp::IImageGroup* b = build(edited, c.before);
        const VykVec3 centre = edited.scene->center();
        c.run(edited, b);
        build(fresh, c.after);
        const VykVec3 editedCentre = edited.scene->center(), editedSize = edited.scene->size();
        const VykVec3 freshCentre = fresh.scene->center(), freshSize = fresh.scene->size();
        const double a[6]
            = { editedCentre.x, editedCentre.y, editedCentre.z, editedSize.x, editedSize.y, editedSize.z };
        const double e[6]
            = { freshCentre.x, freshCentre.y, freshCentre.z, freshSize.x, freshSize.y, freshSize.z };
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(a[k], e[k]) << "component " << k;
        EXPECT_NE(vyk_vec3_distance(&centre, &freshCentre), 0) << "the change moves the box";
        EXPECT_EQ(edited.scene->viewScale(), vyk_vec3_length(&freshSize));
    }
}

TEST_F(Scene, RemoveEmptyGroupsAndClear)
{
    SceneFixture f;
    Vyk3dApp::IImageGroup* empty = f.add("empty");
    Vyk3dApp::IImageGroup* full = f.add("full");
    f.camera(full, { 0, 100, 0 }, { 0, 0, 0 });
    QSignalSpy active(f.scene, &VScene::activeGroupChanged);
    f.scene->removeEmptyGroups();
    EXPECT_EQ(f.scene->groupCount(), 1);
    EXPECT_EQ(static_cast<Vyk3dApp::IScene*>(f.scene)->activeGroup(), full);
    ASSERT_EQ(active.count(), 1);
    EXPECT_EQ(active.at(0).at(0).toString(), QStringLiteral("full"));
    (void)empty;

    f.scene->setDefaultGroupName(QStringLiteral("project"));
    f.scene->clear();
    EXPECT_EQ(f.scene->groupCount(), 0);
    EXPECT_EQ(static_cast<Vyk3dApp::IScene*>(f.scene)->activeGroup(), nullptr);
    EXPECT_EQ(static_cast<Vyk3dApp::IScene*>(f.scene)->activeGroupName(), QStringLiteral("Default"));
    EXPECT_FALSE(f.scene->groupAt(0));
}

} // namespace
