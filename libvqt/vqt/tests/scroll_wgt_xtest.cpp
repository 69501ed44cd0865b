#include "libvqt/vqt/scroll_wgt.h"

#include "2d_test_support.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

namespace {

// Paints its contents red and records what the handlers saw.
class RecordingScroll : public VqtScrollWgt
{
public:
    QRegion painted;
    std::vector<QPoint> moves;

protected:
    void viewportPaintEvent(QPaintEvent* e) override
    {
        painted += e->rect();
        QPainter p(viewport());
        p.fillRect(e->rect(), Qt::red);
    }
    void viewportMouseMoveEvent(QMouseEvent* e) override
    {
        moves.push_back(e->position().toPoint());
        VqtScrollWgt::viewportMouseMoveEvent(e);
    }
};

class ScrollWgt : public testing::Test
{
protected:
    RecordingScroll w;

    // Shows the widget with a viewport of exactly (vw, vh) and waits for the first paint.
    void showWithViewport(int vw, int vh)
    {
        w.resize(300, 300);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, vqt_test::windowTimeoutMs));
        w.resize(w.size() + QSize(vw, vh) - w.viewportSize());
        // The window system confirms the new size in its own time.
        ASSERT_TRUE(vqt_test::waitFor([&] { return w.viewportSize() == QSize(vw, vh); }))
            << w.viewportSize().width() << " x " << w.viewportSize().height();
        vqt_test::settle();
    }

    void settle() { vqt_test::settle(); }

    // Puts the pointer there and waits until the window system reports it there.
    static void pointerTo(const QPoint& global)
    {
        QCursor::setPos(global);
        ASSERT_TRUE(vqt_test::waitFor([&] { return QCursor::pos() == global; }));
    }
};

TEST_F(ScrollWgt, PositionIsClampedAndSmallShiftsCopyPixels)
{
    showWithViewport(200, 100);
    w.resizeContents(1000, 1000);
    w.updateScrollBars();
    w.setContentsPos(5000, -5);
    EXPECT_EQ(w.contentsPos(), QPoint(800, 0));
    settle();

    // 40 pixels left (at most 80 % of the width): only the uncovered strip repaints.
    w.painted = QRegion();
    w.setContentsPos(760, 0);
    settle();
    EXPECT_EQ(w.painted.boundingRect(), QRect(0, 0, 40, 100));

    // 170 pixels (more than 80 %): the whole viewport repaints.
    w.painted = QRegion();
    w.setContentsPos(590, 0);
    settle();
    EXPECT_EQ(w.painted.boundingRect(), QRect(0, 0, 200, 100));

    // The bars follow only when asked to, and a bar's value moves the contents.
    w.updateScrollBars();
    EXPECT_EQ(w.horizontalBar()->value(), 590);
    EXPECT_EQ(w.horizontalBar()->maximum(), 800);
    EXPECT_EQ(w.verticalBar()->maximum(), 900);
    w.verticalBar()->setValue(30);
    EXPECT_EQ(w.contentsPos(), QPoint(590, 30));
    w.setScrollLock(true);
    w.verticalBar()->setValue(60);
    EXPECT_EQ(w.contentsPos(), QPoint(590, 30));
}

TEST_F(ScrollWgt, SmallContentsAreCentredAndTheMarginsErased)
{
    showWithViewport(200, 100);
    EXPECT_TRUE(w.painted.isEmpty()); // no contents yet
    w.resizeContents(50, 40);
    w.repaintViewport();
    settle();
    EXPECT_EQ(w.contentsOrigin(), QPoint(75, 30));
    EXPECT_EQ(w.visibleContentsRect(), QRect(75, 30, 50, 40));
    EXPECT_EQ(w.viewportToContents(QPoint(75, 30)), QPoint(0, 0));
    const QImage g = test2d::grabbed(w.viewport());
    const QRgb background = w.viewport()->palette().color(w.viewport()->backgroundRole()).rgb();
    ASSERT_NE(background, qRgb(255, 0, 0));
    EXPECT_EQ(g.pixel(75, 30), qRgb(255, 0, 0));
    EXPECT_EQ(g.pixel(124, 69), qRgb(255, 0, 0));
    for (const QPoint p :
        { QPoint(74, 30), QPoint(125, 30), QPoint(75, 29), QPoint(75, 70), QPoint(0, 0), QPoint(199, 99) })
        EXPECT_EQ(g.pixel(p), background) << p.x() << "," << p.y();
    // Only the exposed part of the contents reaches the paint handler.
    EXPECT_EQ(w.painted.boundingRect(), QRect(75, 30, 50, 40));
}

