#include "libvqt/vqt/background.h"

#include <gtest/gtest.h>

#include <QApplication>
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

// The box of the pixels the caption painted, empty when it painted none.
QRect paintedCaption(VqtBackground& background)
{
    const QImage picture = background.grab().toImage();
    const QRgb dark = background.palette().color(QPalette::Dark).rgb();
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != dark)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(Background, CaptionTakesTheLargestSizeThatFitsGrowingAndShrinking)
{
    VqtBackground background(nullptr, "background");
    background.setText("Open photographs to begin");
    // The caption had room at 56 points: it grows to the largest size that fits.
    ASSERT_LT(captionWidth(background, 56), 1400);
    background.resize(1400, 400);
    background.show();
    QCoreApplication::processEvents();
    int n = background.font().pointSize();
    EXPECT_GT(n, 56);
    EXPECT_LE(captionWidth(background, n), 1400);
    EXPECT_GT(captionWidth(background, n + 1), 1400);

    // Too wide after the widget shrank: the largest size that fits again, not one above it.
    background.resize(500, 200);
    QCoreApplication::processEvents();
    n = background.font().pointSize();
    EXPECT_LE(captionWidth(background, n), 500);
    EXPECT_GT(captionWidth(background, n + 1), 500);
}

// What the window shows without a project, in both languages and at sizes from a wide window to a
// narrow column between docks: the whole caption inside the widget, never cut at either end, on
// one line where that line can be read, wrapped otherwise.
TEST(Background, WholeCaptionShowsAtEverySize)
{
    const QString captions[] = { QStringLiteral("Open photographs or a project to begin"),
        QStringLiteral("Öffnen Sie Fotos oder ein Projekt, um zu beginnen") };
    const QSize sizes[] = { { 1600, 900 }, { 756, 800 }, { 276, 520 }, { 140, 400 }, { 600, 40 } };
    for (const QString& caption : captions) {
        for (const QSize& size : sizes) {
            SCOPED_TRACE(
                qPrintable(QStringLiteral("%1 at %2x%3").arg(caption).arg(size.width()).arg(size.height())));
            VqtBackground background;
            background.resize(size);
            background.show();
            background.setText(caption);
            QCoreApplication::processEvents();
            const QRect painted = paintedCaption(background);
            ASSERT_FALSE(painted.isEmpty());
            EXPECT_GE(painted.left(), 2);
            EXPECT_LE(painted.right(), size.width() - 3);
            EXPECT_GE(painted.top(), 0);
            EXPECT_LE(painted.bottom(), size.height() - 1);
            // Wrapped only where one line would be smaller than the application's text.
            if (background.wrapsText())
                EXPECT_GT(captionWidth(background, QApplication::font().pointSize()), size.width());
            else
                EXPECT_LE(captionWidth(background, background.font().pointSize()), size.width());
        }
    }
}

// A text set after the widget has its size (the language's caption comes later) is fitted at once.
TEST(Background, NewCaptionIsFittedToTheSizeTheWidgetHas)
{
    VqtBackground background;
    background.resize(700, 300);
    background.show();
    background.setText(QStringLiteral("Begin"));
    const int shortSize = background.font().pointSize();
    background.setText(QStringLiteral("Öffnen Sie Fotos oder ein Projekt, um zu beginnen"));
    EXPECT_LT(background.font().pointSize(), shortSize);
    EXPECT_LE(captionWidth(background, background.font().pointSize()), 700);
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
