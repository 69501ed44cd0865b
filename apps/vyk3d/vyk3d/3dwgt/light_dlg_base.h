// VLightDlgBase: the form of the light dialog (light_dlg_base.ui): the light switch, its colour,
// and its horizontal and vertical angle, each as a slider and a spin box that follow each other,
// then the help button and the accept/reject pair. Switching the light off disables the colour
// and angle widgets. languageChange fills in the texts of the current language; the three button
// slots are for the subclass. GUI thread only.
#pragma once

#include <QDialog>

class Ui_VLightDlgBase;

class VLightDlgBase : public QDialog
{
    Q_OBJECT

public:
    VLightDlgBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
        Qt::WindowFlags flags = Qt::WindowFlags());
    ~VLightDlgBase() override;

public slots:
    virtual void languageChange();
    virtual void buttonCancelClicked();
    virtual void buttonHelpClicked();
    virtual void buttonOkClicked();

protected:
    // The form's widgets by their object names.
    Ui_VLightDlgBase* ui;
};
