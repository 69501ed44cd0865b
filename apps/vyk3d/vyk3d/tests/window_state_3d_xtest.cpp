// The main window's state under a window manager, at a start and through the first show of the
// 3-D view. The OpenGL scene widget joins the window only then (V3dView), and the toolkit (Qt 6.4)
// makes the window's native window again for it, to give it an OpenGL surface: the window must keep
// its show state (maximized or full screen: the window manager's _NET_WM_STATE says so), its normal
// geometry and its place, store them at its end, and a window made on those settings (the next
// start) must come back so. Its floating dock windows stand above it, as restored at a start and
// through the 3-D view. The window manager is openbox on the test's own display; where it is not
// installed the cases are skipped (without a window manager nothing maximizes a window).
#include "apps/vyk3d/vyk3d/3dwgt/v3d_view.h"
#include "apps/vyk3d/vyk3d/3dwgt/v3d_wgt.h"
#include "apps/vyk3d/vyk3d/tests/main_window_fixture.h"
#include "libvqt/vqt/window_state.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDialog>
#include <QDockWidget>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

namespace {

using frame_test::settle;
using frame_test::waitFor;

QSettings* settings()
{
    return VqtApp::instance()->settings();
}

// The geometry as the window state stores it: the frame's corner and the client area's size less
// one, under the main window's empty key.
void store(int x, int y, int width, int height, int showCmd)
{
    settings()->clear();
    settings()->setValue("/X", x);
    settings()->setValue("/Y", y);
    settings()->setValue("/Width", width - 1);
    settings()->setValue("/Height", height - 1);
    settings()->setValue("/ShowCmd", showCmd);
}

int stored(const char* key)
{
    return settings()->value(QLatin1Char('/') + QLatin1String(key), -12345).toInt();
}

// What the window stored at its end: its show command and its normal geometry as store gives it.
void expectStored(int showCmd, int x, int y, int width, int height)
{
    EXPECT_EQ(stored("ShowCmd"), showCmd);
    EXPECT_EQ(stored("X"), x);
    EXPECT_EQ(stored("Y"), y);
    EXPECT_EQ(stored("Width"), width - 1);
    EXPECT_EQ(stored("Height"), height - 1);
}

// A property as xprop prints it: of the window's native window, or with no window of the root.
QString xprop(const char* property, const QWidget* window = nullptr)
{
    QProcess xprop;
    const QStringList which
        = window ? QStringList { "-id", QString::number(quint64(window->winId())) } : QStringList { "-root" };
    xprop.start(QStringLiteral("xprop"), which + QStringList { property });
    if (!xprop.waitForFinished())
        return QStringLiteral("(xprop did not finish)");
    return QString::fromLocal8Bit(xprop.readAllStandardOutput()).trimmed();
}

// The window manager's state of the window's native window.
QString netWmState(const QWidget* window)
{
    return xprop("_NET_WM_STATE", window);
}

// The window manager's stacking of the windows it manages, bottom first.
QString managedStacking()
{
    return xprop("_NET_CLIENT_LIST_STACKING");
}

// The window whose transient the window manager takes the window for.
QString transientFor(const QWidget* window)
{
    return xprop("WM_TRANSIENT_FOR", window);
}

QString hexId(const QWidget* window)
{
    return QStringLiteral("0x") + QString::number(quint64(window->winId()), 16);
}

// A window of the window's own stands above it, as the window manager's transient of it.
bool standsAbove(const QWidget* own, const QWidget* window)
{
    const QString stacking = managedStacking();
    const qsizetype below = stacking.indexOf(hexId(window) + QLatin1Char(','));
    const qsizetype above = stacking.indexOf(hexId(own));
    return transientFor(own).endsWith(hexId(window)) && below >= 0 && above > below;
}

// The window the window manager has made active (it says so once it has handled the focus change,
// after the raise of the same click).
bool activeByTheManager(const QWidget* window)
{
    return xprop("_NET_ACTIVE_WINDOW").endsWith(hexId(window));
}

// A click of the first button at a point of the widget, through the X server, as a user's: the
// window manager sees it.
void clickThroughTheServer(const QWidget* widget, const QPoint& at)
{
    const QPoint global = widget->mapToGlobal(at);
    QProcess::execute(QStringLiteral("xdotool"),
        { "mousemove", "--sync", QString::number(global.x()), QString::number(global.y()), "click", "1" });
}

// Asks the window manager to make the window full screen or to leave full screen, as a pager or a
// key binding does: a _NET_WM_STATE message to the root window. False without an X connection.
bool requestFullScreen(const QWidget* window, bool on)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    };
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = atom("_NET_WM_STATE");
    message.data.data32[0] = on ? 1 : 0; // add or remove
    message.data.data32[1] = atom("_NET_WM_STATE_FULLSCREEN");
    message.data.data32[3] = 2; // from a pager
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return true;
}

