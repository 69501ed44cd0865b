// The window state on an X server with a window manager, which frames a window only once it is
// mapped: the restored window's frame (title bar and borders included) fits the working area. The
// window manager is openbox, started on the test's own display; where it is not installed the
// cases are skipped (without a window manager the frame is the client area, which the unit tests
// cover with frames of given margins).
#include "libvqt/vqt/app.h"
#include "libvqt/vqt/window_state.h"
#include "libvqt/vqtcore/settings.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace {

QSettings* settings()
{
    return VqtApp::instance()->settings();
}

void store(int x, int y, int width, int height, int showCmd)
{
    settings()->setValue("/FramedWndX", x);
    settings()->setValue("/FramedWndY", y);
    settings()->setValue("/FramedWndWidth", width);
    settings()->setValue("/FramedWndHeight", height);
    settings()->setValue("/FramedWndShowCmd", showCmd);
}

class FramedWindowState : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!vqt_test::WindowManager::installed())
            GTEST_SKIP() << "openbox is not installed";
        ASSERT_TRUE(manager_.start()) << "openbox framed no window";
    }
    void TearDown() override
    {
        manager_.stop();
        for (const char* suffix : { "ShowCmd", "X", "Y", "Width", "Height" })
            settings()->remove(QStringLiteral("/FramedWnd") + suffix);
    }

    vqt_test::WindowManager manager_;
};

// The window as the platform shows it, frame included.
QRect framed(QWidget* window)
{
    return window->windowHandle()->frameGeometry();
}

// How a window shown maximized is brought back to its normal size.
enum class Restore { NotMaximized, ByTheProgram, ByTheTitleBar };

// A double click on the middle of the title bar, as the user gives it: the window manager restores
// the window itself and tells the program of the normal state before it brings the size back.
void doubleClickTitleBar(QWidget* window)
{
    const QRect frame = framed(window);
    const QPoint at(frame.center().x(), frame.top() + window->windowHandle()->frameMargins().top() / 2);
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
        { "mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat", "2", "--delay",
            "80", "1" });
    ASSERT_TRUE(xdotool.waitForFinished());
    ASSERT_EQ(xdotool.exitCode(), 0);
}

// A size far beyond the screen (a damaged settings file) gives a window whose frame, status bar
// and all, fits the working area, shown normal at once or restored after a start maximized; the
// size it stores back is the one it shows.
TEST_F(FramedWindowState, ADamagedSizeGivesAWindowWhoseFrameFitsTheWorkingArea)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* what;
        Restore restore;
    } cases[] = {
        { "shown normal", Restore::NotMaximized },
        { "shown maximized, restored by the program", Restore::ByTheProgram },
        { "shown maximized, restored by a double click on the title bar", Restore::ByTheTitleBar },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store(10, 20, 1023, 767767, c.restore == Restore::NotMaximized ? 0 : 1);
        int shownHeight = 0;
        {
            auto window = std::make_unique<QWidget>();
            VqtWindowState state(window.get(), "FramedWnd");
            state.showWindow();
            if (c.restore != Restore::NotMaximized) {
                ASSERT_TRUE(vqt_test::waitFor([&] {
                    return window->isMaximized() && !window->windowHandle()->frameMargins().isNull()
                        && framed(window.get()).height() == area.height();
                }));
                if (c.restore == Restore::ByTheProgram)
                    window->showNormal();
                else
                    doubleClickTitleBar(window.get());
            }
            EXPECT_TRUE(vqt_test::waitFor([&] {
                return !window->isMaximized() && !window->windowHandle()->frameMargins().isNull()
                    && framed(window.get()).height() == area.height()
                    && framed(window.get()).width() < area.width();
            })) << framed(window.get()).y()
                << " " << framed(window.get()).height();
            const QMargins frame = window->windowHandle()->frameMargins();
            EXPECT_FALSE(frame.isNull());
            EXPECT_TRUE(area.contains(framed(window.get())))
                << framed(window.get()).x() << "," << framed(window.get()).y() << " "
                << framed(window.get()).width() << "x" << framed(window.get()).height();
            EXPECT_EQ(window->windowHandle()->height(), area.height() - frame.top() - frame.bottom());
            EXPECT_EQ(window->windowHandle()->width(), 1024);
            // Where the window manager brings a restored window back is its own affair.
            if (c.restore == Restore::NotMaximized) {
                EXPECT_EQ(framed(window.get()).left(), 10);
            }
            shownHeight = window->windowHandle()->height();
            EXPECT_TRUE(vqt_test::waitFor([&] { return window->height() == shownHeight; }));
        }
        EXPECT_EQ(settings()->value("/FramedWndHeight").toInt(), shownHeight - 1);
    }
}

// A stored geometry whose frame fits comes back exactly, frame corner and client size.
TEST_F(FramedWindowState, AGeometryThatFitsWithItsFrameIsKept)
{
    store(100, 120, 639, 479, 0);
    QWidget window;
    VqtWindowState state(&window, "FramedWnd");
    state.showWindow();
    QWindow* shown = window.windowHandle();
    EXPECT_TRUE(vqt_test::waitFor([&] {
        return !shown->frameMargins().isNull() && shown->framePosition() == QPoint(100, 120);
    })) << shown->framePosition().x()
        << "," << shown->framePosition().y();
    vqt_test::settle();
    EXPECT_EQ(shown->framePosition(), QPoint(100, 120));
    EXPECT_EQ(shown->size(), QSize(640, 480));
}

} // namespace
