/*
 * Keeps the user settings and the event target in file-level globals set by the application, and
 * posts events, marking each one as released first when built for ThreadSanitizer.
 */
#include "libvqt/vqtcore/app_services.h"

#include "libvqt/vqtcore/settings.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

namespace {

VqtSettings* g_userSettings = nullptr;
// A guarded pointer, so eventTarget returns null once the registered object has been destroyed.
QPointer<QObject> g_eventTarget;

} // namespace

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_release(void* address);
#endif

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

void postEvent(QObject* receiver, QEvent* event)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(event);
#endif
    QCoreApplication::postEvent(receiver, event);
}

} // namespace Vqt
