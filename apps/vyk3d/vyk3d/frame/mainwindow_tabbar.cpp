#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow_p.h"

#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/scene.h"

#include <QActionGroup>
#include <QTabBar>

// The step tab bar and what the steps show and use: canvases, tools and exporters.

void VMainWindow::setupTabBar(QTabBar* tabBar)
{
    (void)tabBar;
}

void VMainWindow::deleteStepObjects()
{
}

void VMainWindow::setCanvas(int step, VWorkCanvas* canvas)
{
    const int slot = step == 4 ? 3 : step;
    if (slot >= 0 && slot < 4 && step != 3)
        d->canvases[slot] = canvas;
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
    d->exporters.append(exporter);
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
