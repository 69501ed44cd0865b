/*
 * Implements the scrolling frame, whose contents is just a size and a top-left position, and
 * routes every viewport event through eventFilter into the virtual viewport handlers. The contents
 * moves in three ways. The bars (valueChanged to hscroll/vscroll to setContentsPos) and the arrow
 * keys both go through the bars. The auto-scroll timer calls setContentsPos and then syncs the
 * bars. The size setters write the position and then sync the bars. While guard_ is set, the bars'
 * value changes do not move the contents. Painting erases the bands around small contents and
 * passes each damaged rectangle, clipped to the visible contents, to viewportPaintEvent.
 */
#include "apps/vyk3d/vyk3d/workview/scroll_view.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

namespace {

// The inner rectangle of the viewport outside which a held button starts auto-scrolling, and the
// step of each auto-scroll tick.
constexpr int kAutoScrollMargin = 20;
// kAutoScrollMs is the auto-scroll timer interval; kLineStep becomes the bars' single step, which
// the arrow keys use.
constexpr int kAutoScrollStep = 10;
constexpr int kAutoScrollMs = 30;
constexpr int kLineStep = 20;

// Example: viewport 100 and contents 60 give 20; contents 120 gives 0. An unset size of -1 against
// a viewport of 100 gives 50.
int centred(int viewport, int contents)
{
    return viewport >= contents ? (viewport - contents) / 2 : 0;
}

// Per axis: from 0 over the viewport when the contents is larger, else from the offset over the
// contents; the second value is the extent.
int visibleExtent(int viewport, int contents)
{
    return viewport < contents ? viewport : contents;
}

// The clamp of steps 4 and 6 of the layout and the size change: lowered so the viewport stays
// covered, 0 when negative or when the contents is smaller than the viewport.
int clampPos(int pos, int viewport, int contents)
{
    // Example: pos 180, viewport 100, contents 250 gives 150, so the last 100 contents pixels fill
    // the viewport; contents 80 gives 0 whatever pos was.
    if (pos + viewport > contents)
        pos = contents - viewport;
    if (pos < 0 || contents < viewport)
        pos = 0;
    return pos;
}

// How a contents point moves when the size changes from old to size. Without contents before (the
// size -1 of a new view, or 0) every point goes to 0: a negative factor would mirror it.
double scaleFactor(int size, int old)
{
    // Example: growing from 200 to 400 gives 2.0, so a contents point at 100 moves to 200.
    return old > 0 ? double(size) / old : 0.0;
}

} // namespace

VScrollView::VScrollView(QWidget* parent, const char* name)
    : QFrame(parent)
{
    // A null name gives an empty object name.
    setObjectName(QString::fromLatin1(name ? name : ""));
    // Both frame and viewport are opaque and skip the system background, so nothing is erased
    // before painting; paintViewport erases the bands around the contents itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);

    hbar_ = new QScrollBar(Qt::Horizontal, this);
    hbar_->setObjectName(QStringLiteral("hbar"));
    vbar_ = new QScrollBar(Qt::Vertical, this);
    vbar_->setObjectName(QStringLiteral("vbar"));
    for (QScrollBar* bar : {hbar_, vbar_}) {
        bar->setSingleStep(kLineStep);
        // The page step of 1 is only a start; updateScrollBars replaces it with the viewport
        // extent.
        bar->setPageStep(1);
    }

    corner_ = new QWidget(this);
    viewport_ = new QWidget(this);
    viewport_->setObjectName(QStringLiteral("viewport"));
    viewport_->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport_->setAttribute(Qt::WA_NoSystemBackground);
    viewport_->setAutoFillBackground(false);
    // Mouse tracking delivers moves with no button held, so subclasses can track hovering; the
    // base move handler ignores those moves.
    viewport_->setMouseTracking(true);
    viewport_->setFocusPolicy(Qt::WheelFocus);

    // Every viewport event passes through eventFilter first, and focus is proxied to the viewport
    // so key presses arrive there.
    viewport_->installEventFilter(this);
    setFocusProxy(viewport_);

    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setLineWidth(style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this));

    // The timer drives doAutoScroll; bar value changes reach hscroll/vscroll, which move the
    // contents unless the guard is set.
    connect(&autoScrollTimer_, &QTimer::timeout, this, &VScrollView::doAutoScroll);
    connect(hbar_, &QScrollBar::valueChanged, this, &VScrollView::hscroll);
    connect(vbar_, &QScrollBar::valueChanged, this, &VScrollView::vscroll);
}

