#include "libvqt/vqt/3d_wgt.h"

#include "libvqt/vqt/3d_tool.h"
#include "libvyk/core.h"
#include "libvyk/image.h"
#include "libvyk/mat4.h"
#include "libvyk/thread.h"
#include "libvyk/vec.h"
#include "libvyk/view.h"

#include <GL/gl.h>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWheelEvent>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Made by the first widget and kept for the life of the process: widgets of several windows come
// and go, and any of them may be drawing while another is made.
VykMutex* gGlMutex = nullptr;

VykMutex* glMutexInstance()
{
    vyk_lock();
    if (!gGlMutex)
        gGlMutex = vyk_mutex_new(1);
    vyk_unlock();
    return gGlMutex;
}

// Whether the platform gives OpenGL contexts at all; asked once, at the first show.
bool openGLAvailable(const QSurfaceFormat& format)
{
    static const bool available = [&] {
        QOpenGLContext probe;
        probe.setFormat(format);
        return probe.create();
    }();
    return available;
}

// The software OpenGL driver keeps each frame's binned triangles in blocks of 16 and 64 kB that it
// takes from the C heap and gives back when the frame is rasterised: some 25 MB for 100k triangles.
// With the C library's default trimming, about 10 MB of them went back to the system at the end of
// a frame and were faulted in again, page by page, in the next one; whether they did depended on
// what else the process had allocated, so a view of the same scene ran at 55 or at 10 frames per
// second from one run to the next. The heap keeps that much free memory instead (blocks of 32 MB
// and more still map and unmap on their own). Done once, by the first widget.
void keepFrameScratchMemory()
{
#if defined(__GLIBC__)
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
        return true;
    }();
    (void)done;
#endif
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The OpenGL projection clips at 1 at the least: a nearer plane spends the depth buffer's precision
// on the space right in front of the eye, where nothing of a scene is.
double renderedNear(double znear)
{
    return znear <= 1.0 ? 1.0 : znear;
}

} // namespace

struct Vqt3dWgt::Private {
    Vqt3dWgt* owner;
    int width = 0;
    int height = 0;
    bool mouseInside = false;
    bool autoUpdate = true;
    int overlayCount = 0;
    bool overlayBySwap = false;
    Vqt3dTool* tool = nullptr;
    VykVec3 center = { 0.0, 0.0, 0.0 };
    VykView* defaultView = nullptr;
    VykView* view = nullptr;
    VykMat4 projectionToWindow;
    VykMat4 modelView;
    bool lighting = false;
    double azimuth = 0.0;
    double elevation = 0.0;
    VykVec3 lightColor = { 1.0, 1.0, 1.0 };
    double sceneSize = 1.0;

    explicit Private(Vqt3dWgt* w)
        : owner(w)
    {
        vyk_mat4_identity(&projectionToWindow);
        vyk_mat4_identity(&modelView);
    }

    // The stored matrices only; paintGL hands them to OpenGL. Without a viewport the aspect ratio
    // is undefined, so the matrix stays as it is until the first resize.
    void updateProjection()
    {
        if (width <= 0 || height <= 0)
            return;
        VykMat4 perspective, viewport;
        vyk_mat4_perspective(
            &perspective, view->fovy, view->znear, view->zfar, double(width) / double(height));
        vyk_mat4_viewport(&viewport, width, height);
        vyk_mat4_mul(&projectionToWindow, &viewport, &perspective);
    }

    void updateModelView()
    {
        vyk_mat4_identity(&modelView);
        vyk_mat4_translate_vec3(&modelView, &view->translation);
        vyk_mat4_rotate_quat(&modelView, &view->rotation);
    }

    void changed()
    {
        if (autoUpdate)
            owner->updateGL();
    }

    // Pixel coordinates with y downwards; everything drawn inverts what is under it, so the same
    // drawing twice restores the frame.
    void drawOverlay(int mode)
    {
        if (!tool || width < 2 || height < 2)
            return;
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0.0, width - 1, height - 1, 0.0, 0.0, 1.0);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glColor4d(1.0, 1.0, 1.0, 1.0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
        tool->drawOverlay(mode);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopAttrib();
        glFlush();
    }
};

