// The dialog library: its one-time initialiser and the image-adjustment dialogs made by name.
//
// App::createDialog makes "bcdlg" (brightness and contrast), "rgbdlg" (colour balance) or
// "bgthresholdsdlg" (background thresholds) as a child of the parent with the object name; the
// name must match exactly. The caller owns the one reference and follows setTarget, exec, Release.
// GUI thread only.
#pragma once

class QWidget;

namespace Vcom {
class IDialog;
}

namespace App {

// Brings up the libraries the dialogs use and registers the eleven "libapp" icons; a later call
// returns the stored result at once, and a failed call is retried by the next. Cleared at exit.
bool initLibrary();

// Null for any other name.
Vcom::IDialog* createDialog(const char* name, QWidget* parent, const char* objectName);

} // namespace App
