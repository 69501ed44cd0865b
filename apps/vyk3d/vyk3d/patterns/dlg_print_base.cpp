/*
 * Builds the print dialog's form from the generated UI class, names and sizes it, and routes each
 * widget's signal to a virtual slot that a subclass can override. OK goes through buttonOkClicked,
 * while Cancel goes straight to QDialog::reject. languageChange sets every visible text from the
 * key translator and runs once in the constructor, before the resize. As a result, the size hint
 * already counts the translated texts. The dialog owns the ui struct and deletes it in the
 * destructor, while the widgets themselves belong to the dialog.
 */
#include "apps/vyk3d/vyk3d/patterns/dlg_print_base.h"

#include "libvqt/vqt/button_pair.h"
#include "libvqt/vqtcore/key_translator.h"
#include "ui_dlg_print_base.h"

#include <QDebug>

VPrintDlgBase::VPrintDlgBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , ui(new Ui_VPrintDlgBase)
{
    ui->setupUi(this);
    // A null name falls back to the class name; the object name is how callers and tests tell the
    // dialog apart.
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VPrintDlgBase"));
    setModal(modal);
    // Keeps the group box's widgets packed at the top when the dialog is taller than they need.
    ui->groupBox5->layout()->setAlignment(Qt::AlignTop);
    languageChange();
    // Starts at 373 x 412 but never below the minimum size hint; a hint of 400 x 300 gives 400 x
    // 412.
    resize(QSize(373, 412).expandedTo(minimumSizeHint()));
    connect(ui->pushButtonNew, &QPushButton::clicked, this, &VPrintDlgBase::buttonNewClicked);
    connect(ui->pushButtonRemove, &QPushButton::clicked, this, &VPrintDlgBase::buttonRemoveClicked);
    connect(ui->pushButtonHelp, &QPushButton::clicked, this, &VPrintDlgBase::buttonHelpClicked);
    connect(ui->pushButtonPrint, &QPushButton::clicked, this, &VPrintDlgBase::buttonPrintClicked);
    // The row comes as the slot's argument and is -1 when the list has no current item.
    connect(ui->listBoxPattern, &QListWidget::currentRowChanged, this, &VPrintDlgBase::highlightChanged);
    connect(ui->pushButtonEdit, &QPushButton::clicked, this, &VPrintDlgBase::buttonEditClicked);
    // OK goes through the virtual slot so the subclass decides whether and when to accept; Cancel
    // skips any override and rejects at once.
    connect(ui->VqtButtonPair9, &VqtButtonPair::accepted, this, &VPrintDlgBase::buttonOkClicked);
    connect(ui->VqtButtonPair9, &VqtButtonPair::rejected, this, &QDialog::reject);
}

VPrintDlgBase::~VPrintDlgBase()
{
    delete ui;
}

void VPrintDlgBase::buttonHelpClicked()
{
    qDebug("VPrintDlgBase::buttonHelpClicked(): Not implemented yet");
}

void VPrintDlgBase::buttonNewClicked()
{
    qDebug("VPrintDlgBase::buttonNewClicked(): Not implemented yet");
}

void VPrintDlgBase::buttonOkClicked()
{
    qDebug("VPrintDlgBase::buttonOkClicked(): Not implemented yet");
}

void VPrintDlgBase::buttonPrintClicked()
{
    qDebug("VPrintDlgBase::buttonPrintClicked(): Not implemented yet");
}

void VPrintDlgBase::buttonRemoveClicked()
{
    qDebug("VPrintDlgBase::buttonRemoveClicked(): Not implemented yet");
}

void VPrintDlgBase::highlightChanged(int)
{
    qDebug("VPrintDlgBase::highlightChanged(int): Not implemented yet");
}

void VPrintDlgBase::buttonEditClicked()
{
    qDebug("VPrintDlgBase::buttonEditClicked(): Not implemented yet");
}

void VPrintDlgBase::languageChange()
{
    setWindowTitle(Vqt::translate("DLG_Print:Title", "Print Calibration Pattern"));
    // The group box shows no title in any language.
    ui->groupBox5->setTitle(QString());
    ui->pushButtonNew->setText(Vqt::translate("DLG_Print:New", "New"));
    ui->pushButtonEdit->setText(Vqt::translate("DLG_Print:Edit", "Edit"));
    // Edit gets an empty key sequence, so it has no shortcut; Help below gets F1.
    ui->pushButtonEdit->setShortcut(QKeySequence());
    ui->pushButtonRemove->setText(Vqt::translate("DLG_Print:Remove", "Remove"));
    ui->pushButtonPrint->setText(Vqt::translate("DLG_Print:Print", "Print"));
    ui->pushButtonHelp->setText(Vqt::translate("Default:Help", "Help"));
    ui->pushButtonHelp->setShortcut(QKeySequence(QStringLiteral("F1")));
    // The button pair takes its texts as dynamic properties by name, not through setters.
    ui->VqtButtonPair9->setProperty("acceptText", Vqt::translate("Default:OK", "OK"));
    ui->VqtButtonPair9->setProperty("rejectText", Vqt::translate("Default:Cancel", "Cancel"));
}