namespace {

// Holds the GL lock and, when asked, makes the widget's context current; false when the widget
// has no context yet.
class GlLock
{
public:
    GlLock(QOpenGLWidget* widget, bool makeCurrent)
        : mutex_(Vqt3dWgt::glMutex())
    {
        vyk_mutex_lock(mutex_);
        ready_ = widget->isValid();
        if (ready_ && makeCurrent)
            widget->makeCurrent();
    }
    ~GlLock() { vyk_mutex_unlock(mutex_); }
    GlLock(const GlLock&) = delete;
    GlLock& operator=(const GlLock&) = delete;
    bool ready() const { return ready_; }

private:
    VykMutex* mutex_;
    bool ready_ = false;
};

} // namespace

Vqt3dWgt::Vqt3dWgt(QWidget* parent, const char* name)
    : QOpenGLWidget(parent)
    , d(new Private(this))
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    QSurfaceFormat f = QSurfaceFormat::defaultFormat();
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    if (f.depthBufferSize() < 24)
        f.setDepthBufferSize(24);
    setFormat(f);
    glMutexInstance();
    keepFrameScratchMemory();
    qRegisterMetaType<Vqt3dTool*>("Vqt3dTool*");

    d->defaultView = vyk_view_new();
    const VykQuat tilt
        = { std::sin(-1.3089969389957472 / 2.0), 0.0, 0.0, std::cos(-1.3089969389957472 / 2.0) };
    const VykVec3 translation = { 0.0, 0.0, -300.0 };
    vyk_view_set_rotation(d->defaultView, &tilt);
    vyk_view_set_translation(d->defaultView, &translation);
    vyk_view_set_fovy(d->defaultView, 0.7853981633974483);
    vyk_view_set_clip(d->defaultView, 1.0, 20000.0);
    d->view = vyk_view_clone(d->defaultView);
    d->updateModelView();

    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::WheelFocus);
}

Vqt3dWgt::~Vqt3dWgt()
{
    vyk_view_free(d->view);
    vyk_view_free(d->defaultView);
    delete d;
}

VykMutex* Vqt3dWgt::glMutex()
{
    return glMutexInstance();
}

Vqt3dTool* Vqt3dWgt::tool() const
{
    return d->tool;
}

void Vqt3dWgt::setView(const VykView* view)
{
    if (!view)
        return;
    vyk_view_copy(d->view, view);
    d->updateModelView();
    d->updateProjection();
    d->changed();
}

void Vqt3dWgt::getView(VykView* view) const
{
    if (view)
        vyk_view_copy(view, d->view);
}

const VykView* Vqt3dWgt::view() const
{
    return d->view;
}

void Vqt3dWgt::getDefaultView(VykView* view) const
{
    if (view)
        vyk_view_copy(view, d->defaultView);
}

void Vqt3dWgt::setTranslation(const VykVec3& t)
{
    vyk_view_set_translation(d->view, &t);
    d->updateModelView();
    d->changed();
}

void Vqt3dWgt::getTranslation(VykVec3* t) const
{
    vyk_view_get_translation(d->view, t);
}

void Vqt3dWgt::setRotation(const VykQuat& q)
{
    vyk_view_set_rotation(d->view, &q);
    d->updateModelView();
    d->changed();
}

void Vqt3dWgt::getRotation(VykQuat* q) const
{
    vyk_view_get_rotation(d->view, q);
}

void Vqt3dWgt::setFov(double fovy)
{
    vyk_view_set_fovy(d->view, fovy);
    d->updateProjection();
    d->changed();
}

double Vqt3dWgt::fieldOfView() const
{
    return vyk_view_get_fovy(d->view);
}

void Vqt3dWgt::setNearFar(double znear, double zfar)
{
    vyk_view_set_clip(d->view, znear, zfar);
    d->updateProjection();
    d->changed();
}

void Vqt3dWgt::setCenter(const VykVec3& c)
{
    d->center = c;
    d->updateModelView();
    d->changed();
}

void Vqt3dWgt::center(VykVec3* c) const
{
    if (c)
        *c = d->center;
}

void Vqt3dWgt::setSceneSize(double size)
{
    d->sceneSize = size;
}

double Vqt3dWgt::sceneSize() const
{
    return d->sceneSize;
}

