// The icon registry: every built-in picture is registered at start-up under a group ("libvqt" for
// this library) and a name, as XPM data compiled into the program, and fetched by group and name
// as a toolkit pixmap or as a BGRA32 foundation image. A name that was never registered yields a
// red 32 x 32 placeholder, so a missing picture shows instead of failing.
//
// Registration belongs to module initialisation: the first lookup freezes the set of names, and a
// picture registered later is answered with the placeholder. Pixmaps and images returned belong to
// the registry and live until exit; the same object comes back for the same name.
//
// Also here: completing icons with generated disabled and active pictures. GUI thread only.
#pragma once

#include <QIcon>
#include <QPixmap>

class QAction;
struct VykImage;

// A row of a static registration table; the XPM data is not copied and must live as long as the
// process.
struct VqtImageEntry {
    const char* group;
    const char* name;
    const char* const* xpm;
};

namespace Vqt {

// True when the key was new; a second registration of a group and name keeps the first picture.
bool registerImage(const char* group, const char* name, const char* const* xpm);
bool registerImage(const VqtImageEntry& entry);
// Registers every entry in table order; true only when every entry was new.
bool registerImages(const VqtImageEntry* table, int count);

const QPixmap& pixmap(const char* group, const char* name);
const VykImage* image(const char* group, const char* name);

// From source, the disabled picture (dark pixels fade to the palette's background colour, bright
// ones keep their colour) and the unchanged normal and active pictures, all with the source's mask.
void deriveIconPixmaps(const QPixmap& source, QPixmap& disabled, QPixmap& normal, QPixmap& active);

// Replaces the disabled and active pictures of every size and state of the icon that has a
// normal picture of its own with pictures derived from it. A null icon stays null.
void completeIconSet(QIcon& icon);
void completeActionIcon(QAction* action);

} // namespace Vqt
