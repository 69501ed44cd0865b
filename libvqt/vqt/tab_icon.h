// Completing a tab's icon with generated disabled and active pictures, as Vqt::completeIconSet
// does for any icon (pixmap_registry.h). GUI thread only.
#pragma once

class QTabBar;

namespace Vqt {

// Completes the icon of the tab; nothing for a null bar, an index out of range or a tab without
// an icon.
void completeTabIcon(QTabBar* tabs, int index);

} // namespace Vqt
