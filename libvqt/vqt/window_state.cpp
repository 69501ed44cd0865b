#include "libvqt/vqt/window_state.h"

#include "libvqt/vqt/app.h"
#include "libvqt/vqtcore/settings.h"

#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// A stored entry as a 64-bit number; false when it is missing or no number.
bool readNumber(QSettings* settings, const QString& key, qint64* value)
{
    const QVariant stored = settings->value(key);
    if (!stored.isValid())
        return false;
    bool ok = false;
    *value = stored.toString().trimmed().toLongLong(&ok);
    return ok;
}

// The states a window leaves for its normal geometry, which they keep.
constexpr Qt::WindowStates kNotNormal = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

bool fitsInt(qint64 value)
{
    return value >= INT_MIN && value <= INT_MAX;
}

// The smallest window a restored geometry gives, where the screen has room for it: small stored
// sizes (a settings file edited by hand) still leave a window one can find and grab.
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 240;

qint64 bounded(qint64 value, qint64 low, qint64 high)
{
    return value < low ? low : value > high ? high : value;
}

// The part of the desktop a restored window may take: the working area of the screen under the
// rectangle's centre, else of the primary screen. Without a screen, the size defaultRect assumes.
QRect availableArea(const QRect& rect)
{
    // The centre in 64 bits: a damaged rectangle's corners may lie anywhere in the int range.
    const qint64 cx = (qint64(rect.left()) + rect.right()) / 2;
    const qint64 cy = (qint64(rect.top()) + rect.bottom()) / 2;
    QScreen* screen = nullptr;
    if (fitsInt(cx) && fitsInt(cy))
        screen = QGuiApplication::screenAt(QPoint(int(cx), int(cy)));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    return area.isEmpty() ? QRect(0, 0, 800, 600) : area;
}

// The margins of the window system's frame around a shown window; none while the window has no
// frame yet (not shown, not yet framed by the window manager) or never gets one.
QMargins frameMargins(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

} // namespace

QRect Vqt::fitWindowToArea(const QRect& rect, const QMargins& frame, const QRect& area)
{
    if (area.isEmpty())
        return rect;
    // A frame as wide as the area or wider still leaves a client area of one pixel.
    const qint64 left = bounded(frame.left(), 0, area.width() - 1);
    const qint64 right = bounded(frame.right(), 0, area.width() - 1 - left);
    const qint64 top = bounded(frame.top(), 0, area.height() - 1);
    const qint64 bottom = bounded(frame.bottom(), 0, area.height() - 1 - top);
    const qint64 maxWidth = area.width() - left - right;
    const qint64 maxHeight = area.height() - top - bottom;
    const qint64 width = bounded(
        qint64(rect.right()) - rect.left() + 1, std::min<qint64>(kMinimumWidth, maxWidth), maxWidth);
    const qint64 height = bounded(
        qint64(rect.bottom()) - rect.top() + 1, std::min<qint64>(kMinimumHeight, maxHeight), maxHeight);
    // The frame's corner: the frame is left + width + right wide, which the area holds.
    const qint64 x
        = bounded(rect.left(), area.left(), qint64(area.left()) + area.width() - (left + width + right));
    const qint64 y
        = bounded(rect.top(), area.top(), qint64(area.top()) + area.height() - (top + height + bottom));
    return QRect(int(x), int(y), int(width), int(height));
}

VqtWindowStateStorage::~VqtWindowStateStorage() = default;

VqtWindowStateSettings::VqtWindowStateSettings(const char* key, VqtSettings* settings)
    : key_(QString::fromUtf8(key ? key : ""))
    , settings_(settings)
{
    if (!settings_ && VqtApp::instance())
        settings_ = VqtApp::instance()->settings();
}

QString VqtWindowStateSettings::entry(const char* suffix) const
{
    return QLatin1Char('/') + key_ + QLatin1String(suffix);
}

int VqtWindowStateSettings::readShowCmd()
{
    qint64 cmd = 1;
    if (!settings_ || !readNumber(settings_, entry("ShowCmd"), &cmd))
        return 1;
    return cmd == -1 || cmd == 0 ? int(cmd) : 1;
}

void VqtWindowStateSettings::writeShowCmd(const int& showCmd)
{
    if (settings_)
        settings_->setValue(entry("ShowCmd"), showCmd == -1 || showCmd == 1 ? showCmd : 0);
}

QRect VqtWindowStateSettings::readRect()
{
    qint64 x, y, width, height;
    if (!settings_ || !readNumber(settings_, entry("X"), &x) || !readNumber(settings_, entry("Y"), &y)
        || !readNumber(settings_, entry("Width"), &width) || !readNumber(settings_, entry("Height"), &height))
        return defaultRect();
    // The old default marked a missing entry; every sum is checked before it becomes an int.
    if (x == INT_MIN || y == INT_MIN || width == INT_MIN || height == INT_MIN)
        return defaultRect();
    if (!fitsInt(x) || !fitsInt(y) || !fitsInt(width) || !fitsInt(height) || width < 0 || height < 0)
        return defaultRect();
    // Width + 1 and Height + 1 are the rectangle's width and height, which must be ints too.
    if (!fitsInt(x + width) || !fitsInt(y + height) || !fitsInt(width + 1) || !fitsInt(height + 1))
        return defaultRect();
    return QRect(QPoint(int(x), int(y)), QPoint(int(x + width), int(y + height)));
}

