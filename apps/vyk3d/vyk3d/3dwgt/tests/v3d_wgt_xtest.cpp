// The 3-D scene widget on a display: the textured model seen from a known camera, the cube and
// planes without a model, the planes from the boxes, the texture copy, no drawing outside the 3-D
// step, and rendering the view into a new photograph whose calibration reproduces the frame.
#include "apps/vyk3d/vyk3d/3dwgt/v3d_wgt.h"

#include "3dwgt_test_support.h"
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "calibration/calib_record.h"
#include "component/name.h"
#include "geometry/mesh.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/image.h"
#include "libvyk/mat4.h"
#include "libvyk/view.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <QFile>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

using test3dwgt::ImagePtr;

// Counts the calls to drawScene, so tests can tell whether a repaint actually reached the drawing
// code.
class CountingWgt : public V3dWgt
{
public:
    using V3dWgt::V3dWgt;
    int paints = 0;

    // Asks for a frame and waits until it was drawn; false when none came.
    bool frame()
    {
        const int before = paints;
        update();
        // Waits until the paint count changes. makeCurrent and glFinish then make sure the drawing
        // has completed before pixels or matrices are read.
        vqt_test::waitFor([&] { return paints != before; });
        makeCurrent();
        glFinish();
        return paints != before;
    }

protected:
    void drawScene() override
    {
        ++paints;
        V3dWgt::drawScene();
    }
};

// Each test gets a document at step 3 and a 320 x 240 widget, shown and exposed. The fixture draws
// one frame before setting the known camera and the scene box, and draws again afterwards.
class SceneWidget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test3dwgt::loadApplication();
        document = std::make_unique<VDocument>();
        document->setStep(3);
        widget = std::make_unique<CountingWgt>(document.get());
        widget->resize(320, 240);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get(), vqt_test::windowTimeoutMs));
        widget->frame();
        Vqt::keepGlDriverLoaded();
        // The camera of the fixture: 400 in front of the square, 45 degrees, looking down -z.
        VykView* view = vyk_view_new();
        const VykVec3 t = { 0.0, 0.0, -400.0 };
        vyk_view_set_translation(view, &t);
        vyk_view_set_fovy(view, M_PI / 4.0);
        widget->setView(view);
        vyk_view_free(view);
        // The square lies inside the scene box, 300 to 500 in front of the camera.
        widget->setSceneBox({ 0.0, 0.0, 0.0 }, { 200.0, 200.0, 200.0 });
        widget->frame();
    }

    void TearDown() override
    {
        widget.reset();
        document.reset();
    }

    // Replaces the mesh under the holder's lock and unlocks before emitting meshChanged. The
    // signal is what tells the widget to rebuild from the new mesh.
    void setTexturedSquare(VykImage* texture)
    {
        VMesh* holder = document->lockMesh();
        holder->setTexMesh(test3dwgt::texturedSquare(), nullptr);
        holder->setTexture(texture);
        holder->setTexMeshCenter({ 0.0, 0.0, 0.0 });
        holder->unlock();
        emit document->meshChanged();
    }

    std::unique_ptr<VDocument> document;
    std::unique_ptr<CountingWgt> widget;
};

// One fixture line: the checker cell (i, j), a world point inside it, and the window position GLU
// gives for that point.
struct GluPoint {
    int i, j;
    double x, y, z, wx, wy;
};

// Only lines with exactly seven fields are kept. A missing file yields an empty list, which the
// tests catch by asserting the count.
std::vector<GluPoint> gluFixture()
{
    QFile file(QStringLiteral(VYK_TEST_DATA "/glu_positions.txt"));
    std::vector<GluPoint> points;
    if (!file.open(QIODevice::ReadOnly))
        return points;
    while (!file.atEnd()) {
        const QList<QByteArray> f = file.readLine().simplified().split(' ');
        if (f.size() == 7)
            points.push_back({ f[0].toInt(), f[1].toInt(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble(),
                f[5].toDouble(), f[6].toDouble() });
    }
    return points;
}

TEST_F(SceneWidget, TexturedModelShowsTheTexelsAtTheGluPositionsOfItsPoints)
{
    setTexturedSquare(test3dwgt::checkerTexture(256, 256));
    ASSERT_TRUE(widget->frame());
    ASSERT_TRUE(widget->textureCopy());
    EXPECT_EQ(widget->textureCopy()->width, 256);
    ImagePtr frame(widget->grabImage());
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->width, 320);
    ASSERT_EQ(frame->height, 240);

    // The widget's camera is the fixture's: GLU with the matrices OpenGL used agrees with it.
    widget->makeCurrent();
    GLdouble modelView[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);

    const std::vector<GluPoint> points = gluFixture();
    ASSERT_EQ(points.size(), 16u);
    for (const GluPoint& p : points) {
        GLdouble wx, wy, wz;
        ASSERT_TRUE(gluProject(p.x, p.y, p.z, modelView, projection, viewport, &wx, &wy, &wz));
        EXPECT_NEAR(wx, p.wx, 1e-4); // OpenGL keeps its matrices in single precision
        EXPECT_NEAR(wy, p.wy, 1e-4);
        // GLU's window y grows upward while frame rows grow downward. For example, wy = 10.3 in a
        // 240-high frame gives row 240 - 1 - 10 = 229.
        const int column = int(p.wx), row = frame->height - 1 - int(p.wy);
        const uint8_t* px = frame->pixels + (size_t(row) * frame->width + column) * 4;
        const QColor expected = test3dwgt::checkerColour(p.i, p.j);
        EXPECT_NEAR(px[0], expected.red(), 3) << p.i << "," << p.j;
        EXPECT_NEAR(px[1], expected.green(), 3) << p.i << "," << p.j;
        EXPECT_NEAR(px[2], expected.blue(), 3) << p.i << "," << p.j;
    }
}

