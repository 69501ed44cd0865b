#include "libvqt/vqt/2d_wgt.h"

#include "2d_test_support.h"
#include "libvqt/vqt/2d_canvas.h"
#include "libvqt/vqt/drawing_source.h"
#include "libvqt/vqt/image_canvas.h"
#include "libvyk/image_ops.h"
#include "libvyk/rect.h"

#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <limits>

namespace {

using test2d::ImageSource;
using test2d::patternColor;
using test2d::patternImage;
using test2d::RecordingTool;

// A canvas of a given size that counts the hooks and draws nothing.
class CountingCanvas : public Vqt2dCanvas
{
public:
    int begins = 0;
    int draws = 0;
    void beginDraw() override { ++begins; }
    void drawImage(VykImage*, int, int, int, int, float sx, float sy, float sw, float sh) override
    {
        ++draws;
        EXPECT_TRUE(std::isfinite(sx) && std::isfinite(sy) && std::isfinite(sw) && std::isfinite(sh));
    }
};

// A drawing source over an image it owns.
class ImageDrawing : public VqtDrawingSource
{
public:
    VykImage* image;
    Vcom::Signal<VqtDrawingSource*> changed;
    Vcom::Signal<const VykRect*> regionChanged;

    explicit ImageDrawing(VykImage* i)
        : image(i)
    {
    }
    ~ImageDrawing() override { vyk_image_free(image); }
    void draw(VykImage* target, int x, int y, int w, int h, float sx, float sy, float sw, float sh) override
    {
        vyk_image_blit_scaled(target, x, y, w, h, image, sx, sy, sw, sh);
    }
    Vcom::Signal<VqtDrawingSource*>* changedSignal() override { return &changed; }
    Vcom::Signal<const VykRect*>* regionChangedSignal() override { return &regionChanged; }
    bool enabled() override { return true; }
    int width() override { return image->width; }
    int height() override { return image->height; }
};

// Records the rectangles handed to the paint handler.
class RecordingWgt : public Vqt2dWgt
{
public:
    QRegion painted;

protected:
    void viewportPaintEvent(QPaintEvent* e) override
    {
        painted += e->rect();
        Vqt2dWgt::viewportPaintEvent(e);
    }
};

class TwoDWgt : public testing::Test
{
protected:
    RecordingWgt w;