bool Vqt3dWgt::setAutoUpdate(bool on)
{
    const bool old = d->autoUpdate;
    d->autoUpdate = on;
    return old;
}

void Vqt3dWgt::getMatrices(double* projectionToWindow, double* modelView) const
{
    if (projectionToWindow)
        std::memcpy(projectionToWindow, d->projectionToWindow.m, sizeof d->projectionToWindow.m);
    if (modelView)
        std::memcpy(modelView, d->modelView.m, sizeof d->modelView.m);
}

int Vqt3dWgt::viewportWidth() const
{
    return d->width;
}

int Vqt3dWgt::viewportHeight() const
{
    return d->height;
}

bool Vqt3dWgt::setLightingEnabled(bool on)
{
    const bool old = d->lighting;
    d->lighting = on;
    d->changed();
    return old;
}

bool Vqt3dWgt::isLightingEnabled() const
{
    return d->lighting;
}

void Vqt3dWgt::setLightAngles(double azimuth, double elevation)
{
    d->azimuth = azimuth;
    d->elevation = elevation;
    d->changed();
}

double Vqt3dWgt::lightAzimuth() const
{
    return d->azimuth;
}

double Vqt3dWgt::lightElevation() const
{
    return d->elevation;
}

void Vqt3dWgt::setLightColor(const VykVec3& color)
{
    d->lightColor = color;
    d->changed();
}

void Vqt3dWgt::lightColor(VykVec3* color) const
{
    if (color)
        *color = d->lightColor;
}

double Vqt3dWgt::depthAt(double x, double y)
{
    // Both coordinates are truncated first, so a point anywhere inside a pixel reads that pixel.
    if (!(x > -1.0 && x < d->width && y > -1.0 && y < d->height))
        return kInfinity;
    const int ix = int(x), iy = int(y);
    GlLock lock(this, true);
    if (!lock.ready())
        return kInfinity;
    GLfloat value = 1.0f;
    glReadPixels(ix, d->height - 1 - iy, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &value);
    return value;
}

double Vqt3dWgt::depthAt(const QPoint& p)
{
    if (p.x() < 0 || p.y() < 0)
        return kInfinity;
    return depthAt(double(p.x()), double(p.y()));
}

VykVec4 Vqt3dWgt::unproject(const VykVec3& window) const
{
    const double n = d->view->znear, f = d->view->zfar;
    // The eye-space distance that the normalised depth stands for is the homogeneous coordinate
    // that the projection divided by.
    const double w = 2.0 * f * n / (f + n - (f - n) * window.z);
    const VykVec4 clip = { window.x * w, window.y * w, window.z * w, w };
    VykMat4 inverse;
    vyk_mat4_mul(&inverse, &d->projectionToWindow, &d->modelView);
    if (!std::isfinite(w) || !vyk_mat4_invert(&inverse))
        return { 0.0, 0.0, 0.0, 0.0 };
    VykVec4 world;
    vyk_vec4_transform(&world, &inverse, &clip);
    if (!vyk_vec4_dehomogenize(&world))
        return { 0.0, 0.0, 0.0, 0.0 };
    return world;
}

VykVec4 Vqt3dWgt::unprojectAt(double x, double y)
{
    const double depth = depthAt(x, y);
    if (!std::isfinite(depth))
        return { 0.0, 0.0, 0.0, 0.0 };
    // The depth buffer holds the depth of the rendered projection, whose near plane may lie
    // farther out than the view's; go through the eye distance to the view's own depth.
    const double f = d->view->zfar, n = d->view->znear, nr = renderedNear(n);
    const double eye = 2.0 * f * nr / (f + nr - (f - nr) * (2.0 * depth - 1.0));
    const double z = (f + n) / (f - n) - 2.0 * f * n / ((f - n) * eye);
    return unproject({ x, y, z });
}

VykVec4 Vqt3dWgt::unprojectAt(const QPoint& p)
{
    if (p.x() < 0 || p.y() < 0)
        return { 0.0, 0.0, 0.0, 0.0 };
    return unprojectAt(double(p.x()), double(p.y()));
}

