#include "apps/vyk3d/vyk3d/libapp/library.h"

#include "apps/vyk3d/vyk3d/libapp/dlg_bc.h"
#include "apps/vyk3d/vyk3d/libapp/dlg_bgthresholds.h"
#include "apps/vyk3d/vyk3d/libapp/dlg_rgb.h"
#include "apps/vyk3d/vyk3d/libapp/libapp_pictures.h"
#include "calibration/calib_init.h"
#include "component/module_init.h"
#include "component/registry.h"
#include "geometry/v3d_init.h"
#include "libvqt/vqt/gl_shapes.h"
#include "libvqt/vqt/library_init.h"
#include "libvyk/byte_matrix.h"
#include "libvyk/core.h"
#include "libvyk/debug.h"

#include <cstring>
#include <new>

namespace {

// The registry's convention: made without parent and name, queried, the creation record kept
// on success; the creation reference is dropped either way, so a refused query destroys it.
template <class Dialog>
bool dialogFactory(const GUID& interfaceId, void** out, const char* sourceFile, int line)
{
    *out = nullptr;
    auto* dialog = new (std::nothrow) Dialog(nullptr, nullptr);
    if (!dialog)
        return false;
    const auto object = Vcom::Ref<Vcom::IUnknown>::adopt(dialog);
    const bool ok = object->QueryInterface(interfaceId, out);
    if (ok)
        object->recordCreation(*out, sourceFile, line);
    else
        vyk_trace("iface not found ");
    return ok;
}

// In this order: the brightness-contrast dialog registers last under the class ID it shares with
// the thresholds dialog, so the registry makes it for that ID. They live in this file, beside
// initLibrary, so that linking the program keeps them.
const Vcom::CRegistrar thresholdsRegistrar(App::CLSID_BgThresholdsDlg, &dialogFactory<App::BgThresholdsDlg>);
const Vcom::CRegistrar rgbRegistrar(App::CLSID_RgbDlg, &dialogFactory<App::RgbDlg>);
const Vcom::CRegistrar bcRegistrar(App::CLSID_BcDlg, &dialogFactory<App::BcDlg>);

// False until a call succeeded; cleared again at exit.
bool initialised = false;
bool cleanupRegistered = false;

void cleanup()
{
    initialised = false;
}

template <class Dialog> Vcom::IDialog* make(QWidget* parent, const char* objectName)
{
    auto* dialog = new (std::nothrow) Dialog(parent, objectName);
    return dialog ? static_cast<Vcom::IDialog*>(dialog) : nullptr;
}

} // namespace

namespace App {

bool initLibrary()
{
    if (initialised)
        return initialised;
    bool result = true;
    // Every initialiser runs, even after one failed.
    result = (vyk_init() != 0) && result;
    result = (v3d_init() != 0) && result;
    result = (vyk_calib_init() != 0) && result;
    result = (vyk_bytemat_init() != 0) && result;
    result = Vqt::initShapesModule() && result;
    result = (vfc_init() != 0) && result;
    result = (vcom_init() != 0) && result;
    result = Vqt::initLibrary() && result;
    initialised = result;
    if (!cleanupRegistered) {
        cleanupRegistered = true;
        vyk_atexit(cleanup);
    }
    // Registering twice keeps the first pictures; whether they were new does not matter.
    Vqt::registerImages(libappPictures, libappPictureCount);
    return initialised;
}

Vcom::IDialog* createDialog(const char* name, QWidget* parent, const char* objectName)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "bcdlg") == 0)
        return make<BcDlg>(parent, objectName);
    if (std::strcmp(name, "rgbdlg") == 0)
        return make<RgbDlg>(parent, objectName);
    if (std::strcmp(name, "bgthresholdsdlg") == 0)
        return make<BgThresholdsDlg>(parent, objectName);
    return nullptr;
}

} // namespace App
