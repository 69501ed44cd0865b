// Helpers of the dialogs' tests: photographs and groups made as the document makes them, the
// buttons of a dialog's accept/reject pair.
#pragma once

#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/image_group.h"
#include "component/name.h"
#include "component/registry.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/image.h"

#include <QColor>
#include <QPushButton>
#include <QWidget>

namespace dialogs_test {

// A gray photograph with a name; the caller holds the returned reference.
inline Vyk3dApp::IImage* newPhoto(const char* name, int w, int h)
{
    Vyk3dApp::IImage* image = nullptr;
    Vcom::createInstance(
        CLSID_VImage, Vyk3dApp::IID_IImage, reinterpret_cast<void**>(&image), __FILE__, __LINE__);
    dynamic_cast<Vcom::IName*>(image)->setName(Vfc::String(name));
    VykImage* pixels = vyk_image_new(VYK_PIXEL_BGRA32, w, h);
    for (int i = 0; i < w * h; ++i) {
        uint8_t* p = pixels->pixels + static_cast<size_t>(i) * 4;
        p[0] = p[1] = p[2] = 128;
        p[3] = 1;
    }
    image->setPixels(pixels, false);
    return image;
}

// The accept ("b_accept") or reject ("b_reject") button of the dialog's pair.
inline QPushButton* pairButton(QWidget* dialog, bool accept)
{
    return dialog->findChild<QPushButton*>(accept ? QStringLiteral("b_accept") : QStringLiteral("b_reject"));
}

} // namespace dialogs_test
