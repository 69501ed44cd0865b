#include "libvqt/vqt/image_canvas.h"

#include "2d_test_support.h"
#include "libvqt/vqt/drawing_source.h"
#include "libvyk/image_ops.h"
#include "libvyk/rect.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

using test2d::ImageSource;
using test2d::patternColor;
using test2d::patternImage;

class DrawingSource : public VqtDrawingSource
{
public:
    bool on = true;
    int draws = 0;
    Vcom::Signal<VqtDrawingSource*> changed;
    Vcom::Signal<const VykRect*> regionChanged;

    void draw(VykImage* target, int x, int y, int w, int h, float, float, float, float) override
    {
        ++draws;
        vyk_image_clear_rect(target, x, y, w, h);
    }
    Vcom::Signal<VqtDrawingSource*>* changedSignal() override { return &changed; }
    Vcom::Signal<const VykRect*>* regionChangedSignal() override { return &regionChanged; }
    bool enabled() override { return on; }
    int width() override { return 30; }
    int height() override { return 20; }
};

// The owning pointer of a source: the test's own reference.
struct SourceRef {
    ImageSource* source;
    explicit SourceRef(VykImage* image)
        : source(new ImageSource(image))
    {
    }
    ~SourceRef() { source->Release(); }
};

VykImage* target(int w, int h)
{
    VykImage* image = vyk_image_new(VYK_PIXEL_BGRA32, w, h);
    std::memset(image->pixels, 0x5a, size_t(w) * h * 4);
    return image;
}

QRgb pixelAt(const VykImage* image, int x, int y)
{
    const uint8_t* p = image->pixels + (size_t(y) * image->width + x) * 4;
    return qRgb(p[2], p[1], p[0]);
}

TEST(Canvas, SizeStartsUnsetAndEverySetAnnouncesIt)
{
    Vqt2dCanvas canvas(nullptr, "c");
    EXPECT_EQ(canvas.objectName(), QStringLiteral("c"));
    EXPECT_EQ(canvas.size(), QSize(-1, -1));
    QSignalSpy spy(&canvas, &Vqt2dCanvas::qsignalSizeChanged);
    canvas.setSize(QSize(3, 4));
    canvas.setSize(QSize(3, 4));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(canvas.size(), QSize(3, 4));

    VqtImageCanvas image;
    EXPECT_EQ(image.size(), QSize(0, 0));
    VykImage* t = target(4, 4);
    image.drawImage(t, 0, 0, 4, 4, 0, 0, 4, 4); // no source: nothing drawn
    EXPECT_EQ(pixelAt(t, 1, 1), qRgb(0x5a, 0x5a, 0x5a));
    vyk_image_free(t);
}

TEST(ImageCanvas, SourceKeepsOneReferenceAndOneConnectionAndIsDrawnScaled)
{
    SourceRef ref(patternImage(40, 30));
    ImageSource* source = ref.source;
    {
        VqtImageCanvas canvas;
        QSignalSpy updates(&canvas, &Vqt2dCanvas::qsignalUpdate);
        canvas.setImageSource(source);
        canvas.setImageSource(source);
        EXPECT_EQ(source->refCount(), 2);
        EXPECT_EQ(canvas.size(), QSize(40, 30));
        EXPECT_EQ(canvas.convertedCopy(), nullptr); // BGRA32 is drawn straight
        EXPECT_EQ(source->acquired, 0);
        updates.clear();
        source->changed();
        EXPECT_EQ(updates.count(), 1);

        // Canvas region (10, 5, 8, 4) doubled into 16 x 8 target pixels at (2, 3).
        VykImage* t = target(20, 12);
        canvas.drawImage(t, 2, 3, 16, 8, 10.f, 5.f, 8.f, 4.f);
        EXPECT_EQ(pixelAt(t, 2, 3), patternColor(10, 5));
        EXPECT_EQ(pixelAt(t, 3, 4), patternColor(10, 5));
        EXPECT_EQ(pixelAt(t, 17, 10), patternColor(17, 8));
        EXPECT_EQ(pixelAt(t, 1, 3), qRgb(0x5a, 0x5a, 0x5a));
        EXPECT_EQ(source->acquired, 0);
        vyk_image_free(t);

        canvas.setImageSource(nullptr);
        EXPECT_EQ(source->refCount(), 1);
        EXPECT_EQ(canvas.size(), QSize(0, 0));
        updates.clear();
        source->changed();
        EXPECT_EQ(updates.count(), 0);
        canvas.setImageSource(source);
    }
    // The destroyed canvas gave its reference back and left the signal.
    EXPECT_EQ(source->refCount(), 1);
    source->changed();
}

