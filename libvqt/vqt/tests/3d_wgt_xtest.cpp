/*
 * Checks the 3-D widget against independent references: GLU's own matrices and projections, depth
 * and colour read back after a drawn frame, a convex hull of projected cube corners, and the
 * bitmap font table. Each test builds a SceneWgt from the support header, shows it at a fixed size
 * with showAt, sets a view and a scene function, and calls frame() before any read-back so the
 * pixels are in the framebuffer. Tool tests attach a RecordingTool and count its callbacks and the
 * toolStarted and toolStopped signals. The widget counts window rows from the top and GLU from the
 * bottom, so every comparison with GLU flips y.
 */
#include "libvqt/vqt/3d_wgt.h"

#include "3d_test_support.h"
#include "libvqt/vqt/gl_shapes.h"
#include "libvyk/bitmap_fonts.h"
#include "libvyk/image.h"
#include "libvyk/quat.h"
#include "libvyk/thread.h"
#include "libvyk/view.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <thread>

namespace {

using test3d::RecordingTool;
using test3d::SceneWgt;

using ImagePtr = VykImagePtr;

// Address of the four bytes of pixel (x, y), rows packed one after another from row 0 with no
// padding; nothing is range-checked. The depth image is read through it too, as one float per
// pixel.
const uint8_t* pixel(const VykImage* image, int x, int y)
{
    return image->pixels + (size_t(y) * image->width + x) * 4;
}

// Four independent normal samples, once normalised, give a random unit quaternion; since q and -q
// are the same rotation, negating when w < 0 only fixes the sign and keeps w >= 0.
VykQuat randomRotation(std::mt19937& rng)
{
    std::normal_distribution<double> n;
    VykQuat q = { n(rng), n(rng), n(rng), n(rng) };
    vyk_quat_normalize(&q);
    if (q.w < 0.0)
        vyk_quat_negate(&q);
    return q;
}

// Sets all five camera values explicitly; the rotation is stored exactly as passed, without
// normalising.
VykView makeView(const VykQuat& q, const VykVec3& t, double fovy, double znear, double zfar)
{
    VykView v;
    v.rotation = q;
    v.translation = t;
    v.fovy = fovy;
    v.znear = znear;
    v.zfar = zfar;
    return v;
}

// Window depth (0..1) that OpenGL stores for a surface at eye distance e with the planes n and f.
double storedDepth(double e, double n, double f)
{
    // The bracket is the normalised device z in -1..1 for a positive eye distance e, and halving
    // and shifting maps it to 0..1, so e = n gives 0 and e = f gives 1. For n = 1, f = 5000, e =
    // 250: 2fn/e = 40, the bracket is 4961/4999 ≈ 0.99240, and the stored depth is ≈ 0.99620.
    return 0.5 * ((f + n) / (f - n) - 2.0 * f * n / ((f - n) * e)) + 0.5;
}

// Defaults are read before the widget is shown; the same view is then checked through project once
// a 320 x 240 viewport exists.
TEST(Vqt3dWgt, StartsWithTheDefaultCameraLookingAtTheOriginWithZUp)
{
    SceneWgt w;
    VykView view, defaults;
    w.getView(&view);
    w.getDefaultView(&defaults);
    EXPECT_NEAR(view.rotation.x, std::sin(-1.3089969389957472 / 2.0), 1e-15);
    EXPECT_EQ(view.rotation.y, 0.0);
    EXPECT_EQ(view.rotation.z, 0.0);
    EXPECT_NEAR(view.rotation.w, std::cos(-1.3089969389957472 / 2.0), 1e-15);
    EXPECT_EQ(view.translation.z, -300.0);
    EXPECT_EQ(view.fovy, 0.7853981633974483);
    EXPECT_EQ(view.znear, 1.0);
    EXPECT_EQ(view.zfar, 20000.0);
    // Byte-for-byte equality: the current view starts as an exact copy of the default view.
    EXPECT_EQ(0, std::memcmp(&view, &defaults, sizeof view));
    // These setters return the previous setting, as every one of them is checked in this file, so
    // true here means auto update was already on.
    EXPECT_TRUE(w.setAutoUpdate(true));
    EXPECT_FALSE(w.isLightingEnabled());
    EXPECT_EQ(w.sceneSize(), 1.0);
    EXPECT_EQ(w.tool(), nullptr);
    EXPECT_EQ(w.focusPolicy(), Qt::WheelFocus);
    EXPECT_TRUE(w.hasMouseTracking());

    test3d::showAt(w, 320, 240);
    // The rotation has only an x component, so world x stays along screen x: east moves right, and
    // up stays in the origin's column while rising on screen.
    const VykVec3 origin = w.project({ 0, 0, 0, 1 });
    const VykVec3 up = w.project({ 0, 0, 50, 1 });
    const VykVec3 east = w.project({ 50, 0, 0, 1 });
    EXPECT_NEAR(origin.x, 160.0, 1e-9);
    EXPECT_NEAR(origin.y, 120.0, 1e-9);
    EXPECT_LT(up.y, origin.y - 10.0); // world z points up on the screen
    EXPECT_NEAR(up.x, origin.x, 1e-9);
    EXPECT_GT(east.x, origin.x + 10.0);
}

// Setters before the first resize leave the projection as it was instead of dividing by a zero
// height; the first resize brings the real one.
TEST(Vqt3dWgt, ProjectionWaitsForAViewport)
{
    SceneWgt w;
    w.setFov(0.5);
    w.setNearFar(2.0, 100.0);
    double p[16], mv[16];
    w.getMatrices(p, mv);
    // i % 5 == 0 picks entries 0, 5, 10 and 15, the diagonal of the column-major 4 x 4 matrix, so
    // the projection is still the identity.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p[i], i % 5 == 0 ? 1.0 : 0.0) << i;
    for (double v : mv)
        EXPECT_TRUE(std::isfinite(v));
    // With no viewport, depth reads report infinity and grabImage returns null.
    EXPECT_TRUE(std::isinf(w.depthAt(0.0, 0.0)));
    EXPECT_EQ(w.grabImage(), nullptr);

    test3d::showAt(w, 300, 200);
    EXPECT_EQ(w.viewportWidth(), 300);
    EXPECT_EQ(w.viewportHeight(), 200);
    // Only the projection is fetched; p[5] enters with a minus sign because the widget's window y
    // runs downwards.
    w.getMatrices(p, nullptr);
    // 3 : 2 in floating point: the x scale is the y scale over 1.5, not over 1.
    EXPECT_NEAR(p[0] / 150.0, -p[5] / 100.0 / 1.5, 1e-12);
}

// project and unproject against gluProject and gluUnProject on matrices that GLU builds itself:
// window y from the top, z = 2 z(GLU) - 1, and the view's own near distance, also below 1.
TEST(Vqt3dWgt, ProjectAndUnprojectAgreeWithGlu)
{
    SceneWgt w;
    test3d::showAt(w, 317, 229);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // Near distances below, at and above 1: the frame is drawn with near 1 when near is smaller,
    // but project must still use the view's own near.
    const double nears[] = { 0.5, 1.0, 3.0 };
    for (int round = 0; round < 30; ++round) {
        // Translation z in -550..-250 with x and y within 40 keeps every random point within 173
        // of the origin in front of the camera, whatever the rotation.
        const VykView view = makeView(randomRotation(rng), { 40 * u(rng), 40 * u(rng), -400 + 150 * u(rng) },
            0.6 + 0.4 * u(rng), nears[round % 3], 3000.0 + 1000 * u(rng));
        w.setView(&view);
        const test3d::GluMatrices glu = test3d::gluMatrices(w, view, view.znear);
        for (int k = 0; k < 20; ++k) {
            const VykVec4 world = { 100 * u(rng), 100 * u(rng), 100 * u(rng), 1.0 };
            double gx, gy, gz;
            // gluProject returns false on a singular matrix, which would make the comparison
            // meaningless.
            ASSERT_TRUE(gluProject(
                world.x, world.y, world.z, glu.modelView, glu.projection, glu.viewport, &gx, &gy, &gz));
            const VykVec3 ours = w.project(world);
            // OpenGL keeps its matrices in single precision.
            EXPECT_NEAR(ours.x, gx, 1e-4);
            // GLU measures y from the bottom, hence height minus gy; GLU's depth lies in 0..1 and
            // the widget's in -1..1.
            EXPECT_NEAR(ours.y, w.viewportHeight() - gy, 1e-4);
            EXPECT_NEAR(ours.z, 2.0 * gz - 1.0, 1e-7);

            // A window point anywhere in the viewport, with depth kept strictly inside -1..1 and
            // converted to GLU's 0..1 below.
            const VykVec3 window = { 317 * (0.5 + 0.5 * u(rng)), 229 * (0.5 + 0.5 * u(rng)), 0.999 * u(rng) };
            double wx, wy, wz;
            ASSERT_TRUE(gluUnProject(window.x, w.viewportHeight() - window.y, (window.z + 1.0) / 2.0,
                glu.modelView, glu.projection, glu.viewport, &wx, &wy, &wz));
            const VykVec4 back = w.unproject(window);
            // The tolerance grows with the point's size: depths near the far plane unproject to
            // large coordinates that single-precision GLU matrices give only to relative accuracy.
            const double scale = 1e-5 * std::max(1.0, std::fabs(wx) + std::fabs(wy) + std::fabs(wz));
            EXPECT_NEAR(back.x, wx, scale);
            EXPECT_NEAR(back.y, wy, scale);
            EXPECT_NEAR(back.z, wz, scale);
            // A finite window depth always unprojects to a real point, marked by w = 1.
            EXPECT_NEAR(back.w, 1.0, 1e-12);
        }
    }
}

// With near 0.5 the frame is drawn with near 1; the depth buffer then holds the depth of near 1 for
// a plane at distance d, and unprojectAt goes back to a point at distance d.
TEST(Vqt3dWgt, NearBelowOneRendersWithOneAndDepthReadsBack)
{
    SceneWgt w;
    test3d::showAt(w, 200, 160);
    const double d = 250.0, f = 5000.0;
    // The quaternion is not unit length; the normalised copy is what the widget and gluMatrices
    // both use.
    const VykView view = makeView({ 0.2, -0.1, 0.05, 0.97 }, { 10, -20, -300 }, 0.8, 0.5, f);
    VykView unit = view;
    vyk_quat_normalize(&unit.rotation);
    w.setView(&unit);
    double renderedProjection[16] = {};
    // The scene records the projection the widget actually drew with, then draws in eye
    // coordinates under an identity modelview, so the plane stays at camera depth -d whatever the
    // view.
    w.scene = [&] {
        glGetDoublev(GL_PROJECTION_MATRIX, renderedProjection);
        // A plane facing the camera over the top half of the frame only.
        glPushMatrix();
        glLoadIdentity();
        glBegin(GL_QUADS);
        glVertex3d(-1000, 0, -d);
        glVertex3d(1000, 0, -d);
        glVertex3d(1000, 1000, -d);
        glVertex3d(-1000, 1000, -d);
        glEnd();
        glPopMatrix();
    };
    w.frame();

    // Near 1 must match the frame's projection; the near 0.5 matrices below must match what
    // project uses.
    const test3d::GluMatrices one = test3d::gluMatrices(w, unit, 1.0);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(renderedProjection[i], one.projection[i], 1e-12) << i;
    const test3d::GluMatrices half = test3d::gluMatrices(w, unit, 0.5);
    double gx, gy, gz;
    gluProject(3, 4, 5, half.modelView, half.projection, half.viewport, &gx, &gy, &gz);
    EXPECT_NEAR(w.project({ 3, 4, 5, 1 }).z, 2 * gz - 1, 1e-7);

    // The frame was drawn with near 1, so that is the near plane of the stored depth.
    const double expected = storedDepth(d, 1.0, f);
    EXPECT_NEAR(w.depthAt(0.0, 0.0), expected, 2e-7); // row 0 is the top row
    EXPECT_NEAR(w.depthAt(QPoint(199, 10)), expected, 2e-7);
    EXPECT_NEAR(w.depthAt(100.7, 79.2), expected, 2e-7);
    // Of 160 rows the top half is 0..79, so y 80.5 falls in row 80 of the bottom half, where only
    // the cleared depth 1 remains.
    EXPECT_EQ(w.depthAt(100.0, 80.5), 1.0); // bottom half only cleared
    EXPECT_EQ(w.depthAt(QPoint(5, 159)), 1.0);
    // Any position outside 0..width and 0..height, a slightly negative y or a huge x included,
    // gives infinity.
    for (const auto& p :
        { std::pair(-1.0, 0.0), { 200.0, 0.0 }, { 0.0, 160.0 }, { 0.0, -1.5 }, { 1e300, 5.0 } })
        EXPECT_TRUE(std::isinf(w.depthAt(p.first, p.second))) << p.first << " " << p.second;
    EXPECT_TRUE(std::isinf(w.depthAt(QPoint(-1, 0))));
    EXPECT_TRUE(std::isinf(w.depthAt(QPoint(0, 160))));

    // grabDepth returns one float per pixel, with row 0 at the top, the same rows depthAt reads.
    ImagePtr depth(w.grabDepth());
    ASSERT_TRUE(depth);
    ASSERT_EQ(depth->width, 200);
    ASSERT_EQ(depth->height, 160);
    auto depthPixel = [&](int x, int y) {
        float v;
        std::memcpy(&v, pixel(depth.get(), x, y), 4);
        return v;
    };
    EXPECT_NEAR(depthPixel(0, 0), expected, 2e-7);
    EXPECT_NEAR(depthPixel(150, 70), expected, 2e-7);
    EXPECT_EQ(depthPixel(150, 90), 1.0f);

    // The point under a pixel lies on the plane, at camera depth -d.
    double mv[16];
    w.getMatrices(nullptr, mv);
    for (const QPoint& p : { QPoint(20, 30), QPoint(180, 5), QPoint(100, 70) }) {
        const VykVec4 world = w.unprojectAt(p);
        ASSERT_EQ(world.w, 1.0);
        // Entries 2, 6, 10 and 14 form the third row of the column-major modelview, so this is the
        // camera z of the world point; 0.05 allows for depth-buffer precision at distance 250.
        const double camZ = mv[2] * world.x + mv[6] * world.y + mv[10] * world.z + mv[14];
        EXPECT_NEAR(camZ, -d, 0.05);
        const VykVec3 back = w.project(world);
        EXPECT_NEAR(back.x, p.x(), 1e-6);
        EXPECT_NEAR(back.y, p.y(), 1e-6);
    }
    // Pixels outside the viewport give w = 0, and the coordinates are still not NaN.
    for (const QPoint& p : { QPoint(-1, 3), QPoint(200, 3), QPoint(3, 160) }) {
        const VykVec4 none = w.unprojectAt(p);
        EXPECT_EQ(none.w, 0.0);
        EXPECT_FALSE(std::isnan(none.x));
    }
}

// Andrew's monotone chain, counter-clockwise in a y-down frame taken as is.
std::vector<VykVec2> convexHull(std::vector<VykVec2> p)
{
    // Lexicographic order, x first, then y, as the monotone chain needs.
    std::sort(p.begin(), p.end(),
        [](const VykVec2& a, const VykVec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](const VykVec2& o, const VykVec2& a, const VykVec2& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    // Room for both chains together, each holding at most every point.
    std::vector<VykVec2> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        // A cross product <= 0 drops collinear and wrong-way turns, so only strict corners stay on
        // the hull.
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    // The upper chain walks back from the last point; t = k + 1 stops it from popping points of
    // the finished lower chain.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0)
            --k;
        h[k++] = p[i - 1];
    }
    // The last point repeats the first. For the four corners of a unit square the lower pass keeps
    // three points, the upper pass brings k to 5, and 4 corners remain.
    h.resize(k - 1);
    return h;
}

// Signed distance of q to the hull's boundary, positive inside.
double hullDistance(const std::vector<VykVec2>& hull, const VykVec2& q)
{
    // The minimum over edges of the signed distance to each edge's line: inside the
    // counter-clockwise hull every term is positive and the minimum is the distance to the nearest
    // edge; outside at least one term is negative.
    double inside = 1e300;
    for (size_t i = 0; i < hull.size(); ++i) {
        const VykVec2& a = hull[i];
        const VykVec2& b = hull[(i + 1) % hull.size()];
        const double ex = b.x - a.x, ey = b.y - a.y, len = std::hypot(ex, ey);
        // The cross product of the edge with q - a, divided by the edge length, is a distance in
        // pixels.
        inside = std::min(inside, (ex * (q.y - a.y) - ey * (q.x - a.x)) / len);
    }
    return inside;
}

TEST(Vqt3dWgt, SolidCubeSilhouetteMatchesTheGluHullUpright)
{
    SceneWgt w;
    test3d::showAt(w, 320, 240);
    std::mt19937 rng(11);
    for (int round = 0; round < 4; ++round) {
        // Off the middle towards the top left, so a frame upside down or mirrored cannot match.
        const VykView view
            = makeView(randomRotation(rng), { -60.0 + 10 * round, 45.0, -330.0 }, 0.7, 1.0, 2000.0);
        const double size = 70.0 + 10 * round;
        w.setView(&view);
        w.scene = [&] { Vqt::glSolidCube(size); };
        w.frame();
        ImagePtr image(w.grabImage());
        ASSERT_TRUE(image);
        ASSERT_EQ(image->format, VYK_PIXEL_RGBA32);

        const test3d::GluMatrices glu = test3d::gluMatrices(w, view, 1.0);
        std::vector<VykVec2> corners;
        for (int c = 0; c < 8; ++c) {
            const double h = size / 2;
            double x, y, z;
            // Bits 0, 1 and 2 of c pick the sign of x, y and z, so c = 0..7 visits all eight
            // corners at ±size/2.
            gluProject(c & 1 ? h : -h, c & 2 ? h : -h, c & 4 ? h : -h, glu.modelView, glu.projection,
                glu.viewport, &x, &y, &z);
            // The hull is built in the image's top-down rows.
            corners.push_back({ x, 240.0 - y });
        }
        const std::vector<VykVec2> hull = convexHull(corners);
        int covered = 0, mismatches = 0;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                const uint8_t* p = pixel(image.get(), x, y);
                // Alpha is either 0 where only the clear remains or 255 on the cube, with no
                // blended edge pixels.
                ASSERT_TRUE(p[3] == 0 || p[3] == 255);
                const double dist = hullDistance(hull, { x + 0.5, y + 0.5 });
                covered += p[3] == 255;
                // Pixel centres within one pixel of the hull boundary are skipped, since
                // rasterisation may fall either way there.
                if (std::fabs(dist) >= 1.0 && (p[3] == 255) != (dist > 0))
                    ++mismatches;
                if (p[3] == 255) { // unlit white
                    EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255);
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << "round " << round;
        EXPECT_GT(covered, 2000);
    }
}

TEST(Vqt3dWgt, BitmapCharactersShowTheGlyphsAndAdvanceEightPixels)
{
    EXPECT_TRUE(Vqt::initShapesModule());
    // A second initialisation also succeeds.
    EXPECT_TRUE(Vqt::initShapesModule());
    SceneWgt w;
    test3d::showAt(w, 120, 60);
    const char text[] = "Ag#";
    GLint raster[4] = {};
    w.scene = [&] {
        glDisable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // One unit per pixel, GL rows counted from the bottom of the 60.
        glOrtho(0, 120, 0, 60, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3f(1, 0, 0);
        glRasterPos2i(20, 30);
        for (const char* c = text; *c; ++c)
            Vqt::glBitmapCharacter(*c);
        glGetIntegerv(GL_CURRENT_RASTER_POSITION, raster);
    };
    w.frame();
    // Each glyph advances the raster position by 8 pixels, so three end at 20 + 24 on the same
    // row.
    EXPECT_EQ(raster[0], 20 + 8 * 3);
    EXPECT_EQ(raster[1], 30);
    ImagePtr image(w.grabImage());
    ASSERT_TRUE(image);
    int lit = 0;
    for (int g = 0; g < 3; ++g) {
        for (int row = 0; row < 13; ++row) {
            // The cell's bottom row sits two rows below the baseline at GL row 30.
            const int y = 59 - (28 + 12 - row);
            for (int col = 0; col < 8; ++col) {
                // 13 bytes per character, indexed by its code and one per row from the top; bit
                // col lights the column col pixels from the glyph's left edge.
                const bool bit = vyk_font_8x13[uint8_t(text[g]) * 13 + row] & (1u << col);
                const uint8_t* p = pixel(image.get(), 20 + 8 * g + col, y);
                const bool red = p[0] == 255 && p[1] == 0 && p[2] == 0;
                EXPECT_EQ(red, bit) << "glyph " << g << " row " << row << " column " << col;
                lit += red;
            }
        }
    }
    EXPECT_GT(lit, 40);
}

// A white sphere is brightest where its camera-space normal points along the light direction
// derived from azimuth and elevation.
TEST(Vqt3dWgt, LightComesFromAzimuthAndElevationInCameraSpace)
{
    SceneWgt w;
    test3d::showAt(w, 240, 240);
    const VykView view = makeView({ 0, 0, 0, 1 }, { 0, 0, -300 }, 0.7, 1.0, 2000.0);
    w.setView(&view);
    const double r = 80.0;
    w.scene = [&] {
        glDisable(GL_CULL_FACE);
        const int slices = 96, stacks = 48;
        for (int i = 0; i < stacks; ++i) {
            const double t0 = M_PI * i / stacks, t1 = M_PI * (i + 1) / stacks;
            glBegin(GL_QUAD_STRIP);
            for (int j = 0; j <= slices; ++j) {
                const double p = 2 * M_PI * j / slices;
                for (double t : { t0, t1 }) {
                    // n is the unit outward normal and r·n the vertex, so a point on the sphere
                    // divided by r is its normal.
                    const double n[3] = { std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t) };
                    glNormal3dv(n);
                    glVertex3d(r * n[0], r * n[1], r * n[2]);
                }
            }
            glEnd();
        }
    };
    // Lighting was off until now, as the returned previous setting shows.
    EXPECT_FALSE(w.setLightingEnabled(true));
    struct Case {
        double azimuth, elevation;
    };
    for (const Case& c : { Case { -0.9, 0.3 }, Case { -2.2, -0.4 }, Case { -1.5707963267948966, 0.0 } }) {
        w.setLightAngles(c.azimuth, c.elevation);
        w.frame();
        ImagePtr image(w.grabImage());
        ASSERT_TRUE(image);
        // The brightest red value anywhere on the sphere.
        int best = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 240; ++x)
                if (pixel(image.get(), x, y)[3])
                    best = std::max<int>(best, pixel(image.get(), x, y)[0]);
        VykVec3 mean = { 0, 0, 0 };
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 240; ++x) {
                const uint8_t* p = pixel(image.get(), x, y);
                // Only pixels at that maximum contribute; with an identity rotation world
                // directions are camera directions, so their mean normal compares directly with
                // the camera-space light.
                if (!p[3] || p[0] < best)
                    continue;
                const VykVec4 world = w.unprojectAt(x + 0.5, y + 0.5);
                mean.x += world.x / r;
                mean.y += world.y / r;
                mean.z += world.z / r;
            }
        }
        const double len = std::sqrt(mean.x * mean.x + mean.y * mean.y + mean.z * mean.z);
        const double a = c.azimuth, e = c.elevation;
        // Azimuth turns in the camera's x-z plane, starting along x, and elevation lifts toward
        // camera y: azimuth 0 with elevation 0 gives (1, 0, 0).
        const double light[3] = { std::cos(e) * std::cos(a), std::sin(e), -std::cos(e) * std::sin(a) };
        const double cosine = (mean.x * light[0] + mean.y * light[1] + mean.z * light[2]) / len;
        // The mean is divided by its length, so this checks the brightest region lies within 4
        // degrees of the light.
        EXPECT_GT(cosine, std::cos(4.0 * M_PI / 180.0)) << c.azimuth << " " << c.elevation;
        EXPECT_GT(best, 150);
    }
}

