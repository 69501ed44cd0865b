// What the application object offers to code without widgets (the document, the worker): the user
// settings and the object that receives events posted to the application as a whole (the main
// window). The application object (VqtApp) registers both; before it does, and after it is gone,
// both are null.
//
// Neither is owned here. GUI thread, except eventTarget, which the worker reads to post events:
// it is set once the main window exists, before any processing starts.
#pragma once

class QObject;
class VqtSettings;

namespace Vqt {

VqtSettings* userSettings();
void setUserSettings(VqtSettings* settings);

// Null as well once the registered object is destroyed.
QObject* eventTarget();
void setEventTarget(QObject* target);

} // namespace Vqt
