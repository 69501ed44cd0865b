/*
 * Builds every window action from fixed tables and two special paths, and recomputes which of them
 * may be used. createActions makes the file actions first, then the undo manager's Undo and Redo,
 * the edit, main and render tables, and Personalize last. createTableAction turns each table row
 * into an action and stores it in the private part's array under its Actions value, where action()
 * and the private enable and check helpers find it. The file actions instead follow state groups
 * built from an idle, a has-images and a can-print state, and they go only to the menu builder.
 * updateStates reads the document, its image list, its edit handler and the lock flag once, then
 * sets each action's enabled and checked state, with syncingStates set around the render toggles.
 */
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow_p.h"

#include "apps/vyk3d/vyk3d/document/can_print_state.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/has_images_state.h"
#include "apps/vyk3d/vyk3d/document/idle_state.h"
#include "apps/vyk3d/vyk3d/document/image_edit_handler.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/state_group.h"
#include "apps/vyk3d/vyk3d/export/export_data.h"
#include "apps/vyk3d/vyk3d/frame/edit_commands.h"
#include "apps/vyk3d/vyk3d/frame/file_commands.h"
#include "apps/vyk3d/vyk3d/frame/tool_commands.h"
#include "apps/vyk3d/vyk3d/frame/view_commands.h"
#include "apps/vyk3d/vyk3d/workview/tool_ifce.h"
#include "apps/vyk3d/vyk3d/workview/work_tool.h"
#include "libvqt/vqt/action.h"
#include "libvqt/vqt/undo_action.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/pixmap_registry.h"
#include "libvqt/vqtcore/undo_manager.h"

#include <QAction>
#include <QActionGroup>
#include <QByteArray>
#include <QKeySequence>
#include <QMenu>
#include <QSignalBlocker>

// The action table: every command of the window, created once and shared by menus, tool bars,
// context menus and shortcuts; and the enabling of those actions (updateStates). Each action takes
// its texts from the keys "ACN_" + name + ":TTT" (tool tip), ":MIT" (menu text), ":WTT" (what's
// this) and ":HKEY" (shortcut). A toggle gets its initial state before it is connected, so creating
// the actions sends nothing to the window, its command groups or the document. Every command goes
// to the command group that carries it (or to the document); only Exit goes to the window itself.

