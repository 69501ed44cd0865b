#include "libvqt/vqt/scroll_wgt.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

struct VqtScrollWgt::Private {
    QScrollBar* hbar = nullptr;
    QScrollBar* vbar = nullptr;
    QWidget* corner = nullptr;
    QWidget* viewport = nullptr;
    int cx = 0;
    int cy = 0;
    int cw = -1;
    int ch = -1;
    bool scrollLock = false;
    QTimer timer;
    Qt::MouseButtons lastButtons;
    Qt::KeyboardModifiers lastModifiers;
    int margin = 20;
};

namespace {

// Neither the widget nor its viewport erases itself: every pixel comes from a paint handler.
void setNoErase(QWidget* w)
{
    w->setAttribute(Qt::WA_OpaquePaintEvent);
    w->setAttribute(Qt::WA_NoSystemBackground);
}

} // namespace

VqtScrollWgt::VqtScrollWgt(QWidget* parent, const char* name)
    : QFrame(parent)
    , d(new Private)
{
    if (name)
        setObjectName(QString::fromUtf8(name));
    setNoErase(this);
    d->hbar = new QScrollBar(Qt::Horizontal, this);
    d->hbar->setObjectName(QStringLiteral("hbar"));
    d->vbar = new QScrollBar(Qt::Vertical, this);
    d->vbar->setObjectName(QStringLiteral("vbar"));
    for (QScrollBar* bar : { d->hbar, d->vbar }) {
        bar->setSingleStep(20);
        bar->setPageStep(1);
    }
    d->corner = new QWidget(this);
    d->corner->setAutoFillBackground(true);
    d->viewport = new QWidget(this);
    d->viewport->setObjectName(QStringLiteral("viewport"));
    setNoErase(d->viewport);
    d->viewport->setMouseTracking(true);
    d->viewport->setFocusPolicy(Qt::WheelFocus);
    d->viewport->installEventFilter(this);
    setFocusProxy(d->viewport);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setLineWidth(style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this));
    connect(&d->timer, &QTimer::timeout, this, &VqtScrollWgt::doAutoScroll);
    connect(d->hbar, &QScrollBar::valueChanged, this, &VqtScrollWgt::hscroll);
    connect(d->vbar, &QScrollBar::valueChanged, this, &VqtScrollWgt::vscroll);
    layoutChildren();
}

VqtScrollWgt::~VqtScrollWgt()
{
    delete d;
}

QWidget* VqtScrollWgt::viewport() const
{
    return d->viewport;
}

QScrollBar* VqtScrollWgt::horizontalBar() const
{
    return d->hbar;
}

QScrollBar* VqtScrollWgt::verticalBar() const
{
    return d->vbar;
}

QSize VqtScrollWgt::viewportSize() const
{
    return d->viewport->size();
}

QPoint VqtScrollWgt::contentsPos() const
{
    return QPoint(d->cx, d->cy);
}

QSize VqtScrollWgt::contentsSize() const
{
    return QSize(d->cw, d->ch);
}

QPoint VqtScrollWgt::contentsOrigin() const
{
    const int vw = d->viewport->width(), vh = d->viewport->height();
    return QPoint(vw < d->cw ? 0 : (vw - d->cw) / 2, vh < d->ch ? 0 : (vh - d->ch) / 2);
}

QRect VqtScrollWgt::visibleContentsRect() const
{
    const QPoint o = contentsOrigin();
    return QRect(o.x(), o.y(), std::min(d->viewport->width(), d->cw), std::min(d->viewport->height(), d->ch));
}

QPoint VqtScrollWgt::viewportToContents(const QPoint& p) const
{
    return p + QPoint(d->cx, d->cy) - contentsOrigin();
}

QPoint VqtScrollWgt::contentsToViewport(const QPoint& p) const
{
    return p + contentsOrigin() - QPoint(d->cx, d->cy);
}

QRect VqtScrollWgt::viewportToContents(const QRect& r) const
{
    return r.translated(QPoint(d->cx, d->cy) - contentsOrigin());
}

QRect VqtScrollWgt::contentsToViewport(const QRect& r) const
{
    return r.translated(contentsOrigin() - QPoint(d->cx, d->cy));
}

void VqtScrollWgt::repaintViewport()
{
    d->viewport->update();
}

void VqtScrollWgt::repaintViewport(const QRect& r)
{
    d->viewport->update(r);
}

int VqtScrollWgt::autoScrollMargin() const
{
    return d->margin;
}

void VqtScrollWgt::setAutoScrollMargin(int margin)
{
    d->margin = margin;
}

void VqtScrollWgt::startAutoScroll()
{
    d->timer.start(30);
}

void VqtScrollWgt::stopAutoScroll()
{
    d->timer.stop();
}

bool VqtScrollWgt::isAutoScrolling() const
{
    return d->timer.isActive();
}

