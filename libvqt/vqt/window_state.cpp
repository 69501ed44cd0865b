#include "libvqt/vqt/window_state.h"

#include "libvqt/vqt/app.h"
#include "libvqt/vqtcore/settings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <climits>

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

// The stored normal geometry made to fit the working area: at most its size, at least the
// minimum (or the whole area, where that is smaller), moved inside it. Everything is computed in
// 64 bits from the corners, so no stored value can overflow on the way; the result is a
// rectangle whose every int accessor is exact. A rectangle that fits is returned as it is.
QRect fitToScreen(const QRect& rect)
{
    const QRect area = availableArea(rect);
    const qint64 width = bounded(
        qint64(rect.right()) - rect.left() + 1, std::min(kMinimumWidth, area.width()), area.width());
    const qint64 height = bounded(
        qint64(rect.bottom()) - rect.top() + 1, std::min(kMinimumHeight, area.height()), area.height());
    const qint64 x = bounded(rect.left(), area.left(), qint64(area.left()) + area.width() - width);
    const qint64 y = bounded(rect.top(), area.top(), qint64(area.top()) + area.height() - height);
    return QRect(int(x), int(y), int(width), int(height));
}

} // namespace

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
        if (object == window && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            if (!(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
                normalGeometry = QRect(window->pos(), window->size());
        }
        return false;
    }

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
    const QRect rect = fitToScreen(watcher_->storage->readRect());
    watcher_->normalGeometry = rect;
    window->resize(rect.size());
    window->move(rect.topLeft());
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
        if (showCmd == 0)
            rect = QRect(window->pos(), window->size());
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
