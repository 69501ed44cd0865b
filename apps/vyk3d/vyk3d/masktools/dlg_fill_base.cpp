/*
 * Builds the fill dialog's form and wires its widgets: the slider and spin box mirror each other,
 * the button pair ends the dialog with accept or reject, and the help button calls the virtual
 * buttonHelpClicked, which the subclass overrides.
 */
#include "apps/vyk3d/vyk3d/masktools/dlg_fill_base.h"

#include "libvqt/vqt/button_pair.h"
#include "libvqt/vqtcore/key_translator.h"
#include "ui_dlg_fill_base.h"

#include <QDebug>

VFillDlgBase::VFillDlgBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , ui(new Ui_VFillDlgBase)
{
    ui->setupUi(this);
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VFillDlgBase"));
    setModal(modal);
    // Runs after setupUi, so the translated texts replace whatever the form set.
    languageChange();
    // The dialog is at least 408 x 86, and larger if the laid-out contents need it.
    resize(QSize(408, 86).expandedTo(sizeHint()));
    connect(ui->pushButtonHelp, &QPushButton::clicked, this, &VFillDlgBase::buttonHelpClicked);
    // setValue emits valueChanged only when the value really changes, so these two connections
    // settle after one round instead of bouncing forever.
    connect(ui->sliderTolerance, &QSlider::valueChanged, ui->spinBoxTolerance, &QSpinBox::setValue);
    connect(ui->spinBoxTolerance, &QSpinBox::valueChanged, ui->sliderTolerance, &QSlider::setValue);
    connect(ui->cancelOkPair, &VqtButtonPair::rejected, this, &QDialog::reject);
    connect(ui->cancelOkPair, &VqtButtonPair::accepted, this, &QDialog::accept);
}

VFillDlgBase::~VFillDlgBase()
{
    delete ui;
}

void VFillDlgBase::buttonHelpClicked()
{
    qDebug("VFillDlgBase::buttonHelpClicked(): Not implemented yet");
}

void VFillDlgBase::languageChange()
{
    setWindowTitle(Vqt::translate("DLG_Fill:Title", "Custom fill settings"));
    ui->spinBoxTolerance->setSuffix(Vqt::translate("DLG_Fill:Percent", "%"));
    ui->pushButtonHelp->setText(Vqt::translate("Default:Help", "Help"));
    ui->pushButtonHelp->setShortcut(QKeySequence(QStringLiteral("F1")));
    ui->cancelOkPair->setProperty("acceptText", Vqt::translate("Default:OK", "OK"));
    ui->cancelOkPair->setProperty("rejectText", Vqt::translate("Default:Cancel", "Cancel"));
}
