// VWorkView on its own: coordinate helpers, the tool's events in zoomed contents coordinates,
// panning, zoom gestures, keys, the refresh slots by step, tool changes, the context menu, the
// what's-this text by step and what the viewport shows.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/tests/frame_test_support.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqt/whats_this.h"
#include "libvqt/vqtcore/key_translator.h"
#include "work_view_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWhatsThis>

namespace {

using workview_test::GridCanvas;
using workview_test::RecordingTool;

constexpr int kShift = int(Qt::ShiftModifier);
// The number RecordingTool writes as the button state for a move with Control and no button held.
constexpr int kCtrl = int(Qt::ControlModifier);

class WorkView : public testing::Test
{
protected:
    VDocument doc;
    VWorkView view{&doc, nullptr, "workView"};

    // Shows the view with a viewport of exactly (vw, vh).
    void show(int vw = 400, int vh = 300)
    {
        view.resize(300, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.resize(view.size() + QSize(vw, vh) - view.viewportSize());
        QApplication::processEvents();
        // Checked once after processing events, unlike the scroll view's helper, which waits for
        // the window system.
        ASSERT_EQ(view.viewportSize(), QSize(vw, vh));
    }

    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The global position is mapped from the same viewport point, so both positions in the
        // event agree.
        QMouseEvent e(type, QPointF(at), QPointF(view.viewport()->mapToGlobal(at)), button, buttons, modifiers);
        QApplication::sendEvent(view.viewport(), &e);
    }

    void key(QEvent::Type type, int code, bool repeat = false)
    {
        QKeyEvent e(type, code, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(view.viewport(), &e);
    }

    void enter()
    {
        QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(view.viewport()->mapToGlobal(QPoint(1, 1))));
        QApplication::sendEvent(view.viewport(), &e);
    }

    void leave()
    {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(view.viewport(), &e);
    }

