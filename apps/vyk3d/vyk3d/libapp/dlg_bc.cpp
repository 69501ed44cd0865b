/*
 * Routes the base dialog's buttons and slider changes to an AdjustTarget holder: setTarget enables
 * the dialog only once the holder accepts the target, slider changes forward both values, OK
 * commits before accepting, and every rejection cancels first.
 */
#include "apps/vyk3d/vyk3d/libapp/dlg_bc.h"

#include "apps/vyk3d/vyk3d/libapp/adjust_target.h"
#include "libvqt/vqt/help.h"
#include "libvqt/vqtcore/key_translator.h"
#include "ui_dlg_bc_base.h"

namespace App {

BcDlg::BcDlg(QWidget* parent, const char* name)
    : VBcDlgBase(parent, name, false)
    , d(new AdjustTarget)
{
    ui->checkBoxApplyAll->hide();
    if (parent && isWindow())
        setWindowIcon(parent->windowIcon());
    // Stays disabled until setTarget finds a target offering IImageAdjust.
    setEnabled(false);
}

BcDlg::~BcDlg()
{
    delete d;
}

bool BcDlg::QueryInterface(const GUID& interfaceId, void** out)
{
    if (Vcom::guidEquals(interfaceId, Vcom::IID_IUnknown))
        return offerInterface(static_cast<Vcom::IUnknown*>(this), out);
    if (Vcom::guidEquals(interfaceId, Vcom::IID_IDialog))
        return offerInterface(static_cast<Vcom::IDialog*>(this), out);
    return refuseInterface(out);
}

const char* BcDlg::className()
{
    return "BcDlg";
}

const GUID* BcDlg::classId()
{
    return &CLSID_BcDlg;
}

void BcDlg::setTarget(Vcom::IUnknown* target)
{
    // Disabled before the switch so a target without the interface leaves the dialog disabled; the
    // current slider values reach a new target only with the next change.
    setEnabled(false);
    if (d->set(target))
        setEnabled(true);
}

int BcDlg::exec()
{
    return QDialog::exec();
}

void BcDlg::hide()
{
    QDialog::hide();
}

Vcom::Signal<Vcom::IDialog*>* BcDlg::firstSignal()
{
    return &d->first;
}

Vcom::Signal<Vcom::IDialog*>* BcDlg::secondSignal()
{
    return &d->second;
}

void BcDlg::reject()
{
    d->cancel();
    QDialog::reject();
}

void BcDlg::buttonCancelClicked()
{
    reject();
}

void BcDlg::buttonHelpClicked()
{
    VqtHelp::instance()->showTopic(Vqt::translate("DLG_AdjustBc:HELP"), 1);
}

void BcDlg::buttonOkClicked()
{
    // Commit empties the holder before accept, so the destructor's cancel later finds nothing to
    // undo.
    d->commit();
    accept();
}

void BcDlg::changed()
{
    // Without a target, moving a slider only updates its spin box.
    if (Vyk3dApp::IImageAdjust* target = d->get())
        target->brightnessContrast(ui->sliderBrightness->value(), ui->sliderContrast->value());
}

} // namespace App
