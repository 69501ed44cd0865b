#include "libvqt/vqt/splash_screen.h"

#include "libvqt/vqt/app.h"
#include "libvqt/vqt/resource_locator.h"
#include "libvqt/vqtcore/settings.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

namespace {

// A language folder holding the picture, and preference 4 as the test sets it.
class Splash : public testing::Test
{
protected:
    void SetUp() override
    {
        const QString base = vqt_test::scratchDir("splash");
        QDir().mkpath(base + "/1033");
        QFile text(base + "/1033/language.txt");
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("English\n");
        text.close();
        ASSERT_TRUE(QFile::copy(VYK_TEST_DATA "/bridge/rgb8.png", base + "/1033/splash.png"));
        Vqt::setLanguageBase(base);
    }
    void TearDown() override
    {
        VqtApp::instance()->settings()->setPreference(VqtPrefShowSplash, true);
        Vqt::setLanguageBase(vqt_test::appDir());
    }
};

TEST_F(Splash, PreferenceOffShowsNothing)
{
    VqtApp::instance()->settings()->setPreference(VqtPrefShowSplash, false);
    VqtSplashScreen splash("splash.png");
    EXPECT_FALSE(splash.isActive());
    splash.showFor(60000);
    EXPECT_FALSE(splash.isVisible());
    // Waiting would take the full minute; any machine returns in well under half of it.
    QElapsedTimer clock;
    clock.start();
    splash.finish(nullptr);
    EXPECT_LT(clock.elapsed(), 30000);
}

TEST_F(Splash, MissingPictureDisablesItSilently)
{
    VqtSplashScreen splash("absent.png");
    EXPECT_FALSE(splash.isActive());
    splash.showFor(60000);
    EXPECT_FALSE(splash.isVisible());
}

// Counts the show events of a widget.
class ShowEvents : public QObject
{
public:
    explicit ShowEvents(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Show;
        return false;
    }
};

TEST_F(Splash, ShowsThePictureUntilTheTimeIsOver)
{
    VqtSplashScreen splash("splash.png");
    ASSERT_TRUE(splash.isActive());
    EXPECT_EQ(splash.size(), QSize(13, 9));
    EXPECT_EQ(splash.windowTitle(), "VqtTest");
    // The toolkit runs the events as it shows a splash screen before the event loop runs: on a
    // loaded machine the short time can be over before showFor returns, and the picture gone
    // again. That it was shown is what the show event tells.
    ShowEvents shows(&splash);
    splash.showFor(50);
    EXPECT_EQ(shows.count, 1);
    splash.finish(nullptr);
    EXPECT_TRUE(splash.isClosed());
    EXPECT_FALSE(splash.isVisible());
}

TEST_F(Splash, AClickEndsFinishEarly)
{
    VqtSplashScreen splash("splash.png");
    ASSERT_TRUE(splash.isActive());
    splash.showFor(60000);
    QTimer::singleShot(
        50, &splash, [&splash] { QTest::mouseClick(&splash, Qt::LeftButton, {}, QPoint(3, 3)); });
    QElapsedTimer clock;
    clock.start();
    splash.finish(nullptr);
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_TRUE(splash.isClosed());
    EXPECT_FALSE(splash.isVisible());
}

// Quit while the picture is up: the main window closes, and finish returns with it although the
// picture's time runs on.
TEST_F(Splash, TheMainWindowClosingEndsFinish)
{
    VqtSplashScreen splash("splash.png");
    ASSERT_TRUE(splash.isActive());
    splash.showFor(600000);
    QWidget window;
    window.show();
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    // Should finish wait on, the picture's time is cut short so that the test fails, not hangs.
    bool timedOut = false;
    QTimer::singleShot(vqt_test::waitTimeoutMs, &splash, [&] {
        timedOut = true;
        splash.onClose();
    });
    splash.finish(&window);
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(splash.isVisible());
}

// The main window shows while the splash screen waits: a dialog the user opens from it then runs
// inside finish, and the picture goes when its time is over, not only when that dialog closes.
// The picture's time starts over once the dialog runs: a short time set before finish could be
// over before the dialog opens on a slow machine (already as showFor shows the picture, where the
// toolkit runs the events), and finish would return without it.
TEST_F(Splash, ADialogOpenedWhileItWaitsIsNotLeftUnderThePicture)
{
    VqtSplashScreen splash("splash.png");
    ASSERT_TRUE(splash.isActive());
    splash.showFor(60000);
    bool shownWhenTheDialogRuns = false;
    bool goneWhileTheDialogRuns = false;
    QTimer::singleShot(0, &splash, [&] {
        QDialog dialog;
        QTimer::singleShot(0, &dialog, [&] {
            shownWhenTheDialogRuns = splash.isVisible() && !splash.isClosed();
            splash.showFor(50);
            goneWhileTheDialogRuns = vqt_test::waitFor([&] { return !splash.isVisible(); });
            dialog.accept();
        });
        dialog.exec();
    });
    splash.finish(nullptr);
    EXPECT_TRUE(shownWhenTheDialogRuns);
    EXPECT_TRUE(goneWhileTheDialogRuns);
    EXPECT_TRUE(splash.isClosed());
    EXPECT_FALSE(splash.isVisible());
}

} // namespace
