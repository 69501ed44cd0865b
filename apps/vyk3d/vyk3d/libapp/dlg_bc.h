// App::BcDlg: the brightness-contrast dialog, made by name ("bcdlg") and handed out as a Vcom::IDialog.
//
// Its target is a component offering Vyk3dApp::IImageAdjust: setTarget begins an adjustment on it,
// every slider change passes the brightness and contrast (percent, -100 to 100) to it at once, OK
// ends the adjustment as one undoable change and Cancel, Escape, closing or destroying the dialog
// cancels it. Values live only in the sliders and stay when the target changes; a new target
// receives them with the next change. Without a usable target the dialog is disabled.
// Reference counted: the last Release deletes it. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/libapp/dialog_ifce.h"
#include "apps/vyk3d/vyk3d/libapp/dlg_bc_base.h"

namespace App {

class AdjustTarget;

class BcDlg : public VBcDlgBase, public Vcom::IDialog, public virtual Vcom::IUnknown
{
    Q_OBJECT
    Q_INTERFACES(Vcom::IDialog)

public:
    explicit BcDlg(QWidget* parent = nullptr, const char* name = nullptr);
    ~BcDlg() override;

    // Vcom::IUnknown and Vcom::IDialog only.
    bool QueryInterface(const GUID& interfaceId, void** out) override;
    const char* className() override;
    const GUID* classId() override;

    void setTarget(Vcom::IUnknown* target) override;
    int exec() override;
    void hide() override;
    Vcom::Signal<Vcom::IDialog*>* firstSignal() override;
    Vcom::Signal<Vcom::IDialog*>* secondSignal() override;

    // Cancels the adjustment and rejects (Cancel, Escape, the window's close button).
    void reject() override;

protected:
    void buttonCancelClicked() override;
    void buttonHelpClicked() override;
    void buttonOkClicked() override;
    void changed() override;

private:
    AdjustTarget* d;
};

} // namespace App
