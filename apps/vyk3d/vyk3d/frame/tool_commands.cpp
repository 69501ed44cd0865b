/*
 * Slots for the main window's tool, dialog and help commands, working on the window's private data
 * d. A tool action picked in a step is mapped to its index in that step's tool list, which then
 * becomes the current tool. For steps 0 to 2 that tool goes to the work view, and for step 3 its
 * 3-D input goes to the 3-D view. In both cases the ToolActions tool bar is refilled, but only
 * while the document is on that step. Dialog commands go through optional hooks in d and do
 * nothing when a hook is unset.
 */
#include "apps/vyk3d/vyk3d/frame/tool_commands.h"

#include "apps/vyk3d/vyk3d/3dwgt/v3d_view.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/patterns.h"
#include "apps/vyk3d/vyk3d/document/processing_settings.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow_p.h"
#include "apps/vyk3d/vyk3d/workview/mesh_tool.h"
#include "apps/vyk3d/vyk3d/workview/work_tool.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqt/app.h"
#include "libvqt/vqt/help.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/key_translator.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QToolBar>

#include <iterator>

namespace {

// Help topics of the work steps 0 to 4.
const char* const stepHelpKeys[] = {
    "GUI_AdjustView:HELP",
    "GUI_CalibrateView:HELP",
    "GUI_MaskView:HELP",
    "GUI_3dView:HELP",
    "GUI_TextureView:HELP",
};

void showHelpTopic(const char* key)
{
    // The key is translated into the topic name before it is shown.
    VqtHelp::instance()->showTopic(Vqt::translate(key), 1);
}

// Empties the ToolActions tool bar and fills it with the tool's extra actions; it shows only while
// there are some.
void fillToolActions(VMainWindowPrivate* d, VToolIfce* tool, int step)
{
    QToolBar* bar = d->toolBars[TbToolActions];
    // Hidden before clearing so an emptied bar never shows. It is shown again only when
    // addToolActions reports more than zero, after the tool has updated its actions for the step.
    bar->hide();
    bar->clear();
    if (tool && tool->addToolActions(bar) > 0) {
        tool->updateActions(step, tool);
        bar->show();
    }
}

// The current tool of a 2-D step becomes the index's tool (none outside the list).
void setWorkTool(VMainWindowPrivate* d, int step, int index)
{
    // A pick for a step other than the document's current one is ignored, and that step's stored
    // tool index stays unchanged.
    if (d->document->step() != step)
        return;
    // Stored as given; VMainWindow::currentTool answers null for an index outside the list.
    d->currentTools[step] = index;
    VToolIfce* tool = d->toolAt(step, index);
    if (d->workView)
        d->workView->setTool(VMainWindowPrivate::workToolOf(tool));
    fillToolActions(d, tool, step);
}

// The index of the first tool of the kind whose main action is the action; -1 for none.
int toolIndexOf(VMainWindowPrivate* d, int kind, QAction* action)
{
    // The kind is the step's list: 0 adjust, 1 calibration, 2 paint, 3 mesh.
    const QList<VToolIfce*>& list = d->toolLists[kind];
    for (int i = 0; i < list.size(); ++i) {
        if (list[i]->action() == action)
            return i;
    }
    return -1;
}

} // namespace

VToolCommands::VToolCommands(VMainWindow* window, VMainWindowPrivate* d)
    : QObject(window)
    , window_(window)
    , d(d)
{
}

void VToolCommands::adjustTool(QAction* action)
{
    // An action that is not the main action of any tool in the list leaves the current tool as it
    // is.
    const int index = toolIndexOf(d, 0, action);
    if (index >= 0)
        updateAdjustTool(index);
}

void VToolCommands::calibTool(QAction* action)
{
    const int index = toolIndexOf(d, 1, action);
    if (index >= 0)
        updateCalibTool(index);
}

void VToolCommands::paintTool(QAction* action)
{
    const int index = toolIndexOf(d, 2, action);
    if (index >= 0)
        updatePaintTool(index);
}