    void showWithViewport(int vw, int vh)
    {
        w.resize(vw + 40, vh + 40);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, vqt_test::windowTimeoutMs));
        w.resize(w.size() + QSize(vw, vh) - w.viewportSize());
        // The window system confirms the new size in its own time.
        ASSERT_TRUE(vqt_test::waitFor([&] { return w.viewportSize() == QSize(vw, vh); }))
            << w.viewportSize().width() << " x " << w.viewportSize().height();
        vqt_test::settle();
    }

    void settle() { vqt_test::settle(); }

    void wheel(const QPoint& at, int delta)
    {
        QWidget* v = w.viewport();
        QWheelEvent e(QPointF(at), QPointF(v->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(v, &e);
    }

    // Every viewport pixel inside the visible contents shows the canvas pixel under it.
    void expectPixelBlocks(const char* what)
    {
        SCOPED_TRACE(what);
        const QImage g = test2d::grabbed(w.viewport());
        const QRect visible = w.visibleContentsRect();
        const int zoom = int(w.zoom());
        int wrong = 0;
        for (int y = visible.top(); y <= visible.bottom(); ++y)
            for (int x = visible.left(); x <= visible.right(); ++x) {
                const QPoint c = w.viewportToContents(QPoint(x, y));
                if (g.pixel(x, y) != patternColor(c.x() / zoom, c.y() / zoom) && wrong++ < 3)
                    ADD_FAILURE() << "viewport pixel " << x << "," << y << " contents " << c.x() << ","
                                  << c.y();
            }
        EXPECT_EQ(wrong, 0);
    }
};

TEST_F(TwoDWgt, WheelNotchZoomsBy11PercentAboutTheCursor)
{
    CountingCanvas canvas;
    canvas.setSize(QSize(4000, 3000));
    w.setCanvas(&canvas);
    showWithViewport(400, 300);
    struct Case {
        double zoom;
        QPoint pos, cursor;
        int delta;
    };
    const Case cases[] = {
        { 0.5, QPoint(300, 200), QPoint(120, 90), 120 },
        { 0.5, QPoint(300, 200), QPoint(120, 90), -120 },
        { 1.0, QPoint(1234, 987), QPoint(399, 299), 120 },
        { 2.0, QPoint(5000, 3000), QPoint(7, 250), -120 },
        { 0.3, QPoint(0, 0), QPoint(200, 150), 240 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " delta " << c.delta);
        w.setZoom(c.zoom);
        w.setContentsPos(c.pos.x(), c.pos.y());
        w.updateScrollBars();
        const QPointF under = w.viewportToCanvas(c.cursor);
        wheel(c.cursor, c.delta);
        const double notches = c.delta / 120.0;
        const double expected = notches > 0 ? c.zoom * (1.0 + notches / 10) : c.zoom / (1.0 - notches / 10);
        EXPECT_NEAR(w.zoom(), expected, 1e-12);
        EXPECT_EQ(w.contentsSize(), QSize(int(4000 * w.zoom()), int(3000 * w.zoom())));
        const QPoint now = w.canvasToViewport(under);
        EXPECT_LE(std::abs(now.x() - c.cursor.x()), 1) << now.x();
        EXPECT_LE(std::abs(now.y() - c.cursor.y()), 1) << now.y();
    }
}

// The same through the X server: the pointer is moved and the wheel turned by xdotool.
TEST_F(TwoDWgt, RealWheelNotchesKeepTheCanvasPointUnderTheCursor)
{
    if (QProcess::execute(QStringLiteral("xdotool"), { QStringLiteral("version") }) != 0)
        GTEST_SKIP() << "xdotool is not available";
    CountingCanvas canvas;
    canvas.setSize(QSize(4000, 3000));
    w.setCanvas(&canvas);
    showWithViewport(400, 300);
    w.setZoom(0.5);
    w.setContentsPos(300, 200);
    w.updateScrollBars();
    w.activateWindow();
    const QPoint cursor(150, 110);
    const QPoint global = w.viewport()->mapToGlobal(cursor);
    const QPointF under = w.viewportToCanvas(cursor);
    for (const char* button : { "4", "4", "5" }) {
        const double before = w.zoom();
        QProcess::execute(QStringLiteral("xdotool"),
            { QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                QStringLiteral("click"), QString::fromLatin1(button) });
        vqt_test::waitFor([&] { return w.zoom() != before; });
        const double expected = button[0] == '4' ? before * 1.1 : before / 1.1;
        EXPECT_NEAR(w.zoom(), expected, 1e-12) << button;
        const QPoint now = w.canvasToViewport(under);
        EXPECT_LE(std::abs(now.x() - cursor.x()), 1) << now.x();
        EXPECT_LE(std::abs(now.y() - cursor.y()), 1) << now.y();
    }
}

// The tool's signals move the cursor, set the viewport's cursor and show or hide the overlay;
// replacing the tool cancels it and, with the mouse inside, hides it.
TEST_F(TwoDWgt, ToolSignalsDriveTheWidgetAndReplacingCancels)
{
    CountingCanvas canvas;
    canvas.setSize(QSize(100, 100));
    w.setCanvas(&canvas);
    showWithViewport(200, 200);
    w.setZoom(2.0);
    RecordingTool tool;
    const QPoint inside = w.viewport()->mapToGlobal(QPoint(50, 50));
    QCursor::setPos(inside);
    ASSERT_TRUE(vqt_test::waitFor([&] { return QCursor::pos() == inside; }));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(w.viewport(), &enter);
    w.setTool(&tool);
    EXPECT_EQ(tool.shows, 1);

    tool.setCursor(Qt::CrossCursor);
    EXPECT_EQ(w.viewport()->cursor().shape(), Qt::CrossCursor);
    emit tool.qsignalCursorPosChanged(30.0, 40.0);
    EXPECT_EQ(w.viewport()->mapFromGlobal(QCursor::pos()), w.canvasToViewport(QPointF(30, 40)));
    EXPECT_EQ(w.canvasToViewport(QPointF(30, 40)), QPoint(60, 80));

    tool.start();
    EXPECT_TRUE(tool.isActive());
    tool.stop(true);
    EXPECT_FALSE(tool.isActive());
    EXPECT_EQ(tool.cancels, 0);
    RecordingTool other;
    w.setTool(&other);
    EXPECT_EQ(tool.cancels, 1);
    EXPECT_EQ(tool.hides, 1);
    EXPECT_EQ(other.shows, 1);
    EXPECT_EQ(w.viewport()->cursor().shape(), Qt::ArrowCursor);
    // The old tool no longer reaches the widget.
    tool.setCursor(Qt::WaitCursor);
    EXPECT_EQ(w.viewport()->cursor().shape(), Qt::ArrowCursor);
    w.setTool(nullptr);
}

TEST_F(TwoDWgt, FitZoomOnFirstShowAndOnRequestOnlyWhileVisible)
{
    CountingCanvas canvas;
    canvas.setSize(QSize(800, 200));
    w.setCanvas(&canvas);
    w.setZoomFit(); // hidden: nothing
    EXPECT_EQ(w.zoom(), 1.0);
    w.resize(300, 300);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, vqt_test::windowTimeoutMs));
    const QSize v = w.viewportSize();
    EXPECT_DOUBLE_EQ(w.zoom(), std::min(v.width() / 800.0, v.height() / 200.0));

    w.resize(w.size() + QSize(400, 100) - w.viewportSize());
    ASSERT_TRUE(vqt_test::waitFor([&] { return w.viewportSize() == QSize(400, 100); }));
    canvas.setSize(QSize(200, 100));
    w.updateWgt();
    w.setZoomFit();
    EXPECT_DOUBLE_EQ(w.zoom(), 1.0);
    // A client may take the zoom requests over.
    QSignalSpy requests(&w, qOverload<double>(&Vqt2dWgt::qsignalChangeZoom));
    w.connectZoomRequests(false);
    canvas.setSize(QSize(100, 100));
    w.setZoomFit();
    EXPECT_EQ(requests.count(), 1);
    EXPECT_DOUBLE_EQ(w.zoom(), 1.0);
    w.connectZoomRequests(true);
    w.connectZoomRequests(true);
    w.setZoomFit();
    EXPECT_DOUBLE_EQ(w.zoom(), 1.0); // min(400 / 100, 100 / 100), set once
}

