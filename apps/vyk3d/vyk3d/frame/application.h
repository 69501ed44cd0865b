// The application object and the one-time initialiser of every module the program uses.
//
// Vyk3dApp::initLibrary brings up the libraries in a fixed order and registers the application's
// pictures; later calls return the stored result at once. VApplication is the VqtApp of this
// program: its name, organisation domain, version and build stamp. Both belong to the GUI thread.
#pragma once

#include "libvqt/vqt/app.h"

namespace Vyk3dApp {

// 1 when every module came up, 0 when one failed; start-up goes on either way.
int initLibrary();

} // namespace Vyk3dApp

// No meta-object of its own: its class name and signals are VqtApp's.
class VApplication : public VqtApp
{
public:
    VApplication(int& argc, char** argv);
    ~VApplication() override;

    // Asks the main window for the start-choice dialog once the event loop runs; nothing while
    // another user holds the busy flag or the window is locked up.
    void showStartChoice();
};
