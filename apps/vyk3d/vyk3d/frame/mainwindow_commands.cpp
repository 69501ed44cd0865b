#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow_p.h"

#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/scene.h"

#include <QAction>

// Edit, view, zoom, help, tool and dialog commands, and the enabling of the table actions.

void VMainWindow::helpContext()
{
}

void VMainWindow::helpOnline()
{
}

void VMainWindow::helpForum()
{
}

void VMainWindow::about()
{
}

void VMainWindow::editCut()
{
}

void VMainWindow::editCopy()
{
}

void VMainWindow::editPaste()
{
}

void VMainWindow::editPasteAsNew()
{
}

void VMainWindow::editDelete()
{
}

void VMainWindow::slotImageDlg()
{
}

void VMainWindow::slotObjectDlg()
{
}

void VMainWindow::imageGroupDlg()
{
}

void VMainWindow::zoom100()
{
}

void VMainWindow::zoomFit()
{
}

void VMainWindow::zoomIn()
{
}

void VMainWindow::zoomOut()
{
}

void VMainWindow::shadingChanged()
{
}

void VMainWindow::preferences()
{
}

void VMainWindow::generateImage()
{
}

void VMainWindow::showImageView()
{
}

void VMainWindow::showCalibrateView()
{
}

void VMainWindow::showSeparateView()
{
}

void VMainWindow::showVoxelView()
{
}

void VMainWindow::show3dView()
{
}

void VMainWindow::showTextureView()
{
}

void VMainWindow::updatePatternsCombo()
{
}

void VMainWindow::personalize()
{
}

void VMainWindow::imageGroupDlg(const QString& name)
{
    (void)name;
}

void VMainWindow::tabChanged(int index)
{
    (void)index;
}

void VMainWindow::updateStep(int step)
{
    (void)step;
}

void VMainWindow::showBkgndWgt(bool on)
{
    (void)on;
}

void VMainWindow::zoomComboActivated(const QString& text)
{
    (void)text;
}

void VMainWindow::updateZoom(float zoom)
{
    (void)zoom;
}

void VMainWindow::adjustTool(QAction* action)
{
    (void)action;
}

void VMainWindow::calibTool(QAction* action)
{
    (void)action;
}

void VMainWindow::paintTool(QAction* action)
{
    (void)action;
}

void VMainWindow::voxelTool(QAction* action)
{
    (void)action;
}

void VMainWindow::meshTool(QAction* action)
{
    (void)action;
}

void VMainWindow::updateAdjustTool(int index)
{
    (void)index;
}

void VMainWindow::updateCalibTool(int index)
{
    (void)index;
}

void VMainWindow::updatePaintTool(int index)
{
    (void)index;
}

void VMainWindow::updateVoxelTool(int index)
{
    (void)index;
}

void VMainWindow::updateMeshTool(int index)
{
    (void)index;
}

void VMainWindow::patternsComboActivated(int index)
{
    (void)index;
}

void VMainWindow::updateStates()
{
    // The actions that follow the document's state come with the action table.
}

void VMainWindow::updateClipboardActions()
{
    // Cut, Copy and Paste follow the clipboard once the edit actions exist.
}

int VMainWindow::addToolActionsTo(QWidget* target)
{
    (void)target;
    return 0;
}

V3dViewWeb* VMainWindow::get3dView()
{
    return d->view3d;
}

VWorkView* VMainWindow::getWorkView()
{
    return d->workView;
}

VListView* VMainWindow::getListView()
{
    return d->listView;
}
