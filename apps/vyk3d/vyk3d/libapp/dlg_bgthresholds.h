// App::BgThresholdsDlg: the background thresholds dialog, made by name ("bgthresholdsdlg") and
// handed out as a Vcom::IDialog.
//
// Its target offers App::IImagePixels. setTarget keeps a copy of the target's pixels; each change
// of a slider (on release while dragging, at once from the keyboard) maps every byte of a fresh
// copy of them through the threshold ramp and replaces the target's pixels with it, so changes
// never accumulate. The preview shows the target itself. OK keeps the last result; Cancel,
// Escape or closing puts the saved pixels back and drops the target. Destroying the dialog drops
// a held target without restoring it. A value typed into a spin box moves its slider.
// Reference counted: the last Release deletes it. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/libapp/dialog_ifce.h"
#include "apps/vyk3d/vyk3d/libapp/dlg_bgthresholds_base.h"

#include <cstdint>

namespace App {

// The ramp of background bg and foreground fg: bytes below bg give 0, bytes at or above fg give
// 255, bytes between rise linearly from 0 (truncated). fg is raised to bg when lower; bg below 0
// counts as 0 and fg above 255 as 255.
void thresholdTable(int bg, int fg, uint8_t table[256]);

class BgThresholdsDlg : public BgThresholdsDlgBase, public Vcom::IDialog, public virtual Vcom::IUnknown
{
    Q_OBJECT
    Q_INTERFACES(Vcom::IDialog)

public:
    explicit BgThresholdsDlg(QWidget* parent = nullptr, const char* name = nullptr);
    ~BgThresholdsDlg() override;

    // Vcom::IUnknown and Vcom::IDialog only.
    bool QueryInterface(const GUID& interfaceId, void** out) override;
    const char* className() override;
    const GUID* classId() override;

    // The target already held changes nothing.
    void setTarget(Vcom::IUnknown* target) override;
    int exec() override;
    void hide() override;
    Vcom::Signal<Vcom::IDialog*>* firstSignal() override;
    Vcom::Signal<Vcom::IDialog*>* secondSignal() override;

    void qslotButtonHelpClicked() override;
    // Applies the sliders' thresholds to the target.
    void changed() override;
    // Restores the target, drops it and rejects.
    void reject() override;

private:
    struct Private;
    Private* d;
};

} // namespace App
