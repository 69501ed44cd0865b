// Helpers of the frame's tests: the application's translations and pictures loaded once, and
// widgets looked up by name.
#pragma once

#include "apps/vyk3d/vyk3d/frame/application.h"
#include "libvqt/vqt/app.h"

#include <QApplication>
#include <QWidget>

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace frame_test {

// The application's own texts ("app.qm") and its 62 pictures, as the program has them.
inline void loadApplication()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Vyk3dApp::initLibrary();
    VqtApp::addTranslationFile(QStringLiteral("app.qm"));
    VqtApp::instance()->loadTranslations();
}

// Mesa unloads its driver at exit while its own globals still hold blocks it allocated; once a
// window with the 3-D view has shown, this keeps the driver loaded so the leak checker can see
// those blocks.
inline void pinGlDriver()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// The menu text without its accelerator marks.
inline QString plain(QString text)
{
    return text.remove('&');
}

} // namespace frame_test
