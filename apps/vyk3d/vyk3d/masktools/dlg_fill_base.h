// VFillDlgBase: the form of the fill dialog (dlg_fill_base.ui): a slider and a spin box of the
// tolerance (1 to 100, each following the other), then the help button and the accept/reject
// pair. languageChange fills in the texts of the current language; buttonHelpClicked is for the
// subclass. GUI thread only.
#pragma once

#include <QDialog>

class Ui_VFillDlgBase;

class VFillDlgBase : public QDialog
{
    Q_OBJECT

public:
    VFillDlgBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
        Qt::WindowFlags flags = Qt::WindowFlags());
    ~VFillDlgBase() override;

public slots:
    virtual void buttonHelpClicked();

protected slots:
    virtual void languageChange();

protected:
    // The form's widgets by their object names.
    Ui_VFillDlgBase* ui;
};