namespace {

// Picks the object that a table action's signal is connected to; receiverOf maps File, Edit, View
// and Tools to the window's command groups and Document to the document.
enum class Receiver { File, Edit, View, Tools, Document };

// One row of an action table: createTableAction builds the texts from name, the icon from
// iconGroup and icon, and connects signal to member on the chosen receiver.
struct TableAction {
    // Index into the window's action array; insertAction stores nothing for a value outside
    // 0..ActionCount-1.
    Actions which;
    const char* name;
    const char* iconGroup; // null for no icon
    const char* icon;
    // toggle makes the action checkable and on is its starting check; on is ignored for plain
    // actions.
    bool toggle;
    bool on;
    Receiver receiver;
    // The step toggles use triggered() although they are checkable, so their slots take no state;
    // UseForVoxel, UseForTexture and the render toggles use toggled(bool).
    const char* signal;
    const char* member;
    // The key the shortcut is read from when it is not the action's own.
    const char* accelName = nullptr;
};

// Signal strings for the tables; they are undefined after the last table so they stay local to
// these definitions.
#define VYK_PLAIN SIGNAL(triggered())
#define VYK_TOGGLED SIGNAL(toggled(bool))

// These go to the edit group; createEditActions makes them after Undo and Redo.
const TableAction editActions[] = {
    { Cut, "Cut", "libvyk3d", "action_cut", false, false, Receiver::Edit, VYK_PLAIN, SLOT(editCut()) },
    { Copy, "Copy", "libvyk3d", "action_copy", false, false, Receiver::Edit, VYK_PLAIN, SLOT(editCopy()) },
    { Paste, "Paste", "libvyk3d", "action_paste", false, false, Receiver::Edit, VYK_PLAIN, SLOT(editPaste()) },
    { PasteAsNew, "PasteAsNew", nullptr, nullptr, false, false, Receiver::Edit, VYK_PLAIN,
        SLOT(editPasteAsNew()) },
    { Delete, "Delete", "libvyk3d", "action_delete", false, false, Receiver::Edit, VYK_PLAIN,
        SLOT(editDelete()) },
};

// The five Window* rows are the step toggles that updateStates enables together through
// stepWindowActions. Window3d reads its shortcut from "WindowVoxel" and WindowTexture from
// "Window3d", so the texture step's shortcut is the text under "ACN_Window3d:HKEY".
const TableAction mainActions[] = {
    { HelpContext, "HelpContext", nullptr, nullptr, false, false, Receiver::Tools, VYK_PLAIN,
        SLOT(helpContext()) },
    { HelpForum, "HelpForum", nullptr, nullptr, false, false, Receiver::Tools, VYK_PLAIN, SLOT(helpForum()) },
    { Help, "Help", nullptr, nullptr, false, false, Receiver::Tools, VYK_PLAIN, SLOT(helpOnline()) },
    { About, "About", "libvyk3d", "action_about", false, false, Receiver::Tools, VYK_PLAIN, SLOT(about()) },
    { ImgDlg, "ImgDlg", nullptr, nullptr, false, false, Receiver::Tools, VYK_PLAIN, SLOT(slotImageDlg()) },
    { ImportImage, "ImportImage", nullptr, nullptr, false, false, Receiver::File, VYK_PLAIN,
        SLOT(importImage()) },
    { ExportImage, "ExportImage", nullptr, nullptr, false, false, Receiver::File, VYK_PLAIN,
        SLOT(exportImage()) },
    { WindowAdjust, "WindowAdjust", "libvyk3d", "step_view", true, true, Receiver::View, VYK_PLAIN,
        SLOT(showImageView()) },
    { WindowCalibrate, "WindowCalibrate", "libvyk3d", "step_calib", true, false, Receiver::View, VYK_PLAIN,
        SLOT(showCalibrateView()) },
    { WindowMask, "WindowMask", "libvyk3d", "step_paint", true, false, Receiver::View, VYK_PLAIN,
        SLOT(showSeparateView()) },
    { Window3d, "Window3d", "libvyk3d", "step_3d", true, false, Receiver::View, VYK_PLAIN, SLOT(show3dView()),
        "WindowVoxel" },
    { WindowTexture, "WindowTexture", "libvyk3d", "step_texture", true, false, Receiver::View, VYK_PLAIN,
        SLOT(showTextureView()), "Window3d" },
    { CalibrateAll, "CalibrateAll", nullptr, nullptr, false, false, Receiver::Document, VYK_PLAIN,
        SLOT(recalibrateAll()) },
    { UseForVoxel, "UseForVoxel", nullptr, nullptr, true, true, Receiver::Document, VYK_TOGGLED,
        SLOT(useForVoxel(bool)) },
    { UseForTexture, "UseForTexture", nullptr, nullptr, true, true, Receiver::Document, VYK_TOGGLED,
        SLOT(useForTexture(bool)) },
    { GenerateImage, "GenerateImage", nullptr, nullptr, false, false, Receiver::View, VYK_PLAIN,
        SLOT(generateImage()) },
    { Preferences, "Preferences", nullptr, nullptr, false, false, Receiver::Tools, VYK_PLAIN,
        SLOT(preferences()) },
    { NextImage, "NextImage", nullptr, nullptr, false, false, Receiver::Document, VYK_PLAIN, SLOT(nextImage()) },
    { PreviousImage, "PreviousImage", nullptr, nullptr, false, false, Receiver::Document, VYK_PLAIN,
        SLOT(prevImage()) },
    { StickyImage, "StickyImage", nullptr, nullptr, false, false, Receiver::Document, VYK_PLAIN,
        SLOT(stickyImage()) },
    { Zoom100, "Zoom100", "libvyk3d", "action_zoom_100", false, false, Receiver::View, VYK_PLAIN,
        SLOT(zoom100()) },
    { ZoomFit, "ZoomFit", "libvqt", "action_zoom_fit", false, false, Receiver::View, VYK_PLAIN, SLOT(zoomFit()) },
    { ZoomIn, "ZoomIn", "libvqt", "action_zoom_in", false, false, Receiver::View, VYK_PLAIN, SLOT(zoomIn()) },
    { ZoomOut, "ZoomOut", "libvqt", "action_zoom_out", false, false, Receiver::View, VYK_PLAIN, SLOT(zoomOut()) },
    { ClearMask, "ClearMask", nullptr, nullptr, false, false, Receiver::Document, VYK_PLAIN, SLOT(clearMask()) },
    { FillMask, "FillMask", nullptr, nullptr, false, false, Receiver::Document, VYK_PLAIN, SLOT(fillMask()) },
    { InvertMask, "InvertMask", nullptr, nullptr, false, false, Receiver::Document, VYK_PLAIN,
        SLOT(invertMask()) },
    { ShrinkMask, "ShrinkMask", nullptr, nullptr, false, false, Receiver::Document, VYK_PLAIN,
        SLOT(shrinkMask()) },
    { GrowMask, "GrowMask", nullptr, nullptr, false, false, Receiver::Document, VYK_PLAIN, SLOT(growMask()) },
    { ImportMask, "ImportMask", nullptr, nullptr, false, false, Receiver::File, VYK_PLAIN, SLOT(importMask()) },
    { ExportMask, "ExportMask", nullptr, nullptr, false, false, Receiver::File, VYK_PLAIN, SLOT(exportMask()) },
};

// Every render toggle calls the view group's shadingChanged() on each change; updateStates sets
// them from the document's shading flags with syncingStates set.
const TableAction renderActions[] = {
    { RenderSmooth, "RenderSmooth", "libvyk3d", "action_render_smooth", true, false, Receiver::View,
        VYK_TOGGLED, SLOT(shadingChanged()) },
    { RenderTexture, "RenderTexture", "libvyk3d", "action_render_texture", true, true, Receiver::View,
        VYK_TOGGLED, SLOT(shadingChanged()) },
    { RenderAssignment, "RenderAssignment", "libvyk3d", "action_render_assignment", true, false,
        Receiver::View, VYK_TOGGLED, SLOT(shadingChanged()) },
    { ShowCameras, "ShowCameras", "libvyk3d", "action_render_camera", true, false, Receiver::View,
        VYK_TOGGLED, SLOT(shadingChanged()) },
    { RenderWireframe, "RenderWireframe", "libvyk3d", "action_render_wireframe", true, false, Receiver::View,
        VYK_TOGGLED, SLOT(shadingChanged()) },
    { RenderFlat, "RenderFlat", "libvyk3d", "action_render_flat", true, false, Receiver::View, VYK_TOGGLED,
        SLOT(shadingChanged()) },
};

// Kept apart from mainActions so that createActions can make it last.
const TableAction personalizeAction = { Personalize, "Personalize", nullptr, nullptr, false, false,
    Receiver::Tools, VYK_PLAIN, SLOT(personalize()) };

#undef VYK_PLAIN
#undef VYK_TOGGLED

// The state group a file action follows: 0 {idle}, 1 {idle, images}, 2 {idle, images, print}.
struct FileAction {
    // Used as the translation name and as the action's name; the file actions go only to the menu
    // builder and not into the Actions array, so action() never returns them.
    const char* name;
    const char* icon; // in "libvyk3d"; null for none
    const char* member;
    // Index into the three state groups of createFileActions, 0 to 2.
    int group;
    // The enabled state the action shows until its group first signals.
    bool enabled;
    // Exit closes the window; the others are file commands.
    bool toWindow = false;
};

// Each action keeps its initial value until its group first signals a change. Save, Save As and
// the numbered series need photographs, so they start as their group stands on the empty project:
// disabled. Printing a pattern starts enabled: it comes before the first photograph.
const FileAction fileActions[] = {
    { "New", "action_new", SLOT(resetNew()), 0, true },
    { "Open", "action_open", SLOT(open()), 0, true },
    { "Save", "action_save", SLOT(save()), 1, false },
    { "SaveAs", nullptr, SLOT(saveAs()), 1, false },
    { "OpenImages", nullptr, SLOT(openImages()), 0, true },
    { "SaveImages", nullptr, SLOT(saveImages()), 1, false },
    { "PrintPattern", nullptr, SLOT(printPattern()), 2, true },
    { "Print", "action_print", SLOT(print()), 2, true },
    { "Exit", "action_exit", SLOT(close()), 0, true, true },
};

// Builds the translation key from the prefix, the name and the suffix; for example, name "Cut"
// with ":MIT" looks up "ACN_Cut:MIT". The result is whatever Vqt::translate returns for that key.
QString keyText(const char* name, const char* suffix)
{
    const QByteArray key = QByteArray("ACN_") + name + suffix;
    return Vqt::translate(key.constData());
}

// A translated shortcut. A lone "," cannot be read as a key sequence (it separates the keys of one),
// so it stands for the comma key.
QKeySequence accelOf(const char* name, bool loneComma)
{
    // Only a caller that passes loneComma gets the special case: createTableAction passes it for
    // ZoomOut alone, and createUndoRedoAction never does.
    const QString text = keyText(name, ":HKEY");
    if (loneComma && text == QLatin1String(","))
        return QKeySequence(Qt::Key_Comma);
    // PortableText reads the text as Qt's portable key names, not the platform's native ones.
    return QKeySequence(text, QKeySequence::PortableText);
}

// The window's answer to whether it is locked up, for the idle state.
class WindowLockUp : public QObject, public VLockUpSource
{
public:
    // Parented to the window, so Qt deletes it with the window; the idle state receives it as its
    // lock-up source.
    explicit WindowLockUp(VMainWindow* window)
        : QObject(window)
        , window_(window)
    {
    }
    // Asks the window on every call, so the idle state always sees the current lock.
    bool isLockedUp() const override { return window_->isLockedUp(); }

private:
    VMainWindow* window_;
};

// The command group pointers read here are the ones that get connected, so the groups must already
// exist when createActions runs.
QObject* receiverOf(VMainWindow* window, Receiver receiver)
{
    switch (receiver) {
    case Receiver::File:
        return window->fileCommands();
    case Receiver::Edit:
        return window->editCommands();
    case Receiver::View:
        return window->viewCommands();
    case Receiver::Tools:
        return window->toolCommands();
    case Receiver::Document:
        // Document falls out of the switch and gets the document.
        break;
    }
    return window->document();
}

void createTableAction(VMainWindow* window, const TableAction& entry)
{
    // The object name of the action, for example "ACN_Cut".
    const QByteArray actionName = QByteArray("ACN_") + entry.name;
    const QString text = keyText(entry.name, ":TTT");
    const QString menuText = keyText(entry.name, ":MIT");
    // Some step toggles read their shortcut under another name (accelName); only ZoomOut may use a
    // lone comma.
    const QKeySequence accel = accelOf(entry.accelName ? entry.accelName : entry.name, entry.which == ZoomOut);
    // Rows with an icon look up the pixmap in their icon group; rows with a null icon use the
    // constructor without one.
    VqtAction* action = entry.icon
        ? new VqtAction(actionName.constData(), text, QIcon(Vqt::pixmap(entry.iconGroup, entry.icon)), menuText,
              accel, window)
        : new VqtAction(actionName.constData(), text, menuText, accel, window);
    // Stored under entry.which before it is made checkable or connected; insertAction also
    // completes the icon.
    window->insertAction(entry.which, action);
    action->setWhatsThis(keyText(entry.name, ":WTT"));
    if (entry.toggle) {
        action->setToggleAction(true);
        action->setChecked(entry.on);
    }
    // String-based connect: a misspelt signal or slot is reported by Qt only at run time and
    // leaves the action unconnected.
    QObject::connect(action, entry.signal, receiverOf(window, entry.receiver), entry.member);
}

void createFileActions(VMainWindow* window)
{
    VDocument* document = window->document();
    // One idle state is shared by all three groups, so the window's lock counts in each of them.
    auto* idle = new VIdleState(window, new WindowLockUp(window));
    auto* images = new VHasImagesState(document->imageList());
    auto* print = new VCanPrintState(document->patterns());
    // Group n holds the first n+1 states: group 0 has idle, group 1 adds has-images, and group 2
    // adds can-print. An action follows the group named in its row.
    VStateGroup* groups[3];
    for (VStateGroup*& group : groups)
        group = new VStateGroup(window, nullptr);
    groups[0]->addState(idle);
    groups[1]->addState(idle);
    groups[1]->addState(images);
    groups[2]->addState(idle);
    groups[2]->addState(images);
    groups[2]->addState(print);

    for (const FileAction& entry : fileActions) {
        auto* action = new VqtAction(entry.name, window);
        if (entry.icon)
            action->setPixmap(Vqt::pixmap("libvyk3d", entry.icon));
        // Exit connects to the window's close(); every other row connects to the file command
        // group, which must already exist.
        action->connectActivated(
            entry.toWindow ? static_cast<QObject*>(window) : static_cast<QObject*>(window->fileCommands()),
            entry.member);
        // The row's enabled value holds until the group's qsignalStateChanged first fires.
        action->setEnabledBy(groups[entry.group], SIGNAL(qsignalStateChanged(bool)), entry.enabled);
        // Goes to the menu builder and not into d->actions.
        window->insertAction(action);
    }
}

// Undo and Redo are the undo manager's own actions; the manager keeps their enabled state and
// their tool tips (the templates filled with the next step's description).
void createUndoRedoAction(VMainWindow* window, Actions which)
{
    // A single manager instance; the description template set here is used by the action it then
    // creates.
    QtUndoManager* manager = QtUndoManager::instance();
    const bool undo = which == Undo;
    const char* name = undo ? "Undo" : "Redo";
    UndoRedoAction* action;
    if (undo) {
        // The same translated text becomes both the undo description template and, below, the
        // initial tool tip.
        manager->setUndoDescriptionTemplate(keyText(name, ":TTT"));
        action = manager->createUndoAction(window);
    } else {
        manager->setRedoDescriptionTemplate(keyText(name, ":TTT"));
        action = manager->createRedoAction(window);
    }
    action->setPixmap(Vqt::pixmap("libvyk3d", undo ? "action_undo" : "action_redo"));
    action->setMenuText(keyText(name, ":MIT"));
    action->setAccel(accelOf(name, false));
    action->setToolTip(keyText(name, ":TTT"));
    action->setWhatsThis(keyText(name, ":WTT"));
    // Stored under Undo or Redo, like the table actions.
    window->insertAction(which, action);
}

// The document is not needed: the edit commands go through the window's edit group.
void createEditActions(VMainWindow* window, VDocument* /*document*/)
{
    createUndoRedoAction(window, Undo);
    createUndoRedoAction(window, Redo);
    for (const TableAction& entry : editActions)
        createTableAction(window, entry);
}

void createRenderActions(VMainWindow* window)
{
    for (const TableAction& entry : renderActions)
        createTableAction(window, entry);
}

// ZoomIn is enabled only while zoom < zoomMax and ZoomOut only while zoom > zoomMin, so at exactly
// 10 ZoomIn is off and at 0.1 ZoomOut is off.
constexpr float zoomMax = 10.0f;
constexpr float zoomMin = 0.1f;

// A group slot that has not been made yet stays null and is skipped.
void enableGroup(VMainWindowPrivate* d, int slot, bool on)
{
    if (d->groups[slot])
        d->groups[slot]->setEnabled(on);
}

} // namespace

