/*
 * Builds the generated form, sets its texts through the translator, and connects sliders, spin
 * boxes and buttons to virtual slots whose bodies here only log; BcDlg overrides all four.
 */
#include "apps/vyk3d/vyk3d/libapp/dlg_bc_base.h"

#include "libvqt/vqt/button_pair.h"
#include "libvqt/vqtcore/key_translator.h"
#include "ui_dlg_bc_base.h"

#include <QDebug>

VBcDlgBase::VBcDlgBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , ui(new Ui_VBcDlgBase)
{
    ui->setupUi(this);
    // Without a name, the class name becomes the object name.
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VBcDlgBase"));
    setModal(modal);
    // Replaces the form's texts with translated ones, including the button pair's labels and the
    // F1 shortcut.
    languageChange();
    // The default size grows to the layout's minimum hint where that is larger: a hint of 450 x
    // 120 gives 450 x 144.
    resize(QSize(414, 144).expandedTo(minimumSizeHint()));
    // Each slider tells its spin box first, then the dialog; a typed value moves the slider.
    connect(ui->sliderBrightness, &QSlider::valueChanged, ui->spinBoxBrightness, &QSpinBox::setValue);
    // Connected after the spin-box link, so changed() runs with the spin box already updated; the
    // spin box's echo back to the slider stops there, because setValue with the current value
    // emits nothing.
    connect(ui->sliderBrightness, &QSlider::valueChanged, this, &VBcDlgBase::changed);
    connect(ui->spinBoxBrightness, &QSpinBox::valueChanged, ui->sliderBrightness, &QSlider::setValue);
    connect(ui->sliderContrast, &QSlider::valueChanged, ui->spinBoxContrast, &QSpinBox::setValue);
    connect(ui->sliderContrast, &QSlider::valueChanged, this, &VBcDlgBase::changed);
    connect(ui->spinBoxContrast, &QSpinBox::valueChanged, ui->sliderContrast, &QSlider::setValue);
    connect(ui->pushButtonHelp, &QPushButton::clicked, this, &VBcDlgBase::buttonHelpClicked);
    // Cancel reaches buttonCancelClicked, which BcDlg sends through reject so the adjustment is
    // cancelled.
    connect(ui->VqtButtonPair10, &VqtButtonPair::rejected, this, &VBcDlgBase::buttonCancelClicked);
    connect(ui->VqtButtonPair10, &VqtButtonPair::accepted, this, &VBcDlgBase::buttonOkClicked);
}

VBcDlgBase::~VBcDlgBase()
{
    delete ui;
}

void VBcDlgBase::languageChange()
{
    setWindowTitle(Vqt::translate("DLG_AdjustBc:Title", "Adjust Brightness/Contrast"));
    ui->textLabelBrightnes->setText(Vqt::translate("DLG_AdjustBc:Brightness", "Brightness:"));
    ui->textLabelContrast->setText(Vqt::translate("DLG_AdjustBc:Contrast", "Contrast:"));
    ui->spinBoxBrightness->setSuffix(Vqt::translate("DLG_AdjustBc:Percent", "%"));
    ui->spinBoxContrast->setSuffix(Vqt::translate("DLG_AdjustBc:Percent", "%"));
    ui->checkBoxApplyAll->setText(Vqt::translate("Apply to all images", "Apply to all images"));
    ui->pushButtonHelp->setText(Vqt::translate("Default:Help", "Help"));
    ui->pushButtonHelp->setShortcut(QKeySequence(Vqt::translate("F1", "F1")));
    // The button pair takes its labels as properties rather than through setters.
    ui->VqtButtonPair10->setProperty("acceptText", Vqt::translate("Default:OK", "OK"));
    ui->VqtButtonPair10->setProperty("rejectText", Vqt::translate("Default:Cancel", "Cancel"));
}

void VBcDlgBase::buttonCancelClicked()
{
    qDebug("VBcDlgBase::buttonCancelClicked(): Not implemented yet");
}

void VBcDlgBase::buttonHelpClicked()
{
    qDebug("VBcDlgBase::buttonHelpClicked(): Not implemented yet");
}

void VBcDlgBase::buttonOkClicked()
{
    qDebug("VBcDlgBase::buttonOkClicked(): Not implemented yet");
}

void VBcDlgBase::changed()
{
    qDebug("VBcDlgBase::changed(): Not implemented yet");
}
