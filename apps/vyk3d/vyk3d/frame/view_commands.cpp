/*
 * Carries out the main window's view commands on the window's private data and its document. A
 * step pick goes through tabChanged into the document, either as an undoable VCmdStep or as a
 * plain setStep. The document's step then comes back to updateStep, which sets the view stack,
 * canvas, tool, window toggles, tab and tool bars. Zoom commands only set the document's zoom, and
 * shadingChanged turns the render toggles into the document's shading flags.
 */
#include "apps/vyk3d/vyk3d/frame/view_commands.h"

#include "apps/vyk3d/vyk3d/3dwgt/v3d_view.h"
#include "apps/vyk3d/vyk3d/document/cmd_step.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow_p.h"
#include "apps/vyk3d/vyk3d/frame/tool_commands.h"
#include "apps/vyk3d/vyk3d/workview/work_tool.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqt/background.h"
#include "libvqt/vqt/dock_window.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/image.h"

#include <QAction>
#include <QCursor>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>

#include <algorithm>

namespace {

// The tool bar of each step with a tool bar (step 4 has none).
const ToolBarIndex stepToolBars[] = { TbAdjust, TbCalib, TbPaint, TbRender };

// The size of the picture zoomFit fits: the texture in step 4, the current image otherwise.
QSize fitSize(VDocument* document)
{
    // Step 4 shows the mesh's texture, read while VLocked holds the mesh lock. A mesh without a
    // texture gives an empty size, which zoomFit ignores.
    if (document->step() == 4) {
        VLocked mesh(document->lockMesh());
        const VykImage* texture = mesh->texture();
        return texture ? QSize(texture->width, texture->height) : QSize();
    }
    Vyk3dApp::IImage* image = document->imageList()->current();
    return image ? QSize(image->width(), image->height()) : QSize();
}

} // namespace

VViewCommands::VViewCommands(VMainWindow* window, VMainWindowPrivate* d)
    : QObject(window)
    , window_(window)
    , d(d)
{
}

void VViewCommands::tabChanged(int index)
{
    // Picking the step already shown adds no command to the history.
    if (index < 0 || index > 4 || index == d->document->step())
        return;
    // Looking at another step changes nothing in the project: while undone steps wait to be
    // redone, the change is not recorded, since a new command would throw them away.
    if (d->document->canRedo()) {
        d->document->setStep(index);
        return;
    }
    d->document->addCommand(new VCmdStep(d->document, index));
}

void VViewCommands::showImageView()
{
    tabChanged(0);
}

void VViewCommands::showCalibrateView()
{
    tabChanged(1);
}

void VViewCommands::showSeparateView()
{
    tabChanged(2);
}

void VViewCommands::show3dView()
{
    tabChanged(3);
}

void VViewCommands::showVoxelView() { }

void VViewCommands::showTextureView() { }

void VViewCommands::updateStep(int step)
{
    if (step < 0 || step > 4)
        return;
    VToolCommands* tools = d->toolCommands;
    // Steps 0 to 2 share the work view, and each has its own canvas and its own entry in
    // currentTools, so coming back to a step restores the tool it had.
    if (step <= 2) {
        if (step == 0)
            d->toolBars[TbToolActions]->hide();
        if (d->workView) {
            d->workView->setCanvas(d->canvases[step]);
            d->workView->setTool(VMainWindowPrivate::workToolOf(d->toolAt(step, d->currentTools[step])));
        }
        if (step == 0)
            tools->updateAdjustTool(d->currentTools[0]);
        else if (step == 1)
            tools->updateCalibTool(d->currentTools[1]);
        else
            tools->updatePaintTool(d->currentTools[2]);
        d->viewStack->setCurrentWidget(d->workViewWidget);
    } else if (step == 3) {
        tools->updateMeshTool(d->currentTools[3]);
        // The cursor is the wait cursor while the stack switches to the 3-D widget, and the arrow
        // afterwards, whatever it was before.
        window_->setCursor(Qt::WaitCursor);
        d->viewStack->setCurrentWidget(d->view3dWidget);
        window_->setCursor(Qt::ArrowCursor);
    } else {
        if (d->workView) {
            d->workView->setCanvas(d->canvases[3]);
            d->workView->setTool(nullptr);
        }
        d->viewStack->setCurrentWidget(d->workViewWidget);
    }
    // Only the shown step's window toggle is left checked; the other four are cleared.
    d->check(stepWindowActions[step], true);
    for (int i = 0; i < 5; ++i) {
        if (i != step)
            d->check(stepWindowActions[i], false);
    }

    // The tab bar is only updated for steps 0 to 3.
    if (step <= 3 && d->tabBar) {
        // The tab follows the step without sending the change back as a command.
        const QSignalBlocker blocker(d->tabBar);
        d->tabBar->setCurrentIndex(step);
    }
    // Step 4 has no entry in stepToolBars, so for it all four step tool bars are hidden and none
    // is shown.
    for (int i = 0; i < 4; ++i) {
        if (i != step)
            d->toolBars[stepToolBars[i]]->hide();
    }
    if (step <= 3)
        d->toolBars[stepToolBars[step]]->show();
}