TEST_F(TwoDWgt, SpaceEmitsOnceAndNeverOnAutoRepeat)
{
    showWithViewport(100, 100);
    QSignalSpy spy(&w, &Vqt2dWgt::spacePressed);
    w.viewport()->setFocus();
    QTest::keyClick(w.viewport(), Qt::Key_Space);
    EXPECT_EQ(spy.count(), 1);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(w.viewport(), &repeat);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(TwoDWgt, ZoomRequestsWithinTheThresholdAndUnsetCanvasesChangeNothing)
{
    CountingCanvas canvas; // -1 x -1
    w.setCanvas(&canvas);
    showWithViewport(100, 100);
    EXPECT_EQ(w.contentsSize(), QSize(-1, -1));
    EXPECT_EQ(canvas.begins, 0);

    canvas.setSize(QSize(50, 40));
    w.updateWgt();
    w.setZoom(2.0);
    EXPECT_EQ(w.contentsSize(), QSize(100, 80));
    w.setZoom(2.0 + 5e-9);
    EXPECT_EQ(w.zoom(), 2.0);
    // A canvas that later has nothing to show keeps the contents, and its area is erased.
    canvas.setSize(QSize(-1, -1));
    w.updateWgt();
    settle();
    EXPECT_EQ(w.contentsSize(), QSize(100, 80));
    const int draws = canvas.draws;
    w.repaintViewport();
    settle();
    EXPECT_EQ(canvas.draws, draws);
    EXPECT_GT(canvas.begins, 0);
}

// The zoom keeps the contents between one pixel and 2^24 pixels a side; contents of 0 pixels are
// never rendered.
TEST_F(TwoDWgt, ZoomIsClampedAndEmptyContentsAreNotRendered)
{
    CountingCanvas canvas;
    canvas.setSize(QSize(100, 50));
    w.setCanvas(&canvas);
    showWithViewport(100, 100);
    w.setZoom(1e-7);
    EXPECT_DOUBLE_EQ(w.zoom(), 1.0 / 50);
    EXPECT_EQ(w.contentsSize(), QSize(2, 1));
    w.setZoom(1e12, QPoint(10, 10));
    EXPECT_DOUBLE_EQ(w.zoom(), 16777216.0 / 100);
    EXPECT_EQ(w.contentsSize(), QSize(16777216, 8388608));
    w.setZoom(std::numeric_limits<double>::quiet_NaN());
    w.setZoom(-3.0);
    EXPECT_DOUBLE_EQ(w.zoom(), 1.0 / 50);
    settle();

    VqtImageCanvas empty; // 0 x 0
    CountingCanvas zero;
    zero.setSize(QSize(0, 7));
    w.setCanvas(&zero);
    settle();
    EXPECT_EQ(w.contentsSize().width(), 0);
    EXPECT_EQ(zero.draws, 0);
    w.setCanvas(&empty);
    settle();
    EXPECT_EQ(w.contentsSize(), QSize(0, 0));
}

// A canvas or tool destroyed while still set is forgotten instead of painted or called.
TEST_F(TwoDWgt, DestroyedCanvasAndToolAreForgotten)
{
    auto* canvas = new CountingCanvas;
    canvas->setSize(QSize(50, 50));
    auto* tool = new RecordingTool;
    w.setCanvas(canvas);
    w.setTool(tool);
    showWithViewport(100, 100);
    delete canvas;
    delete tool;
    EXPECT_EQ(w.canvas(), nullptr);
    EXPECT_EQ(w.tool(), nullptr);
    w.updateWgt();
    w.repaintViewport();
    settle();
    QTest::mouseClick(w.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    w.setTool(nullptr);
}

TEST_F(TwoDWgt, IntegerZoomsShowEachCanvasPixelAsABlockAtAnyScrollPosition)
{
    ImageSource* source = new ImageSource(patternImage(64, 48));
    VqtImageCanvas canvas;
    canvas.setImageSource(source);
    w.setCanvas(&canvas);
    showWithViewport(200, 150);
    for (int zoom : { 1, 2, 3, 5 }) {
        w.setZoom(zoom);
        for (const QPoint pos : { QPoint(0, 0), QPoint(37, 21), QPoint(999, 999) }) {
            w.setContentsPos(pos.x(), pos.y());
            settle();
            expectPixelBlocks(
                qPrintable(QStringLiteral("zoom %1 at %2,%3").arg(zoom).arg(pos.x()).arg(pos.y())));
        }
    }
    // Scrolling by small steps copies pixels and renders the strips: still exact.
    w.setZoom(3);
    w.setContentsPos(0, 0);
    settle();
    for (int i = 0; i < 4; ++i) {
        w.setContentsPos(w.contentsPos().x() + 7, w.contentsPos().y() + 5);
        settle();
    }
    expectPixelBlocks("after small scrolls");
    w.setCanvas(nullptr);
    canvas.setImageSource(nullptr);
    source->Release();
}

TEST_F(TwoDWgt, ToolOverlayInvertsExactlyWhatItCoversAndLeavesNoTrace)
{
    ImageSource* source = new ImageSource(patternImage(64, 48));
    VqtImageCanvas canvas;
    canvas.setImageSource(source);
    w.setCanvas(&canvas);
    showWithViewport(200, 150);
    w.setZoom(2);
    w.setContentsPos(10, 6);
    RecordingTool tool;
    w.setTool(&tool);
    settle();
    const QImage plain = test2d::grabbed(w.viewport());

    tool.overlay = QRectF(10, 10, 10, 5);
    w.showOverlay(true);
    settle();
    const QImage inverted = test2d::grabbed(w.viewport());
    const QRect covered(w.canvasToViewport(QPointF(10, 10)), QSize(20, 10));
    ASSERT_EQ(covered.topLeft(), QPoint(36 + 20, 27 + 20)); // small contents are centred
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb c = plain.pixel(x, y);
            const QRgb expected
                = covered.contains(x, y) ? qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c)) : c;
            ASSERT_EQ(inverted.pixel(x, y), expected) << x << "," << y;
        }

    tool.overlay = QRectF();
    w.showOverlay(false);
    settle();
    EXPECT_EQ(test2d::grabbed(w.viewport()), plain);
    w.setTool(nullptr);
    EXPECT_EQ(tool.cancels, 1);
    w.setCanvas(nullptr);
    canvas.setImageSource(nullptr);
    source->Release();
}

