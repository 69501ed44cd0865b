// The display pictures of an image: thumbnail size, calibration overlay and quality, mask overlay.
#include "apps/vyk3d/vyk3d/document/image_private.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "calibration/calib_record.h"

#include <gtest/gtest.h>

#include <QPixmap>

#include <limits>

namespace {

using doc_test::ImageRef;
using doc_test::makeImage;

class ImagePixmaps : public doc_test::NoLeftoverComponents
{
};

TEST_F(ImagePixmaps, ThumbnailSizeFitsTheBoxAndTouchesTwoSides)
{
    struct Case {
        int w, h, tw, th;
    };
    const Case cases[] = {
        { 640, 480, 192, 144 },
        { 480, 640, 108, 144 },
        { 1000, 500, 192, 96 },
        { 1000, 999, 144, 144 },
        { 4, 3, 192, 144 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        ImageRef image;
        image->setPixels(makeImage(c.w, c.h, [](int, int) { return 0xff102030u; }).release(), true);
        EXPECT_EQ(image->thumbnailWidth(), c.tw);
        EXPECT_EQ(image->thumbnailHeight(), c.th);
        QPixmap* thumbnail = image->pixmap(0);
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_EQ(thumbnail->size(), QSize(c.tw, c.th));
        // The same pixmap object each time.
        EXPECT_EQ(image->pixmap(0), thumbnail);
    }
}

TEST_F(ImagePixmaps, CalibrationQualityFromTheMeanError)
{
    struct Case {
        double error;
        double quality;
    };
    const Case cases[] = { { 3, 0.5 }, { 0, 1.0 }, { 6, 0.0 }, { 9, 0.0 },
        { std::numeric_limits<double>::infinity(), 0.0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ImageRef image;
        image->setPixels(makeImage(1024, 768, [](int, int) { return 0xff000000u; }).release(), true);
        VykCalib* record = vyk_calib_new();
        record->calibrated = 1;
        record->mean_error = c.error;
        image->setCalibration(record);
        EXPECT_DOUBLE_EQ(image->calibQuality(), c.quality);
    }
    ImageRef uncalibrated;
    uncalibrated->setPixels(makeImage(64, 48, [](int, int) { return 0xff000000u; }).release(), true);
    ASSERT_NE(uncalibrated->pixmap(1), nullptr);
    EXPECT_EQ(uncalibrated->calibQuality(), 0.0);
}

TEST_F(ImagePixmaps, UncalibratedOverlayIsTheThumbnailCrossedInRed)
{
    ImageRef image;
    image->setPixels(makeImage(640, 480, [](int, int) { return 0xff2040a0u; }).release(), true);
    QPixmap* overlay = image->pixmap(1);
    ASSERT_NE(overlay, nullptr);
    const QImage picture = overlay->toImage();
    ASSERT_EQ(picture.size(), QSize(192, 144));
    // Both diagonals are red; the rest shows the photograph.
    for (int x : { 10, 96, 180 }) {
        const int y = x * 144 / 192;
        bool redNear = false;
        for (int dy = -1; dy <= 1; ++dy) {
            redNear = redNear || picture.pixel(x, y + dy) == qRgb(255, 0, 0);
            redNear = redNear || picture.pixel(x, 143 - y + dy) == qRgb(255, 0, 0);
        }
        EXPECT_TRUE(redNear) << x;
    }
    EXPECT_EQ(picture.pixel(96, 20), qRgb(0x20, 0x40, 0xa0));
    // The photograph's mask byte does not show through as transparency.
    EXPECT_EQ(qAlpha(image->pixmap(0)->toImage().pixel(5, 5)), 255);
}

TEST_F(ImagePixmaps, CalibratedOverlayHasNoDiagonals)
{
    ImageRef image;
    image->setPixels(makeImage(640, 480, [](int, int) { return 0xff2040a0u; }).release(), true);
    VykCalib* record = vyk_calib_new();
    record->calibrated = 1;
    record->mean_error = 1;
    record->mark_present[0] = 1;
    record->mark_image[0] = { 320, 240 };
    image->setCalibration(record);
    const QImage picture = image->pixmap(1)->toImage();
    EXPECT_EQ(picture.pixel(10, 7), qRgb(0x20, 0x40, 0xa0));
    // A green cross at the corner mark's place in the thumbnail.
    EXPECT_EQ(picture.pixel(96 + 3, 72), qRgb(0, 255, 0));
}

TEST_F(ImagePixmaps, MaskOverlayColoursOfTheFourKinds)
{
    // Mask bytes 0, 1, 2, 3, 4, 5, 6, 7 in columns, then 8 and 13.
    const uint8_t masks[10] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 13 };
    ImageRef image;
    image->setPixels(makeImage(10, 1, [&](int x, int) { return uint32_t(masks[x]) << 24; }).release(), false);
    ASSERT_EQ(image->thumbnailWidth(), 192);
    auto colourOf = [&](int column) {
        const QImage picture = image->pixmap(2)->toImage();
        return picture.pixel(column * 192 / 10 + 1, picture.height() / 2);
    };
    struct Case {
        int kind;
        int column;
        QRgb colour;
    };
    const Case cases[] = {
        { 0, 0, 0xFFD0D0D0 },
        { 0, 5, 0xFF804040 },
        { 0, 6, 0xFF80D080 },
        { 1, 3, 0xFF00A000 },
        { 1, 4, 0xFFD08080 },
        { 2, 4, 0xFFD00000 },
        { 2, 1, 0xFF808080 },
        { 3, 0, 0xFFB0B0D0 },
        { 3, 8, 0xFF0000D0 },
        { 3, 9, 0xFF0000A0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.column));
        image->makeOverlay(c.kind);
        EXPECT_EQ(colourOf(c.column), c.colour);
    }
}

TEST_F(ImagePixmaps, NothingWithoutPixels)
{
    ImageRef image;
    EXPECT_EQ(image->pixmap(0), nullptr);
    EXPECT_EQ(image->pixmap(1), nullptr);
    EXPECT_EQ(image->pixmap(2), nullptr);
    image->makeOverlay(0);
    EXPECT_EQ(image->pixmap(2), nullptr);
}

} // namespace