VScrollView::~VScrollView() = default;

QWidget* VScrollView::viewport() const
{
    return viewport_;
}

QScrollBar* VScrollView::horizontalScrollBar() const
{
    return hbar_;
}

QScrollBar* VScrollView::verticalScrollBar() const
{
    return vbar_;
}

QPoint VScrollView::contentsPos() const
{
    return QPoint(contentsX_, contentsY_);
}

QSize VScrollView::contentsSize() const
{
    return QSize(contentsW_, contentsH_);
}

QSize VScrollView::viewportSize() const
{
    return viewport_->size();
}

QPoint VScrollView::contentsOffset() const
{
    return QPoint(centred(viewport_->width(), contentsW_), centred(viewport_->height(), contentsH_));
}

QRect VScrollView::visibleContentsRect() const
{
    const int vw = viewport_->width(), vh = viewport_->height();
    const QPoint o = contentsOffset();
    // Example: viewport 100x100 and contents 60x150 give (20, 0, 60, 100), which is centred
    // horizontally and fills the full height.
    return QRect(o.x(), o.y(), visibleExtent(vw, contentsW_), visibleExtent(vh, contentsH_));
}

void VScrollView::setContentsSize(const QSize& size)
{
    // Repaints are suspended and the guard set while the size, position and bars are rewritten;
    // both are restored to their earlier state, so an outer suspension or guard survives.
    const bool updates = viewport_->updatesEnabled();
    if (updates)
        viewport_->setUpdatesEnabled(false);
    const bool guard = setScrollBarGuard(true);
    // The anchor is the middle of the visible part. Example: contents 200 wide, viewport 100,
    // position 50 give centre 100; growing to 400 doubles it to 200, and the new position is
    // clampPos(200 - 50) = 150.
    const QRect a = visibleContentsRect();
    const double fx = scaleFactor(size.width(), contentsW_), fy = scaleFactor(size.height(), contentsH_);
    const int cx = contentsX_ + a.width() / 2, cy = contentsY_ + a.height() / 2;
    const int nx = int(cx * fx), ny = int(cy * fy);

    contentsW_ = size.width();
    contentsH_ = size.height();
    // Taken again after the size change, because the visible width shrinks to the contents width
    // when the new contents fits.
    const QRect b = visibleContentsRect();
    contentsX_ = clampPos(nx - b.width() / 2, viewport_->width(), contentsW_);
    contentsY_ = clampPos(ny - b.height() / 2, viewport_->height(), contentsH_);
    updateScrollBars();
    setScrollBarGuard(guard);
    // One full repaint, since the scale of everything shown has changed and a pixel scroll could
    // not show it.
    if (updates) {
        viewport_->setUpdatesEnabled(true);
        viewport_->update();
    }
}

void VScrollView::setContentsSizeAbout(const QSize& size, const QPoint& p)
{
    const bool updates = viewport_->updatesEnabled();
    if (updates)
        viewport_->setUpdatesEnabled(false);
    const bool guard = setScrollBarGuard(true);
    const double fx = scaleFactor(size.width(), contentsW_), fy = scaleFactor(size.height(), contentsH_);
    const QPoint o = contentsOffset();
    // The centring offset is removed to turn p into a contents point. Example: contents 50 in
    // viewport 100 has offset 25, so p.x 50 is contents x 25. Growing to 200 (factor 4) moves it
    // to 100, and position 100 - 50 = 50 keeps it under viewport x 50.
    const int px = contentsX_ - o.x() + p.x(), py = contentsY_ - o.y() + p.y();
    // Rounded to nearest here, where setContentsSize truncates.
    const int nx = int(px * fx + 0.5), ny = int(py * fy + 0.5);

    contentsW_ = size.width();
    contentsH_ = size.height();
    contentsX_ = clampPos(nx - p.x(), viewport_->width(), contentsW_);
    contentsY_ = clampPos(ny - p.y(), viewport_->height(), contentsH_);
    updateScrollBars();
    setScrollBarGuard(guard);
    if (updates) {
        viewport_->setUpdatesEnabled(true);
        viewport_->update();
    }
}

