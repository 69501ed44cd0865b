#include "libvqt/vqtcore/app_services.h"

#include "libvqt/vqtcore/settings.h"

#include <QObject>
#include <QPointer>

namespace {

VqtSettings* g_userSettings = nullptr;
QPointer<QObject> g_eventTarget;

} // namespace

namespace Vqt {

VqtSettings* userSettings()
{
    return g_userSettings;
}

void setUserSettings(VqtSettings* settings)
{
    g_userSettings = settings;
}

QObject* eventTarget()
{
    return g_eventTarget;
}

void setEventTarget(QObject* target)
{
    g_eventTarget = target;
}

} // namespace Vqt