TEST_F(ScrollWgt, ButtonHeldNearTheEdgeScrollsTenPixelsEvery30Ms)
{
    showWithViewport(200, 100);
    w.resizeContents(1000, 1000);
    w.setContentsPos(500, 0);
    w.updateScrollBars();
    QWidget* v = w.viewport();
    const QPoint near(5, 50);
    ASSERT_NO_FATAL_FAILURE(pointerTo(v->mapToGlobal(near)));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(near), QPointF(v->mapToGlobal(near)), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(near), QPointF(v->mapToGlobal(near)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v, &move);
    ASSERT_TRUE(w.isAutoScrolling());

    QElapsedTimer clock;
    clock.start();
    w.moves.clear();
    // The timer's pace is the behaviour: three steps take at least two of its 30 ms intervals.
    EXPECT_TRUE(vqt_test::waitFor([&] { return w.contentsPos().x() <= 470; }));
    const int steps = (500 - w.contentsPos().x()) / 10;
    EXPECT_EQ((500 - w.contentsPos().x()) % 10, 0);
    EXPECT_GE(steps, 1);
    EXPECT_LE(steps, clock.elapsed() / 30 + 1);
    EXPECT_EQ(w.contentsPos().y(), 0);
    EXPECT_EQ(w.horizontalBar()->value(), w.contentsPos().x());
    // Each step tells the move handler the cursor is still there, with the button held.
    ASSERT_GE(w.moves.size(), size_t(steps));
    EXPECT_EQ(w.moves.back(), near);

    // Back inside the 20-pixel band: the next tick stops.
    ASSERT_NO_FATAL_FAILURE(pointerTo(v->mapToGlobal(QPoint(100, 50))));
    EXPECT_TRUE(vqt_test::waitFor([&] { return !w.isAutoScrolling(); }));
    // The stopped timer fires no more: what is left to deliver brings no step.
    const QPoint stopped = w.contentsPos();
    vqt_test::settle();
    EXPECT_FALSE(w.isAutoScrolling());
    EXPECT_EQ(w.contentsPos(), stopped);
}

TEST_F(ScrollWgt, ArrowKeysMoveByTheLineStepAndReportTheCursor)
{
    showWithViewport(200, 100);
    w.resizeContents(1000, 1000);
    w.updateScrollBars();
    QWidget* v = w.viewport();
    v->setFocus();
    ASSERT_NO_FATAL_FAILURE(pointerTo(v->mapToGlobal(QPoint(60, 40))));
    w.moves.clear();
    QTest::keyClick(v, Qt::Key_Right);
    EXPECT_EQ(w.contentsPos(), QPoint(20, 0));
    ASSERT_EQ(w.moves.size(), 1u);
    EXPECT_EQ(w.moves.back(), QPoint(60, 40));
    QTest::keyClick(v, Qt::Key_Down);
    QTest::keyClick(v, Qt::Key_Down);
    QTest::keyClick(v, Qt::Key_Left);
    QTest::keyClick(v, Qt::Key_Up);
    EXPECT_EQ(w.contentsPos(), QPoint(0, 20));
    EXPECT_EQ(w.moves.size(), 5u);
}

TEST_F(ScrollWgt, AnchoredResizeKeepsThePointUnderTheAnchor)
{
    showWithViewport(50, 50);
    w.resizeContents(100, 100);
    w.resizeContentsAnchored(QSize(200, 200), QPoint(10, 10));
    EXPECT_EQ(w.contentsPos(), QPoint(10, 10));
    EXPECT_EQ(w.contentsSize(), QSize(200, 200));
    EXPECT_EQ(w.horizontalBar()->value(), 10);
    EXPECT_TRUE(w.viewport()->updatesEnabled());
    // Halving about the middle of the view: contents point 125 stays at viewport point 25.
    w.setContentsPos(100, 100);
    w.resizeContentsCentred(QSize(100, 100));
    EXPECT_EQ(w.contentsPos(), QPoint(38, 38));
}

// Without contents before (the initial -1 x -1, or 0 x 0) the first display starts at the top left.
TEST_F(ScrollWgt, AnchoredResizeFromNoContentsStartsAtTheTopLeft)
{
    showWithViewport(50, 50);
    for (const QSize old : { QSize(-1, -1), QSize(0, 0) }) {
        w.resizeContents(old.width(), old.height());
        w.resizeContentsAnchored(QSize(400, 300), QPoint(25, 25));
        EXPECT_EQ(w.contentsPos(), QPoint(0, 0));
    }
}

} // namespace
