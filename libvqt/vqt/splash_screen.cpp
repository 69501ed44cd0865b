#include "libvqt/vqt/splash_screen.h"

#include "libvqt/vqt/app.h"
#include "libvqt/vqt/resource_locator.h"
#include "libvqt/vqtcore/settings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>

VqtSplashScreen::VqtSplashScreen(const QString& pictureName)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("VqtSplashScreen"));
    VqtApp* app = VqtApp::instance();
    active_ = app && app->settings() && app->settings()->preference(VqtPrefShowSplash);
    if (!active_)
        return;
    picture_ = VqtLanguageFolderLocator::instance()->loadImage(pictureName);
    if (picture_.isNull()) {
        active_ = false;
        return;
    }
    resize(picture_.width(), picture_.height());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->geometry();
        move((r.left() + r.right()) / 2 - width() / 2, (r.top() + r.bottom()) / 2 - height() / 2);
    }
    setWindowTitle(app->appName());
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &VqtSplashScreen::onClose);
}

VqtSplashScreen::~VqtSplashScreen() = default;

bool VqtSplashScreen::isActive() const
{
    return active_;
}

bool VqtSplashScreen::isClosed() const
{
    return closed_;
}

void VqtSplashScreen::showFor(int ms)
{
    if (!active_)
        return;
    timer_.start(ms);
    shown_ = true;
    show();
}

void VqtSplashScreen::finish(QWidget* mainWindow)
{
    if (!active_ || !shown_)
        return;
    // A main window shown by now that closes while the picture is up (the user quit) ends the
    // wait: the start ends with it.
    const QPointer<QWidget> window(mainWindow);
    const bool watched = window && window->isVisible();
    while (!closed_ && !(watched && (!window || !window->isVisible())))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    hide();
}

void VqtSplashScreen::onClose()
{
    closed_ = true;
    // At once, not only when finish returns: a dialog the user opened from the main window while
    // finish waited runs its own event loop, and it must not stay under the picture.
    hide();
}

void VqtSplashScreen::mousePressEvent(QMouseEvent*)
{
    if (active_)
        onClose();
}

void VqtSplashScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}