void VScrollView::updateScrollBars()
{
    const int vw = viewport_->width(), vh = viewport_->height();
    // The range is the scrollable excess, which is 0 when the contents fits or is unset (-1); the
    // page step is the viewport extent. Setting values may emit valueChanged, so callers that must
    // not move the contents hold the guard.
    hbar_->setRange(0, qMax(contentsW_ - vw, 0));
    hbar_->setPageStep(vw);
    hbar_->setValue(contentsX_);
    vbar_->setRange(0, qMax(contentsH_ - vh, 0));
    vbar_->setPageStep(vh);
    vbar_->setValue(contentsY_);
}

void VScrollView::startAutoScroll()
{
    autoScrollTimer_.start(kAutoScrollMs);
}

void VScrollView::stopAutoScroll()
{
    autoScrollTimer_.stop();
}

bool VScrollView::isAutoScrolling() const
{
    return autoScrollTimer_.isActive();
}

void VScrollView::updateViewport()
{
    viewport_->update();
}

void VScrollView::updateViewportRect(const QRect& rect)
{
    viewport_->update(rect);
}

bool VScrollView::setScrollBarGuard(bool on)
{
    // Returns the old value so callers restore it rather than clear it, which keeps nested guards
    // intact.
    const bool old = guard_;
    guard_ = on;
    return old;
}

int VScrollView::lastButtonState() const
{
    return lastButtonState_;
}

void VScrollView::setContentsPos(int x, int y)
{
    const int vw = viewport_->width(), vh = viewport_->height();
    // Same order as clampPos: the far edge first, then 0, so contents narrower than the viewport
    // sits at 0.
    if (x + vw > contentsW_)
        x = contentsW_ - vw;
    if (x < 0)
        x = 0;
    if (y + vh > contentsH_)
        y = contentsH_ - vh;
    if (y < 0)
        y = 0;
    const int dx = contentsX_ - x, dy = contentsY_ - y;
    if (dx == 0 && dy == 0)
        return;
    contentsX_ = x;
    contentsY_ = y;
    // Moves of up to four fifths of the viewport shift the existing pixels, and Qt repaints only
    // the exposed strips; larger moves repaint everything. Example: vh 100 and |dy| 80 scroll (400
    // <= 400), while |dy| 81 repaints.
    if (qAbs(dy) * 5 <= vh * 4 && qAbs(dx) * 5 <= vw * 4)
        viewport_->scroll(dx, dy);
    else if (viewport_->updatesEnabled())
        viewport_->update();
}

// Qt's buttons() includes the button just pressed and excludes the one just released; this undoes
// both. Example: pressing left with nothing held gives no button, and releasing left gives left.
int VScrollView::buttonState(const QMouseEvent* event)
{
    int buttons = int(event->buttons());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        buttons &= ~int(event->button());
        break;
    case QEvent::MouseButtonRelease:
        buttons |= int(event->button());
        break;
    default:
        break;
    }
    return buttons | int(event->modifiers());
}

void VScrollView::hscroll(int v)
{
    // The other axis is kept; the bar already shows v, so only the contents is clamped and
    // scrolled.
    if (!guard_)
        setContentsPos(v, contentsY_);
}

void VScrollView::vscroll(int v)
{
    if (!guard_)
        setContentsPos(contentsX_, v);
}

