// The start-choice dialog: what to do first (the window's commands as radio buttons) or one of the
// recent project files, and a check box against showing it at later starts.
//
// VStartChoiceDlgBase is the form (widgets, texts, connections); VStartChoiceDlg adds the
// behaviour. A radio button and the list exclude each other; the first recent file starts
// selected. OK runs the chosen command (exec then returns 1 with no file) or takes the selected
// file; a double click or Return on a file accepts at once with it. GUI thread only.
#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class VqtButtonPair;
class VStartChoiceDlgPrivate;

class VStartChoiceDlgBase : public QDialog
{
    Q_OBJECT

public:
    VStartChoiceDlgBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
        Qt::WindowFlags flags = Qt::WindowFlags());
    ~VStartChoiceDlgBase() override;

public slots:
    virtual void languageChange();
    virtual void buttonHelpClicked();
    virtual void buttonOkClicked();

protected:
    QGroupBox* buttonGroupActions;
    QGroupBox* buttonGroupRecentFiles;
    QListWidget* listBoxRecentFiles;
    QCheckBox* checkBoxShowAgain;
    QPushButton* pushButtonHelp;
    VqtButtonPair* cancelOkPair;
};

class VStartChoiceDlg : public VStartChoiceDlgBase
{
    Q_OBJECT

public:
    explicit VStartChoiceDlg(QWidget* parent = nullptr, const char* name = nullptr);
    ~VStartChoiceDlg() override;

    // A radio button with the action's text; the buttons are numbered 0, 1, 2 ... as added.
    void addChoice(QAction* action);
    // One row per file, in order; the first is selected. Shows the recent-files box.
    void setRecentFiles(const QStringList& files);
    // 0 at once, showing nothing, when the user switched the dialog off; otherwise the modal run's
    // result, after switching the dialog off when the check box is ticked.
    int exec() override;
    // The chosen file; empty when none (also after a command was chosen).
    QString selectedFile() const;

public slots:
    void selected(int id);
    void removeActionSelection();
    void openFile(const QString& fileName);
    void buttonOkClicked() override;
    void buttonHelpClicked() override;
    void reject() override;

signals:
    void activate();

private:
    VStartChoiceDlgPrivate* d;
};
