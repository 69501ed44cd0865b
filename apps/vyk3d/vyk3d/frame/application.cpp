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

namespace {

// 0 until the first initLibrary, then the AND of the module initialisers; back to 0 at exit.
int moduleFlag = 0;

void clearModuleFlag()
{
    moduleFlag = 0;
}

} // namespace

namespace Vyk3dApp {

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
    : VqtApp(QStringLiteral("Vyk3D"), QStringLiteral("vyk3d.org"), QStringLiteral("2"), QStringLiteral("6"),
          QStringLiteral("20051010135714"), argc, argv)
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
