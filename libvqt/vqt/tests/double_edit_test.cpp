#include "libvqt/vqt/double_edit.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <limits>

namespace {

using ValueSpy = QSignalSpy;

ValueSpy numberSpy(VqtDoubleEdit& edit)
{
    return ValueSpy(&edit, qOverload<double>(&VqtDoubleEdit::valueChanged));
}

ValueSpy textSpy(VqtDoubleEdit& edit)
{
    return ValueSpy(&edit, qOverload<const QString&>(&VqtDoubleEdit::valueChanged));
}

void roll(VqtDoubleEdit& edit, int delta)
{
    const QPointF at(5, 5);
    QWheelEvent event(at, edit.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&edit, &event);
}

TEST(DoubleEdit, StartsAtZeroWithInfiniteBounds)
{
    VqtDoubleEdit edit(nullptr, "edit");
    EXPECT_EQ(edit.value(), 0.0);
    EXPECT_EQ(edit.text(), "0");
    EXPECT_EQ(edit.maxValue(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(edit.minValue(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(edit.stepValue(), 1.0);
    EXPECT_EQ(edit.editor()->objectName(), "editor");
    EXPECT_FALSE(edit.editor()->hasFrame());
    EXPECT_EQ(edit.focusProxy(), edit.editor());
    ASSERT_NE(edit.findChild<QWidget*>("controls"), nullptr);
    // The size hint measures the texts of both infinite bounds.
    const QFontMetrics metrics = edit.fontMetrics();
    const int widest = 2 * metrics.horizontalAdvance(' ') + metrics.horizontalAdvance("-inf");
    EXPECT_EQ(edit.sizeHint().width(), std::max(35, widest) + edit.downButtonRect().width());
    EXPECT_GE(edit.sizeHint().height(), 20);
}

TEST(DoubleEdit, StepsAtTheBoundsKeepTheValueAndStillSignal)
{
    VqtDoubleEdit edit;
    edit.setMinValue(-1);
    edit.setMaxValue(1.5);
    edit.setStepValue(0.5);
    edit.setValue(1.5);
    edit.show();
    auto* up = edit.findChild<QToolButton*>("up");
    auto* down = edit.findChild<QToolButton*>("down");
    EXPECT_FALSE(up->isEnabled());
    EXPECT_TRUE(down->isEnabled());

    ValueSpy numbers = numberSpy(edit);
    ValueSpy texts = textSpy(edit);
    edit.stepUp();
    EXPECT_EQ(edit.value(), 1.5);
    ASSERT_EQ(numbers.count(), 1);
    EXPECT_EQ(numbers.at(0).at(0).toDouble(), 1.5);
    EXPECT_EQ(texts.at(0).at(0).toString(), "1.5");

    edit.setValue(-0.75);
    edit.stepDown(); // -1.25 would leave the range
    EXPECT_EQ(edit.value(), -0.75);
    EXPECT_EQ(numbers.count(), 2);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(edit.value(), -0.25);
    EXPECT_EQ(edit.text(), "-0.25");

    edit.setEnabled(false);
    EXPECT_FALSE(up->isEnabled());
    EXPECT_FALSE(down->isEnabled());
    edit.setEnabled(true);
    EXPECT_TRUE(up->isEnabled());
}

TEST(DoubleEdit, TypingTakesParsedValuesAndReturnRestoresAfterALoneMinus)
{
    // A German interface still reads and writes the C locale's numbers.
    QLocale::setDefault(QLocale(QLocale::German));
    VqtDoubleEdit edit;
    edit.setValue(2);
    edit.show();
    edit.editor()->setFocus();
    ValueSpy numbers = numberSpy(edit);

    edit.editor()->clear();
    QTest::keyClicks(edit.editor(), "-");
    EXPECT_EQ(edit.text(), "-");
    EXPECT_EQ(edit.value(), 2.0);
    EXPECT_EQ(numbers.count(), 0);
    QTest::keyClick(edit.editor(), Qt::Key_Return);
    EXPECT_EQ(edit.text(), "2");
    EXPECT_EQ(edit.value(), 2.0);

    // Every keystroke that parses is taken at once; the text stays as typed until it is applied.
    edit.editor()->selectAll();
    QTest::keyClicks(edit.editor(), "0.1234567");
    EXPECT_EQ(edit.text(), "0.1234567");
    EXPECT_DOUBLE_EQ(edit.value(), 0.1234567);
    EXPECT_DOUBLE_EQ(numbers.last().at(0).toDouble(), 0.1234567);
    QTest::keyClicks(edit.editor(), ","); // refused by the validator
    EXPECT_EQ(edit.text(), "0.1234567");
    QTest::keyClick(edit.editor(), Qt::Key_Return);
    EXPECT_EQ(edit.text(), "0.123457");
    EXPECT_DOUBLE_EQ(edit.value(), 0.123457);
    QLocale::setDefault(QLocale::c());
}

TEST(DoubleEdit, ShowingARoundedValueTakesTheRoundedValue)
{
    VqtDoubleEdit edit;
    ValueSpy numbers = numberSpy(edit);
    edit.setValue(0.25);
    EXPECT_EQ(numbers.count(), 0);
    edit.setValue(1.23456789);
    EXPECT_EQ(edit.text(), "1.23457");
    EXPECT_EQ(edit.value(), 1.23457);
    ASSERT_EQ(numbers.count(), 1);
    EXPECT_EQ(numbers.at(0).at(0).toDouble(), 1.23457);
}

TEST(DoubleEdit, UpAndDownKeysStepAndTabAppliesTheEditedText)
{
    VqtDoubleEdit edit;
    edit.setStepValue(0.5);
    edit.show();
    edit.editor()->setFocus();
    QTest::keyClick(edit.editor(), Qt::Key_Up);
    QTest::keyClick(edit.editor(), Qt::Key_Up);
    EXPECT_EQ(edit.value(), 1.0);
    QTest::keyClick(edit.editor(), Qt::Key_Down);
    EXPECT_EQ(edit.value(), 0.5);
    EXPECT_EQ(edit.text(), "0.5");

    // An edited text is applied before the step.
    edit.editor()->selectAll();
    QTest::keyClicks(edit.editor(), "3.");
    EXPECT_EQ(edit.text(), "3.");
    QTest::keyClick(edit.editor(), Qt::Key_Up);
    EXPECT_EQ(edit.value(), 3.5);
    EXPECT_EQ(edit.text(), "3.5");

    edit.editor()->selectAll();
    QTest::keyClicks(edit.editor(), "7.");
    QTest::keyClick(edit.editor(), Qt::Key_Tab);
    EXPECT_EQ(edit.text(), "7");
}

TEST(DoubleEdit, WheelStepsOncePerWholeNotch)
{
    VqtDoubleEdit edit;
    VqtDoubleEdit other;
    edit.show();
    const struct {
        int delta;
        double value;
    } rolls[] = { { 120, 1 }, { 120, 2 }, { 60, 2 }, { 60, 2 }, { -120, 1 }, { 240, 3 }, { -360, 0 } };
    for (const auto& r : rolls) {
        roll(edit, r.delta);
        EXPECT_EQ(edit.value(), r.value) << r.delta;
    }
    roll(other, 120);
    EXPECT_EQ(other.value(), 1.0);
    EXPECT_EQ(edit.value(), 0.0);
}

} // namespace
