/*
 * Builds the application's main window and runs its frame. It creates the document, the four
 * command groups, the docks and tool bars, the central stacks, the action groups and the menus, in
 * an order where each step finds what the earlier ones made. The document's own load and save
 * report through its progress signals to a modal progress dialog; under it an input guard filters
 * the application's input, and events run at a limited rate. The pipeline's progress arrives as
 * posted progress events, which drive the status bar's progress bar and cancel button.
 */
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow_p.h"

#include "apps/vyk3d/vyk3d/3dwgt/v3d_view.h"
#include "apps/vyk3d/vyk3d/dialogs/dialog_hooks_install.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/message_event.h"
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/document/patterns.h"
#include "apps/vyk3d/vyk3d/document/progress_event.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/frame/edit_commands.h"
#include "apps/vyk3d/vyk3d/frame/file_commands.h"
#include "apps/vyk3d/vyk3d/frame/message_queue.h"
#include "apps/vyk3d/vyk3d/frame/paint_action_groups.h"
#include "apps/vyk3d/vyk3d/frame/tool_commands.h"
#include "apps/vyk3d/vyk3d/frame/view_commands.h"
#include "apps/vyk3d/vyk3d/imagelist/list_view.h"
#include "apps/vyk3d/vyk3d/patterns/pattern_hooks.h"
#include "apps/vyk3d/vyk3d/workview/tool_ifce.h"
#include "apps/vyk3d/vyk3d/workview/work_tool.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqt/action.h"
#include "libvqt/vqt/app.h"
#include "libvqt/vqt/background.h"
#include "libvqt/vqt/dock_window.h"
#include "libvqt/vqt/file_dialogs.h"
#include "libvqt/vqt/menu_builder.h"
#include "libvqt/vqt/undo_action.h"
#include "libvqt/vqt/undo_list_box.h"
#include "libvqt/vqt/window_state.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/pixmap_registry.h"
#include "libvqt/vqtcore/settings.h"
#include "libvqt/vqtcore/undo_manager.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWhatsThis>

namespace {

// Indexed by the tool bar slots, TbCount entries; buildDocks translates each key into the title of
// the tool bar in the same slot.
const char* const toolBarKeys[TbCount] = {
    "GUI_Toolbars:Adjust",
    "GUI_Toolbars:Paint",
    "GUI_Toolbars:Calib",
    "GUI_Toolbars:Render",
    "GUI_Toolbars:Main",
    "GUI_Toolbars:ToolActions",
};

// Events of the pipeline's progress display are handled at most this often while the document's
// progress signals run a long operation on the GUI thread.
constexpr int progressEventsIntervalMs = 30;

// The status bar's progress bar takes a new value at most this often.
constexpr qint64 progressPaintIntervalMs = 50;

// The status bar names at most this many of the files a cancel left out; the rest are counted.
constexpr int notLoadedNamedMax = 5;

// With seven files: the first five file names joined by ", ", then a space and the "more" text
// with 2, all put into the NotLoaded text.
QString notLoadedText(const QStringList& files)
{
    QStringList names;
    for (qsizetype i = 0; i < files.size() && i < notLoadedNamedMax; ++i)
        names << QFileInfo(files[i]).fileName();
    QString list = names.join(QStringLiteral(", "));
    if (files.size() > notLoadedNamedMax)
        list += QLatin1Char(' ')
            + Vqt::translate("ACN_OpenImages:MoreNotLoaded_SBT").arg(files.size() - notLoadedNamedMax);
    return Vqt::translate("ACN_OpenImages:NotLoaded_SBT").arg(list);
}

// The entry name the menu lists below use between groups of entries.
const char* const sep = "action-separator";
const char* const mainMenuEntries[] = { "main_file", "main_edit", "main_tools" };
// "file_export" and "file_recent" name the submenus that the constructor registers under those
// keys, so they nest inside the File menu.
const char* const mainFileEntries[] = { "New", "Open", "Save", "SaveAs", sep, "OpenImages", "SaveImages", sep,
    "PrintPattern", sep, "file_export", sep, "file_recent", sep, "Exit" };
const char* const fileExportEntries[] = { "Exports" };
const char* const fileImportEntries[] = { "Imports" };
const char* const mainEditEntries[] = { "Undo", "Redo", sep, "Cut", "Copy", "Paste", "PasteAsNew", "Delete", sep,
    "ImgDlg", "GroupDlg", sep, "MaskModes", sep, "PaintMasks", sep, "UseForVoxel", "UseForTexture", sep,
    "Preferences" };

// Holds the user's input back from the window while the document loads or saves on the GUI
// thread: the progress slots process events, and a click or key must not start another command in
// the middle of the operation. Only the progress dialog (its Cancel) and a modal box the operation
// itself opens take input. Lives as long as the progress dialog, its parent, which lives from the
// document's progressEnter to its progressLeave: the whole foreground operation.
class ForegroundInputGuard : public QObject
{
public:
    // Parented to the dialog, so deleting the dialog also deletes the guard, and the guard's
    // destructor takes the filter off again. Installed on the application, it sees every object's
    // events before they arrive.
    ForegroundInputGuard(QWidget* window, QProgressDialog* dialog)
        : QObject(dialog)
        , window_(window)
        , dialog_(dialog)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ForegroundInputGuard() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    // Returning true swallows the event. Any event that is not user input passes.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!isUserInput(event->type()))
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) {
            // Shortcuts go to the window's actions; the toolkit's windows pass their input on to
            // their widgets, where it is judged.
            return event->type() == QEvent::Shortcut;
        }
        QWidget* top = widget->window();
        // A click in the main window or in one of its docked children has the main window as its
        // top level and is swallowed. A click in a message box that the operation opens modally
        // passes.
        const bool allowed = top == dialog_ || (top != window_ && top == QApplication::activeModalWidget());
        if (!allowed)
            event->ignore();
        return !allowed;
    }

