// VqtDockMainWindow: a top-level main window that keeps its show state and normal geometry under
// its object name (VqtWindowState) and its dock layout under "/Layout" in the application's user
// settings. Dock windows are identified by their object names, so a layout stored while the
// captions were in one language comes back after a switch to another. Closing the window stores
// the layout. GUI thread only.
#pragma once

#include "libvqt/vqt/window_state.h"

#include <QMainWindow>

class VqtDockMainWindow : public QMainWindow, public VqtWindowState
{
public:
    explicit VqtDockMainWindow(const char* name);
    ~VqtDockMainWindow() override;

    // Restores the stored layout; a missing, empty or unreadable one leaves the docks as they are.
    void restoreDockLayout();
    void saveDockLayout();

    // Closes the window as close() does; alsoDelete deletes it once it has closed.
    bool close(bool alsoDelete);
    using QMainWindow::close;

protected:
    void closeEvent(QCloseEvent* event) override;
};