    QImage shot() { return view.viewport()->grab().toImage(); }
    QColor background() { return view.viewport()->palette().color(view.viewport()->backgroundRole()); }
};

TEST_F(WorkView, HelpersConvertExactly)
{
    struct Case {
        float zoom;
        QPoint zoomed, canvas;
        QPoint canvasBack; // canvasToZoomed(canvas)
        QRect zoomedRect, canvasRect; // zoomedToCanvasRect(zoomedRect)
        QRect zoomedBack; // canvasToZoomedRect(canvasRect)
    } cases[] = {
        {1.0f, {5, 7}, {5, 7}, {5, 7}, {QPoint(4, 6), QPoint(9, 11)}, {QPoint(4, 6), QPoint(9, 11)},
            {QPoint(3, 5), QPoint(10, 12)}},
        {2.0f, {5, 7}, {2, 3}, {5, 7}, {QPoint(4, 6), QPoint(9, 11)}, {QPoint(2, 3), QPoint(4, 5)},
            {QPoint(3, 5), QPoint(10, 12)}},
        {0.5f, {5, 7}, {10, 14}, {5, 7}, {QPoint(1, 1), QPoint(2, 3)}, {QPoint(2, 2), QPoint(5, 7)},
            {QPoint(0, 0), QPoint(3, 4)}},
        // 3.7 as a float is a little above 3.7: 37 / z truncates to 9.
        {3.7f, {10, 37}, {2, 9}, {9, 35}, {QPoint(0, 0), QPoint(36, 36)}, {QPoint(0, 0), QPoint(8, 8)},
            {QPoint(-1, -1), QPoint(33, 33)}},
        // Truncation toward zero on the negative side.
        {3.7f, {-5, -1}, {-1, 0}, {-1, 1}, {QPoint(-8, -8), QPoint(-1, -1)}, {QPoint(-2, -2), QPoint(-1, -1)},
            {QPoint(-8, -8), QPoint(0, 0)}},
    };
    for (const Case& c : cases) {
        doc.setZoom(c.zoom);
        ASSERT_EQ(view.zoom(), double(c.zoom));
        // The expected points match zoomed divided by zoom and truncated toward zero, e.g. (5, 7)
        // / 2 = (2.5, 3.5) gives (2, 3).
        EXPECT_EQ(view.zoomedToCanvas(c.zoomed), c.canvas) << c.zoom;
        // The expected points match truncating (c + 0.5) * zoom, e.g. at 3.7 (2.5 * 3.7, 9.5 *
        // 3.7) = (9.25, 35.15) gives (9, 35), and (-0.5 * 3.7) = -1.85 gives -1.
        EXPECT_EQ(view.canvasToZoomed(c.canvas), c.canvasBack) << c.zoom;
        // The expected rects match the top-left divided and truncated and the bottom-right as
        // trunc((b + 1) / zoom) - 1, e.g. at 0.5 the corner (2, 3) gives (3 / 0.5 - 1, 4 / 0.5 -
        // 1) = (5, 7).
        EXPECT_EQ(view.zoomedToCanvasRect(c.zoomedRect), c.canvasRect) << c.zoom;
        // The expected rects match trunc(c * zoom) - 1 at the top-left and trunc((c + 1) * zoom)
        // at the bottom-right, e.g. at 2 (2, 3)-(4, 5) gives (3, 5)-(10, 12).
        EXPECT_EQ(view.canvasToZoomedRect(c.canvasRect), c.zoomedBack) << c.zoom;
        // The floating variants only divide and multiply, so the round trip comes back within
        // 1e-12.
        double x = 7.4, y = -3.7;
        view.zoomedToCanvasF(x, y);
        EXPECT_DOUBLE_EQ(x, 7.4 / double(c.zoom));
        EXPECT_DOUBLE_EQ(y, -3.7 / double(c.zoom));
        view.canvasToZoomedF(x, y);
        EXPECT_NEAR(x, 7.4, 1e-12);
        EXPECT_NEAR(y, -3.7, 1e-12);
    }
}

TEST_F(WorkView, ToolGetsItsEventsInZoomedContentsCoordinates)
{
    show();
    GridCanvas canvas(&view, 1000, 800);
    RecordingTool tool(&view);
    view.setCanvas(&canvas);
    doc.setZoom(2.0f);
    // A 1000 x 800 canvas at zoom 2 gives contents of 2000 x 1600.
    ASSERT_EQ(view.contentsSize(), QSize(2000, 1600));
    view.setContentsPos(100, 50);
    view.setTool(&tool);
    enter();
    mouse(QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, {12, 22}, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {14, 24}, Qt::LeftButton, Qt::NoButton);
    mouse(QEvent::MouseMove, {15, 25}, Qt::NoButton, Qt::NoButton); // no button: not for the tool
    mouse(QEvent::MouseMove, {16, 26}, Qt::NoButton, Qt::NoButton, Qt::ControlModifier);
    mouse(QEvent::MouseButtonPress, {1, 2}, Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, {1, 2}, Qt::RightButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, {3, 4}, Qt::MiddleButton, Qt::MiddleButton); // nothing
    mouse(QEvent::MouseButtonRelease, {3, 4}, Qt::MiddleButton, Qt::NoButton); // passed on
    tool.setActive(true);
    mouse(QEvent::MouseMove, {17, 27}, Qt::NoButton, Qt::NoButton);
    leave();
    // Each position is the viewport point plus the position (100, 50); a plain move reaches the
    // tool only with Control held or once the tool is active; a middle press is dropped but its
    // release is passed on; the last column is 1 while the left button is held.
    const std::vector<std::string> expected = {
        "activate",
        "press 1 (110,70) 0",
        "move 0 (112,72) 1",
        "release 1 (114,74) 1",
        "move 0 (116,76) " + std::to_string(kCtrl),
        "press 2 (101,52) 0",
        "release 2 (101,52) 2",
        "release 4 (103,54) 4",
        "move 0 (117,77) 0",
        "deactivate",
    };
    EXPECT_EQ(tool.events, expected);

    // Contents smaller than the viewport: positions lose the centring offset.
    doc.setZoom(0.1f);
    ASSERT_EQ(view.contentsSize(), QSize(100, 80));
    ASSERT_EQ(view.contentsOffset(), QPoint(150, 110));
    tool.events.clear();
    mouse(QEvent::MouseButtonPress, {160, 120}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(tool.events, std::vector<std::string>{"press 1 (10,10) 0"});
    EXPECT_EQ(view.contentsToViewport(QPoint(10, 10)), QPoint(160, 120));
    mouse(QEvent::MouseButtonRelease, {160, 120}, Qt::LeftButton, Qt::NoButton);
    // Detached here because the local tool is destroyed before the fixture's view.
    view.setTool(nullptr);
}

TEST_F(WorkView, ShiftDragOrADragWithoutToolPans)
{
    show();
    GridCanvas canvas(&view, 1000, 800);
    RecordingTool tool(&view);
    view.setCanvas(&canvas);
    view.setContentsPos(200, 200);
    view.setTool(&tool);
    view.viewport()->setCursor(Qt::CrossCursor);
    // With a tool, a Shift drag pans; without one, a plain left drag pans.
    for (bool withTool : {true, false}) {
        view.setTool(withTool ? &tool : nullptr);
        view.viewport()->setCursor(Qt::CrossCursor);
        view.setContentsPos(200, 200);
        tool.events.clear();
        const Qt::KeyboardModifiers mods = withTool ? Qt::ShiftModifier : Qt::NoModifier;
        mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton, mods);
        EXPECT_TRUE(view.isPanning());
        EXPECT_EQ(view.viewport()->cursor().shape(), Qt::SizeAllCursor);
        mouse(QEvent::MouseMove, {60, 70}, Qt::NoButton, Qt::LeftButton, mods);
        // The pointer moved by (-40, -30) and the contents follow it, so the position grows by
        // (40, 30) from 200, 200.
        EXPECT_EQ(view.contentsPos(), QPoint(240, 230));
        EXPECT_EQ(view.horizontalScrollBar()->value(), 240);
        // The keys sent during the pan must leave the tool's record empty.
        key(QEvent::KeyPress, Qt::Key_A); // no keys while panning
        key(QEvent::KeyRelease, Qt::Key_A);
        mouse(QEvent::MouseButtonRelease, {60, 70}, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        EXPECT_FALSE(view.isPanning());
        // Releasing restores the cursor that was set before the pan.
        EXPECT_EQ(view.viewport()->cursor().shape(), Qt::CrossCursor);
        EXPECT_TRUE(tool.events.empty()) << tool.events.front();
    }
    // Shift with the right button pans too.
    view.setTool(&tool);
    // Starts from the 240, 230 left by the loop; a drag of +10 in x brings the position to 230,
    // 230.
    mouse(QEvent::MouseButtonPress, {100, 100}, Qt::RightButton, Qt::RightButton, Qt::ShiftModifier);
    mouse(QEvent::MouseMove, {110, 100}, Qt::NoButton, Qt::RightButton, Qt::ShiftModifier);
    mouse(QEvent::MouseButtonRelease, {110, 100}, Qt::RightButton, Qt::NoButton, Qt::ShiftModifier);
    EXPECT_EQ(view.contentsPos(), QPoint(230, 230));
    EXPECT_TRUE(tool.events.empty());
    view.setTool(nullptr);
}

TEST_F(WorkView, ZoomGestures)
{
    show();
    GridCanvas canvas(&view, 1000, 800);
    view.setCanvas(&canvas);
    QSignalSpy zooms(&view, &VWorkView::qsignalZoomChanged);

    // A middle double click sets 1.0; at 1.0 it changes and emits nothing.
    doc.setZoom(2.5f);
    // Setting the zoom on the document makes the view emit its signal once, carrying the new
    // value.
    ASSERT_EQ(zooms.count(), 1);
    EXPECT_EQ(zooms.takeFirst().at(0).toDouble(), 2.5);
    mouse(QEvent::MouseButtonDblClick, {50, 50}, Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_EQ(doc.zoom(), 1.0f);
    ASSERT_EQ(zooms.count(), 1);
    EXPECT_EQ(zooms.takeFirst().at(0).toDouble(), 1.0);
    // A second middle double click at 1.0 and a left double click change nothing, so no signal
    // follows.
    mouse(QEvent::MouseButtonDblClick, {50, 50}, Qt::MiddleButton, Qt::MiddleButton);
    mouse(QEvent::MouseButtonDblClick, {50, 50}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(zooms.count(), 0);

    // Wheel notches zoom by 1.1 and 0.9 about the pointer; no vertical delta is ignored.
    view.setContentsPos(300, 200);
    const QPoint at(123, 77);
    struct Case {
        int delta;
        float factor;
    } cases[] = {{120, 1.1f}, {120, 1.1f}, {-120, 0.9f}, {0, 1.0f}};
    // Each factor multiplies the document's float zoom; a wheel event with no vertical delta is
    // left unaccepted, keeps the zoom and emits nothing.
    for (const Case& c : cases) {
        const double z0 = view.zoom();
        // The canvas coordinate under the pointer is the viewport point plus the position minus
        // the centring offset, divided by the zoom; after zooming it may move by at most one
        // zoomed pixel.
        const double before = (at.x() + view.contentsPos().x() - view.contentsOffset().x()) / z0;
        const double beforeY = (at.y() + view.contentsPos().y() - view.contentsOffset().y()) / z0;
        QWheelEvent wheel(QPointF(at), QPointF(view.viewport()->mapToGlobal(at)), QPoint(), QPoint(0, c.delta),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
        EXPECT_EQ(wheel.isAccepted(), c.delta != 0);
        EXPECT_EQ(doc.zoom(), float(z0) * c.factor);
        const double z = view.zoom();
        const double after = (at.x() + view.contentsPos().x() - view.contentsOffset().x()) / z;
        const double afterY = (at.y() + view.contentsPos().y() - view.contentsOffset().y()) / z;
        EXPECT_LE(std::abs(after - before) * z, 1.0) << c.delta;
        EXPECT_LE(std::abs(afterY - beforeY) * z, 1.0) << c.delta;
        if (c.delta != 0) {
            ASSERT_EQ(zooms.count(), 1);
            EXPECT_EQ(zooms.takeFirst().at(0).toDouble(), double(doc.zoom()));
        } else {
            EXPECT_EQ(zooms.count(), 0);
        }
    }
    // The contents size is the canvas size times the zoom, truncated.
    EXPECT_EQ(view.contentsSize(), QSize(int(view.zoom() * 1000), int(view.zoom() * 800)));
}

TEST_F(WorkView, KeysGoToTheToolEscapeResetsSpaceSignals)
{
    show();
    RecordingTool tool(&view);
    view.setTool(&tool);
    QSignalSpy spaces(&view, &VWorkView::spacePressed);
    key(QEvent::KeyPress, Qt::Key_Escape);
    key(QEvent::KeyPress, Qt::Key_A);
    key(QEvent::KeyRelease, Qt::Key_A);
    key(QEvent::KeyPress, Qt::Key_Space);
    key(QEvent::KeyPress, Qt::Key_Space, true);
    key(QEvent::KeyPress, Qt::Key_Space, true);
    key(QEvent::KeyRelease, Qt::Key_Space);
    key(QEvent::KeyPress, Qt::Key_Space);
    EXPECT_EQ(spaces.count(), 2);
    // Escape reaches the tool as a reset rather than as a key; 65 is Qt::Key_A and 32
    // Qt::Key_Space; repeated presses still reach the tool, but only the two non-repeated spaces
    // emit spacePressed.
    const std::vector<std::string> expected = {"reset", "key 65", "keyup 65", "key 32", "key 32", "key 32",
        "keyup 32", "key 32"};
    EXPECT_EQ(tool.events, expected);
    view.setTool(nullptr);
}

TEST_F(WorkView, RefreshSlotsActInTheirStepsOnly)
{
    RecordingTool tool(&view);
    view.setTool(&tool);
    struct Case {
        void (VWorkView::*slot)();
        int step;
        bool refresh;
    } cases[] = {
        {&VWorkView::slotMaskChanged, 1, false},
        {&VWorkView::slotMaskChanged, 2, true},
        {&VWorkView::slotCalibChanged, 1, true},
        {&VWorkView::slotCalibChanged, 2, false},
        {&VWorkView::slotMeshChanged, 3, false},
        {&VWorkView::slotMeshChanged, 4, true},
        {&VWorkView::slotDataChanged, 3, true},
        {&VWorkView::updateView, 0, true},
    };
    for (const Case& c : cases) {
        doc.setStep(c.step);
        const int before = tool.refreshes;
        (view.*c.slot)();
        EXPECT_EQ(tool.refreshes - before, c.refresh ? 1 : 0) << c.step;
    }

    // The paint state's values but the mode refresh the view; registering brings it in step.
    int before = tool.refreshes;
    doc.paint()->addObserver(&view);
    // Registering as an observer brings three refreshes at once; afterwards setMode brings none
    // and each of the other three setters brings one.
    EXPECT_EQ(tool.refreshes - before, 3);
    before = tool.refreshes;
    doc.paint()->setMode(1);
    EXPECT_EQ(tool.refreshes, before);
    doc.paint()->setMaskIndex(3);
    doc.paint()->setDisplayColor(2);
    doc.paint()->setDisplayInverse(true);
    EXPECT_EQ(tool.refreshes - before, 3);
    view.setTool(nullptr);
}

TEST_F(WorkView, SetToolCarriesActivationAndTheOverlay)
{
    show();
    RecordingTool a(&view), b(&view);
    view.setTool(&a);
    enter();
    mouse(QEvent::MouseMove, {40, 40}, Qt::NoButton, Qt::NoButton);
    // A move inside the viewport is enough to show the overlay.
    EXPECT_TRUE(view.isToolOverlayShown());
    view.viewport()->setCursor(Qt::CrossCursor);
    view.setTool(&b);
    EXPECT_EQ(a.events, (std::vector<std::string>{"activate", "deactivate"}));
    EXPECT_EQ(b.events, std::vector<std::string>{"activate"});
    // Switching tools deactivates the old one, activates the new one, resets the cursor to the
    // arrow and keeps the overlay shown.
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(view.isToolOverlayShown());
    view.setTool(&b); // the current tool again: deactivated and activated
    EXPECT_EQ(b.events, (std::vector<std::string>{"activate", "deactivate", "activate"}));
    leave();
    view.setTool(&a); // outside: nothing
    // After the pointer has left, the new tool is not activated, so its record stays at two
    // entries.
    EXPECT_EQ(a.events.size(), 2u);
    view.setTool(nullptr);
    EXPECT_FALSE(view.isToolOverlayShown());
    EXPECT_EQ(view.tool(), nullptr);
}

TEST_F(WorkView, ContextMenuAsksTheCanvasThenTheToolThenAddsTheCanvasActions)
{
    show();
    GridCanvas canvas(&view, 100, 100);
    RecordingTool tool(&view);
    tool.order = &canvas.order;
    QAction canvasAction(QStringLiteral("canvasAction"));
    canvas.addAction(&canvasAction);
    view.setCanvas(&canvas);
    QStringList shown;
    // The menu's own loop blocks inside sendEvent, so the zero timer fires inside it, reads the
    // entries and closes the menu; without a menu, shown stays empty. The event is ignored first,
    // so isAccepted reports only what the view set.
    auto request = [&] {
        shown.clear();
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions())
                    shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
                menu->close();
            }
        });
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(50, 50), view.mapToGlobal(QPoint(50, 50)));
        e.ignore();
        QApplication::sendEvent(&view, &e);
        return e.isAccepted();
    };

