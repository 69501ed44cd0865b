#include "libvqt/vqt/library_init.h"

#include "component/module_init.h"
#include "libvqt/vqt/about_dlg.h"
#include "libvqt/vqt/app.h"
#include "libvqt/vqt/gl_shapes.h"
#include "libvqt/vqt/library_pictures.h"
#include "libvqt/vqtcore/pixmap_registry.h"
#include "libvyk/core.h"

namespace {

bool gLibraryDone = false;
bool gLibraryResult = false;

void libraryCleanup()
{
    gLibraryDone = false;
}

} // namespace

namespace Vqt {

bool initLibrary()
{
    if (gLibraryDone)
        return gLibraryResult;
    gLibraryDone = true;
    bool ok = vyk_init() != 0;
    ok = initAppModule() && ok;
    ok = initShapesModule() && ok;
    ok = vfc_init() != 0 && ok;
    ok = vcom_init() != 0 && ok;
    gLibraryResult = ok;
    vyk_atexit(libraryCleanup);
    registerImages(kLibraryPictures, kLibraryPictureCount);
    VqtApp::addTranslationFile(QStringLiteral("qt.qm"));
    VqtApp::setAboutDialogFactory(&VqtAboutDlg::create);
    return gLibraryResult;
}

} // namespace Vqt
