// The main window's state through the first show of the 3-D view, under a window manager. The
// OpenGL scene widget joins the window only then (V3dView), and the toolkit (Qt 6.4) makes the
// window's native window again for it, to give it an OpenGL surface: the window must keep its show
// state (maximized: the window manager's _NET_WM_STATE says so), its normal geometry and its place,
// store them at its end, and a window made on those settings (the next start) must come back so.
// The window manager is openbox on the test's own display; where it is not installed the cases are
// skipped (without a window manager nothing maximizes a window).
#include "apps/vyk3d/vyk3d/3dwgt/v3d_view.h"
#include "apps/vyk3d/vyk3d/3dwgt/v3d_wgt.h"
#include "apps/vyk3d/vyk3d/tests/main_window_fixture.h"
#include "libvqt/vqt/window_state.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include <memory>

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

    std::unique_ptr<VMainWindow> window;

private:
    vqt_test::WindowManager manager_;
};

// The bug as filed: a maximized window whose native window was made again came up in the normal
// state at the screen's size, and stored ShowCmd 0 with that size.
TEST_F(WindowStateThrough3dView, AMaximizedWindowStaysMaximizedAndTheNextStartIsMaximized)
{
    store(100, 80, 900, 600, 1);
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(waitFor([&] { return shownMaximized(window.get()); }))
        << netWmState(window.get()).toStdString();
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
    store(100, 80, 900, 600, 1);
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(waitFor([&] { return shownMaximized(window.get()); }));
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
    store(100, 80, 900, 600, 0);
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(waitFor([&] { return atTheStoredPlace(window.get()); })) << placeOf(window.get());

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
    store(100, 80, 900, 600, 0);
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(waitFor([&] { return atTheStoredPlace(window.get()); })) << placeOf(window.get());
    QDockWidget* dock = window->findChild<QDockWidget*>();
    ASSERT_TRUE(dock);
    dock->setFloating(true);
    ASSERT_TRUE(waitFor([&] { return dock->isVisible() && standsAbove(dock, window.get()); }))
        << transientFor(dock).toStdString() << " " << managedStacking().toStdString();
    const QPoint place = dock->pos();

    ASSERT_NO_FATAL_FAILURE(show3dView());
    EXPECT_TRUE(waitFor([&] { return dock->isVisible() && standsAbove(dock, window.get()); }))
        << hexId(window.get()).toStdString() << " " << transientFor(dock).toStdString() << " "
        << managedStacking().toStdString();
    EXPECT_TRUE(dock->isFloating());
    EXPECT_EQ(dock->pos(), place);
}

} // namespace