private:
    // Close is counted as input, so the window cannot be closed in the middle of an operation.
    static bool isUserInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }

    QWidget* window_;
    QProgressDialog* dialog_;
};

// Under an operation's progress dialog: the window's events at most every few tens of
// milliseconds, timed by the clock of the last run.
void runEventsOfOperation(QElapsedTimer& lastRun)
{
    // A timer that has not started runs events at once. With calls at 0, 10 and 35 ms, events run
    // at 0 and 35 ms, and the call at 10 returns at once.
    if (lastRun.isValid() && lastRun.elapsed() < progressEventsIntervalMs)
        return;
    lastRun.start();
    QCoreApplication::processEvents();
}

// The number of entries of a fixed array, as the int that addMenu takes.
template <size_t N> int countOf(const char* const (&)[N])
{
    return int(N);
}

// A dock window or tool bar of the window, in the window's own order.
QList<QWidget*> dockWindowsOf(QMainWindow* window)
{
    QList<QWidget*> docks;
    for (QObject* child : window->children()) {
        if (qobject_cast<QToolBar*>(child) || qobject_cast<QDockWidget*>(child))
            docks.append(static_cast<QWidget*>(child));
    }
    return docks;
}

} // namespace

// The document and the command groups are created before anything connects to them. The docks come
// before the menus that place them, and the tab bar's tools are registered in buildCentralWidget
// before setupActionGroups collects their actions.
VMainWindow::VMainWindow(QWidget* parent, const char* name)
    : QMainWindow(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    d = new VMainWindowPrivate(this);
    d->document = new VDocument;
    d->resultTimer = new QTimer(this);
    d->resultTimer->setObjectName(QStringLiteral("timer"));
    d->resultTimer->setSingleShot(true);
    connect(d->resultTimer, &QTimer::timeout, this, &VMainWindow::timer);
    // The command groups exist before the action table connects to them.
    d->fileCommands = new VFileCommands(this, d);
    d->editCommands = new VEditCommands(this, d);
    d->viewCommands = new VViewCommands(this, d);
    d->toolCommands = new VToolCommands(this, d);
    // The pipeline's messages wait for the modal boxes and for the document's own operations.
    d->messages = new VMessageQueue(this, [this]() -> QWidget* { return d->progressDialog.data(); });
    buildDocks();

    // Menus are only registered by key here; buildMenus fills the menu bar from "main_menu". The
    // recent-files menu starts empty and is filled by setupRecentFiles.
    d->menuBuilder.addMenu(QStringLiteral("Main"), "main_menu", countOf(mainMenuEntries), mainMenuEntries);
    d->menuBuilder.addMenu(Vqt::translate("GUI_Menubar:File_PUT"), "main_file", countOf(mainFileEntries),
        mainFileEntries);
    d->menuBuilder.addMenu(Vqt::translate("GUI_Menubar:Export_PUT"), "file_export", countOf(fileExportEntries),
        fileExportEntries);
    d->menuBuilder.addMenu(Vqt::translate("GUI_Menubar:Import_PUT"), "file_import", countOf(fileImportEntries),
        fileImportEntries);
    d->menuBuilder.addMenu(Vqt::translate("GUI_Menubar:RecentFiles_PUT"), "file_recent", 0, nullptr);
    d->menuBuilder.addMenu(Vqt::translate("GUI_Menubar:Edit_PUT"), "main_edit", countOf(mainEditEntries),
        mainEditEntries);

    setIconSize(QSize(16, 16));
    setAnimated(false);
    setFocusPolicy(Qt::StrongFocus);
    // With an empty name the caption is only the application's name.
    setCaptionFor(QString());
    setWindowIcon(Vqt::pixmap("libvyk3d", "app"));

    connectDocument();
    installPatternHooks(fileHooks());
    installDialogHooks(this);
    // The paint groups follow the document's paint state; the other slots hold plain groups.
    d->groups[ModeGroup] = new VPaintModeAction(d->document->paint(), this);
    d->groups[DisplayColorGroup] = new VPaintDisplayColorAction(d->document->paint(), this);
    d->groups[DisplayInverseGroup] = new VPaintDisplayInverseAction(d->document->paint(), this);
    d->groups[MaskIndexGroup] = new VPaintMaskIndexAction(d->document->paint(), this);
    // Every group slot is non-null after this loop, which later code relies on when it indexes
    // groups without checking.
    for (int i = 0; i < GroupCount; ++i) {
        if (!d->groups[i])
            d->groups[i] = new QActionGroup(this);
    }
    // setupActionGroups needs the actions and the tools registered by buildCentralWidget;
    // placeDocks and buildMenus need the filled groups.
    createActions();
    buildCentralWidget();
    setupActionGroups();
    placeDocks();
    buildMenus();
    // Starts from an empty document once all views and actions can follow its signals.
    d->document->clear();
    connect(QApplication::clipboard(), &QClipboard::dataChanged, d->editCommands,
        &VEditCommands::updateClipboardActions);
    d->editCommands->updateClipboardActions();
    setAcceptDrops(true);
}

