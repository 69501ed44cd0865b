// The work view in the running main window: the current photograph at the document's zoom, the
// wheel about the pointer, panning unseen by the tool, the middle double click, Escape, Space
// toggling painting and erasing, and the pointer and keyboard helpers of the tools.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/tests/main_window_fixture.h"
#include "apps/vyk3d/vyk3d/workview/work_canvas.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqtcore/settings.h"
#include "work_view_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>


namespace {

using workview_test::RecordingTool;

// Pixel (x, y) is (x, y, 0x40), each modulo 256, for the 640 x 480 photograph.
QImage photo()
{
    // Full alpha, so colours grabbed from the viewport compare directly with QColor(r, g, 0x40);
    // 640 x 480 is the canvas size SetUp asserts.
    QImage image(640, 480, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x & 0xff, y & 0xff, 0x40, 255));
    return image;
}

// Takes the test's tool out of the view before the tool goes.
struct ToolInView {
    VWorkView* view;
    // tool is built from view, which is already set because members are initialised in declaration
    // order and view comes first.
    RecordingTool tool{view};
    explicit ToolInView(VWorkView* v)
        : view(v)
    {
        view->setTool(&tool);
    }
    // The destructor body runs before the member tool is destroyed, so setTool(nullptr) can still
    // hide the old tool's figure and deactivate it.
    ~ToolInView() { view->setTool(nullptr); }
};

class WorkViewWindow : public frame_test::MainWindowTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp only returns from it; this stops SetUp here too.
        ASSERT_NO_FATAL_FAILURE(MainWindowTest::SetUp());
        view = window->getWorkView();
        ASSERT_NE(view, nullptr);
        doc->addImage(photo(), QStringLiteral("photo"));
        // The adjust step's canvas shows the plain photograph; the window hands it to the view
        // on a step change.
        doc->setStep(1);
        doc->setStep(0);
        // Lets the step change and the canvas handoff run before the checks below.
        settle();
        ASSERT_TRUE(view->isVisible());
        ASSERT_NE(view->canvas(), nullptr);
        ASSERT_EQ(view->canvas()->size(), QSize(640, 480));
    }

    static void settle() { frame_test::settle(); }

    // The photograph's point under a viewport point.
    QPointF imagePointAt(QPoint p) const
    {
        // Viewport to zoomed contents, then to photograph pixels: at zoom 3, contents position
        // (60,40), offset 0 and point (70,50) give (130,90) / 3 = (43.3,30).
        const QPoint c = view->contentsPos() + p - view->contentsOffset();
        return QPointF(c) / view->zoom();
    }

    VWorkView* view = nullptr;
};

TEST_F(WorkViewWindow, CurrentImageShowsAtTheDocumentsZoom)
{
    // 3.7 checks that the size truncates as updateView does: int(640 * 3.7) = 2368.
    for (float zoom : {1.0f, 2.0f, 3.7f}) {
        doc->setZoom(zoom);
        settle();
        EXPECT_EQ(view->contentsSize(), QSize(int(640 * double(zoom)), int(480 * double(zoom))));
        // The expected pixel is taken from contentsPos() afterwards, so the check holds whatever
        // position the view settles on.
        view->setContentsPos(17, 9);
        const QImage shot = view->viewport()->grab().toImage();
        const QRect visible = view->visibleContentsRect();
        // Subtracting one keeps the sample inside the inclusive bottom-right corner.
        for (QPoint p : {visible.topLeft(), visible.center(), visible.bottomRight() - QPoint(1, 1)}) {
            // At zoom 2, zoomed contents x 35 truncates to canvas x 17, the pixel the paint
            // sampled there.
            const QPoint pixel = view->zoomedToCanvas(view->contentsPos() + p - view->contentsOffset());
            EXPECT_EQ(shot.pixelColor(p), QColor(pixel.x() & 0xff, pixel.y() & 0xff, 0x40)) << zoom << " at " << p.x() << "," << p.y();
        }
    }
}

