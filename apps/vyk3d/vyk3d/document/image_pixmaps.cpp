// The display pictures of an image: thumbnail, calibration overlay and mask overlay.
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_private.h"
#include "calibration/calib_record.h"
#include "calibration/calibrate.h"
#include "libvyk/image.h"
#include "libvyk/image_ops.h"
#include "libvyk/vec_array.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {


// A BGRA32 picture as the toolkit sees it: the fourth byte is the mask, not an opacity.
QImage viewOf(const VykImage* pixels)
{
    // Wraps the pixel buffer without copying it, so the result lives only as long as the pixels.
    // RGB32 ignores the fourth byte, so the mask does not turn into transparency.
    return QImage(pixels->pixels, pixels->width, pixels->height, pixels->width * 4, QImage::Format_RGB32);
}

void drawCross(QPainter& painter, double px, double py, double sx, double sy)
{
    // A damaged position (not finite, or far off the picture) is not drawn.
    const double fx = px * sx + 0.5;
    const double fy = py * sy + 0.5;
    // The negated comparison also rejects NaN, since any comparison with NaN is false.
    if (!(std::fabs(fx) < 1e7) || !(std::fabs(fy) < 1e7))
        return;
    const int x = static_cast<int>(fx);
    const int y = static_cast<int>(fy);
    // A cross 11 pixels wide, centred on the rounded thumbnail position.
    painter.drawLine(x - 5, y, x + 5, y);
    painter.drawLine(x, y - 5, x, y + 5);
}

// Entries 0 to 7 of the kinds 0 to 2: mask bits 0 to 2 of the pixel.
constexpr QRgb kOverlayColours[3][8] = {
    { 0xFFD0D0D0, 0xFF000000, 0xFF80D080, 0xFF408040, 0xFFD08080, 0xFF804040, 0xFF80D080, 0xFF408040 },
    { 0xFFB0D0B0, 0xFF808080, 0xFF00D000, 0xFF00A000, 0xFFD08080, 0xFF804040, 0xFF00D000, 0xFF00A000 },
    { 0xFFD0B0B0, 0xFF808080, 0xFF80D080, 0xFF408040, 0xFFD00000, 0xFFA00000, 0xFF80D080, 0xFF408040 },
};

} // namespace

// Fits the picture into a 192 by 144 box with its aspect kept. A 4000x3000 picture gives 192x144,
// 3000x4000 gives 108x144 and 6000x1000 gives 192x32. Each side is at least 1, and a zero or
// negative size gives 0x0.
void vdoc_thumbnail_size(int width, int height, int* thumbWidth, int* thumbHeight)
{
    *thumbWidth = 0;
    *thumbHeight = 0;
    if (width <= 0 || height <= 0)
        return;
    const double a = static_cast<double>(width) / height;
    if (a >= 1.3333) {
        *thumbWidth = 192;
        *thumbHeight = static_cast<int>(192 / a + 0.5);
    } else {
        *thumbWidth = static_cast<int>(a * 144 + 0.5);
        *thumbHeight = 144;
    }
    *thumbWidth = std::max(*thumbWidth, 1);
    *thumbHeight = std::max(*thumbHeight, 1);
}

void VImage::storePicture(int index, const QImage& picture)
{
    QMutexLocker guard(&d_->pictureMutex);
    // Slot 0 is the thumbnail, 1 the calibration overlay and 2 the mask overlay. pictureNew tells
    // pixmap() to convert that slot again.
    d_->pictures[index] = picture;
    d_->pictureNew[index] = true;
}