VMainWindow::~VMainWindow()
{
    // The clipboard must no longer call into the window while it is destroyed.
    disconnect(QApplication::clipboard(), nullptr, this, nullptr);
    // The command groups go first, and their connections with them: the document's last signals
    // and the clipboard's must not reach a group while the window comes apart.
    delete d->toolCommands;
    delete d->viewCommands;
    delete d->editCommands;
    delete d->fileCommands;
    d->toolCommands = nullptr;
    d->viewCommands = nullptr;
    d->editCommands = nullptr;
    d->fileCommands = nullptr;
    // The dialog's deletion also removes its input guard from the application.
    delete d->progressDialog;
    // The views go before the document they show; the window state stores the geometry while the
    // window still exists.
    deleteStepObjects();
    delete d->centralStack;
    delete d->document;
    delete d;
}

VDocument* VMainWindow::document() const
{
    return d->document;
}

VFileHooks& VMainWindow::fileHooks()
{
    return d->fileHooks;
}

VDialogHooks& VMainWindow::dialogHooks()
{
    return d->dialogHooks;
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

// Returns what the tool's addToolActions returns, and 0 when there is no tool or no target.
int VMainWindow::addToolActionsTo(QWidget* target)
{
    // The tool whose extra actions the window offers: the current 3-D tool in step 3, otherwise
    // the work view's current tool.
    VToolIfce* tool = nullptr;
    // In step 3 the current 3-D tool comes from the window's own list, since the work view is not
    // the view shown then.
    if (d->document->step() == 3)
        tool = d->toolAt(3, d->currentTools[3]);
    else if (d->workView)
        tool = d->workView->tool();
    return tool && target ? tool->addToolActions(target) : 0;
}

// A slot that holds no action is skipped, so callers need not check it.
void VMainWindowPrivate::enable(Actions which, bool on)
{
    if (actions[which])
        actions[which]->setEnabled(on);
}

void VMainWindowPrivate::check(Actions which, bool on)
{
    if (actions[which])
        actions[which]->setChecked(on);
}

// kind indexes the four tool lists; an index outside the list, -1 included, gives null.
VToolIfce* VMainWindowPrivate::toolAt(int kind, int index) const
{
    const QList<VToolIfce*>& list = toolLists[kind];
    return index >= 0 && index < list.size() ? list[index] : nullptr;
}

// Null for a tool that is not a work tool.
VWorkTool* VMainWindowPrivate::workToolOf(VToolIfce* tool)
{
    return dynamic_cast<VWorkTool*>(tool);
}

// With the file name "scan", the caption becomes the application's name followed by " [scan]".
void VMainWindow::setCaptionFor(const QString& fileName)
{
    QString caption = VqtApp::instance() ? VqtApp::instance()->appName() : QString();
    if (!fileName.isEmpty())
        caption += QStringLiteral(" [%1]").arg(fileName);
    setWindowTitle(caption);
}

// Docks and tool bars are created but not placed; placeDocks adds the docks to their areas later.
void VMainWindow::buildDocks()
{
    d->historyDock = new VqtDockWindow(Vqt::translate("GUI_Toolbars:History"), this, "history");
    d->historyDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    d->historyDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetClosable |
        QDockWidget::DockWidgetFloatable);
    d->historyDock->setPreferredSize(200, 160);
    d->undoListBox = new QtUndoListBox(d->historyDock, nullptr);
    d->historyDock->setWidget(d->undoListBox);

    d->imageListDock = new VqtDockWindow(Vqt::translate("GUI_Toolbars:ImageList"), this, "imagelist");
    d->imageListDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetClosable |
        QDockWidget::DockWidgetFloatable);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The scroll bar's extent is added on both axes, so the list keeps 212 by 196 pixels of
    // content when a scroll bar shows.
    d->imageListDock->setPreferredSize(212 + scrollBar, 196 + scrollBar);

    // The tool bars are added in the order of their slots, which fixes their order among the
    // window's children.
    for (int i = 0; i < TbCount; ++i) {
        d->toolBars[i] = new QToolBar(Vqt::translate(toolBarKeys[i]), this);
        addToolBar(Qt::TopToolBarArea, d->toolBars[i]);
    }
}