TEST(Vqt3dWgt, ResetViewWithAutoUpdateOffRepaintsNothing)
{
    SceneWgt w;
    test3d::showAt(w, 100, 100);
    vqt_test::settle();
    const VykVec3 moved = { 5, 6, -70 };
    w.setTranslation(moved);
    // Lets the repaint from setTranslation finish before the paints are counted.
    vqt_test::settle();
    const int paints = w.paints;
    EXPECT_TRUE(w.setAutoUpdate(false));
    w.resetView();
    w.setLightingEnabled(true);
    // Any repaint asked for would be delivered by now.
    vqt_test::settle();
    EXPECT_EQ(w.paints, paints);
    VykVec3 t;
    w.getTranslation(&t);
    EXPECT_EQ(t.z, -300.0);
    // Returns false, the setting just before; turning auto update on again makes the next setter
    // repaint.
    EXPECT_FALSE(w.setAutoUpdate(true));
    w.setTranslation(moved);
    EXPECT_TRUE(vqt_test::waitFor([&] { return w.paints > paints; }));
}

TEST(Vqt3dWgt, DefaultViewSlotsChangeOnlyTheDefault)
{
    SceneWgt w;
    VykView other = makeView({ 0, 0, 0, 1 }, { 1, 2, -50 }, 0.3, 2.0, 900.0);
    w.setDefaultView(&other);
    w.setDefaultFov(0.9);
    // Setting the default leaves the current field of view alone.
    EXPECT_EQ(w.fieldOfView(), 0.7853981633974483);
    // Resetting copies the default view, whose fov is now 0.9 from setDefaultFov rather than the
    // 0.3 it was given.
    w.resetView();
    VykView now;
    w.getView(&now);
    EXPECT_EQ(now.translation.y, 2.0);
    EXPECT_EQ(now.fovy, 0.9);
    EXPECT_EQ(now.zfar, 900.0);
}

