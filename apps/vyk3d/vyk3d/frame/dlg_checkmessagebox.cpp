#include "apps/vyk3d/vyk3d/frame/dlg_checkmessagebox.h"

#include "libvqt/vqt/app.h"
#include "libvqt/vqt/button_pair.h"
#include "libvqt/vqt/help.h"
#include "libvqt/vqt/message_box.h"
#include "libvqt/vqtcore/key_translator.h"
#include "ui_dlg_checkmessagebox_base.h"

#include <QStyle>

VCheckMessageBox::VCheckMessageBox(const QString& caption, const QString& text, const QString& helpText,
    int icon, int flags, QWidget* parent, const char* name, bool modal, Qt::WindowFlags f)
    : VCheckMessageBoxBase(parent, name, modal, f)
    , caption_(caption)
    , text_(text)
{
    if (parent && !parent->windowIcon().isNull())
        setWindowIcon(parent->windowIcon());
    ui->checkBoxShowAgain->setText(Vqt::translate("DLG_CheckMessageBox:DontShowAgain_MSG"));
    if (icon >= 1 && icon <= 3) {
        static const QStyle::StandardPixmap pixmaps[] = { QStyle::SP_MessageBoxInformation,
            QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical };
        const int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        ui->textLabelIcon->setPixmap(
            style()->standardIcon(pixmaps[icon - 1], nullptr, this).pixmap(extent, extent));
    }
    ui->checkBoxShowAgain->setChecked(false);
    ui->cancelOkPair->setAcceptVisible(!(flags & 0x1));
    ui->cancelOkPair->setRejectVisible(!(flags & 0x2));
    ui->pushButtonHelp->setVisible(!(flags & 0x4));
    ui->checkBoxShowAgain->setVisible(!(flags & 0x8));
    helpText_ = helpText;
    setWindowTitle(caption_);
    ui->textLabelMessage->setText(text_);
    // The base took its size from the placeholder text; the message wraps to more lines, which
    // only a size taken from the message itself gives room for.
    adjustSize();
}

VCheckMessageBox::~VCheckMessageBox() = default;

bool VCheckMessageBox::showAgain() const
{
    return !ui->checkBoxShowAgain->isChecked();
}

void VCheckMessageBox::buttonHelpClicked()
{
    if (VqtHelp::isTopic(helpText_)) {
        VqtHelp::instance()->showTopic(helpText_, 1);
        return;
    }
    // A help text that names no topic is the advice itself, which the help could only drop: the
    // user reads it here.
    const QString advice = helpText_.trimmed();
    Vqt::information(this, VqtApp::instance() ? VqtApp::instance()->appName() : caption_,
        advice.isEmpty() ? Vqt::translate("DLG_CheckMessageBox:NoHelp_MSG") : advice);
}

void VCheckMessageBox::languageChange()
{
    setWindowTitle(caption_);
    ui->textLabelMessage->setText(text_);
}
