// The mask tools in the running window's mask step, driven by real presses, drags and keys on the
// work view: one undo command per stroke, line, rectangle, polygon and fill click in the paint
// state's mode and bit, undo back to the exact mask bytes, Escape, the shared pen's resize gesture
// with the pointer jump, and the pen-size and tolerance shortcuts reaching the current tool only.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/masktools/draw_tool.h"
#include "apps/vyk3d/vyk3d/masktools/fill_tool.h"
#include "apps/vyk3d/vyk3d/masktools/line_tool.h"
#include "apps/vyk3d/vyk3d/masktools/pen_tool.h"
#include "apps/vyk3d/vyk3d/masktools/poly_tool.h"
#include "apps/vyk3d/vyk3d/masktools/rect_tool.h"
#include "apps/vyk3d/vyk3d/tests/main_window_fixture.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqtcore/settings.h"
#include "masktools_test_support.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTest>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace masktools_test;

namespace {

class MaskStep : public frame_test::MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MainWindowTest::SetUp());
        QImage picture(240, 180, QImage::Format_RGB32);
        picture.fill(QColor(90, 120, 150));
        doc->addImage(picture, QStringLiteral("picture"));
        doc->imageList()->setCurrent(0);
        // The mask starts at zero in every byte, so any bit found set later was painted by the
        // gesture under test.
        PaintSetup::setMask(image(), [](int, int, uint8_t) { return uint8_t(0); });
        // The tools of step 2 are the mask tools: the assertion below needs exactly five of them.
        doc->setStep(2);
        view = window->getWorkView();
        ASSERT_TRUE(view);
        // Pending events are flushed before the view's visibility is checked.
        settle();
        ASSERT_EQ(window->tools(2).size(), 5);
        ASSERT_TRUE(view->isVisible());
    }

    // A static wrapper, so that the tests and their lambdas can call settle() unqualified.
    static void settle() { frame_test::settle(); }

    // Read again at each call, so it follows any change of the list's current image.
    Vyk3dApp::IImage* image() const { return doc->imageList()->current(); }
    // Counts the undo commands on the document's stack, the picture's addition included. Tests
    // compare it before and after a gesture, so that base cancels out.
    int commands() const { return int(doc->undoStack()->undoCommands().size()); }

    // Triggers the tool's action as a user would, then checks that the window's current step-2
    // tool and the view's tool are both that tool. The result is null when the index holds another
    // type. EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void.
    template <class Tool> Tool* select(int index)
    {
        VToolIfce* tool = window->tools(2).value(index);
        tool->action()->trigger();
        settle();
        EXPECT_EQ(window->currentTool(2), tool);
        EXPECT_EQ(static_cast<VWorkTool*>(view->tool()), dynamic_cast<VWorkTool*>(tool));
        return dynamic_cast<Tool*>(tool);
    }

    // The viewport position of an image pixel's centre.
    QPoint at(const QPoint& pixel) const { return view->contentsToViewport(view->canvasToZoomed(pixel)); }

    VWorkView* view = nullptr;
};

// The indices passed to select() elsewhere rely on this order: 0 pen, 1 line, 2 fill, 3 rect, 4
// poly. The pen is current before any selection.
TEST_F(MaskStep, ToolsAreRegisteredInOrder)
{
    const QList<VToolIfce*> tools = window->tools(2);
    EXPECT_TRUE(dynamic_cast<VPenTool*>(tools[0]));
    EXPECT_TRUE(dynamic_cast<VLineTool*>(tools[1]));
    EXPECT_TRUE(dynamic_cast<VFillTool*>(tools[2]));
    EXPECT_TRUE(dynamic_cast<VRectTool*>(tools[3]));
    EXPECT_TRUE(dynamic_cast<VPolyTool*>(tools[4]));
    EXPECT_EQ(window->currentTool(2), tools[0]);
}