// Requests to show the overlay nest; the frame carries it inverted while any is open, and drawing
// without a tool shows nothing.
TEST(Vqt3dWgt, ToolOverlayNestsAndInvertsTheFrame)
{
    SceneWgt w;
    test3d::showAt(w, 100, 80);
    RecordingTool tool(&w);
    // Draws a fresh frame and returns the colour of one pixel.
    auto at = [&](int x, int y) {
        w.frame();
        ImagePtr image(w.grabImage());
        const uint8_t* p = pixel(image.get(), x, y);
        return std::array<int, 3> { p[0], p[1], p[2] };
    };
    // (30, 25) lies inside RecordingTool's overlay rectangle 10..50 by 10..40; (70, 60) lies
    // outside it.
    const std::array<int, 3> plain = at(30, 25);
    const std::array<int, 3> inverted = { 255 - plain[0], 255 - plain[1], 255 - plain[2] };
    // Inversion must be visible at this pixel for the checks below to mean anything.
    ASSERT_NE(plain, inverted);

    w.showToolOverlay(true); // no tool yet
    EXPECT_EQ(at(30, 25), plain);
    w.showToolOverlay(false);
    w.setTool(&tool);
    w.showToolOverlay(true);
    w.showToolOverlay(true);
    w.showToolOverlay(false);
    EXPECT_EQ(at(30, 25), inverted);
    EXPECT_EQ(at(70, 60), plain);
    EXPECT_FALSE(tool.overlayModes.empty());
    EXPECT_EQ(tool.overlayModes.back(), 0);
    // Closes the last open request, so the next frame calls no overlay at all.
    w.showToolOverlay(false);
    tool.overlayModes.clear();
    EXPECT_EQ(at(30, 25), plain);
    EXPECT_TRUE(tool.overlayModes.empty());

    // An action started with its overlay shows it until it stops.
    QSignalSpy started(&w, &Vqt3dWgt::toolStarted);
    QSignalSpy stopped(&w, &Vqt3dWgt::toolStopped);
    // An action started with true opens an overlay request of its own, which its stop closes.
    tool.start(true);
    EXPECT_TRUE(tool.isActive());
    EXPECT_EQ(at(30, 25), inverted);
    tool.stop(true);
    EXPECT_EQ(at(30, 25), plain);
    ASSERT_EQ(started.count(), 1);
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_EQ(stopped.at(0).at(1).toBool(), true);
    EXPECT_EQ(tool.stops, 1);

    EXPECT_FALSE(w.setOverlayBySwap(true)); // double-buffered: the flag follows
    EXPECT_TRUE(w.overlayBySwap());
    EXPECT_TRUE(w.setOverlayBySwap(false));
    w.setTool(nullptr);
}

