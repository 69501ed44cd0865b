#include "libvqt/vqt/color_button.h"

#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QSignalSpy>
#include <QTest>

namespace {

TEST(ColorButton, SetColorChangesThePaletteWithoutSignal)
{
    VqtColorButton button(nullptr, "colour");
    EXPECT_FALSE(button.color().isValid());
    EXPECT_EQ(button.text(), "...");
    EXPECT_TRUE(button.isFlat());
    EXPECT_EQ(button.maximumSize(), QSize(20, 20));
    QSignalSpy changed(&button, &VqtColorButton::changed);
    button.setColor(QColor(10, 20, 30));
    EXPECT_EQ(button.color(), QColor(10, 20, 30));
    EXPECT_EQ(button.palette().color(QPalette::Button), QColor(10, 20, 30));
    const QPalette before = button.palette();
    button.setColor(QColor(10, 20, 30));
    EXPECT_EQ(button.palette(), before);
    EXPECT_EQ(changed.count(), 0);
}

// The colour dialog that a click opens: answered with a colour, or cancelled.
void clickAndAnswer(VqtColorButton& button, const QColor& answer)
{
    vqt_test::ModalWatcher watcher([&](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->currentColor(), button.color());
        if (answer.isValid()) {
            dialog->setCurrentColor(answer);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(watcher.count(), 1);
}

TEST(ColorButton, ChoiceFromTheDialogEmitsChangedOnce)
{
    VqtColorButton button;
    button.setColor(Qt::red);
    button.show();
    QSignalSpy changed(&button, &VqtColorButton::changed);

    clickAndAnswer(button, QColor(0, 128, 255));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QColor>(), QColor(0, 128, 255));
    EXPECT_EQ(button.color(), QColor(0, 128, 255));

    clickAndAnswer(button, QColor()); // cancelled
    clickAndAnswer(button, QColor(0, 128, 255)); // the same colour again
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(button.color(), QColor(0, 128, 255));
}

} // namespace
