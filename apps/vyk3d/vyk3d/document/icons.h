// The document's pictures from the icon registry, by group and name.
//
// The registry owns the pixmaps; a picture that nobody registered yet is the registry's
// placeholder, never a failure. GUI thread only.
#pragma once

#include <QPixmap>

const QPixmap& vdoc_icon(const char* group, const char* name);
