// VLighting: defaults, the change signal after the lock, angles.
#include "apps/vyk3d/vyk3d/document/lighting.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(Lighting, StartsOffPointingDownInWhite)
{
    VLighting lighting;
    lighting.lock();
    EXPECT_FALSE(lighting.isEnabled());
    VykVec3 v;
    lighting.direction(&v);
    EXPECT_EQ(v.y, -1);
    lighting.color(&v);
    EXPECT_EQ(v.x + v.y + v.z, 3);
    lighting.unlock();
}

TEST(Lighting, SwitchingOnTwiceSignalsOnce)
{
    VLighting lighting;
    QSignalSpy spy(&lighting, &VLighting::lightingChanged);
    for (int i = 0; i < 2; ++i) {
        lighting.lock();
        lighting.setEnabled(true);
        lighting.unlock();
    }
    EXPECT_EQ(spy.count(), 1);
    lighting.lock();
    EXPECT_TRUE(lighting.isEnabled());
    // Setting the same colour still counts.
    lighting.setColor({ 1, 1, 1 });
    lighting.unlock();
    EXPECT_EQ(spy.count(), 2);
}

TEST(Lighting, ReceiverThatLocksTheLightingDoesNotDeadlock)
{
    VLighting lighting;
    int seen = 0;
    bool enabledSeen = false;
    QObject::connect(&lighting, &VLighting::lightingChanged, [&] {
        // As the 3-D view does: read the settings under the lock.
        lighting.lock();
        enabledSeen = lighting.isEnabled();
        lighting.unlock();
        ++seen;
    });
    lighting.lock();
    lighting.setEnabled(true);
    lighting.setDirection(0.5, 0.25);
    EXPECT_EQ(seen, 0); // nothing while the lock is held
    lighting.unlock();
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(enabledSeen);
}

TEST(Lighting, AnglesAndDirection)
{
    struct Case {
        double h, v;
        VykVec3 direction;
        double backH, backV;
    };
    const Case cases[] = {
        { 0, 0, { 1, 0, 0 }, 0, 0 },
        { 1.2, kPi / 2, { 0, 0, 1 }, 0, kPi / 2 },
        { kPi / 2, 0, { 0, 1, 0 }, kPi / 2, 0 },
        { 0.3, -0.4, { std::cos(-0.4) * std::cos(0.3), std::cos(-0.4) * std::sin(0.3), std::sin(-0.4) }, 0.3, -0.4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + " " + std::to_string(c.v));
        VLighting lighting;
        lighting.lock();
        lighting.setDirection(c.h, c.v);
        VykVec3 d;
        lighting.direction(&d);
        EXPECT_NEAR(d.x, c.direction.x, 1e-12);
        EXPECT_NEAR(d.y, c.direction.y, 1e-12);
        EXPECT_NEAR(d.z, c.direction.z, 1e-12);
        EXPECT_NEAR(lighting.horizontalAngle(), c.backH, 1e-9);
        EXPECT_NEAR(lighting.verticalAngle(), c.backV, 1e-9);
        lighting.unlock();
    }
}

} // namespace
