#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow_p.h"

#include "apps/vyk3d/vyk3d/3dwgt/v3d_view.h"
#include "apps/vyk3d/vyk3d/document/cmd_step.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_edit_handler.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/document/patterns.h"
#include "apps/vyk3d/vyk3d/document/processing_settings.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/export/export_data.h"
#include "apps/vyk3d/vyk3d/workview/mesh_tool.h"
#include "apps/vyk3d/vyk3d/workview/work_tool.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqt/app.h"
#include "libvqt/vqt/background.h"
#include "libvqt/vqt/dock_window.h"
#include "libvqt/vqt/help.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvyk/image.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>

#include <algorithm>
#include <iterator>

// Edit, view, zoom, help, tool and dialog commands, and the enabling of the table actions.

namespace {

// Help topics of the work steps 0 to 4.
const char* const stepHelpKeys[] = {
    "GUI_AdjustView:HELP",
    "GUI_CalibrateView:HELP",
    "GUI_MaskView:HELP",
    "GUI_3dView:HELP",
    "GUI_TextureView:HELP",
};

// The tool bar of each step with a tool bar (step 4 has none).
const ToolBarIndex stepToolBars[] = { TbAdjust, TbCalib, TbPaint, TbRender };

// The toggle of each step in the window menu.
const Actions stepWindowActions[] = { WindowAdjust, WindowCalibrate, WindowMask, Window3d, WindowTexture };

// Shading flags of the document as the render actions stand for them.
constexpr unsigned shadingWireframe = 0x1;
constexpr unsigned shadingSmooth = 0x2;
constexpr unsigned shadingTexture = 0x4;
constexpr unsigned shadingAssignment = 0x10;
constexpr unsigned shadingCameras = 0x20;

constexpr float zoomMax = 10.0f;
constexpr float zoomMin = 0.1f;

void showHelpTopic(const char* key)
{
    VqtHelp::instance()->showTopic(Vqt::translate(key), 1);
}

void enable(VMainWindowPrivate* d, Actions which, bool on)
{
    if (d->actions[which])
        d->actions[which]->setEnabled(on);
}

void check(VMainWindowPrivate* d, Actions which, bool on)
{
    if (d->actions[which])
        d->actions[which]->setChecked(on);
}

void enableGroup(VMainWindowPrivate* d, int slot, bool on)
{
    if (d->groups[slot])
        d->groups[slot]->setEnabled(on);
}

VToolIfce* toolAt(VMainWindowPrivate* d, int kind, int index)
{
    const QList<VToolIfce*>& list = d->toolLists[kind];
    return index >= 0 && index < list.size() ? list[index] : nullptr;
}

VWorkTool* workToolOf(VToolIfce* tool)
{
    return dynamic_cast<VWorkTool*>(tool);
}

// The tool whose extra actions the window offers: the current 3-D tool in step 3, otherwise the
// work view's current tool.
VToolIfce* currentToolActions(VMainWindowPrivate* d)
{
    if (d->document->step() == 3)
        return toolAt(d, 3, d->currentTools[3]);
    return d->workView ? d->workView->tool() : nullptr;
}

// Empties the ToolActions tool bar and fills it with the tool's extra actions; it shows only while
// there are some.
void fillToolActions(VMainWindowPrivate* d, VToolIfce* tool, int step)
{
    QToolBar* bar = d->toolBars[TbToolActions];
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
    if (d->document->step() != step)
        return;
    d->currentTools[step] = index;
    VToolIfce* tool = toolAt(d, step, index);
    if (d->workView)
        d->workView->setTool(workToolOf(tool));
    fillToolActions(d, tool, step);
}

// The index of the first tool of the kind whose main action is the action; -1 for none.
int toolIndexOf(VMainWindowPrivate* d, int kind, QAction* action)
{
    const QList<VToolIfce*>& list = d->toolLists[kind];
    for (int i = 0; i < list.size(); ++i) {
        if (list[i]->action() == action)
            return i;
    }
    return -1;
}

bool clipboardHoldsImage()
{
    const QClipboard* clipboard = QApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    return data && data->hasImage() && !clipboard->image(QClipboard::Clipboard).isNull();
}

// The size of the picture zoomFit fits: the texture in step 4, the current image otherwise.
QSize fitSize(VDocument* document)
{
    if (document->step() == 4) {
        VMesh* mesh = document->lockMesh();
        const VykImage* texture = mesh->texture();
        const QSize size = texture ? QSize(texture->width, texture->height) : QSize();
        mesh->unlock();
        return size;
    }
    Vyk3dApp::IImage* image = document->imageList()->current();
    return image ? QSize(image->width(), image->height()) : QSize();
}

} // namespace

