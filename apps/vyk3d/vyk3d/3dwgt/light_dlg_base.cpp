/*
 * Builds the light dialog's form from the generated Ui class and wires its widgets to each other.
 * Each slider and its spin box set each other's value, and the switch's toggled signal enables or
 * disables the nine colour and angle widgets. The texts come from languageChange, called once
 * here. The three button slots only log a debug line; VLightDlg overrides all three.
 */
#include "apps/vyk3d/vyk3d/3dwgt/light_dlg_base.h"

#include "libvqt/vqt/button_pair.h"
#include "libvqt/vqt/color_button.h"
#include "libvqt/vqtcore/key_translator.h"
#include "ui_light_dlg_base.h"

#include <QDebug>

VLightDlgBase::VLightDlgBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , ui(new Ui_VLightDlgBase)
{
    ui->setupUi(this);
    // With no name the object name is VLightDlgBase; the test checks this default.
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VLightDlgBase"));
    setModal(modal);
    setSizeGripEnabled(false);
    languageChange();
    // 454 x 207 unless the layout's minimum needs more.
    resize(QSize(454, 207).expandedTo(minimumSizeHint()));

    connect(ui->sliderHorizontal, &QSlider::valueChanged, ui->spinBoxHorizontal, &QSpinBox::setValue);
    // The two-way links do not loop, because Qt's setValue with the value already held emits no
    // valueChanged.
    connect(ui->spinBoxHorizontal, &QSpinBox::valueChanged, ui->sliderHorizontal, &QSlider::setValue);
    connect(ui->sliderVertical, &QSlider::valueChanged, ui->spinBoxVertical, &QSpinBox::setValue);
    connect(ui->spinBoxVertical, &QSpinBox::valueChanged, ui->sliderVertical, &QSlider::setValue);
    connect(ui->pushButtonHelp, &QPushButton::clicked, this, &VLightDlgBase::buttonHelpClicked);
    connect(ui->VqtButtonPair10, &VqtButtonPair::rejected, this, &VLightDlgBase::buttonCancelClicked);
    connect(ui->VqtButtonPair10, &VqtButtonPair::accepted, this, &VLightDlgBase::buttonOkClicked);
    // Only toggled changes the enabled state, so a switch that never changes leaves these widgets
    // as the form made them; VLightDlg flips the switch once so that it fires.
    for (QWidget* dependent : std::initializer_list<QWidget*> { ui->sliderHorizontal, ui->sliderVertical,
             ui->spinBoxHorizontal, ui->spinBoxVertical, ui->buttonLightColor, ui->textLabelLightColor,
             ui->textLabelLightPosition, ui->textLabelLightHorizontal, ui->textLabelLightVertical })
        connect(ui->checkBoxLight, &QCheckBox::toggled, dependent, &QWidget::setEnabled);
}

VLightDlgBase::~VLightDlgBase()
{
    delete ui;
}

void VLightDlgBase::languageChange()
{
    setWindowTitle(Vqt::translate("DLG_Light:Title", "Adjust Light Source"));
    ui->checkBoxLight->setText(Vqt::translate("DLG_Light:OnOff", "Light On/Off"));
    ui->textLabelLightColor->setText(Vqt::translate("DLG_Light:Color", "Light Color"));
    ui->textLabelLightPosition->setText(Vqt::translate("DLG_Light:Position", "Light Position"));
    ui->textLabelLightHorizontal->setText(Vqt::translate("DLG_Light:Horizontal", "Horizontal"));
    ui->textLabelLightVertical->setText(Vqt::translate("DLG_Light:Vertical", "Vertical"));
    ui->pushButtonHelp->setText(Vqt::translate("Default:Help", "Help"));
    ui->pushButtonHelp->setShortcut(QKeySequence(QStringLiteral("F1")));
    // The button pair takes its texts through the acceptText and rejectText properties.
    ui->VqtButtonPair10->setProperty("acceptText", Vqt::translate("Default:OK", "OK"));
    ui->VqtButtonPair10->setProperty("rejectText", Vqt::translate("Default:Cancel", "Cancel"));
}

void VLightDlgBase::buttonCancelClicked()
{
    qDebug("VLightDlgBase::buttonCancelClicked(): Not implemented yet");
}

void VLightDlgBase::buttonHelpClicked()
{
    qDebug("VLightDlgBase::buttonHelpClicked(): Not implemented yet");
}

void VLightDlgBase::buttonOkClicked()
{
    qDebug("VLightDlgBase::buttonOkClicked(): Not implemented yet");
}