bool fullScreenByTheManager(const QWidget* window)
{
    return netWmState(window).contains("_NET_WM_STATE_FULLSCREEN");
}

bool maximizedByTheManager(const QWidget* window)
{
    const QString state = netWmState(window);
    return state.contains("_NET_WM_STATE_MAXIMIZED_VERT") && state.contains("_NET_WM_STATE_MAXIMIZED_HORZ");
}

bool framed(const QWidget* window)
{
    return window->windowHandle() && !window->windowHandle()->frameMargins().isNull();
}

// Maximized as the window says, framed, and maximized as the window manager says.
bool shownMaximized(const QWidget* window)
{
    return window->isMaximized() && framed(window) && maximizedByTheManager(window);
}

// Framed, with the frame's corner at 100,80 and the client area 900 x 600: the normal geometry the
// cases store.
bool atTheStoredPlace(const QWidget* window)
{
    return framed(window) && window->frameGeometry().topLeft() == QPoint(100, 80)
        && window->size() == QSize(900, 600);
}

std::string placeOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    return QStringLiteral("%1,%2 %3x%4 %5")
        .arg(frame.x())
        .arg(frame.y())
        .arg(window->width())
        .arg(window->height())
        .arg(netWmState(window))
        .toStdString();
}

class WindowStateThrough3dView : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!vqt_test::WindowManager::installed())
            GTEST_SKIP() << "openbox is not installed";
        if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            GTEST_SKIP() << "xprop is not installed";
        ASSERT_TRUE(manager_.start()) << "openbox framed no window";
    }
    void TearDown() override
    {
        window.reset();
        manager_.stop();
        settings()->clear();
    }

    // A window made on the settings as they are, as the program makes it at a start.
    void open()
    {
        window = frame_test::openMainWindow(frame_test::WindowSetup().withoutStartChoice().keepingSettings());
        ASSERT_TRUE(window);
    }

    // The 3-D step, as Ctrl+4 shows it once the project has photographs: the work area replaces the
    // start picture and the view stack shows the 3-D panel, whose scene widget joins the window.
    // Returns once the scene widget drew its first frame.
    void show3dView()
    {
        window->document()->setStep(3);
        window->showBkgndWgt(false);
        V3dWgt* scene = window->get3dView()->widget();
        ASSERT_TRUE(waitFor([&] { return scene->viewportWidth() != 0; })) << "the 3-D view drew no frame";
        settle();
    }

    // The window stands as a start on the normal geometry 100,80 900 x 600 and that show command
    // shows it: maximized, or framed at that place.
    bool shownAsStored(int showCmd) const
    {
        return showCmd == 1 ? shownMaximized(window.get()) : atTheStoredPlace(window.get());
    }

    // A start on the normal geometry 100,80 900 x 600 and the show command, once the window shows
    // so.
    void openAsStored(int showCmd)
    {
        store(100, 80, 900, 600, showCmd);
        ASSERT_NO_FATAL_FAILURE(open());
        ASSERT_TRUE(waitFor([&] { return shownAsStored(showCmd); })) << placeOf(window.get());
    }

    QDockWidget* imagesDock() const { return window->findChild<QDockWidget*>(QStringLiteral("imagelist")); }

    // The Images dock made floating, once the window manager has it above the window as the
    // window's transient; null, with a failure, otherwise.
    QDockWidget* floatImagesDock()
    {
        QDockWidget* dock = imagesDock();
        if (!dock) {
            ADD_FAILURE() << "no Images dock";
            return nullptr;
        }
        dock->setFloating(true);
        if (!waitFor([&] { return dock->isVisible() && standsAbove(dock, window.get()); })) {
            ADD_FAILURE() << "the floating dock is not above the window: " << transientFor(dock).toStdString()
                          << " " << managedStacking().toStdString();
            return nullptr;
        }
        return dock;
    }

    std::unique_ptr<VMainWindow> window;

private:
    vqt_test::WindowManager manager_;
};

