/*
 * Holds only the unowned canvas behind a private pointer; adjustTarget reads the target from the
 * canvas on each call, and runDialog hands it to a dialog made by name for one modal run.
 */
#include "apps/vyk3d/vyk3d/libapp/adjust_tool.h"

#include "apps/vyk3d/vyk3d/libapp/dialog_ifce.h"
#include "apps/vyk3d/vyk3d/libapp/library.h"
#include "apps/vyk3d/vyk3d/workview/adjust_canvas.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"

struct VAdjustTool::Private {
    VAdjustCanvas* canvas;
};

VAdjustTool::VAdjustTool(VAdjustCanvas* canvas, VWorkView* view)
    : VWorkTool(view, 0)
    , d(new Private { canvas })
{
}

VAdjustTool::~VAdjustTool()
{
    delete d;
}

int VAdjustTool::addToolActions(QWidget*)
{
    return 0;
}

Vyk3dApp::IImageAdjust* VAdjustTool::adjustTarget()
{
    // A missing canvas also yields null, so the dialog then gets no target.
    return d->canvas ? d->canvas->adjustTarget() : nullptr;
}

void VAdjustTool::runDialog(const char* name, const char* objectName)
{
    // createDialog hands out a reference; the last one destroys the dialog and its window.
    auto dialog = Vcom::Ref<Vcom::IDialog>::adopt(App::createDialog(name, view(), objectName));
    if (!dialog)
        return;
    Vyk3dApp::IImageAdjust* target = adjustTarget();
    // The cast reaches the IUnknown base; a null target leaves the dialog disabled, and the dialog
    // is released when the reference leaves scope after exec.
    dialog->setTarget(target ? static_cast<Vcom::IUnknown*>(target) : nullptr);
    dialog->exec();
}
