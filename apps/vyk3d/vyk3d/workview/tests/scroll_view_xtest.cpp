// VScrollView on a display: centring, clamping, pixel scrolls against full repaints, the two size
// changes, auto-scrolling near an edge and the arrow keys.
#include "apps/vyk3d/vyk3d/workview/scroll_view.h"

#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

namespace {

// Paints its contents red and records what the handlers saw.
class RecordingView : public VScrollView
{
public:
    QRegion painted;
    int keyPresses = 0;
    int moves = 0;

protected:
    // Filling with solid red lets a grab of the viewport tell the handler's area apart from the
    // background the view erases by itself around small contents.
    void viewportPaintEvent(QPaintEvent* e) override
    {
        painted += e->rect();
        QPainter p(viewport());
        p.fillRect(e->rect(), Qt::red);
    }
    void viewportKeyPressEvent(QKeyEvent*) override { ++keyPresses; }
    // Counts each move, then calls the base handler so the view's own move handling still runs;
    // the auto-scroll test checks that the count rises while the view scrolls without further
    // input.
    void viewportMouseMoveEvent(QMouseEvent* e) override
    {
        ++moves;
        VScrollView::viewportMouseMoveEvent(e);
    }
};

class ScrollView : public testing::Test
{
protected:
    RecordingView v;

    // Shows the view with a viewport of exactly (vw, vh).
    void showWithViewport(int vw, int vh)
    {
        v.resize(300, 300);
        v.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&v, vqt_test::windowTimeoutMs));
        // The frame around the viewport (bars, borders) is the widget size minus the viewport
        // size, so adding the wanted size and subtracting the current viewport size changes only
        // the viewport and keeps that frame.
        v.resize(v.size() + QSize(vw, vh) - v.viewportSize());
        // The window system confirms the new size in its own time.
        ASSERT_TRUE(vqt_test::waitFor([&] { return v.viewportSize() == QSize(vw, vh); }))
            << v.viewportSize().width() << " x " << v.viewportSize().height();
        vqt_test::settle();
    }

    void settle() { vqt_test::settle(); }

    // Puts the pointer there and waits until the window system reports it there.
    static void pointerTo(const QPoint& global)
    {
        QCursor::setPos(global);
        // An ASSERT inside a void helper only returns from the helper, which is why callers wrap
        // pointerTo in ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(vqt_test::waitFor([&] { return QCursor::pos() == global; }));
    }
};

TEST_F(ScrollView, ChildrenAndStart)
{
    // Before any setContentsSize the view reports an invalid size of (-1, -1), not an empty one.
    EXPECT_EQ(v.contentsSize(), QSize(-1, -1));
    EXPECT_EQ(v.contentsPos(), QPoint(0, 0));
    EXPECT_EQ(v.viewport()->objectName(), "viewport");
    EXPECT_EQ(v.horizontalScrollBar()->objectName(), "hbar");
    EXPECT_EQ(v.verticalScrollBar()->objectName(), "vbar");
    // 20 is the line step; the arrow key test expects each press to move the position by exactly
    // this much.
    EXPECT_EQ(v.horizontalScrollBar()->singleStep(), 20);
    EXPECT_TRUE(v.viewport()->testAttribute(Qt::WA_OpaquePaintEvent));
    // Focus given to the view lands on the viewport, which is where the arrow key test sends its
    // keys.
    EXPECT_EQ(v.focusProxy(), v.viewport());
}

TEST_F(ScrollView, SmallContentsAreCentredWithEmptyBarRanges)
{
    showWithViewport(400, 300);
    v.setContentsSize(QSize(101, 50));
    EXPECT_EQ(v.contentsPos(), QPoint(0, 0));
    // The shift goes into contentsOffset while contentsPos stays at 0, 0: (400 - 101) / 2 = 149
    // after integer division, and (300 - 50) / 2 = 125.
    EXPECT_EQ(v.contentsOffset(), QPoint(149, 125));
    EXPECT_EQ(v.visibleContentsRect(), QRect(149, 125, 101, 50));
    EXPECT_EQ(v.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(v.verticalScrollBar()->maximum(), 0);
    // With both bar ranges empty, any requested position clamps back to 0, 0.
    v.setContentsPos(30, 30);
    EXPECT_EQ(v.contentsPos(), QPoint(0, 0));

    // The bands around the contents are erased with the background, the contents left to the
    // handler.
    v.painted = QRegion();
    v.updateViewport();
    settle();
    // Only the contents rectangle reaches the handler; the sampled corners show the bands were
    // filled by the view with the palette's background.
    EXPECT_EQ(v.painted.boundingRect(), QRect(149, 125, 101, 50));
    const QImage shot = v.viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(10, 10), v.viewport()->palette().color(v.viewport()->backgroundRole()));
    EXPECT_EQ(shot.pixelColor(399, 299), v.viewport()->palette().color(v.viewport()->backgroundRole()));
    EXPECT_EQ(shot.pixelColor(150, 130), QColor(Qt::red));
}

