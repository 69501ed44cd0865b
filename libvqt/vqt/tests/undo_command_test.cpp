/*
 * Checks that QtCommand::setIcon stores pictures at most 16 pixels high with their content kept,
 * and that both constructors set the type, description and mergeability that the accessors report.
 */
#include "libvqt/vqtcore/undo_command.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

namespace {

struct IconCase {
    int width;
    int height;
    int storedWidth;
    int storedHeight;
};

class UndoCommandIcon : public testing::TestWithParam<IconCase>
{
};

// The history list has room for one line: taller pictures shrink to 16 pixels, keeping their
// aspect (width rounded down); lower ones stay as they are.
TEST_P(UndoCommandIcon, IsAtMostSixteenPixelsHigh)
{
    const IconCase& c = GetParam();
    QImage picture(c.width, c.height, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QtCommand command("Paint");
    command.setIcon(QPixmap::fromImage(picture));
    EXPECT_EQ(command.icon().width(), c.storedWidth);
    EXPECT_EQ(command.icon().height(), c.storedHeight);
    // The centre pixel shows that the scaled picture still holds the red fill, not only that it
    // has the right size.
    EXPECT_EQ(command.icon().toImage().pixelColor(c.storedWidth / 2, c.storedHeight / 2), QColor(Qt::red));
}

// Worked cases: 50 by 17 scales by 16/17 to 47.06 wide, stored as 47; 10 by 64 gives 2.5 wide,
// stored as 2.
INSTANTIATE_TEST_SUITE_P(Sizes, UndoCommandIcon,
    testing::Values(IconCase { 16, 16, 16, 16 }, IconCase { 40, 12, 40, 12 }, IconCase { 32, 32, 16, 16 },
        IconCase { 50, 17, 47, 16 }, IconCase { 10, 64, 2, 16 }));

TEST(UndoCommand, ConstructorsSetTypeDescriptionAndMerging)
{
    // The flag given to this constructor sets mergeability, and the type is Command.
    const QtCommand plain("Paint", true);
    EXPECT_EQ(plain.type(), QtCommand::Command);
    EXPECT_EQ(plain.description(), "Paint");
    EXPECT_TRUE(plain.isMergeable());
    EXPECT_TRUE(plain.icon().isNull());

    // A macro begin reports itself as not mergeable without being told.
    const QtCommand begin(QtCommand::MacroBegin, "Fill");
    EXPECT_TRUE(begin.isMacroBegin());
    EXPECT_FALSE(begin.isMacroEnd());
    EXPECT_FALSE(begin.isMergeable());
    EXPECT_TRUE(QtCommand(QtCommand::MacroEnd, {}).isMacroEnd());
    EXPECT_STREQ(plain.metaObject()->className(), "QtCommand");
}

} // namespace