TEST(Vqt3dWgt, SecondButtonCancelsADragWithoutReachingTheTool)
{
    SceneWgt w;
    test3d::showAt(w, 100, 80);
    RecordingTool tool(&w);
    w.setTool(&tool);
    QSignalSpy stopped(&w, &Vqt3dWgt::toolStopped);
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(tool.isActive());
    // The second button cancels the drag inside the widget; the tool's press counter shows the
    // press was not forwarded.
    QTest::mousePress(&w, Qt::RightButton, {}, QPoint(22, 20));
    EXPECT_EQ(tool.presses, 1);
    EXPECT_FALSE(tool.isActive());
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_EQ(stopped.at(0).at(1).toBool(), false);
    QTest::mouseRelease(&w, Qt::RightButton, {}, QPoint(22, 20));
    // Releases that end the cancelled gesture produce no further stop.
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(22, 20));
    EXPECT_EQ(stopped.count(), 1);
    // A press with no other button down reaches the tool again.
    QTest::mousePress(&w, Qt::MiddleButton, {}, QPoint(20, 20));
    EXPECT_EQ(tool.presses, 2);
    QTest::mouseRelease(&w, Qt::MiddleButton, {}, QPoint(20, 20));
    // RecordingTool's release stops an active action with true, the second stop seen.
    EXPECT_EQ(stopped.count(), 2);
    w.setTool(nullptr);
}

