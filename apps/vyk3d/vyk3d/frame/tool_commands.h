// VToolCommands: the main window's tool commands and dialogs: the current tool of each step kind
// (adjust, calibrate, paint, 3-D) picked through its action or its index, with the ToolActions
// tool bar showing its extra actions; the pattern choice; the preferences, personalisation, image,
// object browser and image-group dialogs (through the dialog hooks); and help and about. The
// window makes it (a child of it) and connects the tool groups and these actions to it.
// GUI thread only.
#pragma once

#include <QObject>
#include <QString>

class QAction;
class VMainWindow;
struct VMainWindowPrivate;

class VToolCommands : public QObject
{
    Q_OBJECT

public:
    VToolCommands(VMainWindow* window, VMainWindowPrivate* d);

public slots:
    // A tool's action picks the first tool of its kind with that action; another action nothing.
    void adjustTool(QAction* action);
    void calibTool(QAction* action);
    void paintTool(QAction* action);
    void voxelTool(QAction* action);
    void meshTool(QAction* action);
    // The tool at the index becomes current while its step is the document's (none outside the
    // list).
    void updateAdjustTool(int index);
    void updateCalibTool(int index);
    void updatePaintTool(int index);
    void updateVoxelTool(int index);
    void updateMeshTool(int index);
    void updatePatternsCombo();
    void patternsComboActivated(int index);
    void preferences();
    void personalize();
    void slotImageDlg();
    void slotObjectDlg();
    // The group dialog of the current image's group, or of the named group.
    void imageGroupDlg();
    void imageGroupDlg(const QString& name);
    void helpContext();
    void helpOnline();
    void helpForum();
    void about();

private:
    VMainWindow* window_;
    VMainWindowPrivate* d;
};