bool VqtScrollWgt::setScrollLock(bool on)
{
    const bool old = d->scrollLock;
    d->scrollLock = on;
    return old;
}

void VqtScrollWgt::updateScrollBars()
{
    // The contents position is the truth; the bars only follow it here.
    const bool lock = setScrollLock(true);
    const int vw = d->viewport->width(), vh = d->viewport->height();
    d->hbar->setRange(0, std::max(0, d->cw - vw));
    d->hbar->setPageStep(std::max(1, vw));
    d->hbar->setValue(d->cx);
    d->vbar->setRange(0, std::max(0, d->ch - vh));
    d->vbar->setPageStep(std::max(1, vh));
    d->vbar->setValue(d->cy);
    setScrollLock(lock);
}

void VqtScrollWgt::setContentsPos(int x, int y)
{
    const int vw = d->viewport->width(), vh = d->viewport->height();
    x = std::max(0, std::min(x, d->cw - vw));
    y = std::max(0, std::min(y, d->ch - vh));
    if (x == d->cx && y == d->cy)
        return;
    const int dx = d->cx - x, dy = d->cy - y;
    d->cx = x;
    d->cy = y;
    if (4LL * vh >= 5LL * std::abs(dy) && 4LL * vw >= 5LL * std::abs(dx))
        d->viewport->scroll(dx, dy);
    else if (d->viewport->updatesEnabled())
        d->viewport->update();
}

void VqtScrollWgt::resizeContents(int w, int h)
{
    d->cw = w;
    d->ch = h;
}

void VqtScrollWgt::resizeContentsAnchored(const QSize& size, const QPoint& anchor)
{
    const bool updates = d->viewport->updatesEnabled();
    if (updates)
        d->viewport->setUpdatesEnabled(false);
    const bool lock = setScrollLock(true);
    const QPoint origin = contentsOrigin();
    // No contents before (size 0 or the initial -1) scale by 0: the first display starts at the
    // top left.
    const double sx = d->cw > 0 ? double(size.width()) / d->cw : 0.0;
    const double sy = d->ch > 0 ? double(size.height()) / d->ch : 0.0;
    const auto place = [](double scale, int pos, int a, int o) {
        const double v = std::trunc(scale * (pos + a - o) + 0.5) - a;
        return static_cast<int>(std::clamp(v, -2147483647.0, 2147483647.0));
    };
    int x = place(sx, d->cx, anchor.x(), origin.x());
    int y = place(sy, d->cy, anchor.y(), origin.y());
    resizeContents(size.width(), size.height());
    const int vw = d->viewport->width(), vh = d->viewport->height();
    d->cx = std::max(0, std::min(x, size.width() - vw));
    d->cy = std::max(0, std::min(y, size.height() - vh));
    updateScrollBars();
    setScrollLock(lock);
    if (updates) {
        d->viewport->setUpdatesEnabled(true);
        d->viewport->update();
    }
}

void VqtScrollWgt::resizeContentsCentred(const QSize& size)
{
    const QRect r = visibleContentsRect();
    resizeContentsAnchored(size, QPoint(r.width() / 2, r.height() / 2));
}

void VqtScrollWgt::viewportPaintEvent(QPaintEvent*) { }

void VqtScrollWgt::viewportEnterEvent(QEvent*) { }

void VqtScrollWgt::viewportLeaveEvent(QEvent*) { }

void VqtScrollWgt::viewportWheelEvent(QWheelEvent*) { }

void VqtScrollWgt::viewportMousePressEvent(QMouseEvent*) { }

void VqtScrollWgt::viewportMouseReleaseEvent(QMouseEvent*) { }

void VqtScrollWgt::viewportMouseDoubleClickEvent(QMouseEvent*) { }

void VqtScrollWgt::viewportMouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)))
        return;
    const QRect inner = d->viewport->rect().adjusted(d->margin, d->margin, -d->margin, -d->margin);
    if (!inner.contains(event->position().toPoint()) && !d->timer.isActive())
        startAutoScroll();
}

void VqtScrollWgt::viewportKeyPressEvent(QKeyEvent*) { }

void VqtScrollWgt::viewportKeyReleaseEvent(QKeyEvent*) { }

void VqtScrollWgt::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    layoutChildren();
    updateScrollBars();
}

void VqtScrollWgt::layoutChildren()
{
    const int fw = frameWidth();
    const int sw = d->vbar->sizeHint().width(), sh = d->hbar->sizeHint().height();
    const int w = width(), h = height();
    const int vw = std::max(0, w - 2 * fw - sw), vh = std::max(0, h - 2 * fw - sh);
    d->vbar->setGeometry(w - fw - sw, fw, sw, vh);
    d->hbar->setGeometry(fw, h - sh - fw, vw, sh);
    d->corner->setGeometry(w - fw - sw, h - sh - fw, sw, sh);
    d->cx = std::max(0, std::min(d->cx, d->cw - vw));
    d->cy = std::max(0, std::min(d->cy, d->ch - vh));
    d->viewport->setGeometry(fw, fw, vw, vh);
}