TEST(Vqt3dWgt, SetToolWithTheMouseInsideLeavesTheOldAndEntersTheNew)
{
    SceneWgt w;
    test3d::showAt(w, 100, 80);
    RecordingTool first(&w), second(&w);
    QSignalSpy changed(&w, &Vqt3dWgt::toolChanged);
    w.setTool(&first);
    // The mouse has not entered yet, so the new tool gets no enter.
    EXPECT_EQ(first.enters, 0);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), w.mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(&w, &enter);
    EXPECT_EQ(first.enters, 1);
    w.setTool(&second);
    EXPECT_EQ(first.leaves, 1);
    EXPECT_EQ(second.enters, 1);
    ASSERT_EQ(changed.count(), 2);
    // One toolChanged per setTool, each carrying the new tool.
    EXPECT_EQ(changed.at(1).at(0).value<Vqt3dTool*>(), &second);
    EXPECT_FALSE(second.isActive());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&w, &leave);
    EXPECT_EQ(second.leaves, 1);
    w.setTool(&first); // the mouse is outside now
    EXPECT_EQ(first.enters, 1);

    // The context menu is consumed exactly when the tool takes it.
    for (bool consume : { false, true }) {
        first.consumeContextMenu = consume;
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), w.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&w, &menu);
        EXPECT_EQ(menu.isAccepted(), consume);
    }
    w.setTool(nullptr);
}