TEST_F(ScrollView, ContentsPositionIsClamped)
{
    showWithViewport(400, 300);
    // The largest position is contents minus viewport, 1000 - 400 = 600 and 800 - 300 = 500, and
    // the cases show each axis clamped into [0, max] on its own.
    v.setContentsSize(QSize(1000, 800));
    struct Case {
        QPoint asked, got;
    } cases[] = {
        {{100, 50}, {100, 50}},
        {{-5, -7}, {0, 0}},
        {{5000, 5000}, {600, 500}},
        {{600, 500}, {600, 500}},
        {{601, -1}, {600, 0}},
    };
    for (const Case& c : cases) {
        v.setContentsPos(c.asked.x(), c.asked.y());
        EXPECT_EQ(v.contentsPos(), c.got) << c.asked.x() << "," << c.asked.y();
    }
}

// Four fifths of the viewport is 320 of 400 and 240 of 300; a move up to that much scrolls pixels
// and repaints only the uncovered strip, while one pixel more repaints the whole viewport.
TEST_F(ScrollView, FourFifthsScrollPixelsOneMoreRepaintsAll)
{
    showWithViewport(400, 300);
    v.setContentsSize(QSize(4000, 3000));
    settle();
    struct Case {
        QPoint move;
        bool whole;
    } cases[] = {
        {{320, 0}, false},
        {{321, 0}, true},
        {{0, 240}, false},
        {{0, 241}, true},
        {{-40, 0}, false},
        {{0, -30}, false},
        {{-40, -30}, false},
    };
    for (const Case& c : cases) {
        // Every case starts from 1000, 1000, far from all edges of 4000 x 3000 contents, so no
        // move in the table is clamped.
        v.setContentsPos(1000, 1000);
        settle();
        // Cleared after the settle, so the repaint caused by going back to 1000, 1000 is not
        // counted.
        v.painted = QRegion();
        v.setContentsPos(1000 + c.move.x(), 1000 + c.move.y());
        settle();
        const QRect whole(0, 0, 400, 300);
        if (c.whole) {
            EXPECT_EQ(v.painted, QRegion(whole)) << c.move.x() << "," << c.move.y();
        } else {
            // Only the uncovered strips repaint.
            QRegion strips;
            // A move to the right uncovers a strip at the right edge as wide as the move, e.g. 320
            // gives QRect(80, 0, 320, 300).
            if (c.move.x() > 0)
                strips += QRect(400 - c.move.x(), 0, c.move.x(), 300);
            if (c.move.x() < 0)
                strips += QRect(0, 0, -c.move.x(), 300);
            if (c.move.y() > 0)
                strips += QRect(0, 300 - c.move.y(), 400, c.move.y());
            if (c.move.y() < 0)
                strips += QRect(0, 0, 400, -c.move.y());
            // Exact equality: the diagonal case (-40, -30) expects the union of a 40 x 300 strip
            // at the left and a 400 x 30 strip at the top.
            EXPECT_EQ(v.painted, strips) << c.move.x() << "," << c.move.y();
        }
    }
}

TEST_F(ScrollView, SizeChangesKeepTheCentreOrThePointUnderTheCursor)
{
    showWithViewport(400, 300);
    // The first size after construction leaves the position at 0, 0, whatever the size.
    v.setContentsSize(QSize(1000, 800));
    EXPECT_EQ(v.contentsPos(), QPoint(0, 0));
    EXPECT_EQ(v.horizontalScrollBar()->maximum(), 600);

    // Centre (200 + 200, 100 + 150) doubles to (800, 500).
    v.setContentsPos(200, 100);
    // The new position is the scaled centre minus half the viewport, (800 - 200, 500 - 150) =
    // (600, 350); the vertical maximum is 1600 - 300 = 1300.
    v.setContentsSize(QSize(2000, 1600));
    EXPECT_EQ(v.contentsPos(), QPoint(600, 350));
    EXPECT_EQ(v.horizontalScrollBar()->value(), 600);
    EXPECT_EQ(v.verticalScrollBar()->maximum(), 1300);

    // The contents point (300, 150) under the viewport point (100, 50) doubles to (600, 300) and
    // stays under it.
    v.setContentsSize(QSize(1000, 800));
    v.setContentsPos(200, 100);
    // Position (200, 100) plus the viewport point (100, 50) is contents (300, 150), which doubles
    // to (600, 300); subtracting the viewport point gives (500, 250).
    v.setContentsSizeAbout(QSize(2000, 1600), QPoint(100, 50));
    EXPECT_EQ(v.contentsPos(), QPoint(500, 250));

    // The first size change about a point after construction leaves 0, 0 as well.
    RecordingView fresh;
    fresh.resize(v.size());
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh, vqt_test::windowTimeoutMs));
    fresh.setContentsSizeAbout(QSize(2000, 1600), QPoint(100, 50));
    EXPECT_EQ(fresh.contentsPos(), QPoint(0, 0));

    // Shrinking below the viewport centres the contents at 0, 0.
    v.setContentsSizeAbout(QSize(100, 100), QPoint(100, 50));
    EXPECT_EQ(v.contentsPos(), QPoint(0, 0));
    EXPECT_EQ(v.contentsOffset(), QPoint(150, 100));

    // The bars' signals during the change never move the contents on their own.
    v.setContentsSize(QSize(1000, 800));
    v.setContentsPos(600, 500);
    // The centre (800, 650) halves to (400, 325), giving (200, 175), which clamps to the new
    // maxima 500 - 400 = 100 and 400 - 300 = 100; the value the bar clamps to on its own must not
    // override this.
    v.setContentsSize(QSize(500, 400));
    EXPECT_EQ(v.contentsPos(), QPoint(100, 100));
    EXPECT_EQ(v.horizontalScrollBar()->value(), 100);
}

