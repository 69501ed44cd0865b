// The 3-D widget on a platform without a display: it may get no OpenGL at all, and the process
// goes on; the camera, the projections and the tools work without a frame.
#include "libvqt/vqt/3d_nav_tool.h"
#include "libvqt/vqt/3d_wgt.h"
#include "libvqt/vqt/gl_shapes.h"
#include "libvyk/image.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

namespace {

TEST(Vqt3dWgtOffscreen, ProcessSurvivesAShownWidget)
{
    EXPECT_TRUE(Vqt::initShapesModule());
    Vqt3dWgt w(nullptr, "view3d");
    EXPECT_EQ(w.objectName(), QStringLiteral("view3d"));
    w.resize(200, 150);
    w.show();
    (void)QTest::qWaitForWindowExposed(&w, 2000);
    vqt_test::settle();
    w.updateGL();
    vqt_test::settle();

    // With or without a context the read-back gives an answer, never a crash.
    if (VykImage* image = w.grabImage()) {
        EXPECT_EQ(image->format, VYK_PIXEL_RGBA32);
        vyk_image_free(image);
    }
    if (VykImage* depth = w.grabDepth())
        vyk_image_free(depth);
    const double depth = w.depthAt(10.0, 10.0);
    EXPECT_TRUE(std::isinf(depth) || (depth >= 0.0 && depth <= 1.0));
    EXPECT_TRUE(std::isinf(w.depthAt(-5.0, 10.0)));
    EXPECT_EQ(w.unprojectAt(QPoint(-5, 10)).w, 0.0);
}

// Navigation needs only the stored matrices: a wheel notch on a widget that never drew a frame
// still moves the camera by 0.06 S.
TEST(Vqt3dWgtOffscreen, NavigationWorksOnTheStoredMatrices)
{
    Vqt3dWgt w;
    w.resize(200, 150);
    w.show();
    (void)QTest::qWaitForWindowExposed(&w, 2000);
    vqt_test::settle();
    w.setSceneSize(50.0);
    Vqt3dNavTool tool(&w);
    w.setTool(&tool);
    QSignalSpy stopped(&w, &Vqt3dWgt::toolStopped);
    VykVec3 t0;
    w.getTranslation(&t0);
    QWheelEvent event(QPointF(100, 75), QPointF(100, 75), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &event);
    VykVec3 t1;
    w.getTranslation(&t1);
    EXPECT_NEAR(std::sqrt((t1.x - t0.x) * (t1.x - t0.x) + (t1.y - t0.y) * (t1.y - t0.y)
                    + (t1.z - t0.z) * (t1.z - t0.z)),
        3.0, 1e-9);
    EXPECT_EQ(stopped.count(), 1);
    w.setTool(nullptr);
}

} // namespace