void VViewCommands::showBkgndWgt(bool on)
{
    // The cast gives both branches of the conditional the same QWidget pointer type.
    d->centralStack->setCurrentWidget(on ? static_cast<QWidget*>(d->background) : d->workArea);
    window_->updateStates();
}

void VViewCommands::listChanged()
{
    d->centralStack->setCurrentWidget(d->document->hasImages() ? d->workArea : d->background);
    window_->updateStates();
}

void VViewCommands::generateImage()
{
    if (d->view3d)
        d->view3d->generateImage();
}

void VViewCommands::zoom100()
{
    d->document->setZoom(1.0f);
}

void VViewCommands::zoomIn()
{
    // Each zoom-in multiplies the zoom by 1.1, so 2.0 becomes 2.2.
    d->document->setZoom(d->document->zoom() * 1.1f);
}

void VViewCommands::zoomOut()
{
    d->document->setZoom(d->document->zoom() * 0.9f);
}

void VViewCommands::zoomFit()
{
    QWidget* viewport = d->workView ? d->workView->viewport() : d->workViewWidget;
    if (!viewport)
        return;
    const QSize area = viewport->size();
    const QSize picture = fitSize(d->document);
    // An empty picture or viewport has no ratio to fit.
    if (picture.width() <= 0 || picture.height() <= 0 || area.width() <= 0 || area.height() <= 0)
        return;
    // The smaller of the two axis ratios wins, so the whole picture fits: a 1600 x 800 picture in
    // an 800 x 600 viewport gives min(0.5, 0.75) = 0.5.
    const double zoom
        = std::min(double(area.width()) / picture.width(), double(area.height()) / picture.height());
    d->document->setZoom(float(zoom));
}

void VViewCommands::zoomComboActivated(const QString& text)
{
    // The text "150%" loses its sign and surrounding spaces, parses as 150 and sets a zoom of 1.5;
    // text that does not parse sets a zoom of 0. Focus then goes back to the window.
    QString digits = text;
    digits.remove(QLatin1Char('%'));
    bool ok = false;
    int percent = digits.trimmed().toInt(&ok, 10);
    if (!ok)
        percent = 0;
    d->document->setZoom(float(percent * 0.01));
    window_->setFocus();
}

void VViewCommands::updateZoom(float zoom)
{
    // The window has no zoom combo box; the zoom is shown by the view itself.
    (void)zoom;
}

void VViewCommands::shadingChanged()
{
    // While syncingStates is set, toggle changes are not written into the document's shading.
    if (d->syncingStates)
        return;
    // An action that does not exist counts as off.
    auto on = [this](Actions which) { return d->actions[which] && d->actions[which]->isChecked(); };
    unsigned flags = 0;
    if (on(RenderWireframe))
        flags |= shadingWireframe;
    // Texture also sets smooth shading, so with texture on, the smooth toggle adds nothing.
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

void VViewCommands::resetDockWindows()
{
    // Each tool bar is removed and added again at the top, in the order of toolBars. All of them
    // are visible afterwards except the ToolActions bar.
    for (QToolBar* bar : d->toolBars) {
        window_->removeToolBar(bar);
        window_->addToolBar(Qt::TopToolBarArea, bar);
        bar->setVisible(bar != d->toolBars[TbToolActions]);
    }
    // Both docks are taken out of floating and shown, then history goes to the right and the image
    // list to the left.
    for (QDockWidget* dock :
        { static_cast<QDockWidget*>(d->historyDock), static_cast<QDockWidget*>(d->imageListDock) }) {
        dock->setFloating(false);
        dock->show();
    }
    window_->addDockWidget(Qt::RightDockWidgetArea, d->historyDock);
    window_->addDockWidget(Qt::LeftDockWidgetArea, d->imageListDock);
}
