// The language-order dialog: the languages in the order of preference the next start will use,
// moved with Up and Down. OK stores a changed order (it takes effect at the next start) and says
// so; an unchanged order stores nothing. VPersonalizeDlgBase is the form, VPersonalizeDlg the behaviour. GUI thread only.
#pragma once

#include <QDialog>
#include <QStringList>

class QGroupBox;
class QListWidget;
class QPushButton;
class VqtButtonPair;

class VPersonalizeDlgBase : public QDialog
{
    Q_OBJECT

public:
    VPersonalizeDlgBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
        Qt::WindowFlags flags = Qt::WindowFlags());
    ~VPersonalizeDlgBase() override;

public slots:
    virtual void buttonDownClicked();
    virtual void buttonOkClicked();
    virtual void buttonUpClicked();
    virtual void listBoxLangHighlighted(int index);
    virtual void buttonHelpClicked();

protected slots:
    virtual void languageChange();

protected:
    QGroupBox* groupBoxLang;
    QListWidget* listBoxLang;
    QPushButton* pushButtonUp;
    QPushButton* pushButtonDown;
    QPushButton* pushButtonHelp;
    VqtButtonPair* pair;
};

class VPersonalizeDlg : public VPersonalizeDlgBase
{
    Q_OBJECT

public:
    explicit VPersonalizeDlg(QWidget* parent = nullptr, const char* name = nullptr);
    ~VPersonalizeDlg() override;

    void listBoxLangHighlighted(int index) override;
    void buttonUpClicked() override;
    void buttonDownClicked() override;
    void buttonOkClicked() override;
    void buttonHelpClicked() override;

private:
    void refill(int current);

    QStringList opened_;
    QStringList edited_;
};
