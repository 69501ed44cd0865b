#include "libvqt/vqt/offscreen_buffer.h"

#include "libvyk/image.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstring>

namespace {

void fillBuffer(VykImage* image, uint32_t bgra)
{
    auto* p = reinterpret_cast<uint32_t*>(image->pixels);
    for (int i = 0; i < image->width * image->height; ++i)
        p[i] = bgra;
}

TEST(OffscreenBuffer, ReserveOnlyGrowsAndTakesTheWantedSizeWhenItDoes)
{
    struct Case {
        int w0, h0, w1, h1;
        bool kept; // the bitmap of the first reserve survives the second
        int w, h; // remembered size afterwards
    };
    const Case cases[] = {
        { 500, 300, 400, 200, true, 500, 300 },
        { 500, 300, 500, 300, true, 500, 300 },
        { 500, 300, 400, 400, false, 400, 400 },
        { 500, 300, 600, 100, false, 600, 100 },
        { 0, 0, 0, 0, true, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w0 << "x" << c.h0 << " then " << c.w1 << "x" << c.h1);
        VqtOffscreenBuffer buffer;
        EXPECT_EQ(buffer.width(), 0);
        EXPECT_EQ(buffer.height(), 0);
        buffer.reserve(c.w0, c.h0);
        uint8_t* before = buffer.image()->pixels;
        buffer.reserve(c.w1, c.h1);
        EXPECT_EQ(buffer.width(), c.w);
        EXPECT_EQ(buffer.height(), c.h);
        const VykImage* image = buffer.image();
        EXPECT_EQ(image->width, c.w);
        EXPECT_EQ(image->height, c.h);
        if (c.kept) {
            EXPECT_EQ(image->pixels, before);
        }
        if (c.w > 0) {
            EXPECT_EQ(image->format, VYK_PIXEL_BGRA32);
            EXPECT_TRUE(image->borrowed);
            EXPECT_NE(image->pixels, nullptr);
        } else {
            EXPECT_EQ(image->pixels, nullptr);
        }
    }
}

TEST(OffscreenBuffer, BlitBeforeImageDrawsNothing)
{
    VqtOffscreenBuffer buffer;
    buffer.reserve(8, 8);
    QImage target(8, 8, QImage::Format_RGB32);
    target.fill(qRgb(1, 2, 3));
    QPainter painter(&target);
    buffer.blit(&painter, 0, 0, 8, 8, 0, 0);
    painter.end();
    EXPECT_EQ(target.pixel(4, 4), qRgb(1, 2, 3));
}

TEST(OffscreenBuffer, RowsRunTopDownInBgraAndBlitOpaqueWhateverTheFourthByte)
{
    VqtOffscreenBuffer buffer;
    buffer.reserve(6, 4);
    VykImage* image = buffer.image();
    // Blue 0x10, green 0x20, red 0x30, fourth byte 0: a photograph's pixel with alpha 0.
    fillBuffer(image, 0x00302010u);
    const uint8_t top[4] = { 0xff, 0x00, 0x00, 0x00 }; // pure blue at row 0, column 1
    std::memcpy(image->pixels + 4, top, 4);

    QImage target(20, 20, QImage::Format_ARGB32_Premultiplied);
    target.fill(qRgb(200, 200, 200));
    QPainter painter(&target);
    buffer.blit(&painter, 10, 5, 3, 2, 1, 0);
    painter.end();
    EXPECT_EQ(target.pixel(10, 5), qRgb(0, 0, 255)); // row 0 at the top of the block
    EXPECT_EQ(target.pixel(11, 5), qRgb(0x30, 0x20, 0x10));
    EXPECT_EQ(target.pixel(12, 6), qRgb(0x30, 0x20, 0x10));
    EXPECT_EQ(target.pixel(13, 5), qRgb(200, 200, 200)); // outside the block
    EXPECT_EQ(target.pixel(10, 7), qRgb(200, 200, 200));
    // The header still describes the same pixels after the blit.
    EXPECT_EQ(buffer.image(), image);
    EXPECT_EQ(image->pixels[4], 0xff);
}

TEST(OffscreenBuffer, BlitClipsToTheBitmap)
{
    VqtOffscreenBuffer buffer;
    buffer.reserve(4, 4);
    fillBuffer(buffer.image(), 0xff000000u);
    QImage target(10, 10, QImage::Format_RGB32);
    target.fill(qRgb(9, 9, 9));
    QPainter painter(&target);
    buffer.blit(&painter, 0, 0, 10, 10, 2, 2);
    buffer.blit(&painter, 5, 5, 3, 3, -1, -1);
    painter.end();
    EXPECT_EQ(target.pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(target.pixel(2, 2), qRgb(9, 9, 9));
    EXPECT_EQ(target.pixel(5, 5), qRgb(9, 9, 9)); // the column and row before the bitmap
    EXPECT_EQ(target.pixel(6, 6), qRgb(0, 0, 0));
}

} // namespace
