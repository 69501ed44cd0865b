/*
 * Builds the pattern form. setupUi creates the widgets, languageChange fills in their texts, and
 * the constructor connects the size fields and buttons to the slots. The slots are virtual, so
 * connections made here to the base members reach a subclass's overrides.
 */
#include "apps/vyk3d/vyk3d/patterns/dlg_pattern_base.h"

#include "libvqt/vqt/button_pair.h"
#include "libvqt/vqt/double_edit.h"
#include "libvqt/vqtcore/key_translator.h"
#include "ui_dlg_pattern_base.h"

#include <QDebug>

// ui is allocated here and deleted only by the destructor.
VPatternDlgBase::VPatternDlgBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , ui(new Ui_VPatternDlgBase)
{
    ui->setupUi(this);
    // Without a name, the dialog gets a fixed default object name.
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("PatternDlgBase"));
    setModal(modal);
    ui->groupBoxName->layout()->setAlignment(Qt::AlignTop);
    // Texts are set before the resize, so that minimumSizeHint reflects the translated labels.
    languageChange();
    // expandedTo keeps the dialog at least as large as its layout needs.
    resize(QSize(285, 159).expandedTo(minimumSizeHint()));
    // qOverload picks the double form of valueChanged for the pointer-to-member connection.
    connect(ui->lineEditHeight, qOverload<double>(&VqtDoubleEdit::valueChanged), this,
        &VPatternDlgBase::editHeightChanged);
    connect(ui->lineEditWidth, qOverload<double>(&VqtDoubleEdit::valueChanged), this,
        &VPatternDlgBase::editWidthChanged);
    connect(ui->VqtButtonPair5, &VqtButtonPair::rejected, this, &QDialog::reject);
    connect(ui->VqtButtonPair5, &VqtButtonPair::accepted, this, &QDialog::accept);
    connect(ui->pushButtonHelp, &QPushButton::clicked, this, &VPatternDlgBase::buttonHelpClicked);
}

VPatternDlgBase::~VPatternDlgBase()
{
    delete ui;
}

void VPatternDlgBase::buttonHelpClicked()
{
    qDebug("VPatternDlgBase::buttonHelpClicked(): Not implemented yet");
}

void VPatternDlgBase::languageChange()
{
    setWindowTitle(Vqt::translate("DLG_Pattern:Title", "Edit Calibration Pattern"));
    ui->groupBoxName->setTitle(QString());
    ui->textLabelHeight->setText(Vqt::translate("DLG_Pattern:Height", "Height (cm):"));
    ui->textLabelWidth->setText(Vqt::translate("DLG_Pattern:Name", "Name:"));
    ui->textLabel8->setText(Vqt::translate("DLG_Pattern:Width", "Width (cm):"));
    ui->pushButtonHelp->setText(Vqt::translate("Default:Help", "Help"));
    // The F1 shortcut is set again on each call, since setText on a button can replace a shortcut
    // taken from its text.
    ui->pushButtonHelp->setShortcut(QKeySequence(QStringLiteral("F1")));
    ui->VqtButtonPair5->setProperty("acceptText", Vqt::translate("Default:OK", "OK"));
    ui->VqtButtonPair5->setProperty("rejectText", Vqt::translate("Default:Cancel", "Cancel"));
}

void VPatternDlgBase::editHeightChanged(double)
{
    qDebug("VPatternDlgBase::editHeightChanged(double): Not implemented yet");
}

void VPatternDlgBase::editWidthChanged(double)
{
    qDebug("VPatternDlgBase::editWidthChanged(double): Not implemented yet");
}