// Two widgets draw in turn, each with its own context current and the one GL lock held, which
// another thread cannot take meanwhile; nested locking by the painting thread does not block.
TEST(Vqt3dWgt, TwoWidgetsDrawInTurnUnderTheOneLock)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    SceneWgt* widgets[2] = { new SceneWgt(&window, "left"), new SceneWgt(&window, "right") };
    layout->addWidget(widgets[0]);
    layout->addWidget(widgets[1]);
    window.resize(300, 150);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int own[2] = {}, locked[2] = {}, drawn[2] = {};
    const float colours[2][3] = { { 1, 0, 0 }, { 0, 0, 1 } };
    for (int i = 0; i < 2; ++i) {
        SceneWgt* w = widgets[i];
        // i and w are captured by value because the lambdas run after this loop iteration ends;
        // the counters are shared by reference.
        w->scene = [&, i, w] {
            ++drawn[i];
            own[i] += QOpenGLContext::currentContext() == w->context();
            int got = 1;
            // A second thread tries the lock while this thread is inside drawScene; a nonzero
            // result means it got it and must release it, and got stays 0 only when the lock was
            // held.
            std::thread other([&] {
                got = vyk_mutex_trylock(Vqt3dWgt::glMutex());
                if (got)
                    vyk_mutex_unlock(Vqt3dWgt::glMutex());
            });
            other.join();
            locked[i] += got == 0;
            w->depthAt(1.0, 1.0); // nested lock on the painting thread
            glColor3fv(colours[i]);
            Vqt::glSolidCube(150.0);
        };
    }
    for (int round = 0; round < 3; ++round) {
        widgets[0]->frame();
        widgets[1]->frame();
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(drawn[i], 3);
        EXPECT_EQ(own[i], drawn[i]);
        EXPECT_EQ(locked[i], drawn[i]);
        ImagePtr image(widgets[i]->grabImage());
        ASSERT_TRUE(image);
        // The cube of 150 covers the centre, so red on the left widget and blue on the right shows
        // each drew into its own buffer.
        const uint8_t* p = pixel(image.get(), image->width / 2, image->height / 2);
        EXPECT_EQ(p[0], i == 0 ? 255 : 0);
        EXPECT_EQ(p[2], i == 0 ? 0 : 255);
    }
}

} // namespace
