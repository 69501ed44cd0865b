// Stored window state from hostile settings: the first five lines of the input are the entries
// ShowCmd, X, Y, Width and Height, the rest is the stored dock layout. Whatever they hold, the
// window must get a non-empty geometry inside the screen's working area and the layout must be
// read without harm; shown normal, the window with its frame (which the offscreen platform draws
// around the client area once it is shown) lies inside that area.
#include "libvqt/vqt/app.h"
#include "libvqt/vqt/dock_main_window.h"
#include "libvqt/vqt/dock_window.h"
#include "libvqt/vqtcore/settings.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <cstdlib>

namespace {

VqtApp* application()
{
    static VqtApp* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        const QString store = QDir::tempPath() + QStringLiteral("/vqt-window-state-fuzz");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store);
        static int argc = 1;
        static char name[] = "window_state_fuzz";
        static char* argv[] = { name, nullptr };
        return new VqtApp(QStringLiteral("VqtFuzz"), QStringLiteral("vyk.example"), QStringLiteral("1"),
            QStringLiteral("0"), QStringLiteral("0000"), argc, argv);
    }();
    return app;
}

} // namespace

// The application object lives until the process ends (the toolkit cannot be torn down from an
// exit handler), so the font cache it keeps is still held then.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QSettings* settings = application()->settings();
    QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const char* suffixes[] = { "ShowCmd", "X", "Y", "Width", "Height" };
    for (const char* suffix : suffixes) {
        const qsizetype end = input.indexOf('\n');
        const QByteArray field = end < 0 ? input : input.left(end);
        input = end < 0 ? QByteArray() : input.mid(end + 1);
        settings->setValue(QStringLiteral("/FuzzWnd") + QLatin1String(suffix), QString::fromUtf8(field));
    }
    settings->setValue(QStringLiteral("/Layout"), input);

    {
        VqtDockMainWindow window("FuzzWnd");
        window.setCentralWidget(new QWidget);
        auto* left = new VqtDockWindow(QStringLiteral("Left"), &window, "left");
        auto* right = new VqtDockWindow(QStringLiteral("Right"), &window, "right");
        window.addDockWidget(Qt::LeftDockWidgetArea, left);
        window.addDockWidget(Qt::RightDockWidgetArea, right);
        // Built on the screen's working area: a stored size beyond it would allocate a backing
        // store of that size once shown.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        if (window.size().isEmpty() || !area.contains(QRect(window.pos(), window.size())))
            std::abort();
        window.restoreDockLayout();
        window.showWindow();
        Vqt::keepDockWindowsOnScreen(&window);
        QCoreApplication::processEvents();
        // The frame as the platform shows it, once the events of the change have run.
        window.showNormal();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (!window.windowHandle() || !area.contains(window.windowHandle()->frameGeometry()))
            std::abort();
        window.close();
    }
    return 0;
}
