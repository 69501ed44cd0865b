#include "apps/vyk3d/vyk3d/document/icons.h"

#include "libvqt/vqtcore/pixmap_registry.h"

const QPixmap& vdoc_icon(const char* group, const char* name)
{
    return Vqt::pixmap(group, name);
}