TEST_F(SceneWidget, ListsAndTextureAreMadeAgainInANewContext)
{
    setTexturedSquare(test3dwgt::checkerTexture(256, 256));
    ASSERT_TRUE(widget->frame());
    // Another window gives the widget another OpenGL context.
    QSignalSpy destroyed(widget->context(), &QOpenGLContext::aboutToBeDestroyed);
    QWidget other;
    other.resize(320, 240);
    widget->setParent(&other);
    widget->move(0, 0);
    other.show();
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, vqt_test::windowTimeoutMs));
    ASSERT_TRUE(widget->frame());
    EXPECT_EQ(destroyed.count(), 1);
    ImagePtr frame(widget->grabImage());
    ASSERT_TRUE(frame);
    const std::vector<GluPoint> points = gluFixture();
    ASSERT_FALSE(points.empty());
    for (const GluPoint& p : points) {
        const uint8_t* px = frame->pixels + (size_t(frame->height - 1 - int(p.wy)) * frame->width + int(p.wx)) * 4;
        const QColor expected = test3dwgt::checkerColour(p.i, p.j);
        EXPECT_NEAR(px[0], expected.red(), 3) << p.i << "," << p.j;
        EXPECT_NEAR(px[2], expected.blue(), 3) << p.i << "," << p.j;
    }
    // Detaches the widget before `other` goes out of scope. Otherwise `other` would delete a child
    // that the unique_ptr also owns.
    widget->setParent(nullptr);
}

TEST_F(SceneWidget, WithoutAModelALitCubeBetweenThePlanesOneAnd20000)
{
    ASSERT_TRUE(widget->frame());
    // With no model the planes are fixed at 1 and 20000 instead of being derived from a box.
    EXPECT_EQ(widget->view()->znear, 1.0);
    EXPECT_EQ(widget->view()->zfar, 20000.0);
    ImagePtr frame(widget->grabImage());
    ASSERT_TRUE(frame);
    // The cube of edge 120 fills the middle of the frame, the corners stay empty.
    EXPECT_EQ(frame->pixels[(size_t(120) * 320 + 160) * 4 + 3], 255);
    EXPECT_EQ(frame->pixels[3], 0);
    EXPECT_FALSE(widget->textureCopy());
}

TEST_F(SceneWidget, PlanesComeFromTheSceneBoxOrTheCameraBox)
{
    setTexturedSquare(test3dwgt::checkerTexture(64, 64));
    // The box reaches from z = -100 to 100: 300 to 500 in front of the camera.
    ASSERT_TRUE(widget->frame());
    // The camera stands 400 from the box centre, and the box spans 200 along z. So near = 400 -
    // 100 = 300 and far = 400 + 100 = 500.
    EXPECT_DOUBLE_EQ(widget->view()->znear, 300.0);
    EXPECT_DOUBLE_EQ(widget->view()->zfar, 500.0);

    // A box behind the camera still gets 10 and 10.
    widget->setSceneBox({ 0.0, 0.0, 1000.0 }, { 200.0, 200.0, 200.0 });
    ASSERT_TRUE(widget->frame());
    // The box is centred at z = 1000, so it lies wholly behind the camera. Both planes then take
    // the fallback of 10, as in the scene arithmetic.
    EXPECT_DOUBLE_EQ(widget->view()->znear, 10.0);
    EXPECT_DOUBLE_EQ(widget->view()->zfar, 10.0);
}

TEST_F(SceneWidget, NoRepaintOutsideTheThreeDStep)
{
    // Outside step 3, none of the following requests may reach drawScene: a direct update, a
    // lighting change, a shading change or a mesh change. Back at step 3, a frame must come again.
    document->setStep(0);
    const int before = widget->paints;
    widget->updateGL();
    widget->setLightingEnabled(true);
    emit document->shadingChanged(6);
    setTexturedSquare(test3dwgt::checkerTexture(64, 64));
    // Every repaint those changes asked for would be delivered by now.
    vqt_test::settle();
    EXPECT_EQ(widget->paints, before);
    document->setStep(3);
    EXPECT_TRUE(widget->frame());
}

