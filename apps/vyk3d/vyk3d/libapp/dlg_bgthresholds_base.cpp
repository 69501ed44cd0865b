/*
 * Builds the thresholds form and wires it together. Releasing a slider calls changed and then
 * updates its spin box, the button pair goes straight to QDialog's accept and reject, and Help
 * fires on the press. The two virtual slots only log here, so a subclass supplies the behaviour.
 */
#include "apps/vyk3d/vyk3d/libapp/dlg_bgthresholds_base.h"

#include "libvqt/vqt/button_pair.h"
#include "libvqt/vqtcore/key_translator.h"
#include "ui_dlg_bgthresholds_base.h"

#include <QDebug>

BgThresholdsDlgBase::BgThresholdsDlgBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , ui(new Ui_BgThresholdsDlgBase)
{
    // Must come first, because every line after it reaches the widgets through ui.
    ui->setupUi(this);
    // The threshold rows keep to the top of their group box.
    ui->GroupBoxCameraControlLayout->setAlignment(Qt::AlignTop);
    // With no name given, the object takes the class name, which the tests expect as the default.
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("BgThresholdsDlgBase"));
    setModal(modal);
    // Texts are set once here; a later language switch has to call this again.
    languageChange();
    // The default size, grown wherever the layout needs more room.
    resize(QSize(479, 573).expandedTo(minimumSizeHint()));
    // Help opens on the press, not the release.
    connect(ui->pushButtonHelp, &QPushButton::pressed, this, &BgThresholdsDlgBase::qslotButtonHelpClicked);
    // These connect to QDialog's own slots, so an override of reject in the subclass handles
    // Cancel as well.
    connect(ui->buttonPair, &VqtButtonPair::accepted, this, &QDialog::accept);
    connect(ui->buttonPair, &VqtButtonPair::rejected, this, &QDialog::reject);
    // Connected before the spin box updates, so changed runs before the spin box shows the new
    // value. changed reads the slider, so it already sees the new value.
    connect(ui->SliderForeground, &QSlider::valueChanged, this, &BgThresholdsDlgBase::changed);
    connect(ui->SliderBackground, &QSlider::valueChanged, this, &BgThresholdsDlgBase::changed);
    connect(ui->SliderBackground, &QSlider::valueChanged, ui->SpinBoxBackground, &QSpinBox::setValue);
    connect(ui->SliderForeground, &QSlider::valueChanged, ui->SpinBoxForeground, &QSpinBox::setValue);
}

BgThresholdsDlgBase::~BgThresholdsDlgBase()
{
    delete ui;
}

void BgThresholdsDlgBase::qslotButtonHelpClicked()
{
    qDebug("BgThresholdsDlgBase::qslotButtonHelpClicked(): Not implemented yet");
}

void BgThresholdsDlgBase::changed()
{
    qDebug("BgThresholdsDlgBase::changed(): Not implemented yet");
}

void BgThresholdsDlgBase::languageChange()
{
    // Each text is looked up under its key, with the English default used when no translation is
    // found.
    setWindowTitle(Vqt::translate("DLG_BgThresholds:Title", "Background Thresholds"));
    ui->GroupBoxCameraControl->setTitle(Vqt::translate("DLG_BgThresholds:Thresholds", "Thresholds"));
    ui->TextLabelBackground->setText(Vqt::translate("DLG_BgThresholds:BgThreshLabel", "Background:"));
    ui->TextLabelForeground->setText(Vqt::translate("DLG_BgThresholds:FgThreshLabel", "Foreground:"));
    ui->pushButtonHelp->setText(Vqt::translate("DLG_CameraProperties:PushButtonHelp", "Help"));
    ui->buttonPair->setProperty("acceptText", Vqt::translate("Default:OK", "OK"));
    ui->buttonPair->setProperty("rejectText", Vqt::translate("Default:Cancel", "Cancel"));
}