// Each shape is one command in the paint state's mode and bit; undo restores the bytes exactly.
TEST_F(MaskStep, EveryShapeIsOneCommandThatUndoTakesBack)
{
    QWidget* vp = view->viewport();
    struct Mode {
        int mode;
        int bit;
    };
    // Mode 0 paints bit 0 on an empty mask. Mode 1 erases bit 2 of a mask of 0x0f, so that bit
    // starts set and can change: an erased byte becomes 0x0b.
    for (const Mode m : { Mode{ 0, 0 }, Mode{ 1, 2 } }) {
        SCOPED_TRACE(m.bit);
        PaintSetup::setMask(image(), [&](int, int, uint8_t) { return uint8_t(m.mode ? 0x0f : 0x00); });
        doc->paint()->setMode(m.mode);
        doc->paint()->setMaskIndex(m.bit);
        // Each lambda selects its own tool first, so no shape depends on which tool was left
        // current by the one before.
        auto shapes = std::vector<std::function<void()>>{
            [&] {
                select<VPenTool>(0);
                QTest::mousePress(vp, Qt::LeftButton, {}, at({ 30, 30 }));
                QTest::mouseMove(vp, at({ 60, 40 }));
                QTest::mouseMove(vp, at({ 90, 50 }));
                QTest::mouseRelease(vp, Qt::LeftButton, {}, at({ 90, 50 }));
            },
            [&] {
                select<VLineTool>(1);
                QTest::mousePress(vp, Qt::LeftButton, {}, at({ 20, 150 }));
                QTest::mouseMove(vp, at({ 200, 120 }));
                QTest::mouseRelease(vp, Qt::LeftButton, {}, at({ 200, 120 }));
            },
            [&] {
                select<VRectTool>(3);
                QTest::mousePress(vp, Qt::LeftButton, {}, at({ 150, 20 }));
                QTest::mouseMove(vp, at({ 200, 60 }));
                QTest::mouseRelease(vp, Qt::LeftButton, {}, at({ 200, 60 }));
            },
            [&] {
                select<VPolyTool>(4);
                for (QPoint p : { QPoint(100, 100), QPoint(140, 100), QPoint(120, 140) })
                    QTest::mouseClick(vp, Qt::LeftButton, {}, at(p));
                // A click on an existing vertex, here the second, closes the polygon and paints
                // it.
                QTest::mouseClick(vp, Qt::LeftButton, {}, at({ 140, 100 }));
            },
            [&] {
                select<VFillTool>(2);
                QTest::mouseClick(vp, Qt::LeftButton, {}, at({ 5, 5 }));
            },
        };
        // Each shape is measured from a fresh snapshot of the mask bytes and the command count.
        for (size_t i = 0; i < shapes.size(); ++i) {
            SCOPED_TRACE(i);
            const std::vector<uint8_t> before = PaintSetup::maskBytes(image());
            const int count = commands();
            shapes[i]();
            settle();
            const std::vector<uint8_t> after = PaintSetup::maskBytes(image());
            EXPECT_NE(after, before);
            // Every byte must match outside the paint state's bit. For bit 2 the mask is ~4, so
            // 0x0f before and 0x0b after compare equal.
            for (size_t k = 0; k < after.size(); ++k)
                ASSERT_EQ(after[k] & ~(1 << m.bit), before[k] & ~(1 << m.bit));
            EXPECT_EQ(commands(), count + 1);
            // Undo must give back the exact bytes and redo the same painted bytes. The final undo
            // leaves the mask as it was for the next shape.
            doc->undo();
            EXPECT_EQ(PaintSetup::maskBytes(image()), before);
            doc->redo();
            EXPECT_EQ(PaintSetup::maskBytes(image()), after);
            doc->undo();
        }
    }
}

TEST_F(MaskStep, EscapeLeavesNoCommandButNeverEndsAPenStroke)
{
    QWidget* vp = view->viewport();
    const std::vector<uint8_t> before = PaintSetup::maskBytes(image());
    const int count = commands();

    select<VLineTool>(1);
    QTest::mousePress(vp, Qt::LeftButton, {}, at({ 20, 20 }));
    QTest::mouseMove(vp, at({ 100, 60 }));
    // Escape goes to the viewport while the button is still held. The release that follows must
    // not paint.
    QTest::keyClick(vp, Qt::Key_Escape);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at({ 100, 60 }));

    select<VRectTool>(3);
    QTest::mousePress(vp, Qt::LeftButton, {}, at({ 20, 20 }));
    QTest::mouseMove(vp, at({ 100, 60 }));
    QTest::keyClick(vp, Qt::Key_Escape);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at({ 100, 60 }));

    auto* poly = select<VPolyTool>(4);
    for (QPoint p : { QPoint(30, 30), QPoint(90, 30), QPoint(60, 90) })
        QTest::mouseClick(vp, Qt::LeftButton, {}, at(p));
    // Three clicks leave the polygon open, since none of them hit an earlier vertex.
    EXPECT_TRUE(poly->isOpen());
    QTest::keyClick(vp, Qt::Key_Escape);
    EXPECT_FALSE(poly->isOpen());
    settle();
    // Escape on the line, the rectangle and the open polygon left neither a command nor changed
    // bytes.
    EXPECT_EQ(commands(), count);
    EXPECT_EQ(PaintSetup::maskBytes(image()), before);

    auto* pen = select<VPenTool>(0);
    QTest::mousePress(vp, Qt::LeftButton, {}, at({ 40, 40 }));
    QTest::keyClick(vp, Qt::Key_Escape);
    // Escape does not end the pen's stroke. The move and release that follow finish it as one
    // command covering both (40,40) and (80,40).
    EXPECT_TRUE(pen->isStrokeOpen());
    QTest::mouseMove(vp, at({ 80, 40 }));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at({ 80, 40 }));
    settle();
    EXPECT_EQ(commands(), count + 1);
    const Plane plane = PaintSetup::bitPlane(image(), 0);
    EXPECT_EQ(plane.at(40, 40), 1);
    EXPECT_EQ(plane.at(80, 40), 1);
}

