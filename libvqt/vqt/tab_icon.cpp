#include "libvqt/vqt/tab_icon.h"

#include "libvqt/vqtcore/pixmap_registry.h"

#include <QTabBar>

namespace Vqt {

void completeTabIcon(QTabBar* tabs, int index)
{
    if (!tabs || index < 0 || index >= tabs->count())
        return;
    QIcon icon = tabs->tabIcon(index);
    if (icon.isNull())
        return;
    completeIconSet(icon);
    tabs->setTabIcon(index, icon);
}

} // namespace Vqt