TEST(ImageCanvas, OtherFormatsGetACopyRenewedOnEveryChange)
{
    SourceRef ref(patternImage(8, 6, VYK_PIXEL_RGB24));
    VqtImageCanvas canvas;
    canvas.setImageSource(ref.source);
    ASSERT_NE(canvas.convertedCopy(), nullptr);
    EXPECT_EQ(canvas.convertedCopy()->format, VYK_PIXEL_BGRA32);
    EXPECT_EQ(pixelAt(canvas.convertedCopy(), 5, 4), patternColor(5, 4));
    ref.source->image()->pixels[(4 * 8 + 5) * 3] = 7; // red of (5, 4)
    ref.source->changed();
    EXPECT_EQ(qRed(pixelAt(canvas.convertedCopy(), 5, 4)), 7);
}

// A source whose image changes size: the canvas takes the new size, and a view still asking for
// the old region gets what there is without reading past the new pixels.
TEST(ImageCanvas, ChangedSourceSizeIsTakenAndNeverReadBeyond)
{
    SourceRef ref(patternImage(40, 30));
    VqtImageCanvas canvas;
    canvas.setImageSource(ref.source);
    QSignalSpy sizes(&canvas, &Vqt2dCanvas::qsignalSizeChanged);
    ref.source->setImage(patternImage(10, 8));
    ref.source->changed();
    ASSERT_EQ(sizes.count(), 1);
    EXPECT_EQ(canvas.size(), QSize(10, 8));

    VykImage* t = target(40, 30);
    canvas.drawImage(t, 0, 0, 40, 30, 0.f, 0.f, 40.f, 30.f);
    EXPECT_EQ(pixelAt(t, 9, 7), patternColor(9, 7));
    EXPECT_EQ(pixelAt(t, 10, 7), qRgb(0x5a, 0x5a, 0x5a));
    EXPECT_EQ(pixelAt(t, 9, 8), qRgb(0x5a, 0x5a, 0x5a));
    vyk_image_free(t);
    // A region starting left of the picture and one reaching past the far edge by rounding.
    t = target(40, 30);
    canvas.drawImage(t, 0, 0, 8, 8, -2.f, 0.f, 4.f, 4.f);
    EXPECT_EQ(pixelAt(t, 3, 0), qRgb(0x5a, 0x5a, 0x5a));
    EXPECT_EQ(pixelAt(t, 4, 0), patternColor(0, 0));
    canvas.drawImage(t, 0, 20, 30, 1, 0.f, 7.f, 10.0001f, 1.f);
    EXPECT_EQ(pixelAt(t, 0, 20), patternColor(0, 7));
    EXPECT_EQ(pixelAt(t, 29, 20), patternColor(9, 7));
    vyk_image_free(t);
}

TEST(ImageCanvas, EnabledDrawingSourceWinsAndItsSignalsBecomeCanvasSignals)
{
    SourceRef ref(patternImage(4, 4));
    DrawingSource drawing;
    VqtImageCanvas canvas;
    QSignalSpy updates(&canvas, &Vqt2dCanvas::qsignalUpdate);
    std::vector<const VykRect*> regions;
    QObject::connect(
        &canvas, &Vqt2dCanvas::qsignalUpdateRegion, [&](const VykRect* r) { regions.push_back(r); });
    canvas.setDrawingSource(&drawing);
    EXPECT_EQ(canvas.size(), QSize(30, 20));
    EXPECT_EQ(updates.count(), 0);

    VykImage* t = target(4, 4);
    drawing.on = false; // disabled and no image source: nothing
    canvas.drawImage(t, 0, 0, 4, 4, 0, 0, 4, 4);
    EXPECT_EQ(pixelAt(t, 2, 2), qRgb(0x5a, 0x5a, 0x5a));
    canvas.setImageSource(ref.source); // disabled: the image is drawn
    canvas.drawImage(t, 0, 0, 4, 4, 0, 0, 4, 4);
    EXPECT_EQ(pixelAt(t, 2, 2), patternColor(2, 2));
    EXPECT_EQ(drawing.draws, 0);
    drawing.on = true;
    canvas.drawImage(t, 0, 0, 4, 4, 0, 0, 4, 4);
    EXPECT_EQ(drawing.draws, 1);
    EXPECT_EQ(pixelAt(t, 2, 2), qRgb(0, 0, 0));

    updates.clear();
    drawing.changed.emitSignal(&drawing);
    EXPECT_EQ(updates.count(), 1);
    VykRect r;
    vyk_rect_set(&r, 1, 2, 3, 4);
    drawing.regionChanged.emitSignal(&r);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0], &r);

    canvas.setDrawingSource(nullptr);
    drawing.changed.emitSignal(&drawing);
    EXPECT_EQ(updates.count(), 1);
    vyk_image_free(t);
}

} // namespace
