#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow_p.h"

#include "apps/vyk3d/vyk3d/3dwgt/genimg_tool.h"
#include "apps/vyk3d/vyk3d/3dwgt/light_tool.h"
#include "apps/vyk3d/vyk3d/3dwgt/navigate3d_tool.h"
#include "apps/vyk3d/vyk3d/3dwgt/texture_canvas.h"
#include "apps/vyk3d/vyk3d/3dwgt/v3d_view.h"
#include "apps/vyk3d/vyk3d/calibtools/manual_calib_tool.h"
#include "apps/vyk3d/vyk3d/document/cmd_image_adaptor_manager.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/export/export_flash.h"
#include "apps/vyk3d/vyk3d/export/export_jpeg.h"
#include "apps/vyk3d/vyk3d/export/export_qtvr.h"
#include "apps/vyk3d/vyk3d/export/export_vyk.h"
#include "apps/vyk3d/vyk3d/frame/view_commands.h"
#include "apps/vyk3d/vyk3d/libapp/bc_tool.h"
#include "apps/vyk3d/vyk3d/libapp/rgb_tool.h"
#include "apps/vyk3d/vyk3d/masktools/fill_tool.h"
#include "apps/vyk3d/vyk3d/masktools/line_tool.h"
#include "apps/vyk3d/vyk3d/masktools/pen_tool.h"
#include "apps/vyk3d/vyk3d/masktools/poly_tool.h"
#include "apps/vyk3d/vyk3d/masktools/rect_tool.h"
#include "apps/vyk3d/vyk3d/workview/adjust_canvas.h"
#include "apps/vyk3d/vyk3d/workview/calib_canvas.h"
#include "apps/vyk3d/vyk3d/workview/paint_canvas.h"
#include "apps/vyk3d/vyk3d/workview/tool_ifce.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqt/tab_icon.h"
#include "libvqt/vqt/whats_this.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/pixmap_registry.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QTabBar>

// The step tab bar and what the steps show and use: canvases, tools and exporters.

namespace {

struct StepTab {
    const char* icon;
    const char* label;
    const char* toolTip;
};

// One tab for each of the steps 0 to 3; the texture step has none.
const StepTab stepTabs[] = {
    { "step_view", "GUI_TabBar:Adjust_BTT", "GUI_TabBar:Adjust_TTT" },
    { "step_calib", "GUI_TabBar:Calibrate_BTT", "GUI_TabBar:Calibrate_TTT" },
    { "step_paint", "GUI_TabBar:Mask_BTT", "GUI_TabBar:Mask_TTT" },
    { "step_3d", "GUI_TabBar:3D_BTT", "GUI_TabBar:3D_TTT" },
};

} // namespace

void VMainWindow::setupTabBar(QTabBar* tabBar)
{
    for (const StepTab& tab : stepTabs) {
        const int index = tabBar->addTab(QIcon(Vqt::pixmap("libvyk3d", tab.icon)), Vqt::translate(tab.label));
        tabBar->setTabToolTip(index, Vqt::translate(tab.toolTip));
        Vqt::completeTabIcon(tabBar, index);
    }
    Vqt::WhatsThis::add(tabBar, Vqt::translate("GUI_TabBar:WTT"));

    // The tab a user picks becomes an undoable step change; the window follows the document's
    // step, and its tool toggles and the browsing actions follow the current image.
    VViewCommands* viewCommands = d->viewCommands;
    connect(tabBar, &QTabBar::currentChanged, viewCommands, &VViewCommands::tabChanged);
    connect(d->document, &VDocument::stepChanged, viewCommands, &VViewCommands::updateStep);
    connect(d->document, &VDocument::zoomChanged, viewCommands, &VViewCommands::updateZoom);
    VImageList* images = d->document->imageList();
    connect(images, &VImageList::currentChanged, this, &VMainWindow::updateStates);

    VWorkView* view = getWorkView();
    if (!view)
        return;
    connect(images, &VImageList::currentChanged, view, &VWorkView::updateView);
    connect(images, &VImageList::currentDataChanged, view, &VWorkView::slotDataChanged);
    connect(images, &VImageList::currentMaskChanged, view, &VWorkView::slotMaskChanged);
    VCmdImageAdaptorManager* adaptors = d->document->imageAdaptorManager();

    // Adjust step: the canvas follows the current image and its adjustment target.
    auto* adjustCanvas = new VAdjustCanvas(view, "adjustCanvas");
    adaptors->adjustAdaptorChangedSignal()->connect(adjustCanvas, &VAdjustCanvas::setAdjustTarget);
    images->currentImageChangedSignal()->connect(static_cast<VImageCanvas*>(adjustCanvas), &VImageCanvas::setImage);
    setCanvas(0, adjustCanvas);
    // Adjust tools, in this order: brightness and contrast, colour balance (addAdjustTool).
    addAdjustTool(new VBcTool(adjustCanvas, view));
    addAdjustTool(new VRgbTool(adjustCanvas, view));

    // Calibration step.
    auto* calibCanvas = new VCalibCanvas(view, "calibCanvas");
    images->currentImageChangedSignal()->connect(static_cast<VImageCanvas*>(calibCanvas), &VImageCanvas::setImage);
    setCanvas(1, calibCanvas);
    connect(images, &VImageList::currentCalibChanged, view, &VWorkView::slotCalibChanged);
    // Calibration tools: the manual calibration tool with the document, the CalibrateAll action,
    // the calibration canvas and the work view (addCalibTool).
    addCalibTool(new VManualCalibTool(d->document, d->actions[CalibrateAll], calibCanvas, view));

    // Mask step: the canvas follows the current image, its paint target and the paint state, which
    // it matches from its registration on.
    auto* paintCanvas = new VPaintCanvas(view, "paintCanvas");
    adaptors->paintAdaptorChangedSignal()->connect(paintCanvas, &VPaintCanvas::setImagePaint);
    images->currentImageChangedSignal()->connect(static_cast<VImageCanvas*>(paintCanvas), &VImageCanvas::setImage);
    d->document->paint()->addObserver(paintCanvas->paintObserver());
    setCanvas(2, paintCanvas);
    // Paint tools, in this order: pen, line, fill, rectangle, polygon.
    addPaintTool(new VPenTool(paintCanvas, view));
    addPaintTool(new VLineTool(paintCanvas, view));
    addPaintTool(new VFillTool(paintCanvas, view));
    addPaintTool(new VRectTool(paintCanvas, view));
    addPaintTool(new VPolyTool(paintCanvas, view));

    // Texture step: the texture canvas with the document, parent the work view.
    setCanvas(4, new VTextureCanvas(d->document, view, "textureCanvas"));

    // 3-D tools, in this order: navigation, image generation, light, each on the 3-D view.
    if (V3dViewWeb* view3d = get3dView()) {
        addMeshTool(new VNavigate3dTool(view3d));
        addMeshTool(new VGenImgTool(view3d));
        addMeshTool(new VLightTool(view3d, d->document));
    }

    // Exporters, each with the window as parent, in this order: web viewer, JPEG series, Flash
    // movie, QuickTime VR (addExporter).
    addExporter(new VExportVyk(this));
    addExporter(new VExportJpeg(this));
    addExporter(new VExportFlash(this));
    addExporter(new VExportQtvr(this));

    // The tool groups offered in the canvases' context menus hold the tools' main actions.
    for (int step : { 0, 2 }) {
        if (!d->canvases[step])
            continue;
        for (VToolIfce* tool : d->toolLists[step]) {
            if (QAction* action = tool->action())
                d->canvases[step]->addAction(action);
        }
    }
}