// The document image path: a photograph through the image canvas, zoomed 3 times and scrolled; the
// tool gets the image pixel under the mouse for clicks and drags, and Escape cancels it.
TEST_F(TwoDWgt, ToolReceivesTheImagePixelsUnderTheMouse)
{
    ImageSource* source = new ImageSource(patternImage(200, 150));
    VqtImageCanvas canvas;
    canvas.setImageSource(source);
    w.setCanvas(&canvas);
    RecordingTool tool;
    w.setTool(&tool);
    showWithViewport(300, 200);
    w.setZoom(3);
    w.setContentsPos(100, 50);
    w.updateScrollBars();
    settle();
    QWidget* v = w.viewport();
    const auto pixel
        = [](const QPointF& p) { return QPoint(int(std::floor(p.x())), int(std::floor(p.y()))); };
    const QImage g = test2d::grabbed(v);

    QTest::mouseClick(v, Qt::LeftButton, Qt::NoModifier, QPoint(31, 20));
    ASSERT_GE(tool.events.size(), 2u);
    EXPECT_EQ(tool.events[0].type, QEvent::MouseButtonPress);
    EXPECT_EQ(pixel(tool.events[0].pos), QPoint((100 + 31) / 3, (50 + 20) / 3));
    EXPECT_EQ(tool.events.back().type, QEvent::MouseButtonRelease);
    EXPECT_EQ(pixel(tool.events.back().pos), QPoint(43, 23));
    // What the user sees at that point is the pixel the tool was given.
    EXPECT_EQ(g.pixel(31, 20), patternColor(43, 23));

    tool.events.clear();
    tool.setVisible(true);
    QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    QTest::mouseMove(v, QPoint(90, 75));
    QTest::mouseMove(v, QPoint(150, 120));
    QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, QPoint(150, 120));
    std::vector<QPoint> drag;
    for (const auto& e : tool.events)
        if (e.type == QEvent::MouseMove && (e.buttons & Qt::LeftButton))
            drag.push_back(pixel(e.pos));
    ASSERT_FALSE(drag.empty());
    EXPECT_EQ(drag.back(), QPoint((100 + 150) / 3, (50 + 120) / 3));
    EXPECT_EQ(pixel(tool.events.front().pos), QPoint(160 / 3, 110 / 3));
    EXPECT_EQ(pixel(tool.events.back().pos), QPoint(250 / 3, 170 / 3));

    tool.start();
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Escape);
    EXPECT_FALSE(tool.isActive());
    EXPECT_EQ(tool.cancels, 1);
    QTest::keyClick(v, Qt::Key_Escape); // inactive: nothing
    EXPECT_EQ(tool.cancels, 1);
    w.setTool(nullptr);
    w.setCanvas(nullptr);
    canvas.setImageSource(nullptr);
    source->Release();
}