// The bug as filed: a maximized window whose native window was made again came up in the normal
// state at the screen's size, and stored ShowCmd 0 with that size.
TEST_F(WindowStateThrough3dView, AMaximizedWindowStaysMaximizedAndTheNextStartIsMaximized)
{
    ASSERT_NO_FATAL_FAILURE(openAsStored(1));
    const WId before = window->winId();

    ASSERT_NO_FATAL_FAILURE(show3dView());
    // The window manager has had the new native window (where there is one) and answered.
    EXPECT_TRUE(waitFor([&] { return framed(window.get()) && maximizedByTheManager(window.get()); }))
        << "native window " << (window->winId() == before ? "kept" : "made again") << ": "
        << netWmState(window.get()).toStdString();
    EXPECT_TRUE(window->isMaximized());
    const QRect area = window->screen()->availableGeometry();
    EXPECT_EQ(window->frameGeometry().width(), area.width());
    EXPECT_EQ(window->frameGeometry().height(), area.height());

    window.reset();
    expectStored(1, 100, 80, 900, 600);

    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_TRUE(waitFor([&] { return shownMaximized(window.get()); }))
        << netWmState(window.get()).toStdString();
}

// The start of the fault as filed: no settings (a fresh home), so the window starts maximized over
// the default normal geometry, the middle three quarters of the screen.
TEST_F(WindowStateThrough3dView, AFirstStartStaysMaximizedAndStoresTheDefaultGeometry)
{
    settings()->clear();
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(waitFor([&] { return shownMaximized(window.get()); }))
        << netWmState(window.get()).toStdString();

    ASSERT_NO_FATAL_FAILURE(show3dView());
    EXPECT_TRUE(waitFor([&] { return framed(window.get()) && maximizedByTheManager(window.get()); }))
        << netWmState(window.get()).toStdString();
    EXPECT_TRUE(window->isMaximized());

    window.reset();
    const QRect normal = VqtWindowStateSettings::defaultRect();
    expectStored(1, normal.left(), normal.top(), normal.width(), normal.height());
}

// Restored after the 3-D view showed, the maximized window comes back at the normal geometry it
// had before: the window manager made the new native window at that geometry.
TEST_F(WindowStateThrough3dView, AMaximizedWindowRestoredAfterwardsComesBackAtItsNormalGeometry)
{
    ASSERT_NO_FATAL_FAILURE(openAsStored(1));
    ASSERT_NO_FATAL_FAILURE(show3dView());
    ASSERT_TRUE(waitFor([&] { return framed(window.get()) && maximizedByTheManager(window.get()); }))
        << netWmState(window.get()).toStdString();

    window->showNormal();
    EXPECT_TRUE(waitFor([&] {
        return !window->isMaximized() && !maximizedByTheManager(window.get())
            && atTheStoredPlace(window.get());
    })) << placeOf(window.get());

    window.reset();
    expectStored(0, 100, 80, 900, 600);
}

// A window in the normal state keeps its place and its size through the first show of the 3-D
// view, stores them, and the next start puts it there again.
TEST_F(WindowStateThrough3dView, ANormalWindowKeepsItsPlaceAndSize)
{
    ASSERT_NO_FATAL_FAILURE(openAsStored(0));

    ASSERT_NO_FATAL_FAILURE(show3dView());
    EXPECT_TRUE(waitFor([&] { return atTheStoredPlace(window.get()); })) << placeOf(window.get());
    EXPECT_FALSE(window->isMaximized());
    EXPECT_FALSE(maximizedByTheManager(window.get())) << netWmState(window.get()).toStdString();

    window.reset();
    expectStored(0, 100, 80, 900, 600);

    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_TRUE(waitFor([&] { return atTheStoredPlace(window.get()) && !window->isMaximized(); }))
        << placeOf(window.get());
}

// A floating dock window stands above the window as its transient, before the 3-D view and after
// it: the window manager would put it behind the new native window (out of sight behind a
// maximized one) if it stayed the transient of the old one.
TEST_F(WindowStateThrough3dView, AFloatingDockWindowStaysAboveTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(openAsStored(0));
    QDockWidget* dock = floatImagesDock();
    ASSERT_TRUE(dock);
    const QPoint place = dock->pos();

    ASSERT_NO_FATAL_FAILURE(show3dView());
    EXPECT_TRUE(waitFor([&] { return dock->isVisible() && standsAbove(dock, window.get()); }))
        << hexId(window.get()).toStdString() << " " << transientFor(dock).toStdString() << " "
        << managedStacking().toStdString();
    EXPECT_TRUE(dock->isFloating());
    EXPECT_EQ(dock->pos(), place);
}

