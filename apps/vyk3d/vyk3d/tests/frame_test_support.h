// Helpers of the frame's tests: the application's translations and pictures loaded once, and
// widgets looked up by name.
#pragma once

#include "vqt_test_support.h"

#include "apps/vyk3d/vyk3d/frame/application.h"
#include "libvqt/vqt/app.h"

#include <QApplication>
#include <QWidget>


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

// The menu text without its accelerator marks.
inline QString plain(QString text)
{
    return text.remove('&');
}

} // namespace frame_test
