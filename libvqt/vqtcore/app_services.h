// What the application object offers to code without widgets (the document, the worker): the user
// settings and the object that receives events posted to the application as a whole (the main
// window). The application object (VqtApp) registers both; before it does, and after it is gone,
// both are null.
//
// Neither is owned here. GUI thread, except eventTarget, which the worker reads to post events:
// it is set once the main window exists, before any processing starts. postEvent is safe from any
// thread.
#pragma once

class QEvent;
class QObject;
class VqtSettings;

namespace Vqt {

VqtSettings* userSettings();
void setUserSettings(VqtSettings* settings);

// Null as well once the registered object is destroyed.
QObject* eventTarget();
void setEventTarget(QObject* target);

// Posts the event to the receiver's thread like QCoreApplication::postEvent, from any thread.
// The handover runs through the toolkit's own locks, which a ThreadSanitizer build cannot see:
// there the event is marked as released here and as taken by the application object's notify
// (VqtApp::notify) before it is delivered.
void postEvent(QObject* receiver, QEvent* event);

} // namespace Vqt