// Page 0 of the central stack is the background and page 1 the work area. Inside the work area,
// page 0 of the view stack is the work view and page 1 the 3-D view. The window starts on the
// background page.
void VMainWindow::buildCentralWidget()
{
    d->centralStack = new QStackedWidget(this);
    setCentralWidget(d->centralStack);

    d->background = new VqtBackground(d->centralStack, "bkgndWgt");
    d->background->setText(Vqt::translate("GUI_BkgndWgt:Text"));
    d->background->setUrl(Vqt::translate("GUI_BkgndWgt:URL"));
    d->centralStack->insertWidget(0, d->background);

    d->listView
        = new VListView(this, d->document->imageList(), d->document->scene(), d->imageListDock, "listView");
    d->listViewWidget = d->listView;
    connect(d->document, &VDocument::iconIndexChanged, d->listView, &VListView::slotIconIndexChanged);
    d->imageListDock->setWidget(d->listView);
    d->document->paint()->addObserver(d->listView);
    // The list is redrawn once an undo sequence finishes.
    connect(d->undoListBox, &QtUndoListBox::qsignalFinishedSequence, d->listView, &VListView::updateView);

    d->workArea = new QWidget(d->centralStack);
    d->workArea->setObjectName(QStringLiteral("workArea"));
    auto* box = new QVBoxLayout(d->workArea);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    d->tabBar = new QTabBar(d->workArea);
    d->tabBar->setObjectName(QStringLiteral("tabWgt"));
    d->tabBar->setFocusPolicy(Qt::NoFocus);
    box->addWidget(d->tabBar);
    d->viewStack = new QStackedWidget(d->workArea);
    d->viewStack->setObjectName(QStringLiteral("viewStack"));
    box->addWidget(d->viewStack, 1);
    d->centralStack->insertWidget(1, d->workArea);

    d->workView = new VWorkView(d->document, d->viewStack, "workView");
    d->workViewWidget = d->workView;
    d->document->paint()->addObserver(d->workView);
    // Space in the work view toggles painting in the document.
    connect(d->workView, &VWorkView::spacePressed, d->document, &VDocument::paintToggle);
    d->workView->setCanvas(nullptr);
    d->viewStack->insertWidget(0, d->workView);
    d->view3d = new V3dViewWeb(d->document, d->viewStack, "3dView");
    d->view3dWidget = d->view3d;
    d->viewStack->insertWidget(1, d->view3dWidget);
    setupTabBar(d->tabBar);
    d->viewStack->setCurrentWidget(d->workViewWidget);
    d->centralStack->setCurrentWidget(d->background);

    buildStatusBar();
}

// The progress bar runs from 0 to 100 percent and stays hidden until a progress event begins. The
// single-shot timer paints a value that arrived too soon after the last paint.
void VMainWindow::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    d->progressBar = new QProgressBar(bar);
    d->progressBar->setObjectName(QStringLiteral("progressBar"));
    d->progressBar->setRange(0, 100);
    d->progressBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    d->progressBar->hide();
    bar->addPermanentWidget(d->progressBar, 0);

    d->progressBarTimer = new QTimer(this);
    d->progressBarTimer->setSingleShot(true);
    // Paints the latest value stored, not the one current when the timer started, so only the
    // newest of several quick values is drawn.
    connect(d->progressBarTimer, &QTimer::timeout, this, [this] {
        d->progressBar->setValue(d->progressBarValue);
        d->progressBarPainted.start();
    });

    // The button sits on the progress bar until the status bar takes it; it cancels the pipeline
    // through the document, unlike the progress dialog's Cancel.
    d->cancelButton = new QPushButton(Vqt::translate("GUI_MainWindow:Cancel"), d->progressBar);
    d->cancelButton->setObjectName(QStringLiteral("cancelButton"));
    d->cancelButton->setFocusPolicy(Qt::NoFocus);
    d->cancelButton->setAutoDefault(false);
    d->cancelButton->hide();
    d->cancelButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(d->cancelButton, &QPushButton::clicked, d->document, &VDocument::cancel);
    bar->addPermanentWidget(d->cancelButton, 0);
}

void VMainWindow::setupActionGroups()
{
    QActionGroup** groups = d->groups;
    for (Actions which : { WindowAdjust, WindowCalibrate, WindowMask, Window3d, WindowTexture })
        groups[WindowGroup]->addAction(d->actions[which]);
    for (Actions which : { RenderFlat, RenderSmooth, RenderTexture })
        groups[ShadingGroup]->addAction(d->actions[which]);
    // Groups are exclusive by default; the three overlays toggle independently.
    groups[OverlayGroup]->setExclusive(false);
    for (Actions which : { RenderWireframe, RenderAssignment, ShowCameras })
        groups[OverlayGroup]->addAction(d->actions[which]);

    // The tools registered while the tab bar was set up, in registration order.
    const GroupSlot toolGroups[4] = { AdjustToolGroup, CalibToolGroup, PaintToolGroup, MeshToolGroup };
    // The kinds 0 to 3 of toolLists map onto these four groups in order. A tool without an action
    // adds nothing.
    for (int kind = 0; kind < 4; ++kind) {
        for (VToolIfce* tool : d->toolLists[kind]) {
            if (QAction* action = tool ? tool->action() : nullptr)
                groups[toolGroups[kind]]->addAction(action);
        }
    }
    VToolCommands* commands = d->toolCommands;
    connect(groups[AdjustToolGroup], &QActionGroup::triggered, commands, &VToolCommands::adjustTool);
    connect(groups[CalibToolGroup], &QActionGroup::triggered, commands, &VToolCommands::calibTool);
    connect(groups[PaintToolGroup], &QActionGroup::triggered, commands, &VToolCommands::paintTool);
    connect(groups[MeshToolGroup], &QActionGroup::triggered, commands, &VToolCommands::meshTool);
}

