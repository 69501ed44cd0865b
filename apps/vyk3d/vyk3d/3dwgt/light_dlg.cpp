/*
 * Edits a VLighting live through the form of VLightDlgBase. The constructor saves the light's
 * angles, colour and switch under its lock and fills the widgets from them through showSaved. Only
 * then does it set ready, so the slots ignore the signals of that filling. After that each slider,
 * colour or switch signal locks the light and writes its one value. Cancel writes the saved values
 * back exactly.
 */
#include "apps/vyk3d/vyk3d/3dwgt/light_dlg.h"

#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/lighting.h"
#include "libvqt/vqt/color_button.h"
#include "libvqt/vqt/help.h"
#include "libvqt/vqt/whats_this.h"
#include "libvqt/vqtcore/key_translator.h"
#include "ui_light_dlg_base.h"

#include <algorithm>

namespace {

// Degrees per radian (180 / pi) and radians per degree, for the sliders' whole degrees.
constexpr double kDegrees = 57.29577951308232;
constexpr double kRadians = 0.017453292519943295;

// Truncates, then clamps: 0.2 gives 51, 1.0 gives 255, and values outside [0, 1] end at 0 or 255.
int colourByte(double component)
{
    return std::clamp(int(component * 255.0), 0, 255);
}

} // namespace

struct VLightDlg::Private {
    VLighting* lighting = nullptr;
    double savedVertical = 0.0;
    double savedHorizontal = 0.0;
    VykVec3 savedColour = { 1.0, 1.0, 1.0 };
    bool savedOn = false;
    // False until the constructor has shown the saved values; while it is false the slots write
    // nothing to the light.
    bool ready = false;
};

VLightDlg::VLightDlg(VLighting* lighting, QWidget* parent, const char* name)
    : VLightDlgBase(parent, name, false)
    , d(new Private)
{
    d->lighting = lighting;
    {
        // The lock lasts to the end of this block, so the four values are read as one state.
        auto locked = VLocked<VLighting>::acquire(lighting);
        d->savedVertical = lighting->verticalAngle();
        d->savedHorizontal = lighting->horizontalAngle();
        lighting->color(&d->savedColour);
        d->savedOn = lighting->isEnabled();
    }

    ui->buttonLightColor->setText(QStringLiteral("..."));
    Vqt::WhatsThis::add(ui->buttonLightColor, Vqt::translate("DLG_Light:LightColor_WTT"));
    Vqt::WhatsThis::add(ui->checkBoxLight, Vqt::translate("DLG_Light:LightEnabled_WTT"));
    Vqt::WhatsThis::add(ui->sliderHorizontal, Vqt::translate("DLG_Light:Horizontal_WTT"));
    Vqt::WhatsThis::add(ui->sliderVertical, Vqt::translate("DLG_Light:Vertical_WTT"));

    connect(ui->buttonLightColor, &VqtColorButton::changed, this, &VLightDlg::lightColorChanged);
    connect(ui->checkBoxLight, &QCheckBox::toggled, this, &VLightDlg::lightCheckChanged);
    connect(ui->sliderVertical, &QSlider::valueChanged, this, &VLightDlg::sliderVerticalChanged);
    connect(ui->sliderHorizontal, &QSlider::valueChanged, this, &VLightDlg::sliderHorizontalChanged);

    // The opposite state first, so that toggled fires once and the dependent widgets follow.
    ui->checkBoxLight->setChecked(!d->savedOn);
    showSaved();
    d->ready = true;
}

VLightDlg::~VLightDlg()
{
    delete d;
}

void VLightDlg::showSaved()
{
    ui->checkBoxLight->setChecked(d->savedOn);
    // Slider 0 is the light's -90 degrees; int truncates toward zero, so 0.123456789 rad (about
    // 7.07 degrees) gives 97, and the slider clamps values past its range.
    ui->sliderHorizontal->setValue(int(d->savedHorizontal * kDegrees + 90.0));
    ui->sliderVertical->setValue(int(d->savedVertical * kDegrees));
    ui->buttonLightColor->setColor(QColor(
        colourByte(d->savedColour.x), colourByte(d->savedColour.y), colourByte(d->savedColour.z)));
}

void VLightDlg::setDirection(int horizontalSlider, int verticalSlider)
{
    auto locked = VLocked<VLighting>::acquire(d->lighting);
    // Inverse of showSaved's mapping: slider 30 gives -60 degrees, always a whole number of
    // degrees.
    d->lighting->setDirection((horizontalSlider - 90) * kRadians, verticalSlider * kRadians);
}

void VLightDlg::sliderVerticalChanged(int value)
{
    if (d->ready)
        setDirection(ui->sliderHorizontal->value(), value);
}

void VLightDlg::sliderHorizontalChanged(int value)
{
    if (d->ready)
        setDirection(value, ui->sliderVertical->value());
}

void VLightDlg::lightCheckChanged(bool on)
{
    if (!d->ready)
        return;
    auto locked = VLocked<VLighting>::acquire(d->lighting);
    d->lighting->setEnabled(on);
}

void VLightDlg::lightColorChanged(const QColor& colour)
{
    if (!d->ready)
        return;
    auto locked = VLocked<VLighting>::acquire(d->lighting);
    // Back to [0, 1]: a red of 255 gives 1.0, and 51 gives 0.2.
    d->lighting->setColor({ colour.red() / 255.0, colour.green() / 255.0, colour.blue() / 255.0 });
}

void VLightDlg::buttonOkClicked()
{
    accept();
}

void VLightDlg::buttonCancelClicked()
{
    // With ready true, showSaved's setValue calls reach the slots and write whole-degree angles;
    // the exact saved values written next under the lock replace them, so this order must stay.
    showSaved();
    {
        auto locked = VLocked<VLighting>::acquire(d->lighting);
        d->lighting->setDirection(d->savedHorizontal, d->savedVertical);
        d->lighting->setColor(d->savedColour);
        d->lighting->setEnabled(d->savedOn);
    }
    reject();
}

void VLightDlg::buttonHelpClicked()
{
    VqtHelp::instance()->showTopic(Vqt::translate("DLG_Light:HELP"), 1);
}
