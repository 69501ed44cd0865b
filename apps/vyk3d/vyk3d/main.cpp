// The program's entry: answers "--help" and "--version" without starting anything, keeps the
// process to one heap, brings the modules up, loads the translations, refuses displays it cannot
// serve, shows the splash screen while the main window is built, restores the window and runs the
// event loop. Exit codes: 2 translations missing or an unknown option, 3 the colour-depth warning
// was rejected, 4 no OpenGL; otherwise the event loop's result. A program whose reads of photographs
// still run at its end ends at once, without tearing down what they use.
#include "apps/vyk3d/vyk3d/frame/application.h"
#include "apps/vyk3d/vyk3d/frame/dlg_checkmessagebox.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "libvqt/vqt/gl_driver.h"
#include "libvqt/vqt/help.h"
#include "libvqt/vqt/message_box.h"
#include "libvqt/vqt/resource_locator.h"
#include "libvqt/vqt/splash_screen.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/pixmap_registry.h"
#include "libvqt/vqtcore/settings.h"
#include "libvyk/mem_heap.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QScreen>
#include <QSurfaceFormat>

#include <cstdio>
#include <memory>

// In a sanitizer build: the session bus connection that the xcb platform opens is never closed by
// the library, which is not a leak of this program.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace {

// OpenGL counts as available when a compatibility-profile context can be made current.
bool openGlAvailable()
{
    QSurfaceFormat format;
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid())
        return false;
    const bool current = context.makeCurrent(&surface);
    if (current)
        context.doneCurrent();
    return current;
}

int screenDepth()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything needs a display.
    const Vyk3dApp::CommandLine line = Vyk3dApp::readCommandLine(argc, argv);
    const int answered = Vyk3dApp::answerCommandLine(line, argc > 0 ? argv[0] : nullptr, stdout, stderr);
    if (answered >= 0)
        return answered;
    // Before any thread allocates: the pipeline's threads make the project's pixel stores, and in
    // one heap New and Open can give every one of them back.
    vyk_mem_use_one_heap();
    Vyk3dApp::initLibrary();
    // The names after "--" are not in argv: the toolkit cannot take them for its options.
    VApplication app(argc, argv);
    Vyk3dApp::addStartFiles(&app, line);
    auto hidden = std::make_unique<QWidget>();
    hidden->setWindowIcon(Vqt::pixmap("libvyk3d", "app"));

    VqtApp::addTranslationFile(QStringLiteral("qt.qm"));
    VqtApp::addTranslationFile(QStringLiteral("app.qm"));
    if (!app.loadTranslations().isEmpty()) {
        app.reportMissingTranslations(hidden.get(), app.appName());
        return 2;
    }

    // Help before the first box that offers it: the warning about the colour depth below has a
    // Help button. The help folder is the one of the languages just loaded.
    auto* help = static_cast<VqtHtmlHelp*>(VqtHelp::instance());
    help->setNoHelpMessage(app.appName(), Vqt::translate("GUI_Common:NoHelp_MSG"));
    help->setHelpFile(VqtLanguageFolderLocator::instance()->findDirectory(QStringLiteral("help")));
    help->installLauncher();

    VqtSettings* settings = app.settings();
    if (settings->preference(VqtPrefCheckBitPlanes) && screenDepth() < 24) {
        VCheckMessageBox box(app.appName(), Vqt::preferenceMessage(VqtPrefCheckBitPlanes),
            Vqt::preferenceHelp(VqtPrefCheckBitPlanes), 1, 0x2, hidden.get(), nullptr, true,
            Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
        const int result = box.exec();
        if (!box.showAgain())
            settings->setPreference(VqtPrefCheckBitPlanes, false);
        if (result == 0)
            return 3;
    }

    if (!openGlAvailable()) {
        Vqt::critical(hidden.get(), app.appName(), Vqt::translate("DLG_Pref:NoOpenGL_MSG"));
        return 4;
    }

    auto splash = std::make_unique<VqtSplashScreen>(QStringLiteral("splash.png"));
    splash->setWindowIcon(Vqt::pixmap("libvyk3d", "app"));
    splash->showFor(5000);

    auto window = std::make_unique<VMainWindow>();
    window->restoreSettings();
    splash->finish(window.get());
    QObject::connect(&app, &VqtApp::qsignalOpenFile, window.get(), qOverload<const QString&>(&VMainWindow::open));
    app.setMainWidget(window.get());
    splash.reset();

    // Quit during the start (while the splash picture was up, or the project of the command line
    // loaded) has closed the window: the start ends there, and the program with it, as no window
    // is left whose close would end the event loop.
    if (!window->isClosed()) {
        if (app.hasStartFiles())
            window->open(app.startFiles().first());
        else
            app.showStartChoice();
    }
    const int result = window->isClosed() ? 0 : app.exec();
    window.reset();
    hidden.reset();
    Vqt::keepGlDriverLoaded();
    // Reads that a cancel left behind may still be decoding, and one may never return: the end
    // does not wait for them, and tears down nothing they use.
    app.endNowIfJobsRemain(result);
    return result;
}