VDialogHooks& VMainWindow::dialogHooks()
{
    return d->dialogHooks;
}

void VMainWindow::helpContext()
{
    const int step = d->document->step();
    if (step >= 0 && step < int(std::size(stepHelpKeys)))
        showHelpTopic(stepHelpKeys[step]);
}

void VMainWindow::helpOnline()
{
    if (d->document->hasImages())
        helpContext();
    else
        showHelpTopic("GUI_Common:Online_HELP");
}

void VMainWindow::helpForum()
{
    showHelpTopic("GUI_Common:Forum_HELP");
}

void VMainWindow::about()
{
    if (VqtApp* app = VqtApp::instance())
        app->about(this);
}

void VMainWindow::editCut()
{
    VImageEditHandler* handler = d->document->editHandler();
    if (!handler->canCut())
        return;
    d->document->beginChange(VChangeAll);
    handler->cut();
    d->document->endChange();
}

void VMainWindow::editCopy()
{
    VImageEditHandler* handler = d->document->editHandler();
    if (handler->canCopy())
        handler->copy();
}

void VMainWindow::editPaste()
{
    VImageEditHandler* handler = d->document->editHandler();
    if (!handler->canPaste())
        return;
    d->document->beginChange(VChangeAll);
    handler->paste();
    d->document->endChange();
}

void VMainWindow::editPasteAsNew()
{
    VImageEditHandler* handler = d->document->editHandler();
    if (!handler->canPasteAsNew())
        return;
    d->document->beginChange(VChangeAll);
    handler->pasteAsNew();
    d->document->endChange();
}

void VMainWindow::editDelete()
{
    VImageEditHandler* handler = d->document->editHandler();
    if (!handler->canDelete())
        return;
    d->document->beginChange(VChangeAll);
    handler->deleteImage();
    d->document->endChange();
}

void VMainWindow::slotImageDlg()
{
    if (!d->dialogHooks.imageDialog || !d->dialogHooks.imageDialog(this))
        return;
    if (QWidget* list = d->listViewWidget) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(list))
            area->viewport()->update();
        list->update();
    }
}

void VMainWindow::slotObjectDlg()
{
    if (!d->objectBrowser && d->dialogHooks.makeObjectBrowser)
        d->objectBrowser = d->dialogHooks.makeObjectBrowser(this);
    if (d->objectBrowser)
        d->objectBrowser->show();
}

void VMainWindow::imageGroupDlg()
{
    if (Vyk3dApp::IImage* image = d->document->imageList()->current())
        imageGroupDlg(image->groupName());
}

void VMainWindow::imageGroupDlg(const QString& name)
{
    if (d->dialogHooks.imageGroupDialog)
        d->dialogHooks.imageGroupDialog(this, name);
}

void VMainWindow::preferences()
{
    if (!d->dialogHooks.preferencesDialog)
        return;
    VProcessingSettings settings = d->document->settings();
    if (d->dialogHooks.preferencesDialog(this, settings))
        d->document->setSettings(settings);
}

void VMainWindow::personalize()
{
    if (d->dialogHooks.personalizeDialog)
        d->dialogHooks.personalizeDialog(this);
}

void VMainWindow::tabChanged(int index)
{
    if (index < 0 || index > 4 || index == d->document->step())
        return;
    d->document->addCommand(new VCmdStep(d->document, index));
}

void VMainWindow::showImageView()
{
    tabChanged(0);
}

void VMainWindow::showCalibrateView()
{
    tabChanged(1);
}

void VMainWindow::showSeparateView()
{
    tabChanged(2);
}

void VMainWindow::show3dView()
{
    tabChanged(3);
}

void VMainWindow::showVoxelView()
{
}

void VMainWindow::showTextureView()
{
}

void VMainWindow::updateStep(int step)
{
    if (step < 0 || step > 4)
        return;
    if (step <= 2) {
        if (step == 0)
            d->toolBars[TbToolActions]->hide();
        if (d->workView) {
            d->workView->setCanvas(d->canvases[step]);
            d->workView->setTool(workToolOf(toolAt(d, step, d->currentTools[step])));
        }
        if (step == 0)
            updateAdjustTool(d->currentTools[0]);
        else if (step == 1)
            updateCalibTool(d->currentTools[1]);
        else
            updatePaintTool(d->currentTools[2]);
        d->viewStack->setCurrentWidget(d->workViewWidget);
    } else if (step == 3) {
        updateMeshTool(d->currentTools[3]);
        setCursor(Qt::WaitCursor);
        d->viewStack->setCurrentWidget(d->view3dWidget);
        setCursor(Qt::ArrowCursor);
    } else {
        if (d->workView) {
            d->workView->setCanvas(d->canvases[3]);
            d->workView->setTool(nullptr);
        }
        d->viewStack->setCurrentWidget(d->workViewWidget);
    }
    check(d, stepWindowActions[step], true);
    for (int i = 0; i < 5; ++i) {
        if (i != step)
            check(d, stepWindowActions[i], false);
    }

    if (step <= 3 && d->tabBar) {
        // The tab follows the step without sending the change back as a command.
        const QSignalBlocker blocker(d->tabBar);
        d->tabBar->setCurrentIndex(step);
    }
    for (int i = 0; i < 4; ++i) {
        if (i != step)
            d->toolBars[stepToolBars[i]]->hide();
    }
    if (step <= 3)
        d->toolBars[stepToolBars[step]]->show();
}

