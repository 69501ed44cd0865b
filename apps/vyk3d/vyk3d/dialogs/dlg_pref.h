// The preferences dialog: one page, "UI Settings", with a check box for each of the seven
// preferences (which messages and windows are shown).
//
// VPrefDlgBase is the form: it also lays out a page of processing settings and a magnifier group,
// which VPrefDlg takes out and hides. setSettings ticks the boxes from the preferences and
// getSettings writes them back; the processing settings record passes through untouched. GUI
// thread only.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QTabWidget;
class QWidget;
class VProcessingSettings;
class VqtButtonPair;

class VPrefDlgBase : public QDialog
{
    Q_OBJECT

public:
    VPrefDlgBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
        Qt::WindowFlags flags = Qt::WindowFlags());
    ~VPrefDlgBase() override;

public slots:
    virtual void languageChange();
    virtual void buttonHelpClicked();

protected:
    QTabWidget* tabWidget;
    QWidget* tab_tool;
    QWidget* tab_ui;
    QGroupBox* groupBoxMessages;
    QGroupBox* groupBoxMagnifier;
    QComboBox* comboBoxTexSampling;
    QPushButton* pushButtonHelp;
    VqtButtonPair* pair;
};

class VPrefDlg : public VPrefDlgBase
{
    Q_OBJECT

public:
    explicit VPrefDlg(QWidget* parent = nullptr, const char* name = nullptr);
    ~VPrefDlg() override;

    void setSettings(const VProcessingSettings& settings);
    void getSettings(VProcessingSettings& settings);

public slots:
    void buttonHelpClicked() override;

private:
    QCheckBox** checks_; // index i - 1 for preference i
};