namespace {

// The 3-D tools whose actions the Render tool bar and the Tools menu show: all of them when more
// than one has a toggle action, otherwise those whose action is not a toggle.
QList<VToolIfce*> shownMeshTools(const QList<VToolIfce*>& tools)
{
    int toggles = 0;
    for (VToolIfce* tool : tools) {
        if (tool && tool->action() && tool->action()->isCheckable())
            ++toggles;
    }
    QList<VToolIfce*> shown;
    for (VToolIfce* tool : tools) {
        if (!tool)
            continue;
        if (toggles > 1 || !tool->action() || !tool->action()->isCheckable())
            shown.append(tool);
    }
    return shown;
}

} // namespace

void VMainWindow::placeDocks()
{
    addDockWidget(Qt::RightDockWidgetArea, d->historyDock);
    addDockWidget(Qt::LeftDockWidgetArea, d->imageListDock);
    QActionGroup** groups = d->groups;

    // The paint tool bar holds the mode, inverse and colour groups, then the paint tools, each
    // block set off by a separator.
    addActionGroupTo(groups[AdjustToolGroup], d->toolBars[TbAdjust]);

    QToolBar* paint = d->toolBars[TbPaint];
    addActionGroupTo(groups[ModeGroup], paint);
    paint->addSeparator();
    addActionGroupTo(groups[DisplayInverseGroup], paint);
    paint->addSeparator();
    addActionGroupTo(groups[DisplayColorGroup], paint);
    paint->addSeparator();
    for (VToolIfce* tool : d->toolLists[2])
        addActionTo(tool ? tool->action() : nullptr, paint);
    paint->addSeparator();
    // A group of its own, so the drop-down list has actions that no menu shares.
    addActionGroupTo(new VPaintMaskIndexAction(d->document->paint(), this), paint);

    // A single calibration tool gets no tool bar entries.
    if (d->toolLists[1].size() > 1)
        addActionGroupTo(groups[CalibToolGroup], d->toolBars[TbCalib]);

    QToolBar* render = d->toolBars[TbRender];
    const QList<VToolIfce*>& meshTools = d->toolLists[3];
    // The first 3-D tool starts checked.
    if (!meshTools.isEmpty() && meshTools.first() && meshTools.first()->action())
        meshTools.first()->action()->setChecked(true);
    const QList<VToolIfce*> shown = shownMeshTools(meshTools);
    for (VToolIfce* tool : shown)
        addActionTo(tool->action(), render);
    if (!shown.isEmpty())
        render->addSeparator();
    addActionTo(d->actions[ShowCameras], render);
    QList<QAction*> exports;
    // Only exports with an icon reach the Render tool bar; all of them stay in the Exports menu.
    for (QAction* action : groups[ExportGroup]->actions()) {
        if (!action->icon().isNull())
            exports.append(action);
    }
    if (!exports.isEmpty())
        render->addSeparator();
    for (QAction* action : exports)
        addActionTo(action, render);

    QToolBar* main = d->toolBars[TbMain];
    for (const char* name : { "New", "Open", "Save" })
        addActionTo(d->menuBuilder.action(name), main);
    main->addSeparator();
    addActionTo(d->actions[Undo], main);
    addActionTo(d->actions[Redo], main);
    main->addSeparator();
    addActionTo(d->actions[ZoomIn], main);
    addActionTo(d->actions[ZoomOut], main);
    main->addSeparator();
    // Enters the toolkit's What's This mode, shown with the application's help icon.
    QAction* whatsThis = QWhatsThis::createAction(main);
    whatsThis->setIcon(Vqt::pixmap("libvyk3d", "action_help_direct"));
    main->addAction(whatsThis);

    d->toolBars[TbToolActions]->hide();
    // Tool bars and docks are found in a stored layout by their index.
    const QList<QWidget*> docks = dockWindowsOf(this);
    // Each tool bar is named by its index among the window's tool bars and docks, for example "4".
    // A stored layout restored by restoreState finds the tool bars by these names, so changing the
    // creation order breaks old layouts.
    for (int i = 0; i < docks.size(); ++i) {
        if (qobject_cast<QToolBar*>(docks[i]))
            docks[i]->setObjectName(QString::number(i));
    }
}

