#include "libvqt/vqt/window_state.h"

#include "libvqt/vqt/app.h"
#include "libvqt/vqt/dock_main_window.h"
#include "libvqt/vqt/dock_window.h"
#include "libvqt/vqtcore/settings.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

QSettings* settings()
{
    return VqtApp::instance()->settings();
}

// Every key of one window, removed before and after a test so each run starts without state.
class WindowState : public testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    void clear()
    {
        for (const char* suffix : { "ShowCmd", "X", "Y", "Width", "Height" })
            settings()->remove(QStringLiteral("/TestWnd") + suffix);
        settings()->remove(QStringLiteral("/Layout"));
    }
    static QVariant stored(const char* suffix)
    {
        return settings()->value(QStringLiteral("/TestWnd") + suffix);
    }
    static void store(int x, int y, int width, int height, int showCmd)
    {
        settings()->setValue("/TestWndX", x);
        settings()->setValue("/TestWndY", y);
        settings()->setValue("/TestWndWidth", width);
        settings()->setValue("/TestWndHeight", height);
        settings()->setValue("/TestWndShowCmd", showCmd);
    }
};

QRect threeQuarters()
{
    const QSize s = QGuiApplication::primaryScreen()->geometry().size();
    return QRect(QPoint(s.width() / 8, s.height() / 8), QPoint(s.width() * 7 / 8, s.height() * 7 / 8));
}

TEST_F(WindowState, WithoutStoredStateTheMiddleThreeQuartersShowMaximized)
{
    QWidget window;
    VqtWindowState state(&window, "TestWnd");
    EXPECT_EQ(QRect(window.pos(), window.size()), threeQuarters());
    state.showWindow();
    EXPECT_TRUE(window.isMaximized());
}

