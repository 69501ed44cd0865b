// The widget library's own pictures (group "libvqt"), in registration order. The pictures are
// drawn by tools/make_icons.py, which writes library_pictures.cpp and the XPM files in pictures/.
#pragma once

#include "libvqt/vqtcore/pixmap_registry.h"

extern const VqtImageEntry kLibraryPictures[];
extern const int kLibraryPictureCount;
