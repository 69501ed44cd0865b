// VBcDlgBase: the form of the brightness-contrast dialog (dlg_bc_base.ui): one row of label, slider and spin
// box
// (-100 to 100 percent, each following the other) for brightness and contrast, the hidden-by-the-dialog
// check box "checkBoxApplyAll", the help button and the accept/reject pair. languageChange fills in
// the texts of the current language; the other slots are for the subclass and only warn here.
// GUI thread only.
#pragma once

#include <QDialog>

class Ui_VBcDlgBase;

class VBcDlgBase : public QDialog
{
    Q_OBJECT

public:
    VBcDlgBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
        Qt::WindowFlags flags = Qt::WindowFlags());
    ~VBcDlgBase() override;

protected slots:
    virtual void languageChange();
    virtual void buttonCancelClicked();
    virtual void buttonHelpClicked();
    virtual void buttonOkClicked();
    virtual void changed();

protected:
    // The form's widgets by their object names.
    Ui_VBcDlgBase* ui;
};