TEST_F(WindowState, NormalWindowIsStoredRightMinusLeftAndComesBackExactly)
{
    {
        QWidget window;
        VqtWindowState state(&window, "TestWnd");
        state.showWindow();
        window.showNormal();
        // A size that fits the screen of the test platform: a larger one would be fitted to it.
        window.setGeometry(QRect(window.geometry().topLeft(), QSize(640, 480)));
        window.move(10, 20);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(stored("X").toInt(), 10);
    EXPECT_EQ(stored("Y").toInt(), 20);
    EXPECT_EQ(stored("Width").toInt(), 639);
    EXPECT_EQ(stored("Height").toInt(), 479);
    EXPECT_EQ(stored("ShowCmd").toInt(), 0);

    // The next run.
    QWidget window;
    VqtWindowState state(&window, "TestWnd");
    state.showWindow();
    EXPECT_FALSE(window.isMaximized());
    EXPECT_EQ(window.pos(), QPoint(10, 20));
    EXPECT_EQ(window.size(), QSize(640, 480));
}

// Maximized or full screen (which the window system may set) at the end, the window stores the
// geometry it had before; full screen comes back in the normal state.
TEST_F(WindowState, ClosingMaximizedOrFullScreenKeepsTheGeometryFromBefore)
{
    struct Case {
        bool fullScreen;
        int showCmd;
    };
    for (const Case c : { Case { false, 1 }, Case { true, 0 } }) {
        SCOPED_TRACE(c.fullScreen);
        store(30, 40, 499, 299, 0);
        {
            QWidget window;
            VqtWindowState state(&window, "TestWnd");
            state.showWindow();
            window.move(50, 60);
            QCoreApplication::processEvents();
            if (c.fullScreen)
                window.showFullScreen();
            else
                window.showMaximized();
            QCoreApplication::processEvents();
            ASSERT_TRUE(c.fullScreen ? window.isFullScreen() : window.isMaximized());
            ASSERT_NE(window.size(), QSize(500, 300));
        }
        EXPECT_EQ(stored("ShowCmd").toInt(), c.showCmd);
        EXPECT_EQ(stored("X").toInt(), 50);
        EXPECT_EQ(stored("Y").toInt(), 60);
        EXPECT_EQ(stored("Width").toInt(), 499);
        EXPECT_EQ(stored("Height").toInt(), 299);
    }
}

TEST_F(WindowState, StoredShowCommands)
{
    const struct {
        QVariant stored;
        int read;
    } cases[] = { { -1, -1 }, { 0, 0 }, { 1, 1 }, { 7, 1 }, { -2, 1 }, { "zero", 1 }, { QVariant(), 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        settings()->remove("/TestWndShowCmd");
        if (c.stored.isValid())
            settings()->setValue("/TestWndShowCmd", c.stored);
        VqtWindowStateSettings storage("TestWnd");
        EXPECT_EQ(storage.readShowCmd(), c.read);
    }
    for (int cmd : { -1, 0, 1, 5 }) {
        VqtWindowStateSettings("TestWnd").writeShowCmd(cmd);
        EXPECT_EQ(stored("ShowCmd").toInt(), cmd == 5 ? 0 : cmd);
    }

    settings()->setValue("/TestWndShowCmd", 7);
    QWidget window;
    VqtWindowState state(&window, "TestWnd");
    state.showWindow();
    EXPECT_TRUE(window.isMaximized());
}

// Values that do not make a rectangle in int arithmetic give the default geometry, never a window
// of an overflowed size.
TEST_F(WindowState, HostileGeometryGivesTheDefault)
{
    const struct {
        const char* x;
        const char* y;
        const char* width;
        const char* height;
        bool valid;
    } cases[] = {
        { "10", "20", "1023", "767", true },
        { "-5000", "-10", "0", "0", true },
        { "abc", "20", "1023", "767", false },
        { "10", "20", "", "767", false },
        { "2147483647", "0", "10", "10", false },
        { "0", "2147483000", "0", "1000", false },
        { "0", "0", "1099511627776", "10", false },
        { "0", "0", "10", "-18446744073709551617", false },
        { "0", "0", "-1", "10", false },
        { "0", "0", "10", "-2", false },
        { "-2147483648", "0", "10", "10", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " " + c.y + " " + c.width + " " + c.height);
        settings()->setValue("/TestWndX", c.x);
        settings()->setValue("/TestWndY", c.y);
        settings()->setValue("/TestWndWidth", c.width);
        settings()->setValue("/TestWndHeight", c.height);
        const QRect rect = VqtWindowStateSettings("TestWnd").readRect();
        if (c.valid) {
            EXPECT_EQ(rect.left(), QByteArray(c.x).toInt());
            EXPECT_EQ(rect.width(), QByteArray(c.width).toInt() + 1);
        } else {
            EXPECT_EQ(rect, threeQuarters());
        }
    }
}

TEST_F(WindowState, NullWindowOnlyHoldsItsStorage)
{
    auto* storage = new VqtWindowStateSettings("TestWnd");
    {
        VqtWindowState state(nullptr, "TestWnd", storage);
        EXPECT_EQ(state.storage(), storage);
        state.showWindow();
    }
    EXPECT_FALSE(stored("ShowCmd").isValid());
    delete storage; // a storage given by the caller stays the caller's
}

TEST(DockWindow, PreferredSizeShrinksButNeverEnlarges)
{
    VqtDockWindow dock("Images", nullptr, "images");
    EXPECT_EQ(dock.objectName(), "images");
    EXPECT_EQ(dock.windowTitle(), "Images");
    EXPECT_EQ(dock.preferredSize(), QSize(250, 160));
    dock.resize(200, 100);
    dock.setPreferredSize(400, 300);
    EXPECT_EQ(dock.size(), QSize(200, 100));
    EXPECT_EQ(dock.minimumSizeHint(), QSize(400, 300));
    dock.resize(500, 500);
    dock.setPreferredSize(300, 200);
    EXPECT_EQ(dock.size(), QSize(300, 200));
    // Its content's wish counts too.
    auto* content = new QLabel(QString(200, QLatin1Char('x')));
    dock.setWidget(content);
    EXPECT_GE(dock.sizeHint().width(), content->sizeHint().width());
}

TEST(DockWindow, FloatingSizeIsRememberedForTheSizeHint)
{
    QMainWindow window;
    auto* dock = new VqtDockWindow("Images", &window, "images");
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    window.show();
    dock->setFloating(true);
    dock->resize(420, 330);
    QCoreApplication::processEvents();
    EXPECT_EQ(dock->sizeHint(), QSize(420, 330));
    dock->setFloating(false);
    QCoreApplication::processEvents();
    dock->setFloating(true);
    EXPECT_EQ(dock->sizeHint(), QSize(420, 330));
}

TEST(DockWindow, FloatingDocksAreKeptOnTheDesktopDockedOnesNeverMove)
{
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    QMainWindow window;
    auto* floating = new VqtDockWindow("A", &window, "a");
    auto* docked = new VqtDockWindow("B", &window, "b");
    auto* inside = new VqtDockWindow("C", &window, "c");
    window.addDockWidget(Qt::LeftDockWidgetArea, floating);
    window.addDockWidget(Qt::LeftDockWidgetArea, docked);
    window.addDockWidget(Qt::RightDockWidgetArea, inside);
    window.show();
    QCoreApplication::processEvents();
    floating->setFloating(true);
    inside->setFloating(true);
    floating->resize(200, 100);
    inside->resize(200, 100);
    floating->move(desktop.right() + 300, desktop.top() - 50);
    inside->move(desktop.left() + 30, desktop.top() + 40);
    QCoreApplication::processEvents();
    const QPoint dockedAt = docked->pos();
    const QPoint insideAt = inside->frameGeometry().topLeft();

    Vqt::keepDockWindowsOnScreen(&window);
    QCoreApplication::processEvents();
    EXPECT_EQ(floating->frameGeometry().topLeft(), QPoint(desktop.right() - 200, desktop.top()));
    EXPECT_EQ(inside->frameGeometry().topLeft(), insideAt);
    EXPECT_EQ(docked->pos(), dockedAt);
    Vqt::keepDockWindowsOnScreen(nullptr);
}

// A main window as the program builds it: two docks named for the program, captions in the
// language of the day.
struct TwoDockWindow : VqtDockMainWindow {
    explicit TwoDockWindow(const QString& left, const QString& right)
        : VqtDockMainWindow("TestWnd")
    {
        setCentralWidget(new QWidget);
        first = new VqtDockWindow(left, this, "images");
        second = new VqtDockWindow(right, this, "history");
        addDockWidget(Qt::LeftDockWidgetArea, first);
        addDockWidget(Qt::LeftDockWidgetArea, second);
    }
    VqtDockWindow* first;
    VqtDockWindow* second;
};

TEST_F(WindowState, DockLayoutStoredUnderGermanCaptionsComesBackUnderEnglish)
{
    {
        TwoDockWindow window(QString::fromUtf8("Bilder"), QString::fromUtf8("Verlauf"));
        window.restoreDockLayout(); // nothing stored yet: the docks stay where they are
        window.show();
        window.addDockWidget(Qt::RightDockWidgetArea, window.second);
        window.first->hide();
        QCoreApplication::processEvents();
        ASSERT_TRUE(window.close());
    }
    EXPECT_FALSE(settings()->value("/Layout").toByteArray().isEmpty());

    TwoDockWindow window("Images", "History");
    EXPECT_EQ(window.dockWidgetArea(window.second), Qt::LeftDockWidgetArea);
    window.restoreDockLayout();
    EXPECT_EQ(window.dockWidgetArea(window.second), Qt::RightDockWidgetArea);
    EXPECT_TRUE(window.first->isHidden());
    EXPECT_EQ(window.second->windowTitle(), "History");
}

// A damaged or hand-edited settings file: whatever size and place it stores, the window is built
// on the screen's working area, not larger than it and not too small to grab, and nothing on the
// way overflows (a height of 2147483647 did in the rectangle's own arithmetic; 1024 x 767768 made
// a backing store of 3 GB). The first three are stored states found by fuzzing.
TEST_F(WindowState, DamagedStoredGeometryGivesAWindowThatFitsTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GE(area.width(), 320);
    ASSERT_GE(area.height(), 240);
    const struct {
        int showCmd;
        const char* x;
        const char* y;
        const char* width;
        const char* height;
    } cases[] = {
        { 1, "214747", "-21", "214831", "2147483647" },
        { 0, "10", "20", "1023", "767767" },
        { 0, "10", "201", "2", "1474831023" },
        { 0, "-2147483647", "-2147483647", "2147483646", "2147483646" },
        { 0, "2147483000", "2147483000", "100", "100" },
        { 0, "-900", "-700", "99", "99" },
        { 0, "50", "40", "0", "0" },
        { 1, "100000", "100000", "16777215", "16777215" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " " + c.y + " " + c.width + " " + c.height);
        settings()->setValue("/TestWndShowCmd", c.showCmd);
        settings()->setValue("/TestWndX", c.x);
        settings()->setValue("/TestWndY", c.y);
        settings()->setValue("/TestWndWidth", c.width);
        settings()->setValue("/TestWndHeight", c.height);
        // The main window as the program builds it, with its docks and their stored layout.
        TwoDockWindow window("Images", "History");
        const QRect built(window.pos(), window.size());
        EXPECT_TRUE(area.contains(built))
            << built.x() << "," << built.y() << " " << built.width() << "x" << built.height();
        EXPECT_GE(built.width(), 320);
        EXPECT_GE(built.height(), 240);
        window.restoreDockLayout();
        window.showWindow();
        QCoreApplication::processEvents();
        EXPECT_EQ(window.isMaximized(), c.showCmd == 1);
        // The position is the frame's, which the window system adds around the size.
        EXPECT_TRUE(area.contains(QRect(window.pos(), window.size())));
        window.showNormal();
        QCoreApplication::processEvents();
        EXPECT_TRUE(area.contains(QRect(window.pos(), window.size())));
        EXPECT_TRUE(window.close());
    }
}

// A stored state that fits is restored as it is, on any part of the working area.
TEST_F(WindowState, StoredGeometryThatFitsIsKept)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QRect& rect : { QRect(area.topLeft(), QSize(320, 240)), QRect(area.topLeft(), area.size()),
             QRect(area.right() - 399, area.bottom() - 299, 400, 300) }) {
        store(rect.x(), rect.y(), rect.width() - 1, rect.height() - 1, 0);
        QWidget window;
        VqtWindowState state(&window, "TestWnd");
        EXPECT_EQ(QRect(window.pos(), window.size()), rect);
    }
}