TEST_F(ScrollView, ButtonHeldNearTheLeftEdgeScrollsUntilTheEnd)
{
    showWithViewport(400, 300);
    v.setContentsSize(QSize(1000, 800));
    v.setContentsPos(25, 0);
    v.updateScrollBars();
    ASSERT_NO_FATAL_FAILURE(pointerTo(v.viewport()->mapToGlobal(QPoint(5, 150))));
    settle();
    // A drag's move carries no button of its own but LeftButton in the held buttons; x = 5 lies in
    // the band along the left edge.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 150), QPointF(v.viewport()->mapToGlobal(QPoint(5, 150))),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v.viewport(), &move);
    EXPECT_TRUE(v.isAutoScrolling());
    const int before = v.moves;
    // 10 pixels a tick: 25, 15, 5, then the left end.
    EXPECT_TRUE(vqt_test::waitFor([&] { return v.contentsPos().x() == 0; })) << v.contentsPos().x();
    EXPECT_EQ(v.horizontalScrollBar()->value(), 0);
    // Each tick delivers further moves to viewportMouseMoveEvent, so the count rises beyond the
    // one move sent here.
    EXPECT_GT(v.moves, before);
    v.stopAutoScroll();
}

TEST_F(ScrollView, PointerAtTheInnerEdgeStopsAtTheFirstTick)
{
    showWithViewport(400, 300);
    v.setContentsSize(QSize(1000, 800));
    v.setContentsPos(300, 0);
    // x = 380 lies on the inner edge of the band at the right: scrolling starts, but the first
    // tick stops it, leaving the position at 300, 0.
    const QPoint at(400 - 20, 150);
    ASSERT_NO_FATAL_FAILURE(pointerTo(v.viewport()->mapToGlobal(at)));
    settle();
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(v.viewport()->mapToGlobal(at)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v.viewport(), &move);
    EXPECT_TRUE(v.isAutoScrolling());
    EXPECT_TRUE(vqt_test::waitFor([&] { return !v.isAutoScrolling(); }));
    EXPECT_EQ(v.contentsPos(), QPoint(300, 0));

    // Inside the inner rectangle nothing starts.
    QMouseEvent inside(QEvent::MouseMove, QPointF(200, 150), QPointF(v.viewport()->mapToGlobal(QPoint(200, 150))),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v.viewport(), &inside);
    EXPECT_FALSE(v.isAutoScrolling());
}

TEST_F(ScrollView, ArrowKeysMoveByTheLineStepAndNeverReachTheHandler)
{
    showWithViewport(400, 300);
    v.setContentsSize(QSize(1000, 800));
    // Starting at 100, 100 with maxima 600, 500, every 20-pixel step fits without clamping.
    v.setContentsPos(100, 100);
    v.updateScrollBars();
    v.viewport()->setFocus();
    struct Case {
        Qt::Key key;
        QPoint pos;
    } cases[] = {
        {Qt::Key_Right, {120, 100}},
        {Qt::Key_Down, {120, 120}},
        {Qt::Key_Left, {100, 120}},
        {Qt::Key_Up, {100, 100}},
    };
    for (const Case& c : cases) {
        QTest::keyClick(v.viewport(), c.key);
        EXPECT_EQ(v.contentsPos(), c.pos) << c.key;
    }
    // The arrows are consumed by the view; only the letter key is passed on to
    // viewportKeyPressEvent.
    EXPECT_EQ(v.keyPresses, 0);
    QTest::keyClick(v.viewport(), Qt::Key_A);
    EXPECT_EQ(v.keyPresses, 1);
}

} // namespace