void VScrollView::doAutoScroll()
{
    // The cursor is read afresh on each tick, so the direction follows it; inside the margins on
    // both axes the timer stops. Example: in a viewport 300 wide, cursor x 290 > 280 scrolls right
    // by 10.
    const QPoint p = viewport_->mapFromGlobal(QCursor::pos());
    const int vw = viewport_->width(), vh = viewport_->height();
    const int dx = p.x() < kAutoScrollMargin ? -kAutoScrollStep
        : p.x() > vw - kAutoScrollMargin     ? kAutoScrollStep
                                             : 0;
    const int dy = p.y() < kAutoScrollMargin ? -kAutoScrollStep
        : p.y() > vh - kAutoScrollMargin     ? kAutoScrollStep
                                             : 0;
    if (dx == 0 && dy == 0) {
        stopAutoScroll();
        return;
    }
    setContentsPos(contentsX_ + dx, contentsY_ + dy);
    // setContentsPos leaves the bars alone, so they are synced here; the synthetic move then lets
    // the move handler react to the contents point now under the unmoved cursor.
    updateScrollBars();
    sendSyntheticMove();
}

// These defaults do nothing; subclasses override the ones they need.
void VScrollView::viewportPaintEvent(QPaintEvent*) {}
void VScrollView::viewportEnterEvent(QEvent*) {}
void VScrollView::viewportLeaveEvent(QEvent*) {}
void VScrollView::viewportWheelEvent(QWheelEvent*) {}
void VScrollView::viewportMousePressEvent(QMouseEvent*) {}
void VScrollView::viewportMouseReleaseEvent(QMouseEvent*) {}
void VScrollView::viewportMouseDoubleClickEvent(QMouseEvent*) {}

void VScrollView::viewportMouseMoveEvent(QMouseEvent* event)
{
    // Only a held button starts auto-scrolling. The inner rectangle spans 20 to vw - 21 inclusive,
    // e.g. 20 to 279 for a width of 300.
    if (!(event->buttons() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)))
        return;
    const QPoint p = event->position().toPoint();
    const int vw = viewport_->width(), vh = viewport_->height();
    const bool inside = p.x() >= kAutoScrollMargin && p.y() >= kAutoScrollMargin
        && p.x() <= vw - kAutoScrollMargin - 1 && p.y() <= vh - kAutoScrollMargin - 1;
    if (!inside && !autoScrollTimer_.isActive())
        startAutoScroll();
}

void VScrollView::viewportKeyPressEvent(QKeyEvent*) {}
void VScrollView::viewportKeyReleaseEvent(QKeyEvent*) {}

bool VScrollView::eventFilter(QObject* object, QEvent* event)
{
    if (object != viewport_)
        return QFrame::eventFilter(object, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Recorded before dispatch as the raw Qt state (not buttonState), so sendSyntheticMove can
        // rebuild the buttons and modifiers later.
        lastButtonState_ = int(mouse->buttons()) | int(mouse->modifiers());
        if (event->type() == QEvent::MouseButtonPress)
            viewportMousePressEvent(mouse);
        else if (event->type() == QEvent::MouseButtonRelease)
            viewportMouseReleaseEvent(mouse);
        else if (event->type() == QEvent::MouseButtonDblClick)
            viewportMouseDoubleClickEvent(mouse);
        else
            viewportMouseMoveEvent(mouse);
        break;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ignored up front, so a non-arrow key stays unaccepted unless viewportKeyPressEvent
        // accepts it.
        key->ignore();
        QScrollBar* bar = nullptr;
        int sign = 0;
        switch (key->key()) {
        case Qt::Key_Left:
            bar = hbar_, sign = -1;
            break;
        case Qt::Key_Right:
            bar = hbar_, sign = 1;
            break;
        case Qt::Key_Up:
            bar = vbar_, sign = -1;
            break;
        case Qt::Key_Down:
            bar = vbar_, sign = 1;
            break;
        default:
            break;
        }
        if (bar) {
            // The bar clamps the new value to its range, and its valueChanged moves the contents
            // through hscroll/vscroll.
            bar->setValue(bar->value() + sign * bar->singleStep());
            key->accept();
            sendSyntheticMove();
        } else {
            viewportKeyPressEvent(key);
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
    case QEvent::Paint:
        paintViewport(static_cast<QPaintEvent*>(event));
        break;
    case QEvent::Wheel:
        viewportWheelEvent(static_cast<QWheelEvent*>(event));
        // The viewport's own handler would ignore the event again and hand it to the frame,
        // which would zoom a second time.
        return event->isAccepted();
    default:
        break;
    }
    // False lets the viewport process every event itself as well.
    return false;
}

void VScrollView::wheelEvent(QWheelEvent* event)
{
    // Wheel events that reach the frame are rebuilt in viewport coordinates, so viewportWheelEvent
    // always sees one coordinate space; starting unaccepted leaves the handler to decide whether
    // the event goes further.
    const QPointF local = viewport_->mapFromGlobal(event->globalPosition());
    QWheelEvent mapped(local, event->globalPosition(), event->pixelDelta(), event->angleDelta(),
        event->buttons(), event->modifiers(), event->phase(), event->inverted());
    mapped.setAccepted(false);
    viewportWheelEvent(&mapped);
    if (mapped.isAccepted())
        event->accept();
    else
        event->ignore();
}

void VScrollView::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    layoutChildren();
}

