// VEditCommands: the main window's edit commands on the current image (cut, copy, paste, paste as
// a new image, delete), each through the document's edit handler and, where it changes the
// project, inside a change bracket; and the Paste actions' state, which follows the clipboard.
// The window makes it (a child of it) and connects the edit actions and the clipboard to it.
// GUI thread only.
#pragma once

#include <QObject>

class VMainWindow;
struct VMainWindowPrivate;

class VEditCommands : public QObject
{
    Q_OBJECT

public:
    VEditCommands(VMainWindow* window, VMainWindowPrivate* d);

public slots:
    void editCut();
    void editCopy();
    void editPaste();
    void editPasteAsNew();
    void editDelete();
    // Paste and PasteAsNew are enabled while the clipboard holds an image.
    void updateClipboardActions();

private:
    VMainWindowPrivate* d;
};
