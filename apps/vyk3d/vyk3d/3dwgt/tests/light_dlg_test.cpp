// The light dialog driven through its widgets: live edits, sliders and spin boxes following each
// other, the switch disabling the colour and angle widgets, Cancel restoring the light exactly,
// OK keeping it, and its help page.
#include "apps/vyk3d/vyk3d/3dwgt/light_dlg.h"

#include "3dwgt_test_support.h"
#include "apps/vyk3d/vyk3d/document/lighting.h"
#include "libvqt/vqt/color_button.h"
#include "libvqt/vqtcore/key_translator.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <cmath>

namespace {

// Radians per degree, the same factor the dialog uses for its sliders.
constexpr double kRad = 0.017453292519943295;

struct LightState {
    bool on;
    double horizontal, vertical;
    VykVec3 colour;
};

// Takes the light's own lock for the reads, as the dialog does.
LightState read(VLighting& lighting)
{
    lighting.lock();
    LightState s { lighting.isEnabled(), lighting.horizontalAngle(), lighting.verticalAngle(), {} };
    lighting.color(&s.colour);
    lighting.unlock();
    return s;
}

// Writes under the lock; each test sets its start state with this before opening a dialog.
void set(VLighting& lighting, const LightState& s)
{
    lighting.lock();
    lighting.setEnabled(s.on);
    lighting.setDirection(s.horizontal, s.vertical);
    lighting.setColor(s.colour);
    lighting.unlock();
}

class LightDialog : public ::testing::Test
{
protected:
    void SetUp() override { test3dwgt::loadApplication(); }

    // Finds a form widget by object name; the EXPECT reports a missing one, but the null pointer
    // is still returned.
    template <class T> T* child(VLightDlg& dialog, const char* name)
    {
        T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }

