/*
 * Builds the language dialog in two layers. The base constructor lays out the list, the Up and
 * Down column and the Help and OK/Cancel row, wires them to virtual slots and sets the texts
 * through languageChange; the base slots only log. VPersonalizeDlg keeps two copies of the
 * language order: opened_, as loaded, and edited_, which Up and Down reorder before the list is
 * rebuilt from it. OK compares the two copies to decide whether anything is stored.
 */
#include "apps/vyk3d/vyk3d/dialogs/dlg_personalize.h"

#include "libvqt/vqt/app.h"
#include "libvqt/vqt/button_pair.h"
#include "libvqt/vqt/help.h"
#include "libvqt/vqt/message_box.h"
#include "libvqt/vqtcore/key_translator.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

VPersonalizeDlgBase::VPersonalizeDlgBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VPersonalizeDlgBase"));
    setModal(modal);
    setSizeGripEnabled(false);
    auto* top = new QVBoxLayout(this);
    top->setObjectName(QStringLiteral("VPersonalizeDlgBaseLayout"));
    top->setContentsMargins(11, 11, 11, 11);
    top->setSpacing(6);
    groupBoxLang = new QGroupBox(this);
    groupBoxLang->setObjectName(QStringLiteral("groupBoxLang"));
    auto* column = new QVBoxLayout(groupBoxLang);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setAlignment(Qt::AlignTop);
    listBoxLang = new QListWidget(groupBoxLang);
    listBoxLang->setObjectName(QStringLiteral("listBoxLang"));
    listBoxLang->setMinimumSize(150, 100);
    listBoxLang->setMaximumWidth(150);
    row->addWidget(listBoxLang);
    auto* buttons = new QVBoxLayout;
    buttons->setObjectName(QStringLiteral("Layout13_2"));
    pushButtonUp = new QPushButton(groupBoxLang);
    pushButtonUp->setObjectName(QStringLiteral("pushButtonUp"));
    pushButtonDown = new QPushButton(groupBoxLang);
    pushButtonDown->setObjectName(QStringLiteral("pushButtonDown"));
    buttons->addWidget(pushButtonUp);
    buttons->addWidget(pushButtonDown);
    buttons->addStretch();
    row->addLayout(buttons);
    row->addStretch();
    column->addLayout(row);
    top->addWidget(groupBoxLang);
    auto* bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("Layout43"));
    pushButtonHelp = new QPushButton(this);
    pushButtonHelp->setObjectName(QStringLiteral("pushButtonHelp"));
    pushButtonHelp->setAutoDefault(true);
    bottom->addWidget(pushButtonHelp);
    bottom->addStretch();
    pair = new VqtButtonPair(this, "VqtButtonPair7");
    bottom->addWidget(pair);
    top->addLayout(bottom);
    // Runs after every widget exists, since it sets texts on all of them, and before any signal is
    // connected.
    languageChange();
    connect(pair, &VqtButtonPair::rejected, this, &QDialog::reject);
    // OK goes to the virtual slot rather than straight to accept, so the derived dialog can store
    // the order before closing; Cancel rejects at once.
    connect(pair, &VqtButtonPair::accepted, this, &VPersonalizeDlgBase::buttonOkClicked);
    connect(pushButtonUp, &QPushButton::clicked, this, &VPersonalizeDlgBase::buttonUpClicked);
    connect(pushButtonDown, &QPushButton::clicked, this, &VPersonalizeDlgBase::buttonDownClicked);
    // Every change of current row, including the one the derived constructor makes, reaches the
    // virtual highlight slot and so the derived button update.
    connect(listBoxLang, &QListWidget::currentRowChanged, this, &VPersonalizeDlgBase::listBoxLangHighlighted);
    connect(pushButtonHelp, &QPushButton::clicked, this, &VPersonalizeDlgBase::buttonHelpClicked);
    setTabOrder(listBoxLang, pushButtonUp);
    setTabOrder(pushButtonUp, pushButtonDown);
    setTabOrder(pushButtonDown, pushButtonHelp);
}

VPersonalizeDlgBase::~VPersonalizeDlgBase() = default;

void VPersonalizeDlgBase::languageChange()
{
    setWindowTitle(Vqt::translate("DLG_Personalize:Title"));
    groupBoxLang->setTitle(Vqt::translate("DLG_Personalize:LangBox", "Language Settings:"));
    pushButtonUp->setText(Vqt::translate("DLG_Personalize:Up", "Up"));
    pushButtonDown->setText(Vqt::translate("DLG_Personalize:Down", "Down"));
    pushButtonHelp->setText(Vqt::translate("Default:Help", "Help"));
    pushButtonHelp->setShortcut(QKeySequence(QStringLiteral("F1")));
    pair->setProperty("acceptText", Vqt::translate("Default:OK", "OK"));
    pair->setProperty("rejectText", Vqt::translate("Default:Cancel", "Cancel"));
}

