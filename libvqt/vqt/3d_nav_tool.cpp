#include "libvqt/vqt/3d_nav_tool.h"

#include "libvqt/vqt/3d_wgt.h"
#include "libvyk/mat3.h"
#include "libvyk/quat.h"
#include "libvyk/vec.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace {

// The combination of a press: the buttons now down (those down before plus the pressed one) and
// the modifiers held.
int buttonCombination(const QMouseEvent* event)
{
    int b = int(event->buttons() | event->button()) & 0xff;
    const Qt::KeyboardModifiers m = event->modifiers();
    if (m & Qt::ShiftModifier)
        b |= Vqt3dNavTool::ShiftButton;
    if (m & Qt::ControlModifier)
        b |= Vqt3dNavTool::ControlButton;
    if (m & Qt::AltModifier)
        b |= Vqt3dNavTool::AltButton;
    if (m & Qt::MetaModifier)
        b |= Vqt3dNavTool::MetaButton;
    return b;
}

} // namespace

struct Vqt3dNavTool::Private {
    int rotateButtons = Qt::LeftButton;
    int panButtons = Qt::LeftButton | Vqt3dNavTool::ShiftButton;
    int zoomButtons = Qt::RightButton;
    int mode = 0; // 0 none, 1 rotate, 2 pan, 3 closer or farther
    int lastX = 0;
    int lastY = 0;
    VykQuat startRotation = { 0.0, 0.0, 0.0, 1.0 };
    VykVec3 startTranslation = { 0.0, 0.0, 0.0 };
    bool saved = false;
    VykQuat savedRotation = { 0.0, 0.0, 0.0, 1.0 };
    VykVec3 savedTranslation = { 0.0, 0.0, 0.0 };
    double savedFov = 0.0;

    // The view for the mouse at (x, y) in a rotation from the press: always from the press, never
    // step by step, so a drag back to the press gives the start view again exactly.
    void rotation(const Vqt3dWgt* w, int x, int y, VykQuat* q, VykVec3* t) const
    {
        const int width = w->viewportWidth(), height = w->viewportHeight();
        VykQuat dq;
        if (width <= 0 || height <= 0) {
            vyk_quat_identity(&dq);
        } else {
            const VykVec2 origin = { 0.0, 0.0 };
            const VykVec2 p = { 2.0 * (x - lastX) / width, -2.0 * (y - lastY) / height };
            vyk_quat_trackball(&dq, &origin, &p);
        }
        vyk_quat_mul(q, &dq, &startRotation);
        // The centre keeps its camera point: R(q) c + t = R(q0) c + t0.
        VykVec3 c, before, after, shift;
        w->center(&c);
        vyk_vec3_rotate_quat(&before, &startRotation, &c);
        vyk_vec3_rotate_quat(&after, &dq, &before);
        vyk_vec3_sub(&shift, &before, &after);
        vyk_vec3_add(t, &startTranslation, &shift);
    }

    static void apply(Vqt3dWgt* w, const VykQuat& q, const VykVec3& t)
    {
        // One repaint for both changes.
        const bool old = w->setAutoUpdate(false);
        w->setRotation(q);
        w->setAutoUpdate(old);
        w->setTranslation(t);
    }
};

Vqt3dNavTool::Vqt3dNavTool(Vqt3dWgt* widget)
    : Vqt3dTool(widget)
    , d(new Private)
{
}

Vqt3dNavTool::~Vqt3dNavTool()
{
    delete d;
}

void Vqt3dNavTool::setButtons(int rotate, int pan, int zoom)
{
    d->rotateButtons = rotate;
    d->panButtons = pan;
    d->zoomButtons = zoom;
}

void Vqt3dNavTool::onStop(bool result)
{
    d->mode = 0;
    if (!result && d->saved) {
        Vqt3dWgt* w = widget();
        w->setRotation(d->savedRotation);
        w->setTranslation(d->savedTranslation);
        w->setFov(d->savedFov);
    }
    d->saved = false;
}