TEST_F(SceneWidget, ATextureOf1000By600IsCopiedIntoATextureOf1024By1024)
{
    setTexturedSquare(test3dwgt::checkerTexture(1000, 600));
    ASSERT_TRUE(widget->frame());
    ASSERT_TRUE(widget->textureCopy());
    EXPECT_EQ(widget->textureCopy()->width, 1024);
    EXPECT_EQ(widget->textureCopy()->height, 1024);
    double sx = 0.0, sy = 0.0;
    // The factors give the share of the 1024 x 1024 copy that holds texels: 1000 / 1024 and 600 /
    // 1024.
    widget->textureFactors(&sx, &sy);
    EXPECT_EQ(sx, 0.9765625);
    EXPECT_EQ(sy, 0.5859375);
    // Flat shading drops the copy; a mesh change drops the lists.
    document->setShading(0x20);
    emit document->meshChanged();
    // After both drops, the widget must still manage to draw a frame.
    ASSERT_TRUE(widget->frame());
}

TEST_F(SceneWidget, GeneratedImageIsAnUndoableCalibratedPhotographOfTheFrame)
{
    setTexturedSquare(test3dwgt::checkerTexture(256, 256));
    ASSERT_TRUE(widget->frame());
    double modelView[16], projection[16];
    widget->makeCurrent();
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // The viewport is given explicitly at the widget's size, which is also the generated
    // photograph's size.
    const GLint viewport[4] = { 0, 0, 320, 240 };

    widget->generateImage();
    // Generating leaves the change bits at zero, yet still adds one image that can be undone.
    EXPECT_EQ(document->changeBits(), 0u);
    ASSERT_EQ(document->imageList()->count(), 1);
    EXPECT_TRUE(document->hasTexMesh());
    EXPECT_TRUE(document->hasTexture());
    Vyk3dApp::IImage* image = document->imageList()->at(0);
    auto* name = dynamic_cast<Vcom::IName*>(image);
    ASSERT_TRUE(name);
    EXPECT_EQ(VqtString(name->getName()).toQString(), Vqt::translate("GUI_3dView:Generated"));
    EXPECT_TRUE(image->calibFixed());
    EXPECT_FALSE(image->useForVoxel());
    EXPECT_FALSE(image->useForTexture());
    EXPECT_EQ(image->width(), 320);
    EXPECT_EQ(image->height(), 240);
    ImagePtr mask(image->maskPlane(0));
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->pixels[0], 255);
    EXPECT_EQ(mask->pixels[size_t(240) * 320 - 1], 255);

    VCalib* calib = image->calib();
    ASSERT_TRUE(calib->isCalibrated());
    VykMat4 matrix;
    // The calibration matrix maps a corner to homogeneous pixel coordinates (px, py, pz). Dividing
    // by pz gives image coordinates with y pointing down, hence the comparison with 240 - wy from
    // GLU, within half a pixel.
    vyk_calib_matrix(calib->camera(), &matrix);
    calib->unlock();
    const VykVec3 corners[4] = { { -100, -100, 0 }, { 100, -100, 0 }, { 100, 100, 0 }, { -100, 100, 0 } };
    for (const VykVec3& v : corners) {
        const double px = matrix.m[0] * v.x + matrix.m[4] * v.y + matrix.m[8] * v.z + matrix.m[12];
        const double py = matrix.m[1] * v.x + matrix.m[5] * v.y + matrix.m[9] * v.z + matrix.m[13];
        const double pz = matrix.m[2] * v.x + matrix.m[6] * v.y + matrix.m[10] * v.z + matrix.m[14];
        GLdouble wx, wy, wz;
        ASSERT_TRUE(gluProject(v.x, v.y, v.z, modelView, projection, viewport, &wx, &wy, &wz));
        EXPECT_NEAR(px / pz, wx, 0.5);
        EXPECT_NEAR(py / pz, 240.0 - wy, 0.5);
    }

    // One undo step takes it away again.
    ASSERT_TRUE(document->canUndo());
    // One undo removes the generated image and leaves nothing more to undo.
    document->undo();
    EXPECT_EQ(document->imageList()->count(), 0);
    EXPECT_FALSE(document->canUndo());
}

TEST_F(SceneWidget, GenerateImageDoesNothingWithoutAModel)
{
    // Without a model, generateImage adds no image, sets no change bits and records no undo step.
    widget->generateImage();
    EXPECT_EQ(document->imageList()->count(), 0);
    EXPECT_EQ(document->changeBits(), 0u);
    EXPECT_FALSE(document->canUndo());
}

} // namespace
