// VWindowIfce: the main window as the views, dialogs and exports reach it. The frame's main window
// implements it; the parts below the frame hold this interface and never include the frame, so
// each part builds and links without it. The action table and the file and dialog hooks the parts
// fill in sit beside it.
//
// The window owns what it returns; the parts never delete it. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/hooks/actions.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QDropEvent;
class VDocument;
class VExport3dData;
class VWorkView;
struct VDialogHooks;
struct VFileHooks;

class VWindowIfce
{
public:
    // The window itself, as the parent of what the parts make and the object to guard it by.
    virtual QWidget* windowWidget() = 0;
    virtual VDocument* document() const = 0;
    // The shared action of the table, or null while it does not exist.
    virtual QAction* action(Actions which) const = 0;
    virtual VFileHooks& fileHooks() = 0;
    virtual VDialogHooks& dialogHooks() = 0;
    // Adds the current tool's actions to the target; their count.
    virtual int addToolActionsTo(QWidget* target) = 0;
    // The work view of the adjust, calibrate and mask steps, or null.
    virtual VWorkView* getWorkView() = 0;
    // Runs the export's file dialog and writer.
    virtual void exportGeneric3d(VExport3dData* data) = 0;
    // Runs the image dialog for the current image.
    virtual void slotImageDlg() = 0;
    // Fits the current image into the work view.
    virtual void zoomFit() = 0;
    // Opens or imports the dropped files as a drop on the window does.
    virtual void dropEvent(QDropEvent* event) = 0;

protected:
    ~VWindowIfce() = default;
};

// A pointer to the window that reads null once the window is destroyed, as QPointer does for a
// QObject.
class VWindowPointer
{
public:
    VWindowPointer& operator=(VWindowIfce* window)
    {
        window_ = window;
        guard_ = window ? window->windowWidget() : nullptr;
        return *this;
    }
    VWindowIfce* get() const { return guard_ ? window_ : nullptr; }
    operator VWindowIfce*() const { return get(); }
    VWindowIfce* operator->() const { return get(); }

private:
    VWindowIfce* window_ = nullptr;
    QPointer<QWidget> guard_;
};
