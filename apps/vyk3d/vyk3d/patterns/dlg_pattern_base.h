// VPatternDlgBase: the form of the pattern dialog (dlg_pattern_base.ui): a pattern's name, height
// and width in centimetres, then Help and the OK/Cancel pair. languageChange fills in the texts of
// the current language; the other slots are for the subclass and here only report that they are
// missing. GUI thread only.
#pragma once

#include <QDialog>

class Ui_VPatternDlgBase;

class VPatternDlgBase : public QDialog
{
    Q_OBJECT

public:
    VPatternDlgBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
        Qt::WindowFlags flags = Qt::WindowFlags());
    ~VPatternDlgBase() override;

    // The form's widgets by their object names; the print dialog fills and reads them.
    Ui_VPatternDlgBase* ui;

public slots:
    virtual void buttonHelpClicked();

protected slots:
    virtual void languageChange();
    virtual void editHeightChanged(double height);
    virtual void editWidthChanged(double width);
};