void VqtWindowStateSettings::writeRect(const QRect& rect)
{
    if (!settings_)
        return;
    settings_->setValue(entry("X"), rect.left());
    settings_->setValue(entry("Y"), rect.top());
    settings_->setValue(entry("Width"), qint64(rect.right()) - rect.left());
    settings_->setValue(entry("Height"), qint64(rect.bottom()) - rect.top());
}

QRect VqtWindowStateSettings::defaultRect()
{
    QSize screen(800, 600);
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screen = primary->geometry().size();
    const int w = screen.width(), h = screen.height();
    return QRect(QPoint(w / 8, h / 8), QPoint(int(qint64(w) * 7 / 8), int(qint64(h) * 7 / 8)));
}

// Follows the window's normal geometry. A plain filter object without a parent: the window state
// owns it.
class VqtWindowState::Watcher : public QObject
{
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object == exposedHandle && event->type() == QEvent::Expose && exposedHandle->isExposed()) {
            showTransientsAgain();
            return false;
        }
        if (object != window)
            return false;
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // Full screen, like maximized, is a state the window leaves for its normal geometry.
            if (!(window->windowState() & kNotNormal)) {
                normalGeometry = QRect(window->pos(), window->size());
                // Before it is shown the window may still change its size (its minimum size).
                if (!window->isVisible())
                    restoredSize = window->size();
            }
            fitFrame();
            break;
        case QEvent::Hide:
            recreating = false;
            break;
        case QEvent::Show:
            recreating = false;
            if (!shownOnce) {
                shownOnce = true;
                showOwnWindowsAgainOnceExposed();
            }
            fitFrame();
            break;
        case QEvent::WindowStateChange:
        case QEvent::WindowActivate:
            fitFrame();
            break;
        case QEvent::WinIdChange:
            keepStateThroughRecreation();
            break;
        default:
            break;
        }
        return false;
    }

    // The toolkit may make a shown window's native window again, without hiding the window: Qt 6.4
    // does so when the first OpenGL widget joins a window that was composed without OpenGL (the
    // 3-D view), to give it a surface of the other type. The new native window would start in the
    // normal state at the size the window had, maximized or not, and the window manager would
    // show it so: a maximized window would lose its state, and its normal geometry with it. The old
    // one goes first (its id 0 arrives while the window is not created), then the new one is made
    // (its id arrives before the window system shows it). Between the two the window takes its
    // normal geometry, placed by its frame as at its first show, and the new native window takes
    // the show state of the old one before it is shown.
    void keepStateThroughRecreation()
    {
        if (!window->isVisible()) {
            recreating = false;
            return;
        }
        if (!window->internalWinId()) {
            if (window->testAttribute(Qt::WA_WState_Created))
                return;
            recreating = true;
            recreatedStates = window->windowState() & ~Qt::WindowActive;
            if (recreatedStates & kNotNormal) {
                // Not created, the window takes the geometry as the window system is to make it:
                // the frame's corner, which the window manager keeps as the normal state's.
                window->resize(normalGeometry.size());
                window->move(normalGeometry.topLeft());
            }
            return;
        }
        if (!recreating)
            return;
        recreating = false;
        QWindow* handle = window->windowHandle();
        if (!handle)
            return;
        handle->setWindowStates(recreatedStates);
        // The window's own windows (floating dock windows, tool windows, dialogs) stood above the
        // old native window as its transients, and lost it with it: they belong to the new one,
        // or the window system would put them behind it.
        for (QWidget* child : window->findChildren<QWidget*>()) {
            QWindow* own = child->isWindow() ? child->windowHandle() : nullptr;
            if (own && own->transientParent() != handle)
                own->setTransientParent(handle);
        }
        showOwnWindowsAgainOnceExposed();
    }

    // The platform tells the window system whose transient a window is as it shows the window, and
    // a window manager takes a window for the transient of one it manages only: a floating dock
    // window or tool bar shown before the window was on the screen (the dock layout is restored
    // before the window shows at a start), or while its native window was made again, would stand
    // below the window, and stay there when the window is raised. Such windows are shown again once
    // the window is exposed, so that the window system keeps them above it. Only these: a dialog
    // hidden in exec() would end it.
    void showOwnWindowsAgainOnceExposed()
    {
        transients.clear();
        for (QWidget* child : window->findChildren<QWidget*>()) {
            if (child->isWindow() && child->isVisible()
                && (qobject_cast<QDockWidget*>(child) || qobject_cast<QToolBar*>(child)))
                transients << child;
        }
        QWindow* handle = window->windowHandle();
        if (transients.isEmpty() || !handle)
            return;
        if (exposedHandle)
            exposedHandle->removeEventFilter(this);
        exposedHandle = handle;
        handle->installEventFilter(this);
    }

    void showTransientsAgain()
    {
        exposedHandle->removeEventFilter(this);
        exposedHandle = nullptr;
        for (const QPointer<QWidget>& child : std::exchange(transients, {})) {
            if (child && child->isVisible() && child->isWindow()) {
                child->hide();
                child->show();
            }
        }
    }

    // The fit at construction could not count the frame, which the window system adds around the
    // client area once the window is shown: the first time the shown window stands in the normal
    // state, framed, at the size it was given before it was shown, it is fitted again with it.
    // A window shown maximized or minimized waits until it is restored: the window system tells
    // of the normal state before it brings back the size from before (and the frame of the
    // normal state), and only that size shows the restored window. The fit runs from the event
    // loop, once the window system has finished the change whose event told of it.
    void fitFrame()
    {
        if (!framePending || fitQueued || !frameReady())
            return;
        fitQueued = true;
        QTimer::singleShot(0, this, [this] {
            fitQueued = false;
            if (!framePending || !frameReady())
                return;
            framePending = false;
            const QMargins frame = frameMargins(window);
            QWindow* handle = window->windowHandle();
            // The frame's corner and the client's size, as they are stored.
            const QRect current(handle->framePosition(), handle->size());
            const QRect fitted = Vqt::fitWindowToArea(current, frame,
                availableArea(
                    current.adjusted(0, 0, frame.left() + frame.right(), frame.top() + frame.bottom())));
            if (fitted != current)
                handle->setGeometry(fitted.translated(frame.left(), frame.top()));
        });
    }

    // Shown, in the normal state, at the size it had before it was shown, and framed.
    bool frameReady() const
    {
        const QWindow* handle = window ? window->windowHandle() : nullptr;
        return handle && window->isVisible() && !(window->windowState() & kNotNormal)
            && handle->size() == restoredSize && !handle->frameMargins().isNull();
    }

    bool fitQueued = false;
    bool framePending = false;
    // The native window went while the window was shown; the new one takes these states.
    bool recreating = false;
    Qt::WindowStates recreatedStates;
    // The window has been shown.
    bool shownOnce = false;
    // The window's floating windows, to be shown again once the window is exposed.
    QList<QPointer<QWidget>> transients;
    QPointer<QWindow> exposedHandle;
    // The size the window was given at construction, or took before it was first shown.
    QSize restoredSize;
    bool ownsStorage = false;
    VqtWindowStateStorage* storage = nullptr;
    QPointer<QWidget> window;
    QRect normalGeometry = QRect(QPoint(0, 0), QPoint(-1, -1));
};