    // Without a tool the event is refused after the canvas was asked.
    EXPECT_FALSE(request());
    EXPECT_EQ(canvas.order, std::vector<std::string>{"canvas"});

    view.setTool(&tool);
    canvas.order.clear();
    EXPECT_TRUE(request());
    EXPECT_EQ(canvas.order, (std::vector<std::string>{"canvas", "tool"}));
    // The tool's entries come first and the canvas actions after them, with no separator between.
    EXPECT_EQ(shown, (QStringList{"toolAction", "canvasAction"}));

    canvas.order.clear();
    tool.answerMenu = false;
    EXPECT_FALSE(request());
    EXPECT_EQ(canvas.order, (std::vector<std::string>{"canvas", "tool"}));
    // A tool that refuses leaves no menu on screen.
    EXPECT_TRUE(shown.isEmpty());

    canvas.order.clear();
    canvas.takeMenu = true;
    EXPECT_TRUE(request());
    // A canvas that claims the menu ends the chain before the tool is asked.
    EXPECT_EQ(canvas.order, std::vector<std::string>{"canvas"});
    view.setTool(nullptr);
}

TEST_F(WorkView, WhatsThisFollowsTheStep)
{
    frame_test::loadApplication();
    auto* provider = Vqt::WhatsThis::find(&view);
    ASSERT_NE(provider, nullptr);
    // The view's text for steps 0 to 4 in order must equal the translation of these keys and must
    // not be empty.
    const char* keys[] = {"GUI_AdjustView:WTT", "GUI_CalibrateView:WTT", "GUI_MaskView:WTT", "GUI_3dView:WTT",
        "GUI_TextureView:WTT"};
    for (int step = 0; step < 5; ++step) {
        doc.setStep(step);
        EXPECT_EQ(provider->text(QPoint(1, 1)), Vqt::translate(keys[step])) << step;
        EXPECT_FALSE(provider->text(QPoint(1, 1)).isEmpty()) << step;
    }
    // Asked over the viewport, the question reaches the view and is answered there.
    show();
    QHelpEvent question(QEvent::WhatsThis, QPoint(5, 5), view.viewport()->mapToGlobal(QPoint(5, 5)));
    EXPECT_TRUE(QApplication::sendEvent(view.viewport(), &question));
    QWhatsThis::hideText();
    doc.setStep(7);
    // A step outside the table yields an empty text.
    EXPECT_TRUE(provider->text(QPoint(1, 1)).isEmpty());
}