void VMainWindow::createActions()
{
    // The position of each action in the array depends only on its Actions value, not on this
    // order; every table row does read a command group pointer, though.
    createFileActions(this);
    createEditActions(this, d->document);
    for (const TableAction& entry : mainActions)
        createTableAction(this, entry);
    createRenderActions(this);
    createTableAction(this, personalizeAction);
}

QAction* VMainWindow::insertAction(Actions which, QAction* action)
{
    // An out-of-range index or a null action is returned as given, with nothing stored and no icon
    // completed.
    if (which < 0 || which >= ActionCount || !action)
        return action;
    d->actions[which] = action;
    Vqt::completeActionIcon(action);
    return action;
}

void VMainWindow::insertAction(VqtAction* action)
{
    d->menuBuilder.addAction(action);
}

QAction* VMainWindow::action(Actions which) const
{
    // Null for an index outside the array or for an action not yet inserted.
    return which >= 0 && which < ActionCount ? d->actions[which] : nullptr;
}

void VMainWindow::updateStates()
{
    VDocument* doc = d->document;
    const bool hasImages = doc->hasImages();
    const float zoom = doc->zoom();
    const int step = doc->step();
    VImageEditHandler* edit = doc->editHandler();
    const int currentIndex = doc->imageList()->currentIndex();
    const int count = doc->imageList()->count();
    // Each enable below combines free (the window is not locked up) with the condition of that
    // command.
    const bool free = !d->lockedUp;
    // An index of -1 means there is no current image.
    const bool current = currentIndex != -1;
    const bool workViewVisible = d->workViewWidget && d->workViewWidget->isVisible();

    for (Actions a : { Personalize, HelpContext, Help, HelpForum, About })
        d->enable(a, free);
    // Exporters: each enables its action while the window is free and the document has what it
    // exports (photographs or a mesh), which it reads itself.
    for (VExportData* exporter : d->exporters)
        exporter->setEnabled(free);
    d->enable(Cut, free && edit->canCut());
    d->enable(Copy, free && edit->canCopy());
    d->enable(Delete, free && edit->canDelete());
    d->enable(ImgDlg, free && hasImages);
    // The adjust tools, ImportImage and ExportImage need a current image.
    enableGroup(d, AdjustToolGroup, free && current);
    d->enable(ImportImage, free && current);
    d->enable(ExportImage, free && current);
    enableGroup(d, WindowGroup, free && hasImages);
    // All step toggles follow hasImages alone.
    for (Actions a : stepWindowActions)
        d->enable(a, free && hasImages);
    for (VToolIfce* tool : d->toolLists[0])
        tool->refresh(step, currentTool(0));
    // CalibrateAll needs step 1, a shown work view and a current image.
    d->enable(CalibrateAll, free && step == 1 && hasImages && workViewVisible && current);
    // For calibration tools, updateActions comes before refresh; when the current tool is a work
    // tool, it is also told that its actions changed.
    for (VToolIfce* tool : d->toolLists[1]) {
        tool->updateActions(step, currentTool(1));
        tool->refresh(step, currentTool(1));
        if (VWorkTool* currentCalib = VMainWindowPrivate::workToolOf(currentTool(1)))
            currentCalib->actionsChanged();
    }
    // With no current image both toggles are disabled, and they are unchecked further down.
    d->enable(UseForVoxel, free && currentIndex >= 0);
    d->enable(UseForTexture, free && currentIndex >= 0);
    d->enable(GenerateImage, free && step == 3);
    d->enable(Preferences, free);
    // For example, with count 3 and index 0, Previous is off and Next is on; with index 2,
    // Previous is on and Next is off because 2 < 2 fails.
    d->enable(PreviousImage, free && hasImages && currentIndex > 0);
    d->enable(NextImage, free && hasImages && currentIndex < count - 1);
    // Zoom works only outside step 3 with a shown work view.
    const bool zoomable = free && step != 3 && hasImages && workViewVisible;
    d->enable(Zoom100, zoomable);
    d->enable(ZoomFit, zoomable);
    d->enable(ZoomIn, zoomable && zoom < zoomMax);
    d->enable(ZoomOut, zoomable && zoom > zoomMin);
    // The mask commands and paint tools need step 2, a shown work view and a current image.
    const bool maskable = free && step == 2 && hasImages && workViewVisible && current;
    enableGroup(d, PaintToolGroup, maskable);
    for (Actions a : { ClearMask, FillMask, InvertMask, ShrinkMask, GrowMask, ImportMask, ExportMask })
        d->enable(a, maskable);
    // The overlay and shading groups follow step 3, the same condition that enables GenerateImage.
    enableGroup(d, OverlayGroup, free && step == 3);
    enableGroup(d, ShadingGroup, free && step == 3);
    // The recent-files submenu is disabled while the list is empty.
    if (d->recentFilesMenu)
        d->recentFilesMenu->menuAction()->setEnabled(free && !d->recentFiles.isEmpty());

    {
        // The toggles show the current image; the document follows only the user's toggles.
        Vyk3dApp::IImage* image = doc->imageList()->current();
        for (Actions a : { UseForVoxel, UseForTexture }) {
            if (!d->actions[a])
                continue;
            // Blocks toggled(bool), so setting the check does not call the document's useForVoxel
            // or useForTexture back; with no current image both end up unchecked.
            const QSignalBlocker blocker(d->actions[a]);
            d->actions[a]->setChecked(image && (a == UseForVoxel ? image->useForVoxel() : image->useForTexture()));
        }
    }
    for (VToolIfce* tool : d->toolLists[2]) {
        tool->refresh(step, currentTool(2));
        tool->updateActions(step, currentTool(2));
    }

    // A bit set of the shading flags declared in the private header.
    const unsigned shading = doc->shading();
    // Stays true from here until the last render check.
    d->syncingStates = true;
    d->check(RenderWireframe, shading & shadingWireframe);
    d->check(RenderAssignment, shading & shadingAssignment);
    d->check(ShowCameras, shading & shadingCameras);
    // Texture beats smooth, and smooth beats flat: shading 0x6 gives RenderTexture, 0x2 gives
    // RenderSmooth, and 0x1 (wireframe only) gives RenderFlat.
    const Actions mode = (shading & shadingTexture) ? RenderTexture
        : (shading & shadingSmooth)                  ? RenderSmooth
                                                     : RenderFlat;
    // The one that goes on first, so that an exclusive group never sees two on.
    d->check(mode, true);
    for (Actions a : { RenderFlat, RenderSmooth, RenderTexture }) {
        if (a != mode)
            d->check(a, false);
    }
    d->syncingStates = false;

    // For the 3-D tools, refresh comes before updateActions, as it does for the paint tools.
    for (VToolIfce* tool : d->toolLists[3]) {
        tool->refresh(step, currentTool(3));
        tool->updateActions(step, currentTool(3));
    }
}
