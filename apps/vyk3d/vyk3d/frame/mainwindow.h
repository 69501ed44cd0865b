// VMainWindow: the application's only main window. It owns the project document and shows it:
// menus, six tool bars (Adjust, Paint, Calib, Render, Main and the hidden ToolActions), the docks
// "history" (right, the undo list) and "imagelist" (left), a central stack of the background
// "bkgndWgt" and the work area (step tabs over the 2-D and 3-D views), and a status bar whose
// progress bar and cancel button follow the worker's progress events (type 1001). Message events
// (type 1002) become message boxes once no modal box is open (message_queue.h); the document's own
// progress signals drive a modal progress dialog "progDlg".
//
// How the window is split: the window itself builds and wires (mainwindow.cpp: docks, central
// widget, status bar, menus and tool bars, events, settings, progress and lock-up;
// mainwindow_actions.cpp: the action table and the enabling of its actions in updateStates;
// mainwindow_tabbar.cpp: the step tab bar and the registration of canvases, tools and exporters).
// Its commands live in four groups it owns, each a QObject child of the window working on the
// window's private part (mainwindow_p.h), to which the action table connects:
//   VFileCommands (file_commands.h)  new, open, save, photographs, import and export, printing,
//                                    the start choice, the recent files, the question to save;
//   VEditCommands (edit_commands.h)  cut, copy, paste, delete and the clipboard's action state;
//   VViewCommands (view_commands.h)  step, zoom, shading, background widget, dock reset, image
//                                    generation;
//   VToolCommands (tool_commands.h)  the tools of each step, patterns, the dialogs, help, about.
// The window's public command slots that others call (the views, dialogs, exports, main) stay as
// one-line forwards to their group (mainwindow_commands.cpp).
//
// The dock layout is stored under "/Layout" with every dock window named by its index, so it comes
// back in any language; the geometry under the window-state keys with the empty name. GUI thread
// only; the worker reaches the window only through posted events.
#pragma once

#include "apps/vyk3d/vyk3d/hooks/actions.h"
#include "apps/vyk3d/vyk3d/hooks/window_ifce.h"

#include <QMainWindow>
#include <QStringList>

class QAction;
class QActionGroup;
class QDragEnterEvent;
class QDropEvent;
class QProgressBar;
class QPushButton;
class QTabBar;
class VDocument;
class VEditCommands;
class VExportData;
class VExport3dData;
class VFileCommands;
class VListView;
class VToolCommands;
class VToolIfce;
class VViewCommands;
class V3dViewWeb;
class VWorkCanvas;
class VWorkView;
class VqtAction;
struct VDialogHooks;
struct VFileHooks;
struct VMainWindowPrivate;

class VMainWindow : public QMainWindow, public VWindowIfce
{
    Q_OBJECT

public:
    explicit VMainWindow(QWidget* parent = nullptr, const char* name = nullptr);
    ~VMainWindow() override;

    QWidget* windowWidget() override { return this; }
    VDocument* document() const override;
    // The table action at the index; null before createActions() has run.
    QAction* action(Actions which) const override;

    // The application's name, followed by " [file]" for a non-empty file name.
    void setCaptionFor(const QString& fileName);
    // A close of the window went through (the user quit) and it has not been shown since.
    bool isClosed() const;

    // Dock layout, recent files and patterns from the settings, then shows the window by the
    // stored show command (maximised on a first start).
    void restoreSettings();
    void saveSettings();

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The recent project files, newest first.
    QStringList recentFiles() const;
    // The name of the open project file; empty for a new project.
    QString projectFile() const;

    // Registration of what the step tab bar creates: canvases of steps 0, 1, 2 and 4, the tools of
    // each step kind in order, and the exporters. The window owns tools and exporters.
    void setCanvas(int step, VWorkCanvas* canvas);
    void addAdjustTool(VToolIfce* tool);
    void addCalibTool(VToolIfce* tool);
    void addPaintTool(VToolIfce* tool);
    void addMeshTool(VToolIfce* tool);
    void addExporter(VExportData* exporter);
    // The canvas of a step (null for step 3 and outside 0..4) and the current tool of a step kind
    // (0 adjust, 1 calibrate, 2 paint, 3 3-D; null when the list has no tool at the index).
    VWorkCanvas* canvas(int step) const;
    VToolIfce* currentTool(int step) const;
    QList<VToolIfce*> tools(int step) const;
    QList<VExportData*> exporters() const;
    // The hooks through which the start-choice dialog, pattern printing and the scene export join
    // the file commands (file_hooks.h).
    VFileHooks& fileHooks() override;
    // The hooks through which the image, object browser, image-group, preferences and
    // language-order dialogs join their commands (dialog_hooks.h).
    VDialogHooks& dialogHooks() override;
    // The action group of a group slot (0 export ... 12 calibration tool, see GroupSlot).
    QActionGroup* actionGroup(int slot) const;
    // Puts the current tool's extra actions into the target (a tool bar or menu).
    int addToolActionsTo(QWidget* target) override;
    // The command groups; they live as long as the window.
    VFileCommands* fileCommands() const;
    VEditCommands* editCommands() const;
    VViewCommands* viewCommands() const;
    VToolCommands* toolCommands() const;

    enum GroupSlot {
        ExportGroup = 0,
        ImportGroup,
        WindowGroup,
        AdjustToolGroup,
        ModeGroup,
        DisplayColorGroup,
        PaintToolGroup,
        DisplayInverseGroup,
        MeshToolGroup,
        ShadingGroup,
        OverlayGroup,
        MaskIndexGroup,
        CalibToolGroup,
        GroupCount
    };

public slots:
    // Asks the worker for its results and starts the result timer again.
    void timer();
    // Enables and checks the actions by the document, the step and the lock-up.
    void updateStates();
    // Locked up, the central widget takes no input and every command is disabled.
    void lockUp(bool on);
    bool isLockedUp();
    // The modal progress dialog of the document's own long operations.
    void progressEnter();
    void progressEnter(bool withCancel);
    void progressMsg(const QString& text);
    void progressPercent(double fraction);
    void progressLeave();
    QAction* insertAction(Actions which, QAction* action);
    void insertAction(VqtAction* action);
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    V3dViewWeb* get3dView();
    VWorkView* getWorkView() override;
    VListView* getListView();

    // Forwards to the command groups.
    void resetNew();
    void openStartChoiceDlg();
    void open(const QString& fileName);
    bool save();
    bool saveAs();
    void openImages(const QStringList& files);
    void saveImages();
    void print();
    void exportGeneric3d(VExport3dData* data) override;
    void showBkgndWgt(bool on);
    void zoomFit() override;
    void slotImageDlg() override;
    void slotObjectDlg();
    void imageGroupDlg();
    void preferences();
    void personalize();

protected:
    // Closing asks to save unsaved work, then stores the layout, the recent files and the patterns.
    void closeEvent(QCloseEvent* event) override;

private:
    friend struct VMainWindowPrivate;

    void buildDocks();
    void buildCentralWidget();
    void buildStatusBar();
    void setupActionGroups();
    void placeDocks();
    void buildMenus();
    void connectDocument();
    // Action table (mainwindow_actions.cpp).
    void createActions();
    // Step tab bar (mainwindow_tabbar.cpp): tabs, canvases, tools, exporters; and their deletion.
    void setupTabBar(QTabBar* tabBar);
    void deleteStepObjects();

    VMainWindowPrivate* d;
};
