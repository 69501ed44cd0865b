#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow_p.h"

#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "libvqt/vqt/key_translator.h"

#include <QCloseEvent>
#include <QMenu>

// Document and file commands: new, open, save, photographs, image and mask import and export,
// printing, the exports' file handling and the recent files.

bool VMainWindow::reset()
{
    return true;
}

void VMainWindow::resetNew()
{
}

void VMainWindow::open()
{
}

void VMainWindow::openStartChoiceDlg()
{
    // The start-choice dialog is not part of the program yet.
}

void VMainWindow::open(const QString& fileName)
{
    // Reading projects comes with the file commands; until then the window only remembers the
    // name and puts it at the top of the recent files.
    d->projectFile = fileName;
    d->recentFiles.removeAll(fileName);
    d->recentFiles.prepend(fileName);
    while (d->recentFiles.size() > recentFilesMax)
        d->recentFiles.removeLast();
    setCaptionFor(fileName);
}

bool VMainWindow::save()
{
    return false;
}

bool VMainWindow::saveAs()
{
    return false;
}

void VMainWindow::openImages(const QStringList& files)
{
    if (files.isEmpty())
        return;
    d->document->loadImages(files, d->document->scene()->activeGroupName());
}

void VMainWindow::openImages()
{
}

void VMainWindow::saveImages()
{
}

void VMainWindow::importImage()
{
}

void VMainWindow::exportImage()
{
}

void VMainWindow::importMask()
{
}

void VMainWindow::exportMask()
{
}

void VMainWindow::printPattern()
{
}

void VMainWindow::print()
{
}

void VMainWindow::exportGeneric3d(VExport3dData* data)
{
    (void)data;
}

void VMainWindow::exportGenericMovie(VExportMovieData* data)
{
    (void)data;
}

void VMainWindow::setupRecentFiles()
{
    if (!d->recentFilesMenu)
        return;
    d->recentFilesMenu->clear();
    for (int i = 0; i < d->recentFiles.size(); ++i) {
        QAction* entry = d->recentFilesMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(d->recentFiles[i]));
        connect(entry, &QAction::triggered, this, [this, i] { openRecentFile(i); });
    }
}

void VMainWindow::openRecentFile(int index)
{
    if (index >= 0 && index < d->recentFiles.size())
        open(d->recentFiles[index]);
}

bool VMainWindow::maybeSave()
{
    return true;
}

void VMainWindow::addRecentFile(const QString& fileName)
{
    d->recentFiles.removeAll(fileName);
    d->recentFiles.prepend(fileName);
    while (d->recentFiles.size() > recentFilesMax)
        d->recentFiles.removeLast();
}

QString VMainWindow::projectFilter() const
{
    return QString();
}

QString VMainWindow::projectExtension() const
{
    return Vqt::translate("ACN_Open:Extension");
}

void VMainWindow::closeEvent(QCloseEvent* event)
{
    saveSettings();
    event->accept();
}
