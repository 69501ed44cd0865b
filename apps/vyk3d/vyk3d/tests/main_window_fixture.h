// The running main window for the tests of the window's parts: a fresh window on cleared settings
// without the splash, shown and exposed, and the helpers that let its events run without sleeping.
#pragma once

#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/tests/frame_test_support.h"
#include "libvqt/vqtcore/settings.h"

#include <gtest/gtest.h>

#include <QSize>
#include <QTest>

#include <memory>

namespace frame_test {

using vqt_test::settle;
using vqt_test::waitFor;
using vqt_test::waitTimeoutMs;
using vqt_test::windowTimeoutMs;

// How a test wants its window.
struct WindowSetup {
    // Laid out from the (cleared) settings as on a program start, else only shown.
    bool restoreSettings = true;
    // The window's size after the restore, when valid.
    QSize size;
    // The start choice dialog offered when the window starts.
    bool startChoice = true;
    // The settings cleared first; else the window starts on those the test wrote.
    bool clearSettings = true;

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
    WindowSetup& keepingSettings()
    {
        clearSettings = false;
        return *this;
    }
};

// A fresh window (on cleared settings unless told) without the splash screen, shown and exposed.
inline std::unique_ptr<VMainWindow> openMainWindow(const WindowSetup& setup = WindowSetup())
{
    loadApplication();
    if (setup.clearSettings)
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
    Vqt::keepGlDriverLoaded();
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