void Vqt3dNavTool::mousePressEvent(QMouseEvent* event)
{
    if (isActive())
        return;
    Vqt3dWgt* w = widget();
    w->getRotation(&d->savedRotation);
    w->getTranslation(&d->savedTranslation);
    d->savedFov = w->fieldOfView();
    d->saved = true;

    const int b = buttonCombination(event);
    int mode = 0;
    if (b == d->rotateButtons)
        mode = 1;
    else if (b == d->panButtons)
        mode = 2;
    else if (b == d->zoomButtons)
        mode = 3;
    if (!mode)
        return;
    start(false);
    event->accept();
    d->mode = mode;
    const QPoint p = event->position().toPoint();
    d->lastX = p.x();
    d->lastY = p.y();
    if (mode == 1) {
        d->startRotation = d->savedRotation;
        d->startTranslation = d->savedTranslation;
    }
}

void Vqt3dNavTool::mouseMoveEvent(QMouseEvent* event)
{
    if (!isActive())
        return;
    Vqt3dWgt* w = widget();
    const QPoint p = event->position().toPoint();
    if (d->mode == 1) {
        VykQuat q;
        VykVec3 t;
        d->rotation(w, p.x(), p.y(), &q, &t);
        Private::apply(w, q, t);
        event->accept();
    } else if (d->mode == 2) {
        const int width = w->viewportWidth(), height = w->viewportHeight();
        VykVec3 t;
        w->getTranslation(&t);
        if (width > 0 && height > 0) {
            // In proportion to the depth, so the scene follows the mouse at any distance.
            t.x -= (p.x() - d->lastX) * t.z / width;
            t.y += (p.y() - d->lastY) * t.z / height;
        }
        d->lastX = p.x();
        d->lastY = p.y();
        w->setTranslation(t);
        event->accept();
    } else if (d->mode == 3) {
        const double s = w->sceneSize();
        VykVec3 t;
        w->getTranslation(&t);
        const double z = t.z - s * (p.y() - d->lastY) * 0.0005;
        if (z > -20.0 * s && z < -0.01 * s) {
            t.z = z;
            d->lastX = p.x();
            d->lastY = p.y();
        }
        w->setTranslation(t);
        event->accept();
    }
}

void Vqt3dNavTool::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isActive())
        return;
    if (d->mode == 1) {
        Vqt3dWgt* w = widget();
        const QPoint p = event->position().toPoint();
        VykQuat q;
        VykVec3 t;
        d->rotation(w, p.x(), p.y(), &q, &t);
        d->startRotation = q;
        d->startTranslation = t;
        Private::apply(w, q, t);
    }
    if (d->mode >= 1 && d->mode <= 3) {
        d->mode = 0;
        event->accept();
        stop(true);
    }
}

void Vqt3dNavTool::wheelEvent(QWheelEvent* event)
{
    if (isActive())
        return;
    start(false);
    Vqt3dWgt* w = widget();
    const double s = w->sceneSize();
    const double step = s * event->angleDelta().y() * 0.0005;
    // The ray from the eye through the cursor, in camera coordinates.
    const QPointF p = event->position();
    const VykVec4 world = w->unproject({ double(int(p.x())), double(int(p.y())), 0.0 });
    VykMat4 modelView;
    w->getMatrices(nullptr, modelView.m);
    const VykVec3 point = { world.x, world.y, world.z };
    VykVec3 dir;
    vyk_vec3_transform(&dir, &modelView, &point);
    vyk_vec3_normalize(&dir);
    VykVec3 t;
    w->getTranslation(&t);
    t.x -= step * dir.x;
    t.y -= step * dir.y;
    t.z -= step * dir.z;
    if (-0.01 * s > t.z && t.z > -20.0 * s)
        w->setTranslation(t);
    event->accept();
    stop(true);
}