void VToolCommands::meshTool(QAction* action)
{
    const int index = toolIndexOf(d, 3, action);
    if (index >= 0)
        updateMeshTool(index);
}

void VToolCommands::voxelTool(QAction* action)
{
    (void)action;
}

void VToolCommands::updateVoxelTool(int index)
{
    (void)index;
}

void VToolCommands::updateAdjustTool(int index)
{
    setWorkTool(d, 0, index);
}

void VToolCommands::updateCalibTool(int index)
{
    setWorkTool(d, 1, index);
}

void VToolCommands::updatePaintTool(int index)
{
    setWorkTool(d, 2, index);
}

void VToolCommands::updateMeshTool(int index)
{
    // The 3-D view's tool is replaced only for a VMeshTool with a 3-D input; otherwise the view
    // keeps its previous tool while the index and the bar still change.
    if (d->document->step() != 3)
        return;
    d->currentTools[3] = index;
    VToolIfce* tool = d->toolAt(3, index);
    auto* meshTool = dynamic_cast<VMeshTool*>(tool);
    Vqt3dTool* input = meshTool ? meshTool->tool3d() : nullptr;
    if (input && d->view3d)
        d->view3d->setTool(input);
    fillToolActions(d, tool, 3);
}

void VToolCommands::updatePatternsCombo()
{
    // The window has no pattern combo box; the pattern dialogs show the list.
}

void VToolCommands::patternsComboActivated(int index)
{
    // Sets the current pattern first, then has the document act on the change.
    d->document->patterns()->setCurrent(index);
    d->document->updatePatterns();
}

void VToolCommands::preferences()
{
    if (!d->dialogHooks.preferencesDialog)
        return;
    // Works on a copy that is written back only when the dialog returns true, so a cancelled
    // dialog changes nothing.
    VProcessingSettings settings = d->document->settings();
    if (d->dialogHooks.preferencesDialog(window_, settings))
        d->document->setSettings(settings);
}

void VToolCommands::personalize()
{
    if (d->dialogHooks.personalizeDialog)
        d->dialogHooks.personalizeDialog(window_);
}

void VToolCommands::slotImageDlg()
{
    if (!d->dialogHooks.imageDialog || !d->dialogHooks.imageDialog(window_))
        return;
    // The list view is repainted only after the dialog returned true; a scroll area is also
    // repainted through its viewport.
    if (QWidget* list = d->listViewWidget) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(list))
            area->viewport()->update();
        list->update();
    }
}

void VToolCommands::slotObjectDlg()
{
    // The object browser is made on first use and kept in d, so later calls show the same one.
    if (!d->objectBrowser && d->dialogHooks.makeObjectBrowser)
        d->objectBrowser = d->dialogHooks.makeObjectBrowser(window_);
    if (d->objectBrowser)
        d->objectBrowser->show();
}

void VToolCommands::imageGroupDlg()
{
    // With no current image, no dialog opens.
    if (Vyk3dApp::IImage* image = d->document->imageList()->current())
        imageGroupDlg(image->groupName());
}

void VToolCommands::imageGroupDlg(const QString& name)
{
    if (d->dialogHooks.imageGroupDialog)
        d->dialogHooks.imageGroupDialog(window_, name);
}

void VToolCommands::helpContext()
{
    const int step = d->document->step();
    // The table covers steps 0 to 4, the texture step being 4; any other step shows no topic.
    if (step >= 0 && step < int(std::size(stepHelpKeys)))
        showHelpTopic(stepHelpKeys[step]);
}

void VToolCommands::helpOnline()
{
    // With images loaded, online help opens the current step's topic; without images, it opens the
    // common online topic.
    if (d->document->hasImages())
        helpContext();
    else
        showHelpTopic("GUI_Common:Online_HELP");
}

void VToolCommands::helpForum()
{
    showHelpTopic("GUI_Common:Forum_HELP");
}

void VToolCommands::about()
{
    // With no application instance, nothing is shown.
    if (VqtApp* app = VqtApp::instance())
        app->about(window_);
}