void VMainWindow::buildMenus()
{
    QActionGroup** groups = d->groups;
    VqtMenuBuilder& builder = d->menuBuilder;
    // The named actions and groups fill the entries of the same names in the menu lists above.
    builder.addNamedAction("Exports", groups[ExportGroup]);
    builder.addNamedAction("Undo", d->actions[Undo]);
    builder.addNamedAction("Redo", d->actions[Redo]);
    builder.addNamedAction("Cut", d->actions[Cut]);
    builder.addNamedAction("Copy", d->actions[Copy]);
    builder.addNamedAction("Paste", d->actions[Paste]);
    builder.addNamedAction("PasteAsNew", d->actions[PasteAsNew]);
    builder.addNamedAction("Delete", d->actions[Delete]);
    builder.addNamedAction("ImgDlg", d->actions[ImgDlg]);
    builder.addNamedAction("MaskModes", groups[ModeGroup]);
    builder.addNamedAction("PaintMasks", groups[MaskIndexGroup]);
    builder.addNamedAction("UseForVoxel", d->actions[UseForVoxel]);
    builder.addNamedAction("UseForTexture", d->actions[UseForTexture]);
    builder.addNamedAction("Preferences", d->actions[Preferences]);
    builder.fill(menuBar(), this, "main_menu");
    d->recentFilesMenu = builder.popupMenu("file_recent");
    // The menu is rebuilt each time it is about to open, so it shows the current list.
    if (d->recentFilesMenu)
        connect(d->recentFilesMenu, &QMenu::aboutToShow, d->fileCommands, &VFileCommands::setupRecentFiles);

    auto* view = menuBar()->addMenu(Vqt::translate("GUI_Menubar:View_PUT"));
    view->setObjectName(QStringLiteral("main_view"));
    addActionTo(d->actions[NextImage], view);
    addActionTo(d->actions[PreviousImage], view);
    view->addSeparator();
    for (Actions which : { Zoom100, ZoomFit, ZoomIn, ZoomOut })
        addActionTo(d->actions[which], view);
    view->addSeparator();
    addActionGroupTo(groups[DisplayInverseGroup], view);
    view->addSeparator();
    addActionGroupTo(groups[DisplayColorGroup], view);
    view->addSeparator();
    addActionTo(d->actions[ShowCameras], view);

    auto* tools = menuBar()->addMenu(Vqt::translate("GUI_Menubar:Tools_PUT"));
    tools->setObjectName(QStringLiteral("main_tools"));
    addActionGroupTo(groups[AdjustToolGroup], tools);
    addActionTo(d->actions[ImportImage], tools);
    addActionTo(d->actions[ExportImage], tools);
    tools->addSeparator();
    addActionTo(d->actions[CalibrateAll], tools);
    addActionGroupTo(groups[CalibToolGroup], tools);
    // A calibration tool without a main action takes its place with its extra actions.
    for (VToolIfce* tool : d->toolLists[1]) {
        if (tool && !tool->action() && tool->actionGroup())
            addActionGroupTo(tool->actionGroup(), tools);
    }
    tools->addSeparator();
    addActionGroupTo(groups[PaintToolGroup], tools);
    tools->addSeparator();
    for (Actions which : { ClearMask, FillMask, InvertMask, GrowMask, ShrinkMask, ImportMask, ExportMask })
        addActionTo(d->actions[which], tools);
    const QList<VToolIfce*> meshTools = shownMeshTools(d->toolLists[3]);
    if (!meshTools.isEmpty())
        tools->addSeparator();
    for (VToolIfce* tool : meshTools)
        tool->addToolActions(tools);

    auto* window = menuBar()->addMenu(Vqt::translate("GUI_Menubar:Window_PUT"));
    window->setObjectName(QStringLiteral("main_window"));
    for (Actions which : { WindowAdjust, WindowCalibrate, WindowMask, Window3d })
        addActionTo(d->actions[which], window);
    window->addSeparator();
    // The toolkit's menu of dock and tool bar toggles, moved under the Window menu, which then
    // owns it.
    QMenu* docks = createPopupMenu();
    if (docks) {
        docks->setTitle(Vqt::translate("GUI_Menubar:Toolbars_PUT"));
        docks->setParent(window, docks->windowFlags());
        window->addMenu(docks);
    }
    window->addSeparator();
    d->resetToolbarsAction = new VqtAction("ResetToolbars", this, "ResetToolbars");
    connect(d->resetToolbarsAction, &QAction::triggered, d->viewCommands, &VViewCommands::resetDockWindows);
    addActionTo(d->resetToolbarsAction, window);

    auto* help = menuBar()->addMenu(Vqt::translate("GUI_Menubar:Help_PUT"));
    help->setObjectName(QStringLiteral("main_help"));
    addActionTo(d->actions[Help], help);
    addActionTo(d->actions[HelpForum], help);
    help->addSeparator();
    addActionTo(d->actions[Personalize], help);
    help->addSeparator();
    addActionTo(d->actions[About], help);

    // The commands without a menu or tool-bar place still answer their shortcuts in the window,
    // unless a placed action already answers the key (a tool's action made under the same name):
    // two actions with one key would both stay silent.
    const QList<QAction*> all = findChildren<QAction*>();
    // Another action counts only if it is placed in a menu or on a tool bar and has the same
    // shortcut.
    auto answered = [&all](QAction* command) {
        for (QAction* other : all) {
            if (other != command && !other->shortcut().isEmpty() && other->shortcut() == command->shortcut()
                && !other->associatedObjects().isEmpty())
                return true;
        }
        return false;
    };
    QList<QAction*> unplaced;
    for (Actions which : { HelpContext, WindowTexture, GenerateImage, StickyImage, RenderWireframe, RenderFlat,
             RenderSmooth, RenderTexture, RenderAssignment })
        unplaced.append(d->actions[which]);
    unplaced.append(d->menuBuilder.action("Print"));
    // Adding the action to the window lets its shortcut work anywhere in the window.
    for (QAction* command : unplaced) {
        if (command && !answered(command))
            addAction(command);
    }
}

