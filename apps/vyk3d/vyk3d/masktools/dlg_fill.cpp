/*
 * Links the fill dialog to the tool's tolerance: both accessors go through the slider, which the
 * base keeps in step with the spin box.
 */
#include "apps/vyk3d/vyk3d/masktools/dlg_fill.h"

#include "libvqt/vqt/help.h"
#include "libvqt/vqtcore/key_translator.h"
#include "ui_dlg_fill_base.h"

VFillDlg::VFillDlg(QWidget* parent, const char* name)
    : VFillDlgBase(parent, name, false)
{
    // Only a top-level dialog takes the parent's icon; one shown inside another widget keeps its
    // own.
    if (parent && isWindow())
        setWindowIcon(parent->windowIcon());
}

void VFillDlg::setTolerance(int tolerance)
{
    ui->sliderTolerance->setValue(tolerance);
}

int VFillDlg::tolerance() const
{
    return ui->sliderTolerance->value();
}

void VFillDlg::buttonHelpClicked()
{
    VqtHelp::instance()->showTopic(Vqt::translate("DLG_Fill:HELP"), 1);
}
