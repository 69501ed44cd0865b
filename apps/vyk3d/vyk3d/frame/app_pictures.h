// The application's own pictures of the group "libvyk3d", compiled in as XPM tables (made by
// tools/make_pictures.py). Registered once by Vyk3dApp::initLibrary.
#pragma once

#include "libvqt/vqtcore/pixmap_registry.h"

extern const VqtImageEntry vyk3dAppPictures[];
extern const int vyk3dAppPictureCount;
