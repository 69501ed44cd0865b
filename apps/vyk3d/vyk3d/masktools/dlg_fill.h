// VFillDlg: the fill dialog, a modal choice of the fill tolerance in percent (1 to 100) with a
// slider and a spin box; its help button opens the page of the key "DLG_Fill:HELP". A tolerance
// below 1 shows, and is read back, as 1. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/masktools/dlg_fill_base.h"

class VFillDlg : public VFillDlgBase
{
    Q_OBJECT

public:
    VFillDlg(QWidget* parent = nullptr, const char* name = nullptr);

    // Sets the slider; the spin box follows.
    void setTolerance(int tolerance);
    // The slider's value.
    int tolerance() const;

public slots:
    void buttonHelpClicked() override;
};