// Full screen, which the window manager sets at a pager's or a key binding's request, is left for
// the normal geometry as maximized is: through the first show of the 3-D view, when full screen is
// left, at the window's end and at the next start. Before, the geometry the window had in full
// screen was taken for the normal one, and the new native window was made at the screen's size.
TEST_F(WindowStateThrough3dView, AFullScreenWindowKeepsItsNormalGeometry)
{
    for (const bool leftBeforeTheEnd : { true, false }) {
        SCOPED_TRACE(leftBeforeTheEnd);
        ASSERT_NO_FATAL_FAILURE(openAsStored(0));
        ASSERT_TRUE(requestFullScreen(window.get(), true));
        ASSERT_TRUE(waitFor([&] { return window->isFullScreen() && fullScreenByTheManager(window.get()); }))
            << placeOf(window.get());

        // The window manager has had the new native window and made it full screen (unframed).
        ASSERT_NO_FATAL_FAILURE(show3dView());
        ASSERT_TRUE(waitFor([&] { return window->isFullScreen() && fullScreenByTheManager(window.get()); }))
            << placeOf(window.get());
        if (leftBeforeTheEnd) {
            ASSERT_TRUE(requestFullScreen(window.get(), false));
            EXPECT_TRUE(waitFor([&] {
                return !window->isFullScreen() && !fullScreenByTheManager(window.get())
                    && atTheStoredPlace(window.get());
            })) << placeOf(window.get());
        }

        window.reset();
        expectStored(0, 100, 80, 900, 600);
        ASSERT_NO_FATAL_FAILURE(open());
        EXPECT_TRUE(waitFor([&] { return atTheStoredPlace(window.get()) && !window->isFullScreen(); }))
            << placeOf(window.get());
        window.reset();
    }
}

// The dock layout restores a floating dock window before the window is shown at a start: it must
// stand above the window all the same, normal and maximized, also after a click on the window
// (the window manager raises the window with its transients). Before, it was mapped before the
// window, and the window manager kept it below, out of sight behind a maximized window.
TEST_F(WindowStateThrough3dView, AFloatingDockWindowRestoredAtAStartStandsAboveTheWindow)
{
    for (const int showCmd : { 0, 1 }) {
        SCOPED_TRACE(showCmd);
        ASSERT_NO_FATAL_FAILURE(openAsStored(showCmd));
        QDockWidget* dock = floatImagesDock();
        ASSERT_TRUE(dock);
        // The user's quit: the dock layout and the window's state are stored.
        ASSERT_TRUE(window->close());
        window.reset();

        ASSERT_NO_FATAL_FAILURE(open());
        dock = imagesDock();
        ASSERT_TRUE(dock && dock->isFloating());
        ASSERT_TRUE(waitFor([&] { return shownAsStored(showCmd); })) << placeOf(window.get());
        ASSERT_TRUE(waitFor([&] { return dock->isVisible() && standsAbove(dock, window.get()); }))
            << hexId(window.get()).toStdString() << " " << transientFor(dock).toStdString() << " "
            << managedStacking().toStdString();

        // The dock window is clicked, then the window, away from the dock window.
        clickThroughTheServer(dock, dock->rect().center());
        ASSERT_TRUE(waitFor([&] { return activeByTheManager(dock); }));
        const QStatusBar* status = window->statusBar();
        QPoint inStatus(status->width() - 20, status->height() / 2);
        if (dock->frameGeometry().contains(status->mapToGlobal(inStatus)))
            inStatus.setX(20);
        clickThroughTheServer(status, inStatus);
        ASSERT_TRUE(waitFor([&] { return activeByTheManager(window.get()); }));
        EXPECT_TRUE(standsAbove(dock, window.get())) << managedStacking().toStdString();
        window.reset();
    }
}

// A dialog of the window's in exec() while the 3-D view first shows: the floating dock window is
// shown again above the new native window, and the dialog is left alone, still in exec() until it
// is answered. Before, every shown window of the window's own was hidden and shown again, which
// ended the dialog's exec() with Rejected.
TEST_F(WindowStateThrough3dView, ADialogInExecIsLeftAloneThroughThe3dView)
{
    ASSERT_NO_FATAL_FAILURE(openAsStored(0));
    QDockWidget* dock = floatImagesDock();
    ASSERT_TRUE(dock);
    V3dWgt* scene = window->get3dView()->widget();

    // Run from inside exec(): the 3-D step once the dialog shows, the answer once the scene has
    // drawn and the dock window stands above the window's native window (the new one).
    QDialog dialog(window.get());
    bool stepShown = false;
    bool answered = false;
    const QDeadlineTimer deadline(vqt_test::windowTimeoutMs);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (deadline.hasExpired()) {
            dialog.reject();
        } else if (!stepShown && dialog.isVisible()) {
            stepShown = true;
            window->document()->setStep(3);
            window->showBkgndWgt(false);
        } else if (stepShown && scene->viewportWidth() != 0 && dock->isVisible()
            && standsAbove(dock, window.get())) {
            answered = true;
            dialog.accept();
        }
    });
    poll.start(20);
    const int result = dialog.exec();
    poll.stop();
    EXPECT_TRUE(answered) << "exec() ended before the answer";
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