TEST_F(TwoDWgt, SourceChangesRepaintTheNewPixelsAndARegionOnlyItself)
{
    ImageSource* source = new ImageSource(patternImage(64, 48));
    VqtImageCanvas canvas;
    canvas.setImageSource(source);
    w.setCanvas(&canvas);
    showWithViewport(200, 150);
    w.setZoom(2);
    settle();

    vyk_image_clear_rect(source->image(), 4, 4, 8, 8);
    source->changed();
    settle();
    QImage g = test2d::grabbed(w.viewport());
    EXPECT_EQ(g.pixel(w.canvasToViewport(QPointF(5, 5))), qRgb(0, 0, 0));
    EXPECT_EQ(g.pixel(w.canvasToViewport(QPointF(13, 5))), patternColor(13, 5));

    ImageDrawing drawing(patternImage(64, 48));
    canvas.setDrawingSource(&drawing);
    w.updateWgt();
    settle();
    w.painted = QRegion();
    vyk_image_clear_rect(drawing.image, 20, 10, 6, 4);
    VykRect r;
    vyk_rect_set(&r, 26, 14, 20, 10); // corners in either order
    drawing.regionChanged.emitSignal(&r);
    settle();
    // The region in viewport pixels, one pixel more on each side.
    const QRect expected = QRect(w.canvasToViewport(QPointF(20, 10)) - QPoint(1, 1),
        w.canvasToViewport(QPointF(26, 14)) + QPoint(0, 0));
    EXPECT_EQ(w.painted.boundingRect(), expected);
    g = test2d::grabbed(w.viewport());
    EXPECT_EQ(g.pixel(w.canvasToViewport(QPointF(21, 11))), qRgb(0, 0, 0));
    EXPECT_EQ(g.pixel(w.canvasToViewport(QPointF(5, 5))), patternColor(5, 5)); // the drawing's own pixels
    canvas.setDrawingSource(nullptr);
    w.setCanvas(nullptr);
    canvas.setImageSource(nullptr);
    source->Release();
}

} // namespace
