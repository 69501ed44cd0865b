/*
 * Returns the four command groups held in the private part and forwards the window's public
 * command slots to them, each to its file, view or tool group, passing arguments and return values
 * through unchanged.
 */
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow_p.h"

#include "apps/vyk3d/vyk3d/frame/edit_commands.h"
#include "apps/vyk3d/vyk3d/frame/file_commands.h"
#include "apps/vyk3d/vyk3d/frame/tool_commands.h"
#include "apps/vyk3d/vyk3d/frame/view_commands.h"

// The window's command slots that the views, dialogs, exports and main call: each forwards to the
// command group that carries it.

VFileCommands* VMainWindow::fileCommands() const
{
    // Null until the group is created; the action table connects to these pointers, so they must
    // be set before createActions runs.
    return d->fileCommands;
}

VEditCommands* VMainWindow::editCommands() const
{
    return d->editCommands;
}

VViewCommands* VMainWindow::viewCommands() const
{
    return d->viewCommands;
}

VToolCommands* VMainWindow::toolCommands() const
{
    return d->toolCommands;
}

void VMainWindow::resetNew()
{
    d->fileCommands->resetNew();
}

void VMainWindow::openStartChoiceDlg()
{
    d->fileCommands->openStartChoiceDlg();
}

void VMainWindow::open(const QString& fileName)
{
    d->fileCommands->open(fileName);
}

bool VMainWindow::save()
{
    // Returns the file group's result unchanged.
    return d->fileCommands->save();
}

bool VMainWindow::saveAs()
{
    return d->fileCommands->saveAs();
}

void VMainWindow::openImages(const QStringList& files)
{
    d->fileCommands->openImages(files);
}

void VMainWindow::saveImages()
{
    d->fileCommands->saveImages();
}

void VMainWindow::print()
{
    d->fileCommands->print();
}

void VMainWindow::exportGeneric3d(VExport3dData* data)
{
    // The export data pointer is passed on as given.
    d->fileCommands->exportGeneric3d(data);
}

void VMainWindow::showBkgndWgt(bool on)
{
    d->viewCommands->showBkgndWgt(on);
}

void VMainWindow::zoomFit()
{
    d->viewCommands->zoomFit();
}

void VMainWindow::slotImageDlg()
{
    d->toolCommands->slotImageDlg();
}

void VMainWindow::slotObjectDlg()
{
    d->toolCommands->slotObjectDlg();
}

void VMainWindow::imageGroupDlg()
{
    d->toolCommands->imageGroupDlg();
}

void VMainWindow::preferences()
{
    d->toolCommands->preferences();
}

void VMainWindow::personalize()
{
    d->toolCommands->personalize();
}
