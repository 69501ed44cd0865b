// VPrintDlgBase: the form of the print dialog (dlg_print_base.ui): the list of patterns with the
// buttons New, Edit, Remove and Print beside it, then Help and the OK/Cancel pair. languageChange
// fills in the texts of the current language; the other slots are for the subclass and here only
// report that they are missing. GUI thread only.
#pragma once

#include <QDialog>

class Ui_VPrintDlgBase;

class VPrintDlgBase : public QDialog
{
    Q_OBJECT

public:
    VPrintDlgBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
        Qt::WindowFlags flags = Qt::WindowFlags());
    ~VPrintDlgBase() override;

protected slots:
    virtual void languageChange();

public slots:
    virtual void buttonHelpClicked();
    virtual void buttonNewClicked();
    virtual void buttonOkClicked();
    virtual void buttonPrintClicked();
    virtual void buttonRemoveClicked();
    virtual void highlightChanged(int row);
    virtual void buttonEditClicked();

protected:
    // The form's widgets by their object names.
    Ui_VPrintDlgBase* ui;
};
