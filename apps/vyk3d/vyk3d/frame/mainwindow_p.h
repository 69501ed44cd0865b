// The main window's private part: everything the window keeps, shared by the files that implement
// its commands (construction and events, action table, file commands, other commands, step tab bar).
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
class VqtAction;
class VqtBackground;
class VqtDockWindow;

enum ToolBarIndex { TbAdjust, TbPaint, TbCalib, TbRender, TbMain, TbToolActions, TbCount };

// At most this many recent project files are kept.
constexpr int recentFilesMax = 5;

struct VMainWindowPrivate : public VqtWindowState {
    explicit VMainWindowPrivate(VMainWindow* window)
        : VqtWindowState(window, "")
    {
    }

    VqtMenuBuilder menuBuilder;
    QWidget* objectBrowser = nullptr;
    QPointer<QWidget> startChoiceDialog;
    QAction* actions[ActionCount] = {};
    QActionGroup* groups[VMainWindow::GroupCount] = {};
    bool lockedUp = false;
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
    VFileHooks fileHooks;
    VDialogHooks dialogHooks;
    // Set while updateStates() brings the render toggles in line with the document, so that their
    // toggles do not travel back as a shading change.
    bool syncingStates = false;
};
