// The running main window for the tests of the window's parts: a fresh window on cleared settings
// without the splash, shown and exposed, and the helpers that let its events run without sleeping.
#pragma once

#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/tests/frame_test_support.h"
#include "libvqt/vqt/settings.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QSize>
#include <QTest>

#include <memory>

namespace frame_test {

// Generous bounds for a loaded machine running the sanitizer build: a wait ends as soon as its
// condition holds, so only a failing test ever takes this long.
constexpr int windowTimeoutMs = 30000;
constexpr int waitTimeoutMs = 20000;

namespace detail {
// Counts every event delivered in this thread while it is installed on the application.
class EventCounter : public QObject
{
public:
    EventCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~EventCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int take()
    {
        const int n = count_;
        count_ = 0;
        return n;
    }

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        ++count_;
        return false;
    }

private:
    int count_ = 0;
};
} // namespace detail

// Delivers what the last step set off in this thread (queued calls, layouts, repaints, deferred
// deletes) until two passes in a row deliver nothing, or limitMs passed. It does not wait for
// timers that are not due nor for other threads: wait for their results with waitFor.
inline void settle(int limitMs = 5000)
{
    detail::EventCounter counter;
    const QDeadlineTimer deadline(limitMs);
    int quiet = 0;
    while (quiet < 2 && !deadline.hasExpired()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        quiet = counter.take() == 0 ? quiet + 1 : 0;
    }
}

// Runs the events until the condition holds; false if it still does not after timeoutMs.
template <class Condition> bool waitFor(Condition condition, int timeoutMs = waitTimeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// How a test wants its window.
struct WindowSetup {
    // Laid out from the (cleared) settings as on a program start, else only shown.
    bool restoreSettings = true;
    // The window's size after the restore, when valid.
    QSize size;
    // The start choice dialog offered when the window starts.
    bool startChoice = true;

    WindowSetup& onlyShown()
    {
        restoreSettings = false;
        return *this;
    }
    WindowSetup& sized(const QSize& s)
    {
        size = s;
        return *this;
    }
    WindowSetup& withoutStartChoice()
    {
        startChoice = false;
        return *this;
    }
};

// A fresh window on cleared settings without the splash screen, shown and exposed.
inline std::unique_ptr<VMainWindow> openMainWindow(const WindowSetup& setup = WindowSetup())
{
    loadApplication();
    VqtApp::instance()->settings()->clear();
    VqtApp::instance()->settings()->setPreference(VqtPrefShowSplash, false);
    if (!setup.startChoice)
        VqtApp::instance()->settings()->setPreference(VqtPrefShowStartChoice, false);
    auto window = std::make_unique<VMainWindow>();
    if (setup.restoreSettings)
        window->restoreSettings();
    else
        window->show();
    if (setup.size.isValid())
        window->resize(setup.size);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), windowTimeoutMs));
    pinGlDriver();
    return window;
}

// The fixture of the window's tests: window and doc live for one test. A derived fixture passes
// its WindowSetup to the constructor and calls MainWindowTest::SetUp first in its own SetUp.
class MainWindowTest : public ::testing::Test
{
protected:
    explicit MainWindowTest(const WindowSetup& setup = WindowSetup())
        : setup_(setup)
    {
    }

    void SetUp() override
    {
        window = openMainWindow(setup_);
        ASSERT_FALSE(HasFailure()) << "the window did not show";
        doc = window->document();
    }
    void TearDown() override { window.reset(); }

    std::unique_ptr<VMainWindow> window;
    VDocument* doc = nullptr;

private:
    WindowSetup setup_;
};

} // namespace frame_test
