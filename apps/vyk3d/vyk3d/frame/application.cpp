#include "apps/vyk3d/vyk3d/frame/application.h"

#include "apps/vyk3d/vyk3d/frame/app_pictures.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/libapp/library.h"
#include "calibration/calib_init.h"
#include "component/module_init.h"
#include "geometry/v3d_init.h"
#include "libvqt/vqt/gl_shapes.h"
#include "libvqt/vqt/library_init.h"
#include "libvsdk/vsdk.h"
#include "libvyk/byte_matrix.h"
#include "libvyk/core.h"
#include "webviewer/document.h"

#include <QPointer>
#include <QTimer>

#include <cstring>

namespace {

const char* const kAppName = "Vyk3D";
const char* const kVersionMajor = "2";
const char* const kVersionMinor = "6";
const char* const kBuild = "20051010135714";

// The toolkit's own command-line options, which it accepts with one dash or two; those with a
// value take the next argument (or "=value" where the toolkit allows that form).
struct ToolkitOption {
    const char* name;
    bool value;
};

const ToolkitOption kToolkitOptions[] = {
    { "platform", true },
    { "platformpluginpath", true },
    { "platformtheme", true },
    { "plugin", true },
    { "qwindowgeometry", true },
    { "geometry", true },
    { "qwindowtitle", true },
    { "title", true },
    { "qwindowicon", true },
    { "icon", true },
    { "session", true },
    { "style", true },
    { "stylesheet", true },
    { "display", true },
    { "name", true },
    { "visual", true },
    { "reverse", false },
    { "testability", false },
    { "widgetcount", false },
    { "nograb", false },
    { "dograb", false },
    { "sync", false },
    { "qmljsdebugger", false }, // only as "-qmljsdebugger=..."
};

// The name the program was started by, without its folder.
std::string programName(const char* argv0)
{
    if (!argv0 || !*argv0)
        return "vyk3d";
    const char* slash = std::strrchr(argv0, '/');
    return slash && slash[1] ? slash + 1 : argv0;
}

// The toolkit option that arg (without its dashes) names: exactly, or as "name=value".
const ToolkitOption* toolkitOption(const char* arg, bool* hasValue)
{
    for (const ToolkitOption& option : kToolkitOptions) {
        const std::size_t n = std::strlen(option.name);
        if (std::strncmp(arg, option.name, n) != 0)
            continue;
        if (arg[n] == '\0' || arg[n] == '=') {
            *hasValue = arg[n] == '=';
            return &option;
        }
    }
    return nullptr;
}

// 0 until the first initLibrary, then the AND of the module initialisers; back to 0 at exit.
int moduleFlag = 0;

void clearModuleFlag()
{
    moduleFlag = 0;
}

} // namespace

namespace Vyk3dApp {

CommandLine readCommandLine(int& argc, char** argv)
{
    CommandLine line;
    bool optionsEnded = false;
    int kept = argc > 0 ? 1 : 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsEnded && arg && std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        // Past the marker every argument is a file name, even one that looks like the toolkit's
        // option ("-reverse"): none of them reaches the toolkit.
        if (optionsEnded) {
            line.files.emplace_back(arg ? arg : "");
            continue;
        }
        argv[kept++] = argv[i];
        if (!arg || arg[0] != '-' || arg[1] == '\0' || line.request != CommandLineRequest::Run)
            continue;
        const bool twoDashes = arg[1] == '-';
        const char* name = arg + (twoDashes ? 2 : 1);
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            line.request = CommandLineRequest::Usage;
            continue;
        }
        if (std::strcmp(arg, "-v") == 0 || std::strcmp(arg, "--version") == 0) {
            line.request = CommandLineRequest::Version;
            continue;
        }
        bool hasValue = false;
        if (const ToolkitOption* option = toolkitOption(name, &hasValue)) {
            if (option->value && !hasValue && i + 1 < argc)
                argv[kept++] = argv[++i];
            continue;
        }
        if (twoDashes) {
            line.request = CommandLineRequest::BadOption;
            line.badOption = arg;
        }
        // An unknown option with one dash goes on as before: to the toolkit, then as a file name.
    }
    if (kept < argc) {
        argv[kept] = nullptr;
        argc = kept;
    }
    return line;
}