void VScrollView::layoutChildren()
{
    const int fw = frameWidth();
    // Both bars always take their hinted thickness inside the frame, with the corner square where
    // they meet; the viewport gets the rest, never a negative size.
    const int vbw = vbar_->sizeHint().width(), hbh = hbar_->sizeHint().height();
    const int w = width(), h = height();
    vbar_->setGeometry(w - vbw - fw, fw, vbw, h - 2 * fw - hbh);
    hbar_->setGeometry(fw, h - hbh - fw, w - 2 * fw - vbw, hbh);
    corner_->setGeometry(w - vbw - fw, h - hbh - fw, vbw, hbh);
    const int vw = w - 2 * fw - vbw, vh = h - 2 * fw - hbh;
    // The position is clamped against the new viewport size before the bars are synced, so growing
    // the view near the far edge pulls the contents back to fill it.
    contentsX_ = clampPos(contentsX_, vw, contentsW_);
    contentsY_ = clampPos(contentsY_, vh, contentsH_);
    viewport_->setGeometry(fw, fw, qMax(vw, 0), qMax(vh, 0));
    updateScrollBars();
}

void VScrollView::paintViewport(QPaintEvent* event)
{
    const QRect v = visibleContentsRect();
    const int vw = viewport_->width(), vh = viewport_->height();
    {
        // The painter is scoped so it ends before the handlers run, since they may open their own
        // painter on the viewport.
        QPainter painter(viewport_);
        // Example: viewport 100x100 and contents 60x40 give v from (20,30) to (79,69). The bands
        // are top 100x30, bottom 100x30 from y 70, left 20x40, and right 20x40 from x 80. Empty
        // bands are skipped.
        const QColor background = viewport_->palette().color(viewport_->backgroundRole());
        const QRect bands[] = {
            QRect(0, 0, vw, v.top()),
            QRect(0, v.bottom() + 1, vw, vh - v.bottom() - 1),
            QRect(0, v.top(), v.left(), v.bottom() - v.top() + 1),
            QRect(v.right() + 1, v.top(), vw - v.right() - 1, v.bottom() - v.top() + 1),
        };
        for (const QRect& band : bands)
            if (band.width() > 0 && band.height() > 0)
                painter.fillRect(band, background);
    }
    // Each rectangle of the damaged region on its own: the bounding rectangle of the two strips of
    // a diagonal scroll would be the whole viewport.
    for (const QRect& damaged : event->region()) {
        const QRect r = damaged & v;
        if (r.isEmpty())
            continue;
        // A fresh event per rectangle, so a handler reading the event's rect or region sees only
        // the visible part of that rectangle.
        QPaintEvent clipped(r);
        viewportPaintEvent(&clipped);
    }
}

void VScrollView::sendSyntheticMove()
{
    const QPoint local = viewport_->mapFromGlobal(QCursor::pos());
    // Buttons and modifiers come from lastButtonState_, with NoButton as the changed button, so
    // the handler treats the event as a plain move at the current cursor.
    const auto buttons = Qt::MouseButtons(lastButtonState_ & Qt::MouseButtonMask);
    const auto modifiers = Qt::KeyboardModifiers(lastButtonState_ & Qt::KeyboardModifierMask);
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(QCursor::pos()), Qt::NoButton,
        buttons, modifiers);
    viewportMouseMoveEvent(&move);
}