VqtWindowState::VqtWindowState(QWidget* window, const char* key, VqtWindowStateStorage* storage)
    : watcher_(new Watcher)
{
    watcher_->ownsStorage = !storage;
    watcher_->storage = storage ? storage : new VqtWindowStateSettings(key);
    watcher_->window = window;
    if (!window)
        return;
    // Whatever the storage holds (a damaged or hand-edited settings file), the window fits the
    // screen: a stored size far beyond it would also make the toolkit allocate a backing store of
    // that size.
    const QRect stored = watcher_->storage->readRect();
    const QRect rect = Vqt::fitWindowToArea(stored, frameMargins(window), availableArea(stored));
    watcher_->normalGeometry = rect;
    window->resize(rect.size());
    window->move(rect.topLeft());
    watcher_->framePending = true;
    watcher_->restoredSize = rect.size();
    window->installEventFilter(watcher_);
}

VqtWindowState::~VqtWindowState()
{
    // A window already gone (its owner broke the order above) leaves the stored state as it was.
    if (QWidget* window = watcher_->window) {
        window->removeEventFilter(watcher_);
        int showCmd = 0;
        QRect rect(QPoint(0, 0), QPoint(-1, -1));
        if (window->isMinimized()) {
            showCmd = -1;
            rect = watcher_->normalGeometry;
        }
        if (window->isMaximized()) {
            showCmd = 1;
            rect = watcher_->normalGeometry;
        }
        watcher_->storage->writeShowCmd(showCmd);
        // A window that the window system made full screen comes back in the normal state, where
        // it was before.
        if (showCmd == 0)
            rect = window->isFullScreen() ? watcher_->normalGeometry : QRect(window->pos(), window->size());
        watcher_->storage->writeRect(rect);
    }
    if (watcher_->ownsStorage)
        delete watcher_->storage;
    delete watcher_;
}

void VqtWindowState::showWindow()
{
    QWidget* window = watcher_->window;
    if (!window)
        return;
    switch (watcher_->storage->readShowCmd()) {
    case -1:
        window->showMinimized();
        break;
    case 0:
        window->showNormal();
        break;
    default:
        window->showMaximized();
        break;
    }
}

VqtWindowStateStorage* VqtWindowState::storage() const
{
    return watcher_->storage;
}