    // A fresh light for each test, owned by the fixture and outliving every dialog.
    VLighting lighting;
};

TEST_F(LightDialog, EditsReachTheLightAtOnceAndSlidersFollowSpinBoxes)
{
    set(lighting, { true, -90 * kRad, 0.0, { 1.0, 1.0, 1.0 } });
    VLightDlg dialog(&lighting, nullptr, "light");
    // Counts the light's change signals, which the view follows.
    QSignalSpy changes(&lighting, &VLighting::lightingChanged);
    auto* horizontal = child<QSlider>(dialog, "sliderHorizontal");
    auto* vertical = child<QSlider>(dialog, "sliderVertical");
    auto* horizontalSpin = child<QSpinBox>(dialog, "spinBoxHorizontal");
    auto* verticalSpin = child<QSpinBox>(dialog, "spinBoxVertical");
    // -90 degrees maps to slider 0, and the spin box shows the same.
    EXPECT_EQ(horizontal->value(), 0);
    EXPECT_EQ(horizontalSpin->value(), 0);
    EXPECT_EQ(vertical->value(), 0);

    // The slider moves the spin box through the form's link and sets the light to 30 - 90 = -60
    // degrees.
    horizontal->setValue(30);
    EXPECT_EQ(horizontalSpin->value(), 30);
    LightState s = read(lighting);
    EXPECT_NEAR(s.horizontal, -60 * kRad, 1e-12);
    EXPECT_GE(changes.count(), 1);

    // Driven from the spin box this time: the slider follows, and only the vertical angle changes.
    verticalSpin->setValue(-45);
    EXPECT_EQ(vertical->value(), -45);
    s = read(lighting);
    EXPECT_NEAR(s.vertical, -45 * kRad, 1e-12);
    EXPECT_NEAR(s.horizontal, -60 * kRad, 1e-12);

    child<VqtColorButton>(dialog, "buttonLightColor")->setColor(QColor(255, 0, 51));
    // The test emits changed itself, the signal the dialog listens to; 51 / 255 gives the 0.2
    // checked below.
    emit child<VqtColorButton>(dialog, "buttonLightColor")->changed(QColor(255, 0, 51));
    s = read(lighting);
    EXPECT_DOUBLE_EQ(s.colour.x, 1.0);
    EXPECT_DOUBLE_EQ(s.colour.y, 0.0);
    EXPECT_DOUBLE_EQ(s.colour.z, 0.2);

    // A real click toggles the switch, and the dialog turns the light off at once.
    QTest::mouseClick(child<QCheckBox>(dialog, "checkBoxLight"), Qt::LeftButton);
    EXPECT_FALSE(read(lighting).on);
}

TEST_F(LightDialog, SwitchingTheLightOffDisablesItsWidgets)
{
    set(lighting, { true, 10 * kRad, 20 * kRad, { 1.0, 1.0, 1.0 } });
    VLightDlg dialog(&lighting, nullptr, "light");
    const char* dependents[] = { "sliderHorizontal", "sliderVertical", "spinBoxHorizontal", "spinBoxVertical",
        "buttonLightColor", "textLabelLightColor", "textLabelLightPosition", "textLabelLightHorizontal",
        "textLabelLightVertical" };
    for (const char* name : dependents)
        EXPECT_TRUE(child<QWidget>(dialog, name)->isEnabled()) << name;
    QTest::mouseClick(child<QCheckBox>(dialog, "checkBoxLight"), Qt::LeftButton);
    for (const char* name : dependents)
        EXPECT_FALSE(child<QWidget>(dialog, name)->isEnabled()) << name;
    // 10 degrees shows as slider 100; switching off leaves both slider values as they were.
    EXPECT_EQ(child<QSlider>(dialog, "sliderHorizontal")->value(), 100);
    EXPECT_EQ(child<QSlider>(dialog, "sliderVertical")->value(), 20);

    // A light that starts off opens with them disabled.
    set(lighting, { false, 0.0, 0.0, { 1.0, 1.0, 1.0 } });
    // Opens on a light that is off, so only the constructor's flip of the switch sets these
    // widgets.
    VLightDlg off(&lighting, nullptr, "light");
    for (const char* name : dependents)
        EXPECT_FALSE(child<QWidget>(off, name)->isEnabled()) << name;
    EXPECT_FALSE(child<QCheckBox>(off, "checkBoxLight")->isChecked());
}

TEST_F(LightDialog, CancelRestoresTheLightExactlyAndOkKeepsTheChanges)
{
    struct Case {
        LightState start;
        int horizontalSlider; // where the dialog opens
    } cases[] = {
        { { true, 0.123456789, -0.3141, { 0.25, 0.5, 0.75 } }, 97 },
        { { false, -1.5, 1.2345, { 1.0, 0.1, 0.0 } }, 4 },
        { { true, 2.0, 0.0, { 1.0, 1.0, 1.0 } }, 180 }, // beyond 90 degrees: the slider's end
    };
    // Expected slider positions: 0.123456789 rad is about 7.07 degrees, so 97; -1.5 rad is about
    // -85.94, so 4; 2.0 rad is about 114.6, so 204, shown as 180.
    for (const Case& c : cases) {
        set(lighting, c.start);
        // Compared against what the light answers after set, not against the case's literal
        // values.
        const LightState before = read(lighting);
        {
            VLightDlg dialog(&lighting, nullptr, "light");
            dialog.show();
            EXPECT_EQ(child<QSlider>(dialog, "sliderHorizontal")->value(), c.horizontalSlider);
            // Every editable value changes before Cancel: both angles, the switch and the colour.
            child<QSlider>(dialog, "sliderHorizontal")->setValue(-170);
            child<QSlider>(dialog, "sliderVertical")->setValue(80);
            QTest::mouseClick(child<QCheckBox>(dialog, "checkBoxLight"), Qt::LeftButton);
            emit child<VqtColorButton>(dialog, "buttonLightColor")->changed(QColor(1, 2, 3));
            // b_reject and b_accept are the button pair's buttons.
            QTest::mouseClick(child<QPushButton>(dialog, "b_reject"), Qt::LeftButton);
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
        }
        const LightState after = read(lighting);
        EXPECT_EQ(after.on, before.on);
        // The light keeps a direction and answers angles computed from it, so only the last bits
        // of a round trip through the angles may move; the slider's whole degrees are long gone.
        EXPECT_NEAR(after.horizontal, before.horizontal, 1e-12);
        EXPECT_NEAR(after.vertical, before.vertical, 1e-12);
        // Cancel writes the saved colour back as it was, so it must match to the last bit.
        EXPECT_EQ(after.colour.x, before.colour.x);
        EXPECT_EQ(after.colour.y, before.colour.y);
        EXPECT_EQ(after.colour.z, before.colour.z);
    }

    set(lighting, cases[0].start);
    VLightDlg dialog(&lighting, nullptr, "light");
    dialog.show();
    child<QSlider>(dialog, "sliderVertical")->setValue(80);
    // OK leaves the last live edit in the light.
    QTest::mouseClick(child<QPushButton>(dialog, "b_accept"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_NEAR(read(lighting).vertical, 80 * kRad, 1e-12);
}

TEST_F(LightDialog, TextsAndHelpPageAreOurs)
{
    VLightDlg dialog(&lighting, nullptr, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Adjust Light Source");
    EXPECT_EQ(child<QCheckBox>(dialog, "checkBoxLight")->text(), "Light On/Off");
    EXPECT_EQ(child<VqtColorButton>(dialog, "buttonLightColor")->text(), "...");
    // No name is given, so the base's default object name applies.
    EXPECT_EQ(dialog.objectName(), "VLightDlgBase");
    const QString topic = Vqt::translate("DLG_Light:HELP");
    // mid(6) below drops this six-character prefix, leaving the page's path under each language
    // folder.
    ASSERT_TRUE(topic.startsWith("hhp://"));
    for (const char* language : { "1033", "1031" })
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(VYK_APP_DIR "/") + language + "/help/" + topic.mid(6))) << language;
}

} // namespace
