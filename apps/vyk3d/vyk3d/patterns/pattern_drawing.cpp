#include "apps/vyk3d/vyk3d/patterns/pattern_drawing.h"

#include "libvqt/vqt/app.h"
#include "libvqt/vqt/fonts.h"
#include "libvqt/vqt/key_translator.h"
#include "libvqt/vqt/message_box.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>

extern const unsigned char kPatternPictureBmp[];
extern const int kPatternPictureBmpSize;

namespace {

// Centimetres per inch, inverted: pixels per unit are dpi times this.
constexpr double kCmPerDpi = 0.39370078740157477;
constexpr double kUnitsAcross = 27;
constexpr double kUnitsDown = 19;

// Top-left corners of the disc boxes, in units, in drawing order.
constexpr int kDiscBoxes[18][2] = {
    { 0, 0 }, { 0, 3 }, { 0, 6 }, { 0, 14 }, { 0, 17 },
    { 25, 0 }, { 25, 3 }, { 25, 6 }, { 25, 14 }, { 25, 17 },
    { 3, 0 }, { 6, 0 }, { 22, 0 }, { 25, 0 },
    { 3, 17 }, { 6, 17 }, { 22, 17 }, { 25, 17 },
};
// The boxes of the labels "1" to "4": each inside the corner group it names.
constexpr int kLabelBoxes[4][2] = { { 22, 14 }, { 22, 3 }, { 3, 3 }, { 3, 14 } };

VPrintSetupDialog& setupDialog()
{
    static VPrintSetupDialog dialog;
    return dialog;
}

bool runSetupDialog(QPrinter* printer, QWidget* parent)
{
    if (setupDialog())
        return setupDialog()(printer, parent);
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

int whole(double pixels)
{
    return static_cast<int>(pixels);
}

} // namespace

VPatternGeometry calibrationPatternGeometry(double dpiX, double dpiY)
{
    VPatternGeometry g;
    const double cx = dpiX * kCmPerDpi;
    const double cy = dpiY * kCmPerDpi;
    g.cx = cx;
    g.cy = cy;
    const int discW = whole(2 * cx);
    const int discH = whole(2 * cy);
    for (int i = 0; i < 18; ++i)
        g.discs[i] = QRect(whole(kDiscBoxes[i][0] * cx), whole(kDiscBoxes[i][1] * cy), discW, discH);
    const double hx = 0.05 * cx;
    const double hy = 0.05 * cy;
    const int dotW = whole(0.1 * cx);
    const int dotH = whole(0.1 * cy);
    for (int i = 0; i < 24; ++i) {
        const double a = i * 0.2617993877991494; // 15 degrees
        g.ring[i] = QRect(whole(13.5 * cx + 9 * cx * std::cos(a) - hx), whole(9.5 * cy + 9 * cy * std::sin(a) - hy),
            dotW, dotH);
    }
    // The pattern's centre (13.5, 9.5) in 300-dpi pixels, less half the picture's width and the
    // part of its height that stands above the centre.
    g.picture = QPoint(whole(cx * 4050 / dpiX) - 300, whole(cy * 2850 / dpiY) - 150);
    for (int i = 0; i < 4; ++i)
        g.labels[i] = QRect(whole(kLabelBoxes[i][0] * cx), whole(kLabelBoxes[i][1] * cy), discW, discH);
    return g;
}

void drawCalibrationPatternUnits(QPainter* painter, double dpiX, double dpiY)
{
    const VPatternGeometry g = calibrationPatternGeometry(dpiX, dpiY);
    const QImage picture = QImage::fromData(kPatternPictureBmp, kPatternPictureBmpSize, "BMP");
    painter->save();
    painter->setFont(Vqt::namedFont({ QStringLiteral("Helvetica") }, QFont::SansSerif, 32, QFont::Normal));
    painter->setBrush(Qt::black);
    painter->setPen(QPen(Qt::black, 0)); // thin: one device pixel whatever the scale
    for (const QRect& box : g.discs)
        painter->drawEllipse(box);
    for (const QRect& box : g.ring)
        painter->drawEllipse(box);
    const QTransform world = painter->worldTransform();
    painter->scale(dpiX / 300, dpiY / 300);
    painter->drawImage(g.picture, picture);
    painter->setWorldTransform(world);
    for (int i = 0; i < 4; ++i)
        painter->drawText(g.labels[i], Qt::AlignCenter, QString::number(i + 1));
    painter->restore();
}

bool calibrationPatternFits(double dpiX, double dpiY, int pageWidth, int pageHeight, double width, double height)
{
    if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0))
        return false;
    // Whole pixels, as the drawing measures them; a size below one pixel would draw nothing.
    const double lx = std::trunc(dpiX * kCmPerDpi * width);
    const double ly = std::trunc(dpiY * kCmPerDpi * height);
    return lx >= 1 && ly >= 1 && lx <= pageWidth && ly <= pageHeight;
}

bool drawCalibrationPattern(QPainter* painter, double dpiX, double dpiY, int pageWidth, int pageHeight,
    double width, double height)
{
    if (!calibrationPatternFits(dpiX, dpiY, pageWidth, pageHeight, width, height))
        return false;
    const double cx = dpiX * kCmPerDpi;
    const double cy = dpiY * kCmPerDpi;
    const double lx = std::trunc(cx * width);
    const double ly = std::trunc(cy * height);
    const double sx = lx / (kUnitsAcross * cx);
    const double sy = ly / (kUnitsDown * cy);
    const double s = sx < sy ? sx : sy;
    painter->save();
    painter->translate((pageWidth - kUnitsAcross * cx * s) / 2, (pageHeight - kUnitsDown * cy * s) / 2);
    painter->scale(s, s);
    drawCalibrationPatternUnits(painter, dpiX, dpiY);
    painter->restore();
    return true;
}

bool printCalibrationPattern(QPrinter* printer, double width, double height)
{
    // A size that is not a positive number would print an empty page; nothing is asked for it.
    if (!printer || !std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0))
        return false;
    VqtApp* app = VqtApp::instance();
    QWidget* parent = app ? app->mainWidget() : nullptr;
    if (!runSetupDialog(printer, parent))
        return false;
    const double dpiX = printer->logicalDpiX();
    const double dpiY = printer->logicalDpiY();
    const int pageWidth = printer->width();
    const int pageHeight = printer->height();
    if (!calibrationPatternFits(dpiX, dpiY, pageWidth, pageHeight, width, height)) {
        // Only a pattern larger than the page is the user's to mend; one below a pixel is not
        // printed either, without a message.
        if (std::trunc(dpiX * kCmPerDpi * width) > pageWidth || std::trunc(dpiY * kCmPerDpi * height) > pageHeight)
            Vqt::critical(parent, app ? app->appName() : QString(), Vqt::translate("DLG_Print:PageFit_ERR"), Vqt::Ok);
        return false;
    }
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    drawCalibrationPattern(&painter, dpiX, dpiY, pageWidth, pageHeight, width, height);
    return painter.end();
}

void setPrintSetupDialog(VPrintSetupDialog dialog)
{
    setupDialog() = std::move(dialog);
}