void VMainWindow::showBkgndWgt(bool on)
{
    d->centralStack->setCurrentWidget(on ? static_cast<QWidget*>(d->background) : d->workArea);
    updateStates();
}

void VMainWindow::generateImage()
{
    if (d->view3d)
        d->view3d->generateImage();
}

void VMainWindow::zoom100()
{
    d->document->setZoom(1.0f);
}

void VMainWindow::zoomIn()
{
    d->document->setZoom(d->document->zoom() * 1.1f);
}

void VMainWindow::zoomOut()
{
    d->document->setZoom(d->document->zoom() * 0.9f);
}

void VMainWindow::zoomFit()
{
    QWidget* viewport = d->workView ? d->workView->viewport() : d->workViewWidget;
    if (!viewport)
        return;
    const QSize area = viewport->size();
    const QSize picture = fitSize(d->document);
    // An empty picture or viewport has no ratio to fit.
    if (picture.width() <= 0 || picture.height() <= 0 || area.width() <= 0 || area.height() <= 0)
        return;
    const double zoom = std::min(double(area.width()) / picture.width(), double(area.height()) / picture.height());
    d->document->setZoom(float(zoom));
}

void VMainWindow::zoomComboActivated(const QString& text)
{
    QString digits = text;
    digits.remove(QLatin1Char('%'));
    bool ok = false;
    int percent = digits.trimmed().toInt(&ok, 10);
    if (!ok)
        percent = 0;
    d->document->setZoom(float(percent * 0.01));
    setFocus();
}

void VMainWindow::updateZoom(float zoom)
{
    // The window has no zoom combo box; the zoom is shown by the view itself.
    (void)zoom;
}

void VMainWindow::adjustTool(QAction* action)
{
    const int index = toolIndexOf(d, 0, action);
    if (index >= 0)
        updateAdjustTool(index);
}

void VMainWindow::calibTool(QAction* action)
{
    const int index = toolIndexOf(d, 1, action);
    if (index >= 0)
        updateCalibTool(index);
}

void VMainWindow::paintTool(QAction* action)
{
    const int index = toolIndexOf(d, 2, action);
    if (index >= 0)
        updatePaintTool(index);
}

void VMainWindow::meshTool(QAction* action)
{
    const int index = toolIndexOf(d, 3, action);
    if (index >= 0)
        updateMeshTool(index);
}

void VMainWindow::voxelTool(QAction* action)
{
    (void)action;
}

void VMainWindow::updateVoxelTool(int index)
{
    (void)index;
}

void VMainWindow::updateAdjustTool(int index)
{
    setWorkTool(d, 0, index);
}

void VMainWindow::updateCalibTool(int index)
{
    setWorkTool(d, 1, index);
}

void VMainWindow::updatePaintTool(int index)
{
    setWorkTool(d, 2, index);
}

void VMainWindow::updateMeshTool(int index)
{
    if (d->document->step() != 3)
        return;
    d->currentTools[3] = index;
    VToolIfce* tool = toolAt(d, 3, index);
    auto* meshTool = dynamic_cast<VMeshTool*>(tool);
    Vqt3dTool* input = meshTool ? meshTool->tool3d() : nullptr;
    if (input && d->view3d)
        d->view3d->setTool(input);
    fillToolActions(d, tool, 3);
}

void VMainWindow::shadingChanged()
{
    if (d->syncingStates)
        return;
    auto on = [this](Actions which) { return d->actions[which] && d->actions[which]->isChecked(); };
    unsigned flags = 0;
    if (on(RenderWireframe))
        flags |= shadingWireframe;
    if (on(RenderTexture))
        flags |= shadingSmooth | shadingTexture;
    else if (on(RenderSmooth))
        flags |= shadingSmooth;
    if (on(RenderAssignment))
        flags |= shadingAssignment;
    if (on(ShowCameras))
        flags |= shadingCameras;
    d->document->setShading(flags);
}

void VMainWindow::updatePatternsCombo()
{
    // The window has no pattern combo box; the pattern dialogs show the list.
}

