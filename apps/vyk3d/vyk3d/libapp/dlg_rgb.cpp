/*
 * Adjusts an image's red, green and blue balance through the IImageAdjust target held by an
 * AdjustTarget. setTarget enables the dialog only when the AdjustTarget accepts the target. Each
 * slider change passes the three values to the target. OK commits the pending adjustment before
 * accepting, while every other way out cancels it in reject. The two dialog signals live in the
 * AdjustTarget.
 */
#include "apps/vyk3d/vyk3d/libapp/dlg_rgb.h"

#include "apps/vyk3d/vyk3d/libapp/adjust_target.h"
#include "libvqt/vqt/help.h"
#include "libvqt/vqtcore/key_translator.h"
#include "ui_dlg_rgb_base.h"

namespace App {

RgbDlg::RgbDlg(QWidget* parent, const char* name)
    : VRgbDlgBase(parent, name, false)
    , d(new AdjustTarget)
{
    // The form's apply-to-all box is hidden and never shown again by this class.
    ui->checkBoxApplyAll->hide();
    if (parent && isWindow())
        setWindowIcon(parent->windowIcon());
    setEnabled(false);
}

RgbDlg::~RgbDlg()
{
    delete d;
}

bool RgbDlg::QueryInterface(const GUID& interfaceId, void** out)
{
    if (Vcom::guidEquals(interfaceId, Vcom::IID_IUnknown))
        return offerInterface(static_cast<Vcom::IUnknown*>(this), out);
    if (Vcom::guidEquals(interfaceId, Vcom::IID_IDialog))
        return offerInterface(static_cast<Vcom::IDialog*>(this), out);
    return refuseInterface(out);
}

const char* RgbDlg::className()
{
    return "RgbDlg";
}

const GUID* RgbDlg::classId()
{
    return &CLSID_RgbDlg;
}

// The dialog is disabled first, so a refused target leaves it disabled. Passing the same target
// again ends the pending adjustment and begins a new one, and the slider values stay.
void RgbDlg::setTarget(Vcom::IUnknown* target)
{
    setEnabled(false);
    if (d->set(target))
        setEnabled(true);
}

int RgbDlg::exec()
{
    return QDialog::exec();
}

void RgbDlg::hide()
{
    QDialog::hide();
}

Vcom::Signal<Vcom::IDialog*>* RgbDlg::firstSignal()
{
    return &d->first;
}

Vcom::Signal<Vcom::IDialog*>* RgbDlg::secondSignal()
{
    return &d->second;
}

// Cancel, Escape and closing the window all come here, so every way out except OK cancels exactly
// once.
void RgbDlg::reject()
{
    d->cancel();
    QDialog::reject();
}

void RgbDlg::buttonCancelClicked()
{
    reject();
}

void RgbDlg::buttonHelpClicked()
{
    VqtHelp::instance()->showTopic(Vqt::translate("DLG_AdjustRgb:HELP"), 1);
}

// The commit comes before accept, so an OK with no slider moved still ends the adjustment.
void RgbDlg::buttonOkClicked()
{
    d->commit();
    accept();
}

void RgbDlg::changed()
{
    // Does nothing without a target; otherwise it passes the three slider values, with 0.0 as the
    // fourth argument.
    if (Vyk3dApp::IImageAdjust* target = d->get())
        target->rgb(ui->sliderR->value(), ui->sliderG->value(), ui->sliderB->value(), 0.0);
}

} // namespace App