TEST_F(WorkViewWindow, WheelNotchKeepsThePointUnderThePointer)
{
    doc->setZoom(3.0f);
    settle();
    // The contents must exceed the viewport by over 10% both ways, so the point under the pointer
    // is kept by scrolling and not pinned at an edge.
    ASSERT_GT(view->contentsSize().width(), view->viewportSize().width() * 11 / 10);
    ASSERT_GT(view->contentsSize().height(), view->viewportSize().height() * 11 / 10);
    view->setContentsPos(60, 40);
    QSignalSpy zooms(view, &VWorkView::qsignalZoomChanged);
    const QPoint at(70, 50);
    // Zoom goes 3 to 3.3 to 3.63 and back out to 3.267.
    for (int delta : {120, 120, -120}) {
        const QPointF before = imagePointAt(at);
        QWheelEvent wheel(QPointF(at), QPointF(view->viewport()->mapToGlobal(at)), QPoint(), QPoint(0, delta),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        settle();
        const QPointF after = imagePointAt(at);
        // Scaling the drift by the zoom gives viewport pixels; one pixel allows for rounding.
        EXPECT_LE(std::abs(after.x() - before.x()) * view->zoom(), 1.0) << delta;
        EXPECT_LE(std::abs(after.y() - before.y()) * view->zoom(), 1.0) << delta;
        // Each notch emits exactly one signal, which carries the document's new zoom.
        ASSERT_EQ(zooms.count(), 1);
        EXPECT_EQ(zooms.takeFirst().at(0).toDouble(), double(doc->zoom()));
    }
    // The expected value repeats the handler's float multiplications in the same order, so exact
    // equality can hold.
    EXPECT_EQ(doc->zoom(), 3.0f * 1.1f * 1.1f * 0.9f);
}

TEST_F(WorkViewWindow, ShiftDragPansUnseenMiddleDoubleClickResetsZoom)
{
    doc->setZoom(4.0f);
    settle();
    ToolInView in(view);
    RecordingTool& tool = in.tool;
    view->setContentsPos(100, 100);
    QWidget* viewport = view->viewport();
    // The pointer enters first; the events cleared next are those of the entry and the move.
    QTest::mouseMove(viewport, QPoint(200, 150));
    tool.events.clear();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 150));
    QTest::mouseMove(viewport, QPoint(170, 130));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::ShiftModifier, QPoint(170, 130));
    // Origin (100,100) plus the drag's (30,20) back from (200,150) to (170,130).
    EXPECT_EQ(view->contentsPos(), QPoint(130, 120));
    for (const std::string& e : tool.events)
        EXPECT_TRUE(e.rfind("move", 0) != 0 && e.rfind("press", 0) != 0 && e.rfind("release", 0) != 0) << e;

    // Without Shift the tool has the drag, in zoomed contents coordinates.
    tool.events.clear();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The same conversion the view applies before handing the press to the tool.
    const QPoint c = view->contentsPos() + QPoint(10, 10) - view->contentsOffset();
    ASSERT_GE(tool.events.size(), 2u);
    // The press is second to last, the release having followed it.
    EXPECT_EQ(tool.events[tool.events.size() - 2],
        "press 1 (" + std::to_string(c.x()) + "," + std::to_string(c.y()) + ") 0");

    QTest::mouseDClick(viewport, Qt::MiddleButton, Qt::NoModifier, QPoint(50, 50));
    // From zoom 4 straight back to 1.
    EXPECT_EQ(doc->zoom(), 1.0f);
}

TEST_F(WorkViewWindow, EscapeResetsTheToolSpaceTogglesPainting)
{
    ToolInView in(view);
    RecordingTool& tool = in.tool;
    view->viewport()->setFocus();
    settle();
    QTest::keyClick(view->viewport(), Qt::Key_Escape);
    // Escape goes to reset, not to the tool's keyPress.
    EXPECT_NE(std::find(tool.events.begin(), tool.events.end(), "reset"), tool.events.end());

    QSignalSpy spaces(view, &VWorkView::spacePressed);
    // The starting mode is read, not assumed: one Space must give 0 if it was 1 and 1 otherwise.
    const int mode = doc->paint()->mode();
    QTest::keyPress(view->viewport(), Qt::Key_Space);
    // Auto-repeats while the key is held do not count again.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    // Marked as auto-repeat, so the view lets it pass without emitting.
    QApplication::sendEvent(view->viewport(), &repeat);
    QTest::keyRelease(view->viewport(), Qt::Key_Space);
    // Press and repeat make one signal; the release makes none.
    EXPECT_EQ(spaces.count(), 1);
    EXPECT_EQ(doc->paint()->mode(), mode == 1 ? 0 : 1);
    // A second click toggles back to the starting mode.
    QTest::keyClick(view->viewport(), Qt::Key_Space);
    EXPECT_EQ(spaces.count(), 2);
    EXPECT_EQ(doc->paint()->mode(), mode);
}

TEST_F(WorkViewWindow, ToolsMoveThePointerAndGrabTheKeyboard)
{
    doc->setZoom(2.0f);
    settle();
    view->setContentsPos(40, 30);
    ToolInView in(view);
    RecordingTool& tool = in.tool;
    tool.moveCursorTo(QPoint(100, 80));
    // Contents (100,80) with contents position (40,30) is viewport (60,50) plus the offset, as
    // checked below.
    const QPoint target = view->viewport()->mapToGlobal(view->contentsToViewport(QPoint(100, 80)));
    // The pointer move is polled for rather than checked at once.
    EXPECT_TRUE(frame_test::waitFor([&] { return QCursor::pos() == target; }))
        << QCursor::pos().x() << "," << QCursor::pos().y();
    EXPECT_EQ(view->contentsToViewport(QPoint(100, 80)), QPoint(60, 50) + view->contentsOffset());
    tool.grabKeyboard();
    // The grab is on the viewport, not on the view.
    EXPECT_EQ(QWidget::keyboardGrabber(), view->viewport());
    tool.releaseKeyboard();
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
}

} // namespace
