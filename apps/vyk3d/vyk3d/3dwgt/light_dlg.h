// VLightDlg: the light dialog. It edits the document's light live: every change of the switch,
// the colour or an angle is applied at once (the 3-D view follows the lighting's change signal);
// Cancel puts back exactly the values the light had when the dialog opened, OK keeps the changes.
//
// Ownership: the lighting belongs to the document and outlives the dialog. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/3dwgt/light_dlg_base.h"

class VLighting;

class VLightDlg : public VLightDlgBase
{
    Q_OBJECT

public:
    VLightDlg(VLighting* lighting, QWidget* parent = nullptr, const char* name = nullptr);
    ~VLightDlg() override;

protected slots:
    void buttonOkClicked() override;
    void buttonCancelClicked() override;
    void buttonHelpClicked() override;
    void sliderVerticalChanged(int value);
    void sliderHorizontalChanged(int value);
    void lightCheckChanged(bool on);
    void lightColorChanged(const QColor& colour);

private:
    void showSaved();
    void setDirection(int horizontalSlider, int verticalSlider);

    struct Private;
    Private* d;
};