VykVec3 Vqt3dWgt::project(const VykVec4& world) const
{
    VykMat4 m;
    vyk_mat4_mul(&m, &d->projectionToWindow, &d->modelView);
    VykVec4 p;
    vyk_vec4_transform(&p, &m, &world);
    if (std::fabs(p.w) < 1e-8)
        return { 0.0, 0.0, 0.0 };
    return { p.x / p.w, p.y / p.w, p.z / p.w };
}

VykImage* Vqt3dWgt::grabImage()
{
    GlLock lock(this, true);
    const int w = d->width, h = d->height;
    if (!lock.ready() || w <= 0 || h <= 0)
        return nullptr;
    VykImage* image = vyk_image_new(VYK_PIXEL_RGBA32, w, h);
    if (!image)
        return nullptr;
    std::vector<uint8_t> colour(size_t(w) * h * 4);
    std::vector<float> depth(size_t(w) * h);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, colour.data());
    glReadPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glPopClientAttrib();
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = colour.data() + size_t(h - 1 - y) * w * 4;
        const float* z = depth.data() + size_t(h - 1 - y) * w;
        uint8_t* dst = image->pixels + size_t(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            dst[4 * x] = src[4 * x];
            dst[4 * x + 1] = src[4 * x + 1];
            dst[4 * x + 2] = src[4 * x + 2];
            dst[4 * x + 3] = z[x] < 1.0f ? 255 : 0;
        }
    }
    return image;
}

VykImage* Vqt3dWgt::grabDepth()
{
    GlLock lock(this, true);
    const int w = d->width, h = d->height;
    if (!lock.ready() || w <= 0 || h <= 0)
        return nullptr;
    VykImage* image = vyk_image_new(VYK_PIXEL_RGBA32, w, h);
    if (!image)
        return nullptr;
    std::vector<float> depth(size_t(w) * h);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glPopClientAttrib();
    for (int y = 0; y < h; ++y)
        std::memcpy(image->pixels + size_t(y) * w * 4, depth.data() + size_t(h - 1 - y) * w, size_t(w) * 4);
    return image;
}

void Vqt3dWgt::showToolOverlay(bool show)
{
    d->overlayCount += show ? 1 : -1;
    if ((show && d->overlayCount == 1) || (!show && d->overlayCount == 0))
        update();
}

void Vqt3dWgt::updateToolOverlay()
{
    if (d->tool && d->overlayCount > 0)
        update();
}

bool Vqt3dWgt::setOverlayBySwap(bool on)
{
    const bool old = d->overlayBySwap;
    if (format().swapBehavior() != QSurfaceFormat::SingleBuffer)
        d->overlayBySwap = on;
    return old;
}

bool Vqt3dWgt::overlayBySwap() const
{
    return d->overlayBySwap;
}

void Vqt3dWgt::updateGL()
{
    d->updateProjection();
    update();
}

void Vqt3dWgt::setTool(Vqt3dTool* tool)
{
    const bool inside = d->mouseInside;
    if (d->tool && inside)
        leaveEvent(nullptr);
    d->tool = tool;
    if (tool && inside) {
        d->mouseInside = true;
        tool->enter();
    }
    emit toolChanged(tool);
}

void Vqt3dWgt::setDefaultFov(double fovy)
{
    vyk_view_set_fovy(d->defaultView, fovy);
}

void Vqt3dWgt::setDefaultView(const VykView* view)
{
    if (view)
        vyk_view_copy(d->defaultView, view);
}

void Vqt3dWgt::resetView()
{
    vyk_view_copy(d->view, d->defaultView);
    d->updateModelView();
    d->updateProjection();
    d->changed();
}

void Vqt3dWgt::mousePressEvent(QMouseEvent* event)
{
    if (!d->tool)
        return;
    const Qt::MouseButtons before = event->buttons() & ~event->button();
    if (!(before & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)))
        d->tool->mousePressEvent(event);
    else if (d->tool->isActive())
        d->tool->stop(false);
}

void Vqt3dWgt::mouseReleaseEvent(QMouseEvent* event)
{
    if (d->tool)
        d->tool->mouseReleaseEvent(event);
}

void Vqt3dWgt::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (d->tool)
        d->tool->mouseDoubleClickEvent(event);
}

void Vqt3dWgt::mouseMoveEvent(QMouseEvent* event)
{
    if (d->tool)
        d->tool->mouseMoveEvent(event);
}

