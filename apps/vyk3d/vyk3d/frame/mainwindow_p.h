// The main window's private part: everything the window keeps, shared by the files that build the
// window (construction and events, action table, step tab bar, the forwarding slots) and by its
// command groups (file_commands, edit_commands, view_commands, tool_commands), which reach the
// window's widgets, actions and tools through it.
#pragma once

#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/hooks/actions.h"
#include "apps/vyk3d/vyk3d/hooks/dialog_hooks.h"
#include "apps/vyk3d/vyk3d/hooks/file_hooks.h"
#include "libvqt/vqt/menu_builder.h"
#include "libvqt/vqt/window_state.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QActionGroup;
class QMenu;
class QPrinter;
class QProgressBar;
class QProgressDialog;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolBar;
class QtUndoListBox;
class VDocument;
class VEditCommands;
class VFileCommands;
class VMessageQueue;
class VToolCommands;
class VViewCommands;
class VWorkTool;
class VqtAction;
class VqtBackground;
class VqtDockWindow;

enum ToolBarIndex { TbAdjust, TbPaint, TbCalib, TbRender, TbMain, TbToolActions, TbCount };

// At most this many recent project files are kept.
constexpr int recentFilesMax = 5;

// The toggle of each step in the window menu.
constexpr Actions stepWindowActions[] = { WindowAdjust, WindowCalibrate, WindowMask, Window3d, WindowTexture };

// Shading flags of the document as the render actions stand for them.
constexpr unsigned shadingWireframe = 0x1;
constexpr unsigned shadingSmooth = 0x2;
constexpr unsigned shadingTexture = 0x4;
constexpr unsigned shadingAssignment = 0x10;
constexpr unsigned shadingCameras = 0x20;

struct VMainWindowPrivate : public VqtWindowState {
    explicit VMainWindowPrivate(VMainWindow* window)
        : VqtWindowState(window, "")
    {
    }

    // A table action's state; nothing while the action does not exist (mainwindow.cpp).
    void enable(Actions which, bool on);
    void check(Actions which, bool on);
    // The tool at the index of a step kind's list; null outside the list.
    VToolIfce* toolAt(int kind, int index) const;
    // The tool as a tool of the 2-D work view; null for none or another kind of tool.
    static VWorkTool* workToolOf(VToolIfce* tool);

    VqtMenuBuilder menuBuilder;
    QWidget* objectBrowser = nullptr;
    QPointer<QWidget> startChoiceDialog;
    QAction* actions[ActionCount] = {};
    QActionGroup* groups[VMainWindow::GroupCount] = {};
    bool lockedUp = false;
    // A close went through (VMainWindow::isClosed).
    bool closed = false;
    QStringList recentFiles;
    QMenu* recentFilesMenu = nullptr;
    QPrinter* printer = nullptr;
    QTimer* resultTimer = nullptr;
    QString imageFolder;
    QToolBar* toolBars[TbCount] = {};
    VqtDockWindow* historyDock = nullptr;
    VqtDockWindow* imageListDock = nullptr;
    QtUndoListBox* undoListBox = nullptr;
    QPointer<QProgressDialog> progressDialog;
    QProgressBar* progressBar = nullptr;
    QPushButton* cancelButton = nullptr;
    QString projectFile;
    VDocument* document = nullptr;
    QStackedWidget* centralStack = nullptr;
    VqtBackground* background = nullptr;
    // The views; until their classes replace them, plain widgets hold their places.
    VListView* listView = nullptr;
    QWidget* listViewWidget = nullptr;
    QWidget* workArea = nullptr;
    QTabBar* tabBar = nullptr;
    QStackedWidget* viewStack = nullptr;
    VWorkView* workView = nullptr;
    QWidget* workViewWidget = nullptr;
    V3dViewWeb* view3d = nullptr;
    QWidget* view3dWidget = nullptr;
    // Canvases of steps 0, 1, 2 and 4 (slot 3 holds step 4's).
    VWorkCanvas* canvases[4] = {};
    // Tool lists of the step kinds 0 adjust, 1 calibrate, 2 paint, 3 3-D, with their current index.
    QList<VToolIfce*> toolLists[4];
    int currentTools[4] = {};
    QList<VExportData*> exporters;
    QList<QObject*> importers;
    VqtAction* resetToolbarsAction = nullptr;
    QElapsedTimer progressEvents;
    // The status bar's progress bar shows at most one value per progressPaintIntervalMs; the
    // newest value waits on the timer (a repaint of the window is costly beside an OpenGL view).
    QTimer* progressBarTimer = nullptr;
    QElapsedTimer progressBarPainted;
    int progressBarValue = 0;
    // The running step's text in the status bar: the step's end takes away only that.
    QString progressText;
    VFileHooks fileHooks;
    VDialogHooks dialogHooks;
    // The command groups, children of the window, made before the action table that connects to
    // them and deleted first when the window goes.
    VFileCommands* fileCommands = nullptr;
    VEditCommands* editCommands = nullptr;
    VViewCommands* viewCommands = nullptr;
    VToolCommands* toolCommands = nullptr;
    // The pipeline's messages, shown when no modal box is in the way (message_queue.h).
    VMessageQueue* messages = nullptr;
    // Set while updateStates() brings the render toggles in line with the document, so that their
    // toggles do not travel back as a shading change.
    bool syncingStates = false;
};