void VMainWindow::deleteStepObjects()
{
    // The window is going: the document's last signals (its images leaving) must not reach it.
    disconnect(d->document->imageList(), nullptr, this, nullptr);
    disconnect(d->document, nullptr, this, nullptr);
    if (d->workView)
        d->workView->setTool(nullptr);
    for (QList<VToolIfce*>& list : d->toolLists) {
        qDeleteAll(list);
        list.clear();
    }
    // The exporters are children of the window; their list is emptied here and they go with it.
    d->exporters.clear();
}

void VMainWindow::setCanvas(int step, VWorkCanvas* canvas)
{
    if (step < 0 || step > 4 || step == 3)
        return;
    d->canvases[step == 4 ? 3 : step] = canvas;
    if (!canvas)
        return;
    const Actions* offered = nullptr;
    static const Actions adjustActions[] = { ImportImage, ExportImage };
    static const Actions paintActions[] = { Undo, Redo };
    if (step == 0)
        offered = adjustActions;
    else if (step == 2)
        offered = paintActions;
    for (int i = 0; offered && i < 2; ++i) {
        if (QAction* action = d->actions[offered[i]])
            canvas->addAction(action);
    }
}

void VMainWindow::addAdjustTool(VToolIfce* tool)
{
    d->toolLists[0].append(tool);
}

void VMainWindow::addCalibTool(VToolIfce* tool)
{
    d->toolLists[1].append(tool);
}

void VMainWindow::addPaintTool(VToolIfce* tool)
{
    d->toolLists[2].append(tool);
}

void VMainWindow::addMeshTool(VToolIfce* tool)
{
    d->toolLists[3].append(tool);
}

void VMainWindow::addExporter(VExportData* exporter)
{
    // The exporter's action joins the export group, which the export menu shows.
    d->exporters.append(exporter);
    if (exporter && exporter->action())
        d->groups[ExportGroup]->addAction(exporter->action());
}

VWorkCanvas* VMainWindow::canvas(int step) const
{
    if (step < 0 || step > 4 || step == 3)
        return nullptr;
    return d->canvases[step == 4 ? 3 : step];
}

VToolIfce* VMainWindow::currentTool(int step) const
{
    if (step < 0 || step > 3)
        return nullptr;
    const int index = d->currentTools[step];
    return index >= 0 && index < d->toolLists[step].size() ? d->toolLists[step][index] : nullptr;
}

QList<VToolIfce*> VMainWindow::tools(int step) const
{
    return step >= 0 && step <= 3 ? d->toolLists[step] : QList<VToolIfce*>();
}

QList<VExportData*> VMainWindow::exporters() const
{
    return d->exporters;
}

QActionGroup* VMainWindow::actionGroup(int slot) const
{
    return slot >= 0 && slot < GroupCount ? d->groups[slot] : nullptr;
}