void VPersonalizeDlgBase::buttonDownClicked()
{
    qDebug("VPersonalizeDlgBase::buttonDownClicked(): Not implemented yet");
}

void VPersonalizeDlgBase::buttonOkClicked()
{
    qDebug("VPersonalizeDlgBase::buttonOkClicked(): Not implemented yet");
}

void VPersonalizeDlgBase::buttonUpClicked()
{
    qDebug("VPersonalizeDlgBase::buttonUpClicked(): Not implemented yet");
}

void VPersonalizeDlgBase::listBoxLangHighlighted(int)
{
    qDebug("VPersonalizeDlgBase::listBoxLangHighlighted(int): Not implemented yet");
}

void VPersonalizeDlgBase::buttonHelpClicked()
{
    qDebug("VPersonalizeDlgBase::buttonHelpClicked(): Not implemented yet");
}

VPersonalizeDlg::VPersonalizeDlg(QWidget* parent, const char* name)
    : VPersonalizeDlgBase(parent, name, false)
{
    // The icon is copied only when the dialog is its own window and the parent has an icon.
    if (isWindow() && parent && !parent->windowIcon().isNull())
        setWindowIcon(parent->windowIcon());
    // A change made earlier in this run is what the next start uses: the dialog shows it, so that
    // it can be taken back.
    opened_ = VqtApp::instance()->languagesAtNextStart();
    // edited_ starts equal to opened_, so OK with no moves stores nothing.
    edited_ = opened_;
    listBoxLang->addItems(edited_);
    listBoxLang->setCurrentRow(0);
    // Called directly as well, so the buttons are set even when the list is empty and
    // setCurrentRow(0) leaves the row at -1.
    listBoxLangHighlighted(listBoxLang->currentRow());
    resize(minimumSizeHint());
}

VPersonalizeDlg::~VPersonalizeDlg() = default;

void VPersonalizeDlg::listBoxLangHighlighted(int index)
{
    // With three languages and row 2 current, Up is enabled and Down disabled, because 2 < 2
    // fails; row -1 disables Down, and the Up slot itself refuses rows below 1.
    pushButtonUp->setEnabled(index != 0);
    pushButtonDown->setEnabled(index < listBoxLang->count() - 1);
}

void VPersonalizeDlg::refill(int current)
{
    // Rebuilds the whole list from edited_. Signals are blocked while clearing and adding, so no
    // intermediate row changes reach the highlight slot, and painting is paused meanwhile.
    listBoxLang->setUpdatesEnabled(false);
    {
        const QSignalBlocker blocker(listBoxLang);
        listBoxLang->clear();
        listBoxLang->addItems(edited_);
    }
    listBoxLang->setUpdatesEnabled(true);
    listBoxLang->setCurrentRow(current);
    // Called directly so the buttons match current even if no row-change signal comes through.
    listBoxLangHighlighted(current);
}

void VPersonalizeDlg::buttonUpClicked()
{
    const int i = listBoxLang->currentRow();
    if (i <= 0)
        return;
    // With de, en, fr and row 2 current, the swap gives de, fr, en and the current row follows to
    // 1.
    edited_.swapItemsAt(i - 1, i);
    refill(i - 1);
}

void VPersonalizeDlg::buttonDownClicked()
{
    const int i = listBoxLang->currentRow();
    // Row -1 (nothing current) and the last row have nothing below them to swap with.
    if (i < 0 || i >= listBoxLang->count() - 1)
        return;
    edited_.swapItemsAt(i, i + 1);
    refill(i + 1);
}

void VPersonalizeDlg::buttonOkClicked()
{
    // QStringList equality compares entries in order, so a move undone by the reverse move counts
    // as no change.
    if (edited_ != opened_) {
        VqtApp::instance()->setLanguages(edited_);
        Vqt::information(
            this, VqtApp::instance()->appName(), Vqt::translate("DLG_Personalize:Restart_MSG"), Vqt::Ok);
    }
    accept();
}

void VPersonalizeDlg::buttonHelpClicked()
{
    VqtHelp::instance()->showTopic(Vqt::translate("ACN_Personalize:HELP"), 1);
}
