// The image canvases: size and drawing without an image, references on the shown image and the
// targets, the mask overlay of the paint canvas for every mask bit, colour and inverse (at zoom 1
// and 2), the plain picture before the paint observer is registered, sampling near the end of
// very wide pixel stores, the calibration canvas's shared pixmaps and overlay hook, and the
// canvas action list.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "apps/vyk3d/vyk3d/workview/adjust_canvas.h"
#include "apps/vyk3d/vyk3d/workview/calib_canvas.h"
#include "apps/vyk3d/vyk3d/workview/paint_canvas.h"
#include "apps/vyk3d/vyk3d/workview/work_tool.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/image.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPixmap>

#include <cstring>
#include <utility>

namespace {

using doc_test::ImagePtr;
using doc_test::ImageRef;

// Counts the view's refreshes (updateView ends with the tool's hook).
class CountingTool : public VWorkTool
{
public:
    explicit CountingTool(VWorkView* view)
        : VWorkTool(view, 2)
    {
    }
    int addToolActions(QWidget*) override { return 0; }
    void actionsChanged() override { ++refreshes; }
    int refreshes = 0;
};

// Pixel (x, y) of a BGRA32 image as 0xMMRRGGBB.
uint32_t at(const VykImage* image, int x, int y)
{
    const uint8_t* p = image->pixels + (size_t(y) * image->width + x) * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

ImagePtr target(int w, int h)
{
    ImagePtr image(vyk_image_new(VYK_PIXEL_BGRA32, w, h));
    std::memset(image->pixels, 0xab, size_t(w) * h * 4);
    return image;
}

// A photograph whose pixel x of each row carries the mask byte masks[x] and distinct colours.
void setPicture(Vyk3dApp::IImage* image, const std::vector<uint8_t>& masks, int h)
{
    const int w = int(masks.size());
    image->setPixels(doc_test::makeImage(w, h, [&](int x, int y) {
        return uint32_t(masks[size_t(x)]) << 24 | uint32_t(0xff - 16 * x) << 16 | uint32_t(8 * y) << 8
            | uint32_t(0x11 * (x + 1));
    }).release(), false);
}

// The overlay rule byte by byte: marked pixels get their colour bytes halved and the top bit of the
// display channel (red for any colour but 1 green and 2 blue) set.
uint32_t expected(uint32_t pixel, int maskIndex, int color, bool inverse)
{
    const bool bit = (pixel >> 24 >> maskIndex) & 1;
    if (bit == inverse)
        return pixel;
    uint8_t b = pixel & 0xff, g = (pixel >> 8) & 0xff, r = (pixel >> 16) & 0xff;
    b >>= 1, g >>= 1, r >>= 1;
    if (color == 1)
        g |= 0x80;
    else if (color == 2)
        b |= 0x80;
    else
        r |= 0x80;
    return (pixel & 0xff000000u) | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

class Canvases : public testing::Test
{
protected:
    VDocument doc;
    VWorkView view{&doc};
    ImageRef image;
};

TEST_F(Canvases, WithoutAnImageOnlyTheSizeIsAnswered)
{
    VImageCanvas plain(&view, "imageCanvas");
    VPaintCanvas paint(&view, "paintCanvas");
    doc.paint()->addObserver(paint.paintObserver());
    for (VImageCanvas* canvas : {&plain, static_cast<VImageCanvas*>(&paint)}) {
        EXPECT_EQ(canvas->size(), QSize(-1, -1));
        ImagePtr out = target(4, 4);
        canvas->drawImage(out.get(), 0, 0, 4, 4, 0, 0, 4, 4);
        EXPECT_EQ(at(out.get(), 2, 2), 0xababababu);
        EXPECT_EQ(canvas->image(), nullptr);
    }
    EXPECT_EQ(plain.view(), &view);
    EXPECT_EQ(plain.parent(), &view);
}

TEST_F(Canvases, SettingTheShownImageKeepsItAndRedraws)
{
    setPicture(image.get(), {1, 0, 1}, 2);
    VImageCanvas canvas(&view, "imageCanvas");
    CountingTool tool(&view);
    view.setTool(&tool);
    canvas.setImage(image.get());
    EXPECT_EQ(image->refCount(), 2);
    EXPECT_EQ(canvas.size(), QSize(3, 2));
    EXPECT_EQ(tool.refreshes, 1);
    canvas.setImage(image.get());
    EXPECT_EQ(image->refCount(), 2);
    EXPECT_EQ(canvas.image(), image.get());
    EXPECT_EQ(tool.refreshes, 2);
    canvas.setImage(nullptr);
    EXPECT_EQ(image->refCount(), 1);
    EXPECT_EQ(canvas.size(), QSize(-1, -1));
    canvas.setImage(image.get());
    view.setTool(nullptr);
}

TEST_F(Canvases, ImageCanvasDrawsTheScaledPicture)
{
    setPicture(image.get(), {1, 2, 4, 8}, 2);
    VImageCanvas canvas(&view, "imageCanvas");
    canvas.setImage(image.get());
    ImagePtr out = target(10, 6);
    canvas.drawImage(out.get(), 1, 1, 8, 4, 0, 0, 4, 2);
    {
        const Vyk3dApp::PixelLoan pixels(dynamic_cast<Vyk3dApp::IImageData*>(image.get()));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(at(out.get(), 1 + x, 1 + y), at(pixels.get(), x / 2, y / 2)) << x << "," << y;
    }
    EXPECT_EQ(at(out.get(), 0, 0), 0xababababu);
    EXPECT_EQ(at(out.get(), 9, 5), 0xababababu);
}

TEST_F(Canvases, PaintCanvasMarksThePaintedBitForEveryIndexColourAndInverse)
{
    // Mask bytes covering every bit alone, none, all, and mixtures.
    const std::vector<uint8_t> masks = {0x00, 0x01, 0x02, 0x04, 0x08, 0x0f, 0x05, 0xf0};
    setPicture(image.get(), masks, 2);
    VPaintCanvas canvas(&view, "paintCanvas");
    canvas.setImage(image.get());
    doc.paint()->addObserver(canvas.paintObserver());
    ASSERT_EQ(canvas.paintState(), doc.paint());
    auto* data = dynamic_cast<Vyk3dApp::IImageData*>(image.get());
    const int w = int(masks.size());

    for (int zoom : {1, 2}) {
        for (int maskIndex = 0; maskIndex < 4; ++maskIndex) {
            for (int color = 0; color < 3; ++color) {
                for (bool inverse : {false, true}) {
                    doc.paint()->setMaskIndex(maskIndex);
                    doc.paint()->setDisplayColor(color);
                    doc.paint()->setDisplayInverse(inverse);
                    ImagePtr out = target(w * zoom + 2, 2 * zoom + 2);
                    canvas.drawImage(out.get(), 1, 1, w * zoom, 2 * zoom, 0, 0, float(w), 2);
                    const Vyk3dApp::PixelLoan pixels(data);
                    // Whole blocks at zoom 2: every target pixel of a block shows its source pixel.
                    for (int y = 0; y < 2 * zoom; ++y)
                        for (int x = 0; x < w * zoom; ++x)
                            ASSERT_EQ(at(out.get(), 1 + x, 1 + y),
                                expected(at(pixels.get(), x / zoom, y / zoom), maskIndex, color, inverse))
                                << "zoom " << zoom << " index " << maskIndex << " colour " << color
                                << " inverse " << inverse << " at " << x << "," << y;
                    EXPECT_EQ(at(out.get(), 0, 0), 0xababababu);
                    EXPECT_EQ(at(out.get(), w * zoom + 1, 2 * zoom + 1), 0xababababu);
                }
            }
        }
    }
}

TEST_F(Canvases, PaintCanvasExamples)
{
    // Red 0xff and 0x00 on a pixel marked with display colour 0; index 2, colour 1 on the masks
    // 0x04 (marked) and 0x01 (copied), swapped by the inverse display.
    struct Case {
        uint32_t pixel;
        int index, color;
        bool inverse;
        uint32_t shown;
    } cases[] = {
        {0x01ff2040u, 0, 0, false, 0x01ff1020u},
        {0x01002040u, 0, 0, false, 0x01801020u},
        {0x04204060u, 2, 1, false, 0x0410a030u},
        {0x01204060u, 2, 1, false, 0x01204060u},
        {0x04204060u, 2, 1, true, 0x04204060u},
        {0x01204060u, 2, 1, true, 0x0110a030u},
        {0x08204061u, 3, 2, false, 0x081020b0u},
        {0x08204061u, 3, 7, false, 0x08902030u},
    };
    VPaintCanvas canvas(&view, "paintCanvas");
    doc.paint()->addObserver(canvas.paintObserver());
    for (const Case& c : cases) {
        image->setPixels(doc_test::makeImage(1, 1, [&](int, int) { return c.pixel; }).release(), false);
        canvas.setImage(image.get());
        doc.paint()->setMaskIndex(c.index);
        doc.paint()->setDisplayColor(c.color);
        doc.paint()->setDisplayInverse(c.inverse);
        ImagePtr out = target(1, 1);
        canvas.drawImage(out.get(), 0, 0, 1, 1, 0, 0, 1, 1);
        EXPECT_EQ(at(out.get(), 0, 0), c.shown) << std::hex << c.pixel << " index " << c.index;
    }
}

TEST_F(Canvases, PaintCanvasDrawsThePlainPictureUntilItsObserverIsRegistered)
{
    setPicture(image.get(), {1, 1, 1}, 1);
    VPaintCanvas canvas(&view, "paintCanvas");
    canvas.setImage(image.get());
    EXPECT_EQ(canvas.paintState(), nullptr);
    ImagePtr out = target(3, 1);
    canvas.drawImage(out.get(), 0, 0, 3, 1, 0, 0, 3, 1);
    auto* data = dynamic_cast<Vyk3dApp::IImageData*>(image.get());
    const uint32_t plain = at(Vyk3dApp::PixelLoan(data).get(), 1, 0);
    EXPECT_EQ(at(out.get(), 1, 0), plain);

    doc.paint()->addObserver(canvas.paintObserver());
    canvas.drawImage(out.get(), 0, 0, 3, 1, 0, 0, 3, 1);
    EXPECT_EQ(at(out.get(), 1, 0), expected(plain, 0, 0, false));
    EXPECT_NE(at(out.get(), 1, 0), plain);
}

TEST_F(Canvases, PaintCanvasSamplesInsideVeryWidePixelStores)
{
    // The document caps its photographs at 1024 pixels; the canvas must hold for any store, so
    // the photograph's store is swapped for a 40000 x 2 one for the duration of the test.
    setPicture(image.get(), {1}, 1);
    VPaintCanvas canvas(&view, "paintCanvas");
    canvas.setImage(image.get());
    doc.paint()->addObserver(canvas.paintObserver());
    doc.paint()->setDisplayInverse(true); // unmasked pixels show tinted: every copy is checked
    const int wide = 40000;
    ImagePtr big = doc_test::makeImage(wide, 2, [](int x, int y) { return uint32_t(x * 2 + y) & 0x00ffffffu; });
    auto* data = dynamic_cast<Vyk3dApp::IImageData*>(image.get());
    std::swap(*const_cast<VykImage*>(Vyk3dApp::PixelLoan(data).get()), *big);

    struct Case {
        float sx, sw;
        int w;
    } cases[] = {
        {39990.0f, 10.0f, 10},
        {32768.0f, 1.0f, 4},
        {39999.0f, 1.0f, 3},
        // Steps rounded up by the float source rectangle never pass the last column.
        {39997.0f, 3.0f, 7},
    };
    for (const Case& c : cases) {
        ImagePtr out = target(c.w, 2);
        canvas.drawImage(out.get(), 0, 0, c.w, 2, c.sx, 0, c.sw, 2);
        for (int x = 0; x < c.w; ++x) {
            const int column = std::min(wide - 1, int(c.sx) + int(x * c.sw / c.w));
            EXPECT_EQ(at(out.get(), x, 1), expected((uint32_t(column * 2 + 1) & 0xffffff), 0, 0, true))
                << c.sx << " x " << x;
        }
    }
    // A destination block outside the target draws nothing.
    ImagePtr out = target(4, 4);
    canvas.drawImage(out.get(), 2, 2, 4, 4, 0, 0, 4, 2);
    EXPECT_EQ(at(out.get(), 3, 3), 0xababababu);

    std::swap(*const_cast<VykImage*>(Vyk3dApp::PixelLoan(data).get()), *big);
}

TEST_F(Canvases, TargetsAreHeldWithOneReference)
{
    setPicture(image.get(), {1}, 1);
    auto* paintTarget = dynamic_cast<Vyk3dApp::IImagePaint*>(image.get());
    auto* adjustTarget = dynamic_cast<Vyk3dApp::IImageAdjust*>(image.get());
    ASSERT_TRUE(paintTarget && adjustTarget);
    {
        VPaintCanvas paint(&view, "paintCanvas");
        VAdjustCanvas adjust(&view, "adjustCanvas");
        paint.setImagePaint(paintTarget);
        adjust.setAdjustTarget(adjustTarget);
        EXPECT_EQ(image->refCount(), 3);
        paint.setImagePaint(paintTarget);
        EXPECT_EQ(image->refCount(), 3);
        EXPECT_EQ(paint.imagePaint(), paintTarget);
        EXPECT_EQ(adjust.adjustTarget(), adjustTarget);
        adjust.setAdjustTarget(nullptr);
        EXPECT_EQ(image->refCount(), 2);
        adjust.setAdjustTarget(adjustTarget);
    }
    EXPECT_EQ(image->refCount(), 1);
}

void drawCross(VCalibCanvas* canvas, QPainter*)
{
    canvas->setProperty("drawn", canvas->property("drawn").toInt() + 1);
}

TEST_F(Canvases, CalibrationCanvasSharesItsPixmapsAndCallsTheOverlayHook)
{
    EXPECT_EQ(VCalibCanvas::markerPixmap(), nullptr);
    {
        VCalibCanvas canvas(&view, "calibCanvas");
        ASSERT_NE(VCalibCanvas::markerPixmap(), nullptr);
        const QSize size = VCalibCanvas::markerPixmap()->size();
        EXPECT_FALSE(size.isEmpty());
        EXPECT_EQ(VCalibCanvas::turnedMarkerPixmap()->size(), size.transposed());

        canvas.paintOverlay(nullptr); // no hook: nothing
        VCalibCanvas::setOverlayPainter(drawCross);
        canvas.paintOverlay(nullptr);
        VCalibCanvas::setOverlayPainter(nullptr);
        EXPECT_EQ(canvas.property("drawn").toInt(), 1);
    }
    EXPECT_EQ(VCalibCanvas::markerPixmap(), nullptr);
    EXPECT_EQ(VCalibCanvas::turnedMarkerPixmap(), nullptr);
    VCalibCanvas again(&view, "calibCanvas");
    EXPECT_NE(VCalibCanvas::markerPixmap(), nullptr);
}

TEST_F(Canvases, CanvasActionsAreCountedInListOrder)
{
    VImageCanvas canvas(&view, "imageCanvas");
    QMenu empty;
    EXPECT_EQ(canvas.addActionsTo(&empty), 0);
    EXPECT_TRUE(empty.actions().isEmpty());
    QAction first(QStringLiteral("first")), second(QStringLiteral("second"));
    canvas.addAction(&first);
    canvas.addAction(&second);
    canvas.addAction(&first);
    QMenu menu;
    // A widget holds an action once; the count includes the repeat.
    EXPECT_EQ(canvas.addActionsTo(&menu), 3);
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0], &second);
    EXPECT_EQ(menu.actions()[1], &first);
    EXPECT_FALSE(canvas.handleContextMenu(nullptr));
}

} // namespace
