// VFileCommands: the main window's document and file commands: new, open, save, the photographs,
// image and mask import and export, printing, the generic exports' file handling, the start
// choice, the recent files and the question whether to save unsaved work. The window makes it
// (a child of it), connects the file actions, the import and export actions and the recent-files
// menu to it, and forwards the file slots that others call on the window here. Dialogs and message
// boxes have the window as parent; cancelled dialogs and finished prints show in the window's
// status bar.
//
// The project file name and the recent files live in the window's private part, where the window's
// settings read them. GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class VExport3dData;
class VExportMovieData;
class VMainWindow;
struct VMainWindowPrivate;

class VFileCommands : public QObject
{
    Q_OBJECT

public:
    VFileCommands(VMainWindow* window, VMainWindowPrivate* d);

    // Asks whether to save unsaved images, those still loading included (Yes saves them all);
    // false when the user cancels the question or the save.
    bool maybeSave();
    // Puts the name at the top of the recent files, at most recentFilesMax of them.
    void addRecentFile(const QString& fileName);
    // The project file's dialog filter and extension (without the dot).
    QString projectFilter() const;
    QString projectExtension() const;

public slots:
    // Empties the project after maybeSave(); false when the user kept it.
    bool reset();
    // reset(), then the start choice.
    void resetNew();
    void openStartChoiceDlg();
    void open();
    void open(const QString& fileName);
    bool save();
    bool saveAs();
    void openImages(const QStringList& files);
    void openImages();
    void saveImages();
    void importImage();
    void exportImage();
    void importMask();
    void exportMask();
    void printPattern();
    void print();
    void exportGeneric3d(VExport3dData* data);
    void exportGenericMovie(VExportMovieData* data);
    // Fills the recent-files menu, newest first, each entry numbered from 1 (its key in the menu).
    void setupRecentFiles();
    void openRecentFile(int index);

private:
    VMainWindow* window_;
    VMainWindowPrivate* d;
};
