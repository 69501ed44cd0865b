#include "libvqt/vqt/window_state.h"

#include "libvqt/vqt/app.h"
#include "libvqt/vqt/dock_main_window.h"
#include "libvqt/vqt/dock_window.h"
#include "libvqt/vqtcore/settings.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWidget>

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
        window.setGeometry(QRect(window.geometry().topLeft(), QSize(1024, 768)));
        window.move(10, 20);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(stored("X").toInt(), 10);
    EXPECT_EQ(stored("Y").toInt(), 20);
    EXPECT_EQ(stored("Width").toInt(), 1023);
    EXPECT_EQ(stored("Height").toInt(), 767);
    EXPECT_EQ(stored("ShowCmd").toInt(), 0);

    // The next run.
    QWidget window;
    VqtWindowState state(&window, "TestWnd");
    state.showWindow();
    EXPECT_FALSE(window.isMaximized());
    EXPECT_EQ(window.pos(), QPoint(10, 20));
    EXPECT_EQ(window.size(), QSize(1024, 768));
}

TEST_F(WindowState, ClosingMaximizedKeepsTheGeometryFromBefore)
{
    store(30, 40, 499, 299, 0);
    {
        QWidget window;
        VqtWindowState state(&window, "TestWnd");
        state.showWindow();
        window.move(50, 60);
        QCoreApplication::processEvents();
        window.showMaximized();
        QCoreApplication::processEvents();
        ASSERT_TRUE(window.isMaximized());
        ASSERT_NE(window.size(), QSize(500, 300));
    }
    EXPECT_EQ(stored("ShowCmd").toInt(), 1);
    EXPECT_EQ(stored("X").toInt(), 50);
    EXPECT_EQ(stored("Y").toInt(), 60);
    EXPECT_EQ(stored("Width").toInt(), 499);
    EXPECT_EQ(stored("Height").toInt(), 299);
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