void VMainWindow::patternsComboActivated(int index)
{
    d->document->patterns()->setCurrent(index);
    d->document->updatePatterns();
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
    const bool free = !d->lockedUp;
    const bool current = currentIndex != -1;
    const bool workViewVisible = d->workViewWidget && d->workViewWidget->isVisible();

    for (Actions a : { Personalize, HelpContext, Help, HelpForum, About })
        enable(d, a, free);
    // Exporters: each enables its action while the window is free and the document has what it
    // exports (photographs or a mesh), which it reads itself.
    for (VExportData* exporter : d->exporters)
        exporter->setEnabled(free);
    enable(d, Cut, free && edit->canCut());
    enable(d, Copy, free && edit->canCopy());
    enable(d, Delete, free && edit->canDelete());
    enable(d, ImgDlg, free && hasImages);
    enableGroup(d, AdjustToolGroup, free && current);
    enable(d, ImportImage, free && current);
    enable(d, ExportImage, free && current);
    enableGroup(d, WindowGroup, free && hasImages);
    for (Actions a : stepWindowActions)
        enable(d, a, free && hasImages);
    for (VToolIfce* tool : d->toolLists[0])
        tool->refresh(step, currentTool(0));
    enable(d, CalibrateAll, free && step == 1 && hasImages && workViewVisible && current);
    for (VToolIfce* tool : d->toolLists[1]) {
        tool->updateActions(step, currentTool(1));
        tool->refresh(step, currentTool(1));
        if (VWorkTool* currentCalib = workToolOf(currentTool(1)))
            currentCalib->actionsChanged();
    }
    enable(d, UseForVoxel, free && currentIndex >= 0);
    enable(d, UseForTexture, free && currentIndex >= 0);
    enable(d, GenerateImage, free && step == 3);
    enable(d, Preferences, free);
    enable(d, PreviousImage, free && hasImages && currentIndex > 0);
    enable(d, NextImage, free && hasImages && currentIndex < count - 1);
    const bool zoomable = free && step != 3 && hasImages && workViewVisible;
    enable(d, Zoom100, zoomable);
    enable(d, ZoomFit, zoomable);
    enable(d, ZoomIn, zoomable && zoom < zoomMax);
    enable(d, ZoomOut, zoomable && zoom > zoomMin);
    const bool maskable = free && step == 2 && hasImages && workViewVisible && current;
    enableGroup(d, PaintToolGroup, maskable);
    for (Actions a : { ClearMask, FillMask, InvertMask, ShrinkMask, GrowMask, ImportMask, ExportMask })
        enable(d, a, maskable);
    enableGroup(d, OverlayGroup, free && step == 3);
    enableGroup(d, ShadingGroup, free && step == 3);
    if (d->recentFilesMenu)
        d->recentFilesMenu->menuAction()->setEnabled(free && !d->recentFiles.isEmpty());

    {
        // The toggles show the current image; the document follows only the user's toggles.
        Vyk3dApp::IImage* image = doc->imageList()->current();
        for (Actions a : { UseForVoxel, UseForTexture }) {
            if (!d->actions[a])
                continue;
            const QSignalBlocker blocker(d->actions[a]);
            d->actions[a]->setChecked(image && (a == UseForVoxel ? image->useForVoxel() : image->useForTexture()));
        }
    }
    for (VToolIfce* tool : d->toolLists[2]) {
        tool->refresh(step, currentTool(2));
        tool->updateActions(step, currentTool(2));
    }

    const unsigned shading = doc->shading();
    d->syncingStates = true;
    check(d, RenderWireframe, shading & shadingWireframe);
    check(d, RenderAssignment, shading & shadingAssignment);
    check(d, ShowCameras, shading & shadingCameras);
    const Actions mode = (shading & shadingTexture) ? RenderTexture
        : (shading & shadingSmooth)                  ? RenderSmooth
                                                     : RenderFlat;
    // The one that goes on first, so that an exclusive group never sees two on.
    check(d, mode, true);
    for (Actions a : { RenderFlat, RenderSmooth, RenderTexture }) {
        if (a != mode)
            check(d, a, false);
    }
    d->syncingStates = false;

    for (VToolIfce* tool : d->toolLists[3]) {
        tool->refresh(step, currentTool(3));
        tool->updateActions(step, currentTool(3));
    }
}

void VMainWindow::updateClipboardActions()
{
    const bool image = clipboardHoldsImage();
    enable(d, Paste, image);
    enable(d, PasteAsNew, image);
}

int VMainWindow::addToolActionsTo(QWidget* target)
{
    VToolIfce* tool = currentToolActions(d);
    return tool && target ? tool->addToolActions(target) : 0;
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