// Records the rectangles of the paint events a widget receives.
class PaintRecorder : public QObject
{
public:
    // Rectangles in the order the paint events arrived.
    QList<QRect> rects;
    // Returning false lets each paint event still reach the widget; the filter only observes.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            rects << static_cast<QPaintEvent*>(event)->rect();
        return false;
    }
};

TEST_F(MaskStep, ADabRepaintsOnlyItsRectangle)
{
    QWidget* vp = view->viewport();
    auto* pen = select<VPenTool>(0);
    // At size 12 the dab at (120,90) covers the box (114,84)-(125,95): from c - 6 to c + 5 on each
    // axis, the box checked below.
    pen->pen()->updatePenSize(12);
    // The stroke starts before recording, so the press's own repaint is not counted.
    QTest::mousePress(vp, Qt::LeftButton, {}, at({ 40, 40 }));
    // The view's own overlay updates are flushed first; then only the dab paints.
    view->showToolOverlay(false);
    settle();
    PaintRecorder recorder;
    vp->installEventFilter(&recorder);
    // The move goes straight to the tool and carries zoomed-contents positions. Viewport positions
    // made with at() are not used here.
    const QPoint contents = view->canvasToZoomed(QPoint(120, 90));
    QMouseEvent over(QEvent::MouseMove, QPointF(contents), QPointF(contents), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    // The filter is removed right after this call, so only paint events sent during mouseMove are
    // recorded. The non-empty check therefore requires a synchronous repaint.
    pen->mouseMove(&over);
    vp->removeEventFilter(&recorder);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at({ 120, 90 }));
    const QRect dab = view->canvasToZoomedRect(QRect(QPoint(114, 84), QPoint(125, 95)))
                          .translated(view->contentsToViewport(QPoint(0, 0)));
    ASSERT_FALSE(recorder.rects.isEmpty());
    for (const QRect& r : recorder.rects)
        EXPECT_TRUE(dab.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    EXPECT_EQ(PaintSetup::bitPlane(image(), 0).at(120, 90), 1);
}

TEST_F(MaskStep, PolygonDoubleClickAddsOneVertexAndCtrlDragMovesOne)
{
    QWidget* vp = view->viewport();
    auto* poly = select<VPolyTool>(4);
    QTest::mouseClick(vp, Qt::LeftButton, {}, at({ 20, 20 }));
    // A double click as the toolkit delivers it: press, release, press, double click, release.
    const QPointF p = at({ 120, 20 });
    const QPointF g = vp->mapToGlobal(p);
    const ulong t = 1u << 30;
    const std::pair<QEvent::Type, ulong> sequence[] = { { QEvent::MouseButtonPress, t }, { QEvent::MouseButtonRelease, t + 20 },
        { QEvent::MouseButtonPress, t + 120 }, { QEvent::MouseButtonDblClick, t + 120 }, { QEvent::MouseButtonRelease, t + 140 } };
    // Release events carry no held buttons; the other events carry the left button.
    for (const auto& [type, time] : sequence) {
        QMouseEvent e(type, p, g, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
            Qt::NoModifier);
        e.setTimestamp(time);
        QCoreApplication::sendEvent(vp, &e);
    }
    // The whole double click added one vertex at (120,20), not two or three.
    EXPECT_TRUE(poly->isOpen());
    EXPECT_EQ(poly->vertices().size(), 2);
    QTest::mouseClick(vp, Qt::LeftButton, {}, at({ 70, 60 }));
    // Ctrl + drag of the third vertex: adjust mode, the vertex follows.
    QTest::mousePress(vp, Qt::LeftButton, Qt::ControlModifier, at({ 70, 60 }));
    EXPECT_TRUE(poly->isAdjusting());
    // The move is built by hand so that it carries both the held left button and Ctrl.
    QMouseEvent drag(QEvent::MouseMove, QPointF(at({ 70, 150 })), vp->mapToGlobal(QPointF(at({ 70, 150 }))),
        Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(vp, &drag);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ControlModifier, at({ 70, 150 }));
    QTest::keyRelease(vp, Qt::Key_Control);
    EXPECT_FALSE(poly->isAdjusting());
    ASSERT_EQ(poly->vertices().size(), 3);
    EXPECT_EQ(poly->vertices()[2], QPoint(70, 150));
    const int count = commands();
    // A click on the first vertex closes the polygon as one command. (70,140) lies inside the
    // triangle only because the third vertex moved to (70,150): at y=140 the triangle spans x of
    // about 66 to 74.
    QTest::mouseClick(vp, Qt::LeftButton, {}, at({ 20, 20 }));
    settle();
    EXPECT_EQ(commands(), count + 1);
    EXPECT_EQ(PaintSetup::bitPlane(image(), 0).at(70, 140), 1);
}

TEST_F(MaskStep, PenResizeGestureAtZoomTwo)
{
    QWidget* vp = view->viewport();
    auto* pen = select<VPenTool>(0);
    VDrawTool* shared = pen->pen();
    doc->setZoom(2.0f);
    settle();
    // The shared pen's default size of 50 image pixels is 100 view pixels at zoom 2.
    EXPECT_EQ(shared->zoomedPenSize(), 100);
    // The right-button release cancels and the size stays 50, so the second pass starts from the
    // same numbers. The left-button release keeps the new size.
    for (Qt::MouseButton releaseButton : { Qt::RightButton, Qt::LeftButton }) {
        const QPoint anchor = view->contentsToViewport(QPoint(100, 100));
        QTest::mousePress(vp, Qt::LeftButton, Qt::ControlModifier, anchor);
        EXPECT_TRUE(shared->isResizing());
        // On the Ctrl press the pointer jumps 50 contents pixels below the anchor. At zoom 2 that
        // is half the zoomed size of 100.
        EXPECT_EQ(QCursor::pos(), vp->mapToGlobal(view->contentsToViewport(QPoint(100, 150))));
        EXPECT_EQ(vp->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(vp, view->contentsToViewport(QPoint(100, 175)));
        // At a distance of 75 view pixels and zoom 2, the new size is 75 image pixels, shown
        // zoomed as 150.
        EXPECT_EQ(shared->newPenSize(), 75);
        EXPECT_EQ(shared->zoomedPenSize(), 150);
        QTest::mouseRelease(vp, releaseButton, {}, view->contentsToViewport(QPoint(100, 175)));
        EXPECT_FALSE(shared->isResizing());
        EXPECT_EQ(shared->penSize(), releaseButton == Qt::LeftButton ? 75 : 50);
        // Either release puts the pointer back at the press point.
        EXPECT_EQ(QCursor::pos(), vp->mapToGlobal(anchor));
    }
    // Resizing adds no undo command.
    EXPECT_EQ(commands(), 1); // the picture's addition only
}

TEST_F(MaskStep, SizeShortcutsReachTheCurrentToolOnly)
{
    auto* pen = select<VPenTool>(0);
    VDrawTool* shared = pen->pen();
    // The keys are shortcuts of the active window, going to the view that has the focus.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), frame_test::windowTimeoutMs));
    view->viewport()->setFocus();
    ASSERT_TRUE(frame_test::waitFor([&] { return view->viewport()->hasFocus(); }));
    settle();
    // Plus doubles the shared pen from 50 to 100. Two Minus presses halve it to 50, then 25.
    QTest::keyClick(window.get(), Qt::Key_Plus);
    EXPECT_EQ(shared->penSize(), 100);
    QTest::keyClick(window.get(), Qt::Key_Minus);
    QTest::keyClick(window.get(), Qt::Key_Minus);
    EXPECT_EQ(shared->penSize(), 25);

    auto* fill = select<VFillTool>(2);
    // With the fill current, the keys step the tolerance by 5: 20 to 25, then down to 15. The pen
    // stays at 25.
    QTest::keyClick(window.get(), Qt::Key_Plus);
    EXPECT_EQ(fill->tolerance(), 25);
    QTest::keyClick(window.get(), Qt::Key_Minus);
    QTest::keyClick(window.get(), Qt::Key_Minus);
    EXPECT_EQ(fill->tolerance(), 15);
    EXPECT_EQ(shared->penSize(), 25);

    select<VLineTool>(1);
    // The line uses the shared pen, so Plus doubles 25 to 50 and the fill's tolerance stays 15.
    QTest::keyClick(window.get(), Qt::Key_Plus);
    EXPECT_EQ(shared->penSize(), 50);
    EXPECT_EQ(fill->tolerance(), 15);
}

} // namespace
