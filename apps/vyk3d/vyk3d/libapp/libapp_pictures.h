// The dialog library's eleven tool pictures of the group "libapp", compiled in as XPM tables (made
// by tools/make_libapp_pictures.py). Registered by App::initLibrary.
#pragma once

#include "libvqt/vqtcore/pixmap_registry.h"

extern const VqtImageEntry libappPictures[];
extern const int libappPictureCount;
