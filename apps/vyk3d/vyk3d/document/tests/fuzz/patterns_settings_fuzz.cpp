// The pattern list from hostile settings: the input's first line is the entry "/Current_Pattern",
// the rest the text of "/Pattern_List". Whatever they hold, the list must come back with a current
// pattern, named patterns of finite positive size, and store and restore to the same list. The
// papers' names in every language come from the program's language folders.
#include "apps/vyk3d/vyk3d/document/patterns.h"
#include "libvqt/vqt/app.h"
#include "libvqt/vqt/resource_locator.h"
#include "libvqt/vqtcore/settings.h"

#include <QByteArray>
#include <QDir>
#include <QSettings>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

VqtApp* application()
{
    static VqtApp* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        const QString store = QDir::tempPath() + QStringLiteral("/vyk-patterns-settings-fuzz");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store);
        static int argc = 1;
        static char name[] = "patterns_settings_fuzz";
        static char* argv[] = { name, nullptr };
        auto* made = new VqtApp(QStringLiteral("VykFuzz"), QStringLiteral("vyk.example"), QStringLiteral("1"),
            QStringLiteral("0"), QStringLiteral("0000"), argc, argv);
        // The papers' names in every language, which a list written in another language holds.
        Vqt::setLanguageBase(QStringLiteral(VYK_APP_DIR));
        made->languageFolders();
        return made;
    }();
    return app;
}

bool close(double a, double b)
{
    return std::fabs(a - b) <= 1e-5 * std::fabs(a);
}

} // namespace

// The application object lives until the process ends, so the font cache it keeps is still held
// then.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QSettings* settings = application()->settings();
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype end = input.indexOf('\n');
    settings->setValue(QStringLiteral("/Current_Pattern"), QString::fromUtf8(end < 0 ? input : input.left(end)));
    settings->setValue(QStringLiteral("/Pattern_List"), QString::fromUtf8(end < 0 ? QByteArray() : input.mid(end + 1)));

    VPatterns patterns;
    patterns.restoreSettings();
    if (patterns.count() < 1 || patterns.count() > VPatterns::kMaxPatterns || !patterns.hasCurrent())
        std::abort();
    for (int i = 0; i < patterns.count(); ++i) {
        const VPattern* p = patterns.at(i);
        if (p->name.isEmpty() || !std::isfinite(p->width) || !std::isfinite(p->height) || !(p->width > 0)
            || !(p->height > 0))
            std::abort();
    }
    patterns.saveSettings();
    VPatterns again;
    again.restoreSettings();
    if (again.count() != patterns.count() || again.current() != patterns.current())
        std::abort();
    for (int i = 0; i < patterns.count(); ++i) {
        const VPattern* a = patterns.at(i);
        const VPattern* b = again.at(i);
        if (a->name != b->name || a->predefined != b->predefined || !close(a->width, b->width)
            || !close(a->height, b->height))
            std::abort();
    }
    return 0;
}