void VqtScrollWgt::sendSyntheticMove()
{
    const QPoint global = QCursor::pos();
    const QPoint local = d->viewport->mapFromGlobal(global);
    QMouseEvent move(
        QEvent::MouseMove, QPointF(local), QPointF(global), Qt::NoButton, d->lastButtons, d->lastModifiers);
    viewportMouseMoveEvent(&move);
}

void VqtScrollWgt::hscroll(int pos)
{
    if (!d->scrollLock)
        setContentsPos(pos, d->vbar->value());
}

void VqtScrollWgt::vscroll(int pos)
{
    if (!d->scrollLock)
        setContentsPos(d->hbar->value(), pos);
}

void VqtScrollWgt::doAutoScroll()
{
    const QPoint p = d->viewport->mapFromGlobal(QCursor::pos());
    const int step = d->margin / 2;
    const int vw = d->viewport->width(), vh = d->viewport->height();
    const int dx = p.x() < d->margin ? -step : p.x() > vw - d->margin ? step : 0;
    const int dy = p.y() < d->margin ? -step : p.y() > vh - d->margin ? step : 0;
    if (dx == 0 && dy == 0) {
        stopAutoScroll();
        return;
    }
    setContentsPos(d->cx + dx, d->cy + dy);
    updateScrollBars();
    sendSyntheticMove();
}

bool VqtScrollWgt::eventFilter(QObject* object, QEvent* event)
{
    if (object != d->viewport)
        return QFrame::eventFilter(object, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        d->lastButtons = e->buttons();
        d->lastModifiers = e->modifiers();
        if (event->type() == QEvent::MouseButtonPress)
            viewportMousePressEvent(e);
        else if (event->type() == QEvent::MouseButtonRelease)
            viewportMouseReleaseEvent(e);
        else if (event->type() == QEvent::MouseButtonDblClick)
            viewportMouseDoubleClickEvent(e);
        else
            viewportMouseMoveEvent(e);
        break;
    }
    case QEvent::KeyPress: {
        auto* e = static_cast<QKeyEvent*>(event);
        e->ignore();
        QScrollBar* bar = nullptr;
        int sign = 0;
        switch (e->key()) {
        case Qt::Key_Left:
            bar = d->hbar, sign = -1;
            break;
        case Qt::Key_Right:
            bar = d->hbar, sign = 1;
            break;
        case Qt::Key_Up:
            bar = d->vbar, sign = -1;
            break;
        case Qt::Key_Down:
            bar = d->vbar, sign = 1;
            break;
        default:
            break;
        }
        if (bar) {
            bar->setValue(bar->value() + sign * bar->singleStep());
            e->accept();
            sendSyntheticMove();
        } else {
            viewportKeyPressEvent(e);
        }
        break;
    }
    case QEvent::KeyRelease:
        event->ignore();
        viewportKeyReleaseEvent(static_cast<QKeyEvent*>(event));
        break;
    case QEvent::Enter:
        viewportEnterEvent(event);
        break;
    case QEvent::Leave:
        viewportLeaveEvent(event);
        break;
    case QEvent::Paint: {
        auto* e = static_cast<QPaintEvent*>(event);
        const QRect exposed = e->rect();
        // Contents of -1 x -1 (none yet) give a rectangle of negative size: nothing inside.
        const QRect visible = visibleContentsRect();
        const QRect inside = visible.isEmpty() ? QRect() : exposed & visible;
        {
            // Erase what lies around the contents: the strips above and below the exposed part of
            // the contents, then left and right of it.
            QPainter painter(d->viewport);
            const QBrush background = d->viewport->palette().brush(d->viewport->backgroundRole());
            if (inside.isEmpty()) {
                painter.fillRect(exposed, background);
            } else {
                const QRect parts[] = {
                    QRect(QPoint(exposed.left(), exposed.top()), QPoint(exposed.right(), inside.top() - 1)),
                    QRect(QPoint(exposed.left(), inside.bottom() + 1),
                        QPoint(exposed.right(), exposed.bottom())),
                    QRect(QPoint(exposed.left(), inside.top()), QPoint(inside.left() - 1, inside.bottom())),
                    QRect(QPoint(inside.right() + 1, inside.top()), QPoint(exposed.right(), inside.bottom())),
                };
                for (const QRect& part : parts)
                    if (part.isValid())
                        painter.fillRect(part, background);
            }
        }
        if (!inside.isEmpty()) {
            QPaintEvent contentsPaint(inside);
            viewportPaintEvent(&contentsPaint);
        }
        return true;
    }
    case QEvent::Wheel:
        event->ignore();
        viewportWheelEvent(static_cast<QWheelEvent*>(event));
        if (event->isAccepted())
            return true;
        break;
    default:
        break;
    }
    return QFrame::eventFilter(object, event);
}