void VImage::rebuildThumbnail()
{
    const Vyk3dApp::PixelLoan pixels(this);
    // Without pixels or a thumbnail size nothing is stored, and the previous thumbnail stays.
    if (pixels && d_->thumbWidth > 0 && d_->thumbHeight > 0) {
        storePicture(0,
            viewOf(pixels.get())
                .scaled(d_->thumbWidth, d_->thumbHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}

void VImage::rebuildCalibOverlay()
{
    VykImage* pixels = d_->pixels;
    if (!pixels || d_->thumbWidth <= 0)
        return;
    const int tw = d_->thumbWidth;
    const int th = d_->thumbHeight;
    auto calib = VLocked<VCalib>::acquire(d_->calib.get());
    const VykCalib* camera = calib->camera();
    const bool calibrated = calib->isCalibrated();

    // A record that is no longer calibrated (its points changed since) keeps the error it was made
    // with; the quality goes with the calibration, as the red cross does.
    double quality = 0.0;
    if (camera && calibrated) {
        const double m = std::min(pixels->width, pixels->height);
        // The error is measured against 1/128 of the shorter side. For 4000x3000, the scale is
        // 23.4 pixels, so a mean error of 2.34 gives 0.9, and an error at or above the scale gives
        // 0.
        quality = std::max(0.0, 1.0 - camera->mean_error / (m / 128));
        if (std::isnan(quality))
            quality = 0.0;
    }
    d_->quality = quality;

    QImage base;
    // A fixed, calibrated camera gets a fresh downscale with the world axes drawn on it. copy() is
    // needed because viewOf wraps small's buffer, which is freed at the end of the block.
    if (d_->calibFixed && calibrated) {
        VykImagePtr small(vyk_image_resize(pixels, tw, th));
        if (small) {
            VykMat4 world;
            calib->worldMatrix(&world);
            vyk_calib_draw_axes(small.get(), &world, static_cast<double>(tw) / pixels->width);
            base = viewOf(small.get()).copy();
        }
    }
    if (base.isNull()) {
        {
            // The lock is let go before rebuildThumbnail, which takes the same mutex again in
            // storePicture.
            QMutexLocker guard(&d_->pictureMutex);
            base = d_->pictures[0];
        }
        if (base.isNull()) {
            rebuildThumbnail();
            QMutexLocker guard(&d_->pictureMutex);
            base = d_->pictures[0];
        }
        // Drawing goes onto a copy so the stored thumbnail keeps no crosses.
        base = base.copy();
    }
    if (base.isNull())
        return;

    const double sx = static_cast<double>(tw) / pixels->width;
    const double sy = static_cast<double>(th) / pixels->height;
    {
        QPainter painter(&base);
        painter.setPen(QPen(Qt::yellow, 1));
        // Yellow marks every marker. Manual calibrations then show their fitted pairs in green, or
        // their raw points in red while uncalibrated. Automatic ones show the present marks of the
        // four in green.
        for (const VCalibMarker& marker : calib->markers())
            drawCross(painter, marker.position().x, marker.position().y, sx, sy);
        if (calib->isManual()) {
            if (calibrated) {
                painter.setPen(QPen(Qt::green, 1));
                for (int i = 0; i < camera->pair_count; ++i)
                    drawCross(painter, camera->pair_image[i].x, camera->pair_image[i].y, sx, sy);
            } else {
                painter.setPen(QPen(Qt::red, 1));
                const VykArray* points = calib->points();
                const int n = vyk_vec2array_count(points);
                for (int i = 0; i < n; ++i) {
                    const VykVec2* p = vyk_vec2array_at(points, i);
                    drawCross(painter, p->x, p->y, sx, sy);
                }
            }
        } else if (calibrated) {
            painter.setPen(QPen(Qt::green, 1));
            for (int i = 0; i < 4; ++i) {
                if (camera->mark_present[i])
                    drawCross(painter, camera->mark_image[i].x, camera->mark_image[i].y, sx, sy);
            }
        }
        if (!calibrated) {
            painter.setPen(QPen(Qt::red, 1));
            // An uncalibrated image is crossed out in red corner to corner.
            painter.drawLine(0, 0, tw, th);
            painter.drawLine(0, th, tw, 0);
        }
    }
    // The calibration is released before the picture mutex is taken in storePicture.
    calib.unlock();
    storePicture(1, base);
}

void VImage::makeOverlay(int kind)
{
    const VykImage* pixels = d_->pixels;
    if (!pixels || kind < 0 || kind > 3 || d_->thumbWidth <= 0)
        return;
    const int tw = d_->thumbWidth;
    const int th = d_->thumbHeight;
    QImage overlay(tw, th, QImage::Format_Indexed8);
    QList<QRgb> table(256, 0xFF000000);
    int indexMask = 7;
    // Kinds 0 to 2 keep mask bits 0 to 2 and colour the eight combinations. Kind 3 keeps bits 0
    // and 3 (mask 9), coloured at entries 0, 1, 8 and 9. Every other entry is black.
    if (kind < 3) {
        for (int i = 0; i < 8; ++i)
            table[i] = kOverlayColours[kind][i];
    } else {
        indexMask = 9;
        table[0] = 0xFFB0B0D0;
        table[1] = 0xFF808080;
        table[8] = 0xFF0000D0;
        table[9] = 0xFF0000A0;
    }
    overlay.setColorTable(table);
    const int64_t w = pixels->width;
    const int64_t h = pixels->height;
    for (int i = 0; i < th; ++i) {
        uchar* out = overlay.scanLine(i);
        // Nearest-pixel sampling in 64-bit arithmetic, so large pictures do not overflow the byte
        // offset. For th 144 and h 3000, row 72 samples source row 1500. The +3 picks each pixel's
        // mask byte.
        const int64_t y = h * i / th;
        const uint8_t* row = pixels->pixels + y * w * 4 + 3;
        for (int j = 0; j < tw; ++j)
            out[j] = static_cast<uchar>(row[(w * j / tw) * 4] & indexMask);
    }
    storePicture(2, overlay);
}

QPixmap* VImage::pixmap(int index)
{
    if (index < 0 || index > 2 || !d_->pixels)
        return nullptr;
    bool missing;
    {
        QMutexLocker guard(&d_->pictureMutex);
        missing = d_->pictures[index].isNull();
    }
    // A missing picture is built on demand; slot 2 is always built as kind 0.
    if (missing) {
        if (index == 0)
            rebuildThumbnail();
        else if (index == 1)
            rebuildCalibOverlay();
        else
            makeOverlay(0);
    }
    QMutexLocker guard(&d_->pictureMutex);
    if (d_->pictureNew[index] && !d_->pictures[index].isNull()) {
        QPixmap made = QPixmap::fromImage(d_->pictures[index]);
        // An existing QPixmap is overwritten in place, so a pointer handed out earlier stays valid
        // and shows the new picture; the image keeps ownership.
        if (d_->pixmaps[index])
            *d_->pixmaps[index] = made;
        else
            d_->pixmaps[index] = new QPixmap(made);
        d_->pictureNew[index] = false;
    }
    return d_->pixmaps[index];
}
