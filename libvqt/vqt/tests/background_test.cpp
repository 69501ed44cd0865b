#include "libvqt/vqt/background.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QTest>

namespace {

int captionWidth(const VqtBackground& background, int points)
{
    QFont f = background.font();
    f.setPointSize(points);
    return QFontMetrics(f).horizontalAdvance(background.text()) + 20;
}

TEST(Background, CaptionGrowsToTheLargestFittingSizeAndShrinksBelowTheFirstTooWide)
{
    VqtBackground background(nullptr, "background");
    background.setText("Open photographs to begin");
    // The caption had room at 56 points: it grows to the largest size that fits.
    ASSERT_LT(captionWidth(background, 56), 1400);
    background.resize(1400, 200);
    background.show();
    QCoreApplication::processEvents();
    int n = background.font().pointSize();
    EXPECT_GT(n, 56);
    EXPECT_LT(captionWidth(background, n), 1400);
    EXPECT_GE(captionWidth(background, n + 1), 1400);

    // Grown from fitting to too wide: one point above the first size that fits.
    background.resize(300, 200);
    QCoreApplication::processEvents();
    n = background.font().pointSize();
    EXPECT_LE(captionWidth(background, n - 1), 300);
    EXPECT_GT(captionWidth(background, n), 300);
}

TEST(Background, EmptyCaptionPaintsOnlyTheBackground)
{
    VqtBackground background;
    background.resize(200, 100);
    const QImage empty = background.grab().toImage();
    const QRgb dark = background.palette().color(QPalette::Dark).rgb();
    for (int y = 0; y < empty.height(); y += 7)
        for (int x = 0; x < empty.width(); x += 7)
            ASSERT_EQ(empty.pixel(x, y), dark) << x << "," << y;

    background.setText("X");
    const QImage caption = background.grab().toImage();
    const QRgb midlight = background.palette().color(QPalette::Midlight).rgb();
    bool drawn = false;
    for (int y = 0; y < caption.height() && !drawn; ++y)
        for (int x = 0; x < caption.width() && !drawn; ++x)
            drawn = caption.pixel(x, y) == midlight;
    EXPECT_TRUE(drawn);
}

TEST(Background, DoubleClickWithoutAddressDoesNothing)
{
    VqtBackground background;
    background.resize(100, 100);
    background.show();
    QTest::mouseDClick(&background, Qt::LeftButton);
    EXPECT_TRUE(background.url().isEmpty());
}

} // namespace
