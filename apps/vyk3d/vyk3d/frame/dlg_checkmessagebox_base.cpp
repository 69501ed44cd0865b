#include "apps/vyk3d/vyk3d/frame/dlg_checkmessagebox_base.h"

#include "libvqt/vqt/button_pair.h"
#include "libvqt/vqtcore/key_translator.h"
#include "ui_dlg_checkmessagebox_base.h"

#include <QDebug>

VCheckMessageBoxBase::VCheckMessageBoxBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , ui(new Ui_VCheckMessageBoxBase)
{
    ui->setupUi(this);
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VCheckMessageBoxBase"));
    setModal(modal);
    languageChange();
    resize(QSize(316, 106).expandedTo(minimumSizeHint()));
    connect(ui->pushButtonHelp, &QPushButton::clicked, this, &VCheckMessageBoxBase::buttonHelpClicked);
    connect(ui->cancelOkPair, &VqtButtonPair::accepted, this, &QDialog::accept);
    connect(ui->cancelOkPair, &VqtButtonPair::rejected, this, &QDialog::reject);
}

VCheckMessageBoxBase::~VCheckMessageBoxBase()
{
    delete ui;
}

void VCheckMessageBoxBase::checkShowMsgToggled(bool)
{
    qDebug("VCheckMessageBoxBase::checkShowMsgToggled(bool): Not implemented yet");
}

void VCheckMessageBoxBase::buttonHelpClicked()
{
    qDebug("VCheckMessageBoxBase::buttonHelpClicked(): Not implemented yet");
}

void VCheckMessageBoxBase::languageChange()
{
    setWindowTitle(Vqt::translate("GUI_Common:AppName"));
    ui->textLabelMessage->setText(QStringLiteral("message"));
    ui->checkBoxShowAgain->setText(Vqt::translate("DLG_CheckMessageBox:NoMsgAgain", "Don't show this message again"));
    ui->pushButtonHelp->setText(Vqt::translate("Default:Help", "Help"));
    ui->pushButtonHelp->setShortcut(QKeySequence(QStringLiteral("F1")));
    ui->cancelOkPair->setProperty("acceptText", Vqt::translate("Default:OK", "OK"));
    ui->cancelOkPair->setProperty("rejectText", Vqt::translate("Default:Cancel", "Cancel"));
}
