/*
 * Builds the RGB form, which has three rows of label, slider and percent spin box plus Help and
 * the OK/Cancel pair. Each slider updates its spin box and then calls changed, and each spin box
 * sets its slider back. The buttons go to virtual slots that only log here, so a subclass decides
 * what OK, Cancel and Help do. languageChange sets the texts and the F1 shortcut.
 */
#include "apps/vyk3d/vyk3d/libapp/dlg_rgb_base.h"

#include "libvqt/vqt/button_pair.h"
#include "libvqt/vqtcore/key_translator.h"
#include "ui_dlg_rgb_base.h"

#include <QDebug>

VRgbDlgBase::VRgbDlgBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , ui(new Ui_VRgbDlgBase)
{
    ui->setupUi(this);
    // Without a name, the object is named after the class.
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VRgbDlgBase"));
    setModal(modal);
    languageChange();
    resize(QSize(351, 173).expandedTo(minimumSizeHint()));
    // Each slider tells its spin box first, then the dialog; a typed value moves the slider.
    connect(ui->sliderR, &QSlider::valueChanged, ui->spinBoxR, &QSpinBox::setValue);
    connect(ui->sliderR, &QSlider::valueChanged, this, &VRgbDlgBase::changed);
    connect(ui->spinBoxR, &QSpinBox::valueChanged, ui->sliderR, &QSlider::setValue);
    connect(ui->sliderG, &QSlider::valueChanged, ui->spinBoxG, &QSpinBox::setValue);
    connect(ui->sliderG, &QSlider::valueChanged, this, &VRgbDlgBase::changed);
    connect(ui->spinBoxG, &QSpinBox::valueChanged, ui->sliderG, &QSlider::setValue);
    connect(ui->sliderB, &QSlider::valueChanged, ui->spinBoxB, &QSpinBox::setValue);
    connect(ui->sliderB, &QSlider::valueChanged, this, &VRgbDlgBase::changed);
    connect(ui->spinBoxB, &QSpinBox::valueChanged, ui->sliderB, &QSlider::setValue);
    // Help reacts to a click here, not to a press as in the thresholds form.
    connect(ui->pushButtonHelp, &QPushButton::clicked, this, &VRgbDlgBase::buttonHelpClicked);
    // The pair is routed to virtual slots instead of QDialog's accept and reject, so the base
    // alone never closes the dialog from these buttons.
    connect(ui->VqtButtonPair10, &VqtButtonPair::rejected, this, &VRgbDlgBase::buttonCancelClicked);
    connect(ui->VqtButtonPair10, &VqtButtonPair::accepted, this, &VRgbDlgBase::buttonOkClicked);
}

VRgbDlgBase::~VRgbDlgBase()
{
    delete ui;
}

// Sets every text through its translation key. The three spin boxes share one suffix key.
void VRgbDlgBase::languageChange()
{
    setWindowTitle(Vqt::translate("DLG_AdjustRgb:Title", "Adjust RGB"));
    ui->textLabelR->setText(Vqt::translate("DLG_AdjustRgb:Red", "Red"));
    ui->textLabelG->setText(Vqt::translate("DLG_AdjustRgb:Green", "Green"));
    ui->textLabelB->setText(Vqt::translate("DLG_AdjustRgb:Blue", "Blue"));
    ui->spinBoxR->setSuffix(Vqt::translate("DLG_AdjustRgb:Percent", "%"));
    ui->spinBoxG->setSuffix(Vqt::translate("DLG_AdjustRgb:Percent", "%"));
    ui->spinBoxB->setSuffix(Vqt::translate("DLG_AdjustRgb:Percent", "%"));
    ui->checkBoxApplyAll->setText(Vqt::translate("Apply to all images", "Apply to all images"));
    ui->pushButtonHelp->setText(Vqt::translate("Default:Help", "Help"));
    // The shortcut itself goes through translation, so F1 can differ between languages.
    ui->pushButtonHelp->setShortcut(QKeySequence(Vqt::translate("F1", "F1")));
    ui->VqtButtonPair10->setProperty("acceptText", Vqt::translate("Default:OK", "OK"));
    ui->VqtButtonPair10->setProperty("rejectText", Vqt::translate("Default:Cancel", "Cancel"));
}

void VRgbDlgBase::buttonCancelClicked()
{
    // This stub and the three below only log until a subclass overrides them.
    qDebug("VRgbDlgBase::buttonCancelClicked(): Not implemented yet");
}

void VRgbDlgBase::buttonHelpClicked()
{
    qDebug("VRgbDlgBase::buttonHelpClicked(): Not implemented yet");
}

void VRgbDlgBase::buttonOkClicked()
{
    qDebug("VRgbDlgBase::buttonOkClicked(): Not implemented yet");
}

void VRgbDlgBase::changed()
{
    qDebug("VRgbDlgBase::changed(): Not implemented yet");
}
