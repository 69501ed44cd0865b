// Helpers of the 3-D widget tests: a widget whose scene is a function, a tool that records what
// the widget hands it, and the independent GLU matrices of a view.
#pragma once

#include "vqt_test_support.h"

#include "libvqt/vqt/3d_tool.h"
#include "libvqt/vqt/3d_wgt.h"
#include "libvyk/quat.h"
#include "libvyk/view.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>


#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace test3d {

class SceneWgt : public Vqt3dWgt
{
public:
    using Vqt3dWgt::Vqt3dWgt;
    std::function<void()> scene;
    int paints = 0;

    // Asks for a frame and runs the event loop until it was drawn and is in the framebuffer.
    void frame()
    {
        const int before = paints;
        update();
        vqt_test::waitFor([&] { return paints != before; });
        makeCurrent();
        glFinish();
    }

protected:
    void drawScene() override
    {
        ++paints;
        if (scene)
            scene();
    }
};

// A widget of the given size in its own window, shown and drawn once.
inline void showAt(SceneWgt& w, int width, int height)
{
    w.resize(width, height);
    w.show();
    if (QTest::qWaitForWindowExposed(&w, vqt_test::windowTimeoutMs))
        w.frame();
    Vqt::keepGlDriverLoaded();
}

struct RecordingTool : Vqt3dTool {
    using Vqt3dTool::Vqt3dTool;
    std::vector<int> overlayModes;
    int presses = 0, releases = 0, moves = 0, enters = 0, leaves = 0, stops = 0;
    bool startOnPress = true;
    bool consumeContextMenu = false;
    // Pixel rectangle the overlay fills.
    int x0 = 10, y0 = 10, x1 = 50, y1 = 40;

    void drawOverlay(int mode) override
    {
        overlayModes.push_back(mode);
        glBegin(GL_QUADS);
        glVertex2i(x0, y0);
        glVertex2i(x1, y0);
        glVertex2i(x1, y1);
        glVertex2i(x0, y1);
        glEnd();
    }
    void onStop(bool) override { ++stops; }
    void enter() override { ++enters; }
    void leave() override { ++leaves; }
    void mousePressEvent(QMouseEvent*) override
    {
        ++presses;
        if (startOnPress)
            start(false);
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        ++releases;
        if (isActive())
            stop(true);
    }
    void mouseMoveEvent(QMouseEvent*) override { ++moves; }
    bool contextMenuEvent(QContextMenuEvent*) override { return consumeContextMenu; }
};

// The OpenGL matrices of a view made by GLU and the classic matrix calls, with the context of w
// current: gluPerspective with the given near distance, then T(t) R(axis, angle).
struct GluMatrices {
    double projection[16];
    double modelView[16];
    int viewport[4];
};

inline GluMatrices gluMatrices(Vqt3dWgt& w, const VykView& view, double znear)
{
    GluMatrices m;
    w.makeCurrent();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPerspective(
        view.fovy * 180.0 / M_PI, double(w.viewportWidth()) / w.viewportHeight(), znear, view.zfar);
    glGetDoublev(GL_PROJECTION_MATRIX, m.projection);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslated(view.translation.x, view.translation.y, view.translation.z);
    VykVec3 axis;
    double angle = 0.0;
    vyk_quat_to_axis_angle(&view.rotation, &axis, &angle);
    glRotated(angle * 180.0 / M_PI, axis.x, axis.y, axis.z);
    glGetDoublev(GL_MODELVIEW_MATRIX, m.modelView);
    glPopMatrix();
    m.viewport[0] = 0;
    m.viewport[1] = 0;
    m.viewport[2] = w.viewportWidth();
    m.viewport[3] = w.viewportHeight();
    return m;
}

} // namespace test3d