// The fit counts the frame the window system puts around the client area: the frame lies inside
// the working area, so nothing of the window (a status bar at its foot) is off the screen. The
// rectangles are as stored: the frame's corner and the client area's size.
TEST(WindowStateFit, TheFrameFitsTheWorkingArea)
{
    const QMargins none;
    const QMargins frame(4, 24, 4, 4);
    const QRect screen(0, 0, 1280, 1000);
    const struct {
        const char* what;
        QRect stored;
        QMargins margins;
        QRect area;
        QRect fitted;
    } cases[] = {
        { "taller than the screen, with a frame", QRect(10, 20, 1024, 767768), frame, screen,
            QRect(10, 0, 1024, 1000 - 28) },
        { "taller than the screen, frame not known", QRect(10, 20, 1024, 767768), none, screen,
            QRect(10, 0, 1024, 1000) },
        { "fits with its frame", QRect(100, 100, 640, 480), frame, screen, QRect(100, 100, 640, 480) },
        { "frame over the right and the bottom edge", QRect(1000, 900, 400, 300), frame, screen,
            QRect(1280 - 408, 1000 - 328, 400, 300) },
        { "client fits, its frame does not", QRect(0, 0, 1280, 1000), frame, screen, QRect(0, 0, 1272, 972) },
        { "working area beside and under others", QRect(1200, 0, 2000, 2000), QMargins(2, 20, 2, 2),
            QRect(1280, 30, 1024, 738), QRect(1280, 30, 1020, 716) },
        { "too small to grab", QRect(50, 40, 1, 1), frame, screen, QRect(50, 40, 320, 240) },
        { "area smaller than the least size", QRect(50, 40, 1, 1), frame, QRect(0, 0, 300, 200),
            QRect(0, 0, 292, 172) },
        { "margins below zero count as none", QRect(10, 20, 1024, 767768), QMargins(-5, -30, -5, -5), screen,
            QRect(10, 0, 1024, 1000) },
        { "frame wider than the area", QRect(10, 20, 100, 100), QMargins(5000, 5000, 5000, 5000), screen,
            QRect(0, 0, 1, 1) },
        { "corners at the ends of the int range",
            QRect(QPoint(-2147483647, -2147483647), QPoint(2147483646, 2147483646)), frame, screen,
            QRect(0, 0, 1272, 972) },
        { "no area", QRect(10, 20, 1024, 767768), frame, QRect(), QRect(10, 20, 1024, 767768) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect fitted = Vqt::fitWindowToArea(c.stored, c.margins, c.area);
        EXPECT_EQ(fitted, c.fitted) << fitted.x() << "," << fitted.y() << " " << fitted.width() << "x"
                                    << fitted.height();
        // Where the area holds the frame at all, it holds the whole window.
        const QRect withFrame
            = fitted.adjusted(0, 0, std::max(0, c.margins.left()) + std::max(0, c.margins.right()),
                std::max(0, c.margins.top()) + std::max(0, c.margins.bottom()));
        if (!c.area.isEmpty() && c.margins.left() < c.area.width()) {
            EXPECT_TRUE(c.area.contains(withFrame));
        }
    }
}

// A shown window: the toolkit's offscreen platform, as the window systems that frame a window,
// draws a frame around the client area once the window is shown. The damaged size of a settings
// file (1024 x 767768) gives a window whose frame fits the working area, whether it is shown normal
// or restored from maximized; the size that goes back into the settings is the one shown. The fit
// is made once: a window the user then moves partly off the screen stays there. What counts is the
// geometry the platform shows (the QWindow's), which the widget learns from its events.
TEST_F(WindowState, AShownWindowIsFittedWithItsFrameOnce)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (int showCmd : { 0, 1 }) {
        SCOPED_TRACE(showCmd);
        store(10, 20, 1023, 767767, showCmd);
        int shownHeight = 0;
        {
            TwoDockWindow window("Images", "History");
            window.showWindow();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            EXPECT_EQ(window.isMaximized(), showCmd == 1);
            window.showNormal();
            QWindow* shown = window.windowHandle();
            const QMargins frame = shown->frameMargins();
            ASSERT_FALSE(frame.isNull()) << "the platform draws no frame";
            // The fit runs from the event loop.
            EXPECT_TRUE(vqt_test::waitFor([&] { return area.contains(shown->frameGeometry()); }))
                << shown->frameGeometry().y() << " " << shown->frameGeometry().height();
            EXPECT_EQ(shown->frameGeometry().height(), area.height());
            EXPECT_EQ(shown->height(), area.height() - frame.top() - frame.bottom());
            shownHeight = shown->height();

            const QPoint aside(area.right() - 100, area.bottom() - 100);
            window.move(aside);
            EXPECT_TRUE(vqt_test::waitFor([&] { return shown->framePosition() == aside; }));
            vqt_test::settle();
            EXPECT_EQ(shown->framePosition(), aside);
            EXPECT_EQ(window.height(), shownHeight);
        }
        EXPECT_EQ(stored("Height").toInt(), shownHeight - 1);
    }
}

TEST_F(WindowState, DamagedDockLayoutLeavesTheDocks)
{
    for (const QVariant& layout : { QVariant(QByteArray("\x00\x00\x00\xff garbage", 13)), QVariant("text"),
             QVariant(QByteArray(4096, '\xff')), QVariant(12) }) {
        settings()->setValue("/Layout", layout);
        TwoDockWindow window("Images", "History");
        window.restoreDockLayout();
        EXPECT_EQ(window.dockWidgetArea(window.second), Qt::LeftDockWidgetArea);
        EXPECT_FALSE(window.first->isHidden());
    }
}

} // namespace