TEST_F(WorkView, ViewportShowsTheZoomedCanvasAndTheOverlayLast)
{
    show();
    GridCanvas canvas(&view, 300, 200);
    view.setCanvas(&canvas);
    doc.setZoom(2.0f);
    view.setContentsPos(30, 20);
    ASSERT_EQ(view.contentsPos(), QPoint(30, 20));
    QImage image = shot();
    // 300 x 200 at zoom 2 is 600 x 400, larger than the viewport, so viewport pixel p shows canvas
    // pixel (p + position) / 2, e.g. (171, 33) shows (100, 26).
    for (QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(2, 0), QPoint(399, 299), QPoint(171, 33)})
        EXPECT_EQ(image.pixelColor(p), GridCanvas::colorOf((p.x() + 30) / 2, (p.y() + 20) / 2)) << p.x() << "," << p.y();

    // The tool's overlay is drawn last and taken away again.
    RecordingTool tool(&view);
    view.setTool(&tool);
    mouse(QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::NoButton);
    ASSERT_TRUE(view.isToolOverlayShown());
    image = shot();
    // Viewport (100, 100) is canvas ((100 + 30) / 2, (100 + 20) / 2) = (65, 60); x = 103 lies just
    // outside the square's 98 to 102 and shows canvas (66, 60).
    const QColor under = GridCanvas::colorOf(65, 60);
    EXPECT_EQ(image.pixelColor(100, 100), QColor(255 - under.red(), 255 - under.green(), 255 - under.blue()));
    EXPECT_EQ(image.pixelColor(103, 100), GridCanvas::colorOf(66, 60)); // beside the square
    view.showToolOverlay(false);
    // Hiding the overlay restores the canvas pixel underneath.
    EXPECT_EQ(shot().pixelColor(100, 100), under);
    view.setTool(nullptr);

    // Contents of size 0 (a small picture at a small zoom) and canvases without picture show
    // the background only.
    for (QSize grid : {QSize(3, 3), QSize(-1, -1)}) {
        canvas.setGrid(grid.width(), grid.height());
        doc.setZoom(0.1f);
        view.updateView();
        image = shot();
        EXPECT_EQ(image.pixelColor(200, 150), background()) << grid.width();
        EXPECT_EQ(image.pixelColor(0, 0), background());
    }
}

} // namespace
