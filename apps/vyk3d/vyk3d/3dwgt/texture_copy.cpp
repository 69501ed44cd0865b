/*
 * Makes the RGB24 copy of a texture that the 3-D view uploads. v3d_texture_fit picks the copy's
 * size and says whether scaling is needed. The texture is converted to RGB24, then either copied
 * unscaled into the top left of the cleared copy or scaled over all of it. When no size fits, or
 * scaling was needed, a warning event goes to the application's main widget while the texture-size
 * preference is on. Every failure returns null and frees what was made.
 */
#include "apps/vyk3d/vyk3d/3dwgt/texture_copy.h"

#include "apps/vyk3d/vyk3d/document/message_event.h"
#include "libvqt/vqt/app.h"
#include "libvqt/vqtcore/settings.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/image_ops.h"

#include <QCoreApplication>
#include <QWidget>

namespace {

void postSizeWarning(int copyWidth, int copyHeight, int textureWidth, int textureHeight)
{
    VqtApp* app = VqtApp::instance();
    // Nothing is posted without an application, its settings, the preference being on, or a main
    // widget. The posted event is queued and handled later on the GUI thread.
    if (!app || !app->settings() || !app->settings()->preference(VqtPrefCheckTextureSize))
        return;
    QWidget* target = app->mainWidget();
    if (!target)
        return;
    const QString text = Vqt::preferenceMessage(VqtPrefCheckTextureSize)
                             .arg(copyWidth)
                             .arg(copyHeight)
                             .arg(textureWidth)
                             .arg(textureHeight);
    QCoreApplication::postEvent(target, new VMessageEvent(1, text, VqtPrefCheckTextureSize, 2));
}

} // namespace

VykImage* v3d_texture_copy(const VykImage* texture, int maxSize,
    const std::function<bool(int, int)>& accepts, V3dTextureFit* fit)
{
    *fit = V3dTextureFit();
    if (!texture)
        return nullptr;
    if (!v3d_texture_fit(texture->width, texture->height, maxSize, accepts, fit)) {
        postSizeWarning(fit->width, fit->height, texture->width, texture->height);
        return nullptr;
    }
    VykImage* rgb = vyk_image_convert(texture, VYK_PIXEL_RGB24);
    if (!rgb)
        return nullptr;
    VykImage* copy = vyk_image_new(VYK_PIXEL_RGB24, fit->width, fit->height);
    if (!copy) {
        vyk_image_free(rgb);
        return nullptr;
    }
    // On the unscaled path the texture covers only the top left of the copy, so the rest keeps the
    // cleared value.
    vyk_image_clear(copy);
    if (!fit->scaled) {
        vyk_image_copy_rect(copy, 0, 0, rgb->width, rgb->height, rgb, 0, 0);
    } else {
        vyk_image_blit_scaled(copy, 0, 0, copy->width, copy->height, rgb, 0.0, 0.0, rgb->width, rgb->height);
        postSizeWarning(copy->width, copy->height, texture->width, texture->height);
    }
    vyk_image_free(rgb);
    return copy;
}
