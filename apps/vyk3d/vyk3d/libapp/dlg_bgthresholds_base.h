// BgThresholdsDlgBase: the form of the background thresholds dialog (dlg_bgthresholds_base.ui): a
// preview widget, two rows of label, spin box and slider (0 to 255, no tracking) for the
// background and foreground thresholds, and the help button, an idle progress bar and the
// accept/reject pair. The sliders drive the spin boxes; changed and qslotButtonHelpClicked are for
// the subclass and only warn here. GUI thread only.
#pragma once

#include <QDialog>

class Ui_BgThresholdsDlgBase;

class BgThresholdsDlgBase : public QDialog
{
    Q_OBJECT

public:
    BgThresholdsDlgBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
        Qt::WindowFlags flags = Qt::WindowFlags());
    ~BgThresholdsDlgBase() override;

public slots:
    virtual void qslotButtonHelpClicked();
    virtual void changed();

protected slots:
    virtual void languageChange();

protected:
    // The form's widgets by their object names.
    Ui_BgThresholdsDlgBase* ui;
};