std::string versionText()
{
    return std::string(kAppName) + " " + kVersionMajor + "." + kVersionMinor + " (build " + kBuild + ")";
}

std::string usageText(const char* program)
{
    return "Usage: " + programName(program) + " [options] [project]\n"
           "\n"
           "Builds a textured 3-D model of an object from photographs of it standing on a printed\n"
           "calibration pattern.\n"
           "\n"
           "A project file (.v3d) named on the command line is opened at start; of several, only the\n"
           "first. Photographs are opened from the File menu or dropped onto the window.\n"
           "\n"
           "Options:\n"
           "  -h, --help       show this text and end\n"
           "  -v, --version    show the version and end\n"
           "  --               end of the options: what follows is a file name\n"
           "\n"
           "The toolkit's own options are accepted as well, for example -platform NAME,\n"
           "-style NAME, -display DISPLAY, -reverse.\n";
}

int answerCommandLine(const CommandLine& line, const char* program, std::FILE* out, std::FILE* err)
{
    switch (line.request) {
    case CommandLineRequest::Run:
        return -1;
    case CommandLineRequest::Usage:
        std::fputs(usageText(program).c_str(), out);
        return std::fflush(out) == 0 ? 0 : 1;
    case CommandLineRequest::Version:
        std::fprintf(out, "%s\n", versionText().c_str());
        return std::fflush(out) == 0 ? 0 : 1;
    case CommandLineRequest::BadOption:
        std::fprintf(err, "%s: unknown option %s\n\n%s", programName(program).c_str(), line.badOption.c_str(),
            usageText(program).c_str());
        return 2;
    }
    return -1;
}

void addStartFiles(VqtApp* app, const CommandLine& line)
{
    if (!app)
        return;
    // Before the main widget exists a request to open a file joins the start files.
    for (const std::string& name : line.files)
        if (!name.empty())
            app->openFile(QString::fromLocal8Bit(name.c_str()));
}

int initLibrary()
{
    if (moduleFlag != 0)
        return moduleFlag;
    moduleFlag = 1;
    // Every initialiser runs, even after one failed.
    moduleFlag &= vyk_init() ? 1 : 0;
    moduleFlag &= vyk_calib_init() ? 1 : 0;
    moduleFlag &= v3d_init() ? 1 : 0;
    moduleFlag &= vyk_bytemat_init() ? 1 : 0;
    moduleFlag &= Vqt::initAppModule() ? 1 : 0;
    moduleFlag &= Vqt::initShapesModule() ? 1 : 0;
    moduleFlag &= vfk_init() ? 1 : 0;
    moduleFlag &= vsdk_init() ? 1 : 0;
    moduleFlag &= Vqt::initLibrary() ? 1 : 0;
    moduleFlag &= vfc_init() ? 1 : 0;
    moduleFlag &= vcom_init() ? 1 : 0;
    moduleFlag &= App::initLibrary() ? 1 : 0;
    vyk_atexit(clearModuleFlag);
    Vqt::registerImages(vyk3dAppPictures, vyk3dAppPictureCount);
    return moduleFlag;
}

} // namespace Vyk3dApp

VApplication::VApplication(int& argc, char** argv)
    : VqtApp(QString::fromLatin1(kAppName), QStringLiteral("vyk3d.org"), QString::fromLatin1(kVersionMajor),
          QString::fromLatin1(kVersionMinor), QString::fromLatin1(kBuild), argc, argv)
{
}

VApplication::~VApplication() = default;

void VApplication::showStartChoice()
{
    if (!tryLockBusy())
        return;
    auto* window = qobject_cast<VMainWindow*>(mainWidget());
    if (window && !window->isLockedUp()) {
        QPointer<VMainWindow> guarded(window);
        QTimer::singleShot(0, window, [guarded] {
            if (guarded)
                guarded->openStartChoiceDlg();
        });
    }
    unlockBusy();
}