void VMainWindow::connectDocument()
{
    VDocument* doc = d->document;
    // Load and save can be cancelled: their dialog has the Cancel button.
    connect(doc, &VDocument::progressEnter, this, [this] { progressEnter(true); });
    connect(doc, &VDocument::progressPercent, this, &VMainWindow::progressPercent);
    connect(doc, &VDocument::progressMsg, this, &VMainWindow::progressMsg);
    connect(doc, &VDocument::progressLeave, this, &VMainWindow::progressLeave);
    // Every change of the document refreshes the actions' states.
    connect(doc, &VDocument::changed, this, &VMainWindow::updateStates);
    // Queued behind the progress the load step posted before it let go of the files, whose text
    // would cover the message. It stays until the next message: a list takes a while to read.
    connect(
        doc, &VDocument::imagesNotLoaded, this,
        [this](const QStringList& files) { statusBar()->showMessage(notLoadedText(files)); },
        Qt::QueuedConnection);
    connect(doc->imageList(), &VImageList::itemAdded, d->viewCommands, &VViewCommands::listChanged);
    connect(doc->imageList(), &VImageList::itemRemoved, d->viewCommands, &VViewCommands::listChanged);
}

// The layout is stored as base64 text of saveState. Recent files beyond recentFilesMax are dropped
// from the end, the oldest first. The step's view is set before the window is shown.
void VMainWindow::restoreSettings()
{
    VqtSettings* settings = VqtApp::instance()->settings();
    const QString layout = settings->value(QStringLiteral("/Layout"), QString()).toString();
    if (!layout.isEmpty())
        restoreState(QByteArray::fromBase64(layout.toLatin1()));
    d->recentFiles = settings->value(QStringLiteral("/Recent_Files"), QStringList()).toStringList();
    // A stored list longer than recentFilesMax loses entries from its end until exactly
    // recentFilesMax remain.
    while (d->recentFiles.size() > recentFilesMax)
        d->recentFiles.removeLast();
    d->fileCommands->setupRecentFiles();
    d->document->patterns()->restoreSettings();
    d->document->updatePatterns();
    d->viewCommands->updateStep(d->document->step());
    d->showWindow();
}

// Writes the same keys that restoreSettings reads.
void VMainWindow::saveSettings()
{
    VqtSettings* settings = VqtApp::instance()->settings();
    settings->setValue(QStringLiteral("/Layout"), QString::fromLatin1(saveState().toBase64()));
    settings->setValue(QStringLiteral("/Recent_Files"), d->recentFiles);
    d->document->patterns()->saveSettings();
}

QStringList VMainWindow::recentFiles() const
{
    return d->recentFiles;
}

QString VMainWindow::projectFile() const
{
    return d->projectFile;
}

// A progress event's kind is a set of flags handled in the order Begin, Value, Text, End, so one
// event can start, fill and end a step.
bool VMainWindow::event(QEvent* event)
{
    if (event->type() == VProgressEventType) {
        const auto* progress = static_cast<VProgressEvent*>(event);
        if (progress->kind & VProgressEvent::Begin) {
            d->progressBarTimer->stop();
            d->progressBarValue = 0;
            d->progressBar->setValue(0);
            d->progressBarPainted.start();
            d->progressBar->show();
            d->cancelButton->show();
        }
        if (progress->kind & VProgressEvent::Value) {
            // A fraction of 0.376 gives 38.1, which becomes 38 percent.
            d->progressBarValue = int(progress->value * 100.0 + 0.5);
            // A value 20 ms after the last paint starts the timer for the remaining 30 ms; values
            // arriving meanwhile only replace the stored value.
            if (!d->progressBarPainted.isValid() || d->progressBarPainted.elapsed() >= progressPaintIntervalMs) {
                d->progressBarTimer->stop();
                d->progressBar->setValue(d->progressBarValue);
                d->progressBarPainted.start();
            } else if (!d->progressBarTimer->isActive()) {
                d->progressBarTimer->start(int(progressPaintIntervalMs - d->progressBarPainted.elapsed()));
            }
        }
        if (progress->kind & VProgressEvent::Text) {
            d->progressText = progress->text;
            statusBar()->showMessage(progress->text);
        }
        if (progress->kind & VProgressEvent::End) {
            d->progressBarTimer->stop();
            d->progressBar->hide();
            d->cancelButton->hide();
            // A message shown since the step's last text (the files a cancel left out, which may
            // come before the step's end) stays.
            if (statusBar()->currentMessage() == d->progressText)
                statusBar()->clearMessage();
            d->progressText.clear();
        }
        // Progress events are consumed here and never reach the base class.
        return true;
    }
    // The window's activation stands for the focus arriving from another application.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        updateStates();
    // Message events are queued and still go on to the base class.
    if (event->type() == VMessageEventType)
        d->messages->post(*static_cast<VMessageEvent*>(event));
    return QMainWindow::event(event);
}