void Vqt3dWgt::wheelEvent(QWheelEvent* event)
{
    if (d->tool)
        d->tool->wheelEvent(event);
}

void Vqt3dWgt::keyPressEvent(QKeyEvent* event)
{
    if (d->tool)
        d->tool->keyPressEvent(event);
}

void Vqt3dWgt::keyReleaseEvent(QKeyEvent* event)
{
    if (d->tool)
        d->tool->keyReleaseEvent(event);
}

void Vqt3dWgt::enterEvent(QEnterEvent*)
{
    if (!d->tool)
        return;
    d->mouseInside = true;
    d->tool->enter();
}

void Vqt3dWgt::leaveEvent(QEvent*)
{
    if (d->tool)
        d->tool->leave();
    d->mouseInside = false;
}

void Vqt3dWgt::contextMenuEvent(QContextMenuEvent* event)
{
    if (d->tool && d->tool->contextMenuEvent(event))
        event->accept();
    else
        event->ignore();
}

void Vqt3dWgt::showEvent(QShowEvent* event)
{
    // Without OpenGL the toolkit cannot compose a GL widget into its window and would fail when
    // flushing it; such a window is kept off the screen (the widget and its camera still work).
    if (!openGLAvailable(format()))
        window()->setAttribute(Qt::WA_DontShowOnScreen);
    QOpenGLWidget::showEvent(event);
}

bool Vqt3dWgt::event(QEvent* event)
{
    // Without OpenGL the base class would try, and fail, to make a context at every show and
    // resize; the widget then stays a plain widget that draws nothing.
    if (!openGLAvailable(format())) {
        switch (event->type()) {
        case QEvent::Resize:
            d->width = width();
            d->height = height();
            d->updateProjection();
            return true;
        case QEvent::Paint:
            return true;
        case QEvent::Show:
        case QEvent::WindowChangeInternal:
        case QEvent::ScreenChangeInternal:
            return QWidget::event(event);
        default:
            break;
        }
    }
    return QOpenGLWidget::event(event);
}

void Vqt3dWgt::hideEvent(QHideEvent* event)
{
    QOpenGLWidget::hideEvent(event);
}

void Vqt3dWgt::initializeGL()
{
    GlLock lock(this, false);
    const QColor background = palette().color(backgroundRole());
    glClearColor(GLclampf(background.red() / 255.0), GLclampf(background.green() / 255.0),
        GLclampf(background.blue() / 255.0), 1.0f);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
}

void Vqt3dWgt::resizeGL(int w, int h)
{
    d->width = w;
    d->height = h;
    updateGL();
}

void Vqt3dWgt::paintGL()
{
    GlLock lock(this, false);
    d->updateProjection();
    glViewport(0, 0, d->width, d->height);
    glMatrixMode(GL_PROJECTION);
    if (d->width > 0 && d->height > 0) {
        VykMat4 rendered;
        vyk_mat4_perspective(&rendered, d->view->fovy, renderedNear(d->view->znear), d->view->zfar,
            double(d->width) / double(d->height));
        glLoadMatrixd(rendered.m);
    } else {
        glLoadIdentity();
    }
    glMatrixMode(GL_MODELVIEW);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    d->updateModelView();
    glLoadMatrixd(d->modelView.m);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushMatrix();
    glLoadIdentity();
    // The light comes from a direction fixed to the eye: azimuth and elevation are taken in a
    // frame whose up axis is the camera's y axis, turned from z up to y up.
    const double a = d->azimuth, e = d->elevation;
    const GLfloat position[4] = { GLfloat(std::cos(e) * std::cos(a)), GLfloat(std::sin(e)),
        GLfloat(-std::cos(e) * std::sin(a)), 0.0f };
    const GLfloat diffuse[4]
        = { GLfloat(d->lightColor.x), GLfloat(d->lightColor.y), GLfloat(d->lightColor.z), 1.0f };
    const GLfloat ambient[4] = { 0.3f, 0.3f, 0.3f, 1.0f };
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glPopMatrix();
    if (d->lighting) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHT1);
    }
    drawScene();
    glPopAttrib();

    if (d->tool && d->overlayCount > 0)
        d->drawOverlay(0);
}

void Vqt3dWgt::drawScene() { }
