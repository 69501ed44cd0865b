// VCheckMessageBoxBase: the form of the message box with a check box against showing the message
// again (dlg_checkmessagebox_base.ui): icon and text in a row, the check box, then the help button
// and the accept/reject pair. languageChange fills in the texts of the current language; the two
// virtual slots are for the subclass. GUI thread only.
#pragma once

#include <QDialog>

class Ui_VCheckMessageBoxBase;

class VCheckMessageBoxBase : public QDialog
{
    Q_OBJECT

public:
    VCheckMessageBoxBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
        Qt::WindowFlags flags = Qt::WindowFlags());
    ~VCheckMessageBoxBase() override;

public slots:
    virtual void checkShowMsgToggled(bool on);
    virtual void buttonHelpClicked();

protected slots:
    virtual void languageChange();

protected:
    // The form's widgets by their object names.
    Ui_VCheckMessageBoxBase* ui;
};
