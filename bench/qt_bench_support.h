// The application object of the benchmarks that need Qt: made at the first call and kept to the end
// of the process (the platform plug-in cannot be torn down after main returns). Header-only.
#pragma once

#include <QApplication>

namespace bench_support {

enum class Platform {
    // The offscreen platform unless one was chosen (xcb under xvfb-run for the real window path).
    OffscreenUnlessChosen,
    // A display or a chosen platform; without either no application is made and the result is null.
    DisplayOrChosen,
};

inline QApplication* application(Platform platform = Platform::OffscreenUnlessChosen)
{
    static int argc = 1;
    static char name[] = "vyk_bench";
    static char* argv[] = { name, nullptr };
    static QApplication* app = nullptr;
    if (!app) {
        const bool chosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
        if (platform == Platform::DisplayOrChosen && !chosen && qEnvironmentVariableIsEmpty("DISPLAY"))
            return nullptr;
        if (!chosen && platform == Platform::OffscreenUnlessChosen)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
    }
    return app;
}

} // namespace bench_support