// For an object this filter watches, focus arriving refreshes the states after the base class has
// handled the event.
bool VMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    const bool result = QMainWindow::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn)
        updateStates();
    return result;
}

// The single-shot timer restarts only after the results are processed, so a slow round delays the
// next one instead of stacking ticks.
void VMainWindow::timer()
{
    d->document->processResults();
    d->resultTimer->start(200);
}

// Only the central widget is disabled; the menus follow through updateStates.
void VMainWindow::lockUp(bool on)
{
    if (QWidget* central = centralWidget())
        central->setEnabled(!on);
    d->lockedUp = on;
    updateStates();
}

bool VMainWindow::isLockedUp()
{
    return d->lockedUp;
}

void VMainWindow::progressEnter()
{
    progressEnter(false);
}

// A new dialog replaces any earlier one. Auto-close and auto-reset are off, so the dialog stays,
// even at 100 percent, until progressLeave deletes it. A call without a cancel button is for
// operations that cannot stop.
void VMainWindow::progressEnter(bool withCancel)
{
    // A dialog left over from an operation that never said goodbye must not stay on screen.
    delete d->progressDialog;
    auto* dialog = new QProgressDialog(this, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    dialog->setObjectName(QStringLiteral("progDlg"));
    dialog->setModal(true);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setWindowTitle(Vqt::translate("GUI_MainWindow:ProgressTitle"));
    dialog->setRange(0, 100);
    dialog->setValue(0);
    // Short operations end before the dialog appears.
    dialog->setMinimumDuration(50);
    if (!withCancel)
        dialog->setCancelButton(nullptr);
    // Half the window's width keeps longer texts readable.
    dialog->setMinimumWidth(width() / 2);
    // Cancel stops the document's own operation; the pipeline has the status bar's button.
    connect(dialog, &QProgressDialog::canceled, d->document, &VDocument::cancelProgress);
    // Owned by the dialog; it lives exactly as long as the dialog.
    new ForegroundInputGuard(this, dialog);
    d->progressDialog = dialog;
    d->progressEvents.start();
    // Lets the dialog and the guard take effect before the operation's first step.
    QCoreApplication::processEvents();
}

// Without a dialog the text is dropped, and no events run outside the guard.
void VMainWindow::progressMsg(const QString& text)
{
    // Events run only under the dialog's input guard.
    if (!d->progressDialog)
        return;
    d->progressDialog->setLabelText(text);
    runEventsOfOperation(d->progressEvents);
}

void VMainWindow::progressPercent(double fraction)
{
    // Events run only under the dialog's input guard.
    if (!d->progressDialog)
        return;
    // Rounded the same way as the status bar's percent.
    d->progressDialog->setValue(int(fraction * 100.0 + 0.5));
    runEventsOfOperation(d->progressEvents);
}

// Deleting the dialog also removes the input guard.
void VMainWindow::progressLeave()
{
    // No events here: the operation may still be on the stack below this slot, and whatever the
    // user did meanwhile runs once it has returned to the event loop.
    delete d->progressDialog;
    d->progressDialog = nullptr;
}

void VMainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry a URL list are accepted.
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
    else
        event->ignore();
}

void VMainWindow::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data->hasImage()) {
        const QImage picture = qvariant_cast<QImage>(data->imageData());
        if (!picture.isNull()) {
            d->document->addImage(picture, Vqt::translate("ACN_Paste:Pasted"));
            event->acceptProposedAction();
            return;
        }
    }
    QStringList images;
    const QString projectExtension = Vqt::translate("ACN_Open:Extension");
    for (const QUrl& url : data->urls()) {
        // Only local files that exist and are regular files are considered.
        if (!url.isLocalFile())
            continue;
        const QFileInfo file(url.toLocalFile());
        if (!file.exists() || !file.isFile())
            continue;
        const QString name = file.fileName();
        const int dot = name.lastIndexOf('.');
        const QString extension = dot >= 0 ? name.mid(dot + 1) : QString();
        // The extension is compared case-sensitively; an empty translated extension disables
        // opening projects by drop.
        if (!projectExtension.isEmpty() && extension == projectExtension) {
            open(file.filePath());
            event->acceptProposedAction();
            return;
        }
        if (Vqt::imageFormatOf(file.filePath()) != 0)
            images.append(file.filePath());
    }
    if (!images.isEmpty()) {
        openImages(images);
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

// Cancelling the save question keeps the window open; otherwise the settings are stored and the
// window is marked closed.
void VMainWindow::closeEvent(QCloseEvent* event)
{
    if (!d->fileCommands->maybeSave()) {
        event->ignore();
        return;
    }
    saveSettings();
    event->accept();
    d->closed = true;
}

bool VMainWindow::isClosed() const
{
    // Both are needed, so a window only marked closed and still visible does not count as closed.
    return d->closed && !isVisible();
}
