// The manual calibration tool in the running window's calibrate step, driven by real clicks, Ctrl
// drags and keys on the work view over a rendered photograph of the printed pattern: points at the
// discs' ellipse centres (cv2.fitEllipse) with the ellipse drawn on the canvas, removal by
// distance, drags and Escape, the actions in the Tools menu, the ToolActions bar and the context
// menu, and the pipeline's calibration running while points change and the overlay repaints.
#include "apps/vyk3d/vyk3d/calibtools/calib_overlay.h"
#include "apps/vyk3d/vyk3d/calibtools/manual_calib_tool.h"
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/worker_thread.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/hooks/actions.h"
#include "apps/vyk3d/vyk3d/tests/frame_test_support.h"
#include "apps/vyk3d/vyk3d/tests/main_window_fixture.h"
#include "apps/vyk3d/vyk3d/workview/calib_canvas.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "calibration/conic.h"
#include "calibtools_test_support.h"
#include "libvqt/vqt/action.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/settings.h"
#include "libvyk/array.h"

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTest>
#include <QToolBar>

#include <cmath>
#include <memory>
#include <vector>

using namespace calibtools_test;

namespace {

class CalibStep : public frame_test::MainWindowTest
{
protected:
    CalibStep()
        : MainWindowTest(frame_test::WindowSetup().sized(QSize(1300, 1000)))
    {
    }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MainWindowTest::SetUp());
        doc->addImage(QImage(dataPath("pattern_photo.png")), QStringLiteral("pattern"));
        doc->imageList()->setCurrent(0);
        doc->setStep(1);
        view = window->getWorkView();
        ASSERT_TRUE(view);
        settle();
        doc->setZoom(1.0f);
        settle();
        ASSERT_EQ(view->zoom(), 1.0);
        ASSERT_EQ(window->tools(1).size(), 1);
        tool = dynamic_cast<VManualCalibTool*>(window->tools(1)[0]);
        ASSERT_TRUE(tool);
        ASSERT_EQ(static_cast<VWorkTool*>(view->tool()), static_cast<VWorkTool*>(tool));
        ASSERT_TRUE(view->isVisible());
        // Whatever the pipeline made of the photograph meanwhile, start without a record: the
        // document's Calibrate drops it.
        waitForPipeline();
        doc->recalibrate();
    }

    static void settle() { frame_test::settle(); }
    // Until the pipeline gave the image a record (calibrated or not).
    void waitForPipeline()
    {
        EXPECT_TRUE(frame_test::waitFor([&] {
            VCalib* calib = image()->calib();
            const bool done = calib->camera() != nullptr;
            calib->unlock();
            return done;
        })) << "the pipeline made no record";
    }

    // Until the worker ran two whole passes after the call and their results arrived: its
    // calibration of the points as they are now is applied then, and cannot come after a record
    // the test sets.
    void awaitPipeline()
    {
        VWorkerThread* worker = doc->workerThread();
        const uint64_t start = worker->activity().passes;
        EXPECT_TRUE(frame_test::waitFor([&] { return worker->activity().passes >= start + 2; }))
            << "the worker ran no pass";
        settle();
    }

    Vyk3dApp::IImage* image() const { return doc->imageList()->current(); }
    std::vector<VykVec2> points() const
    {
        std::vector<VykVec2> out;
        VCalib* calib = image()->calib();
        if (const VykArray* a = calib->points())
            out.assign(static_cast<const VykVec2*>(a->data), static_cast<const VykVec2*>(a->data) + a->count);
        calib->unlock();
        return out;
    }
    size_t ellipseCount() const
    {
        VCalib* calib = image()->calib();
        const VykArray* a = calib->correspondences();
        const size_t n = a ? size_t(a->count) : 0;
        calib->unlock();
        return n;
    }
    // A calibrated record given by hand, inside a bracket of the calibration as the document sets
    // a record: the pipeline may be calibrating the photograph meanwhile.
    void setCalibrated()
    {
        {
            VChangeBracket change(doc, VChangeCalibration);
            VCalib* calib = image()->calib();
            calib->setCamera(loadProjection().record());
            calib->unlock();
        }
        ASSERT_TRUE(image()->isCalibrated());
    }

    // The viewport position of an image pixel.
    QPoint at(int x, int y) const { return view->contentsToViewport(view->canvasToZoomed(QPoint(x, y))); }
    void click(int x, int y) { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(x, y)); }
    void moveWithCtrl(int x, int y)
    {
        const QPoint p = at(x, y);
        QMouseEvent move(QEvent::MouseMove, p, view->viewport()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
            Qt::ControlModifier);
        QApplication::sendEvent(view->viewport(), &move);
    }

    VWorkView* view = nullptr;
    VManualCalibTool* tool = nullptr;
};

QToolBar* toolBarNamed(VMainWindow* window, const char* labelKey)
{
    for (QToolBar* bar : window->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (bar->windowTitle() == Vqt::translate(labelKey))
            return bar;
    }
    return nullptr;
}

QMenu* menuNamed(VMainWindow* window, const char* titleKey)
{
    const QString title = Vqt::translate(titleKey);
    for (QAction* entry : window->menuBar()->actions()) {
        if (entry->menu() && entry->text() == title)
            return entry->menu();
    }
    return nullptr;
}

TEST_F(CalibStep, ClicksPlaceDiscCentresAndRemoveNearPoints)
{
    // Manual calibration off: a click places nothing.
    click(300, 250);
    EXPECT_TRUE(points().empty());
    tool->manualAction()->trigger();
    ASSERT_TRUE(tool->manualAction()->isChecked());
    setCalibrated();

    const DiscEllipse d = loadDiscs()[8];
    click(int(std::round(d.x)) - 2, int(std::round(d.y)) + 3);
    settle();
    std::vector<VykVec2> now = points();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NEAR(now[0].x, d.x, 0.5);
    EXPECT_NEAR(now[0].y, d.y, 0.5);
    EXPECT_EQ(ellipseCount(), 1u);
    EXPECT_FALSE(image()->isCalibrated());

    // The canvas shows the ellipse in red: the outline crosses the row through its centre at the
    // ends of its extent, with no red inside.
    view->viewport()->repaint();
    const QImage shown = view->viewport()->grab().toImage();
    const QPoint c = at(int(now[0].x), int(now[0].y));
    int redColumns = 0;
    for (int dx = -20; dx <= 20; ++dx) {
        const QColor pixel = shown.pixelColor(c.x() + dx, c.y() - 5);
        if (pixel == QColor(255, 0, 0))
            ++redColumns;
    }
    EXPECT_GE(redColumns, 2);

    // Removal within 6 pixels in both directions; 7 away adds a point.
    const VykVec2 p = now[0];
    click(int(std::floor(p.x)) + 6, int(std::floor(p.y)) - 6 + 1);
    EXPECT_TRUE(points().empty());
    EXPECT_EQ(ellipseCount(), 0u);
    const VykVec2 paper { 301, 254 };
    click(301, 254);
    ASSERT_EQ(points().size(), 1u);
    click(301 + 7, 254);
    EXPECT_EQ(points().size(), 2u);
    click(301, 254 - 7 - 1);
    EXPECT_EQ(points().size(), 3u);
    click(int(paper.x) - 6, int(paper.y) + 6);
    now = points();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].x, 308);
}

TEST_F(CalibStep, CtrlDragMovesAPointAndEscapeBringsItBack)
{
    tool->manualAction()->trigger();
    click(301, 254);
    ASSERT_EQ(points().size(), 1u);
    awaitPipeline();
    setCalibrated();
    QWidget* vp = view->viewport();

    // Ctrl: the pointing hand over the point; a drag released at its start keeps the calibration.
    QTest::keyPress(vp, Qt::Key_Control);
    moveWithCtrl(303, 255);
    EXPECT_EQ(vp->cursor().shape(), Qt::PointingHandCursor);
    QTest::mousePress(vp, Qt::LeftButton, Qt::ControlModifier, at(301, 254));
    EXPECT_TRUE(tool->isDragging());
    // The point stays in the calibration until the drop moves it.
    EXPECT_EQ(points().size(), 1u);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ControlModifier, at(301, 254));
    ASSERT_EQ(points().size(), 1u);
    EXPECT_TRUE(image()->isCalibrated());

    // Escape during a drag: the point returns, still calibrated. (The button then comes up outside
    // the photograph, where a release places nothing.)
    QTest::mousePress(vp, Qt::LeftButton, Qt::ControlModifier, at(300, 253));
    moveWithCtrl(340, 270);
    EXPECT_TRUE(tool->isDragging());
    QTest::keyClick(vp, Qt::Key_Escape);
    EXPECT_FALSE(tool->isDragging());
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ControlModifier, at(850, 270));
    std::vector<VykVec2> now = points();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].x, 301);
    EXPECT_EQ(now[0].y, 254);
    EXPECT_TRUE(image()->isCalibrated());

    // A drag to another place moves the point and uncalibrates the image. The point keeps its
    // offset from the cursor: grabbed one pixel left of and two above the press, it lands so.
    QTest::mousePress(vp, Qt::LeftButton, Qt::ControlModifier, at(302, 256));
    moveWithCtrl(340, 270);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ControlModifier, at(340, 270));
    now = points();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].x, 339);
    EXPECT_EQ(now[0].y, 268);
    EXPECT_FALSE(image()->isCalibrated());
    QTest::keyRelease(vp, Qt::Key_Control);
    EXPECT_TRUE(tool->isNormalMode());
}

// The viewport's area painted while it watches.
class PaintedArea : public QObject
{
public:
    explicit PaintedArea(QWidget* widget)
        : widget_(widget)
    {
        widget_->installEventFilter(this);
    }
    ~PaintedArea() override { widget_->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

    QRegion region;

private:
    QWidget* widget_;
};

// While a point is dragged the canvas draws it where the cursor (with the offset of the grab) would
// drop it, without the ellipse the drop takes away, and repaints both places as the cursor moves;
// the document keeps the point, its ellipse and the calibration until the drop. Escape puts the
// drawing back at the start.
TEST_F(CalibStep, ADraggedPointIsDrawnAtTheCursorUntilTheDrop)
{
    tool->manualAction()->trigger();
    const DiscEllipse disc = loadDiscs()[8];
    click(int(std::round(disc.x)), int(std::round(disc.y)));
    ASSERT_EQ(points().size(), 1u);
    ASSERT_EQ(ellipseCount(), 1u);
    awaitPipeline();
    setCalibrated();
    settle();
    auto* canvas = dynamic_cast<VCalibCanvas*>(view->canvas());
    ASSERT_TRUE(canvas);
    QWidget* vp = view->viewport();

    const VykVec2 start = points()[0];
    // Pressed one pixel off the point; the cursor then moves by (60, 30).
    const int px = int(std::round(start.x)) + 1, py = int(std::round(start.y)) - 1;
    const VykVec2 to { start.x + 60, start.y + 30 };
    auto viewOf = [](const VykVec2& p) { return QPoint(int(p.x + 0.5), int(p.y + 0.5)); };
    // The manual point's lines in the canvas overlay, in the colour of a calibrated image.
    auto overlayLines = [&](const QColor& colour) {
        RecordingDevice device;
        QPainter painter(&device);
        VCalibOverlay::paintCanvas(canvas, &painter);
        painter.end();
        return device.linesOf(colour);
    };
    const QColor yellow(255, 255, 0);
    auto yellowPixelsAround = [&](const VykVec2& p) {
        const QImage shown = vp->grab().toImage();
        const QPoint c = view->contentsToViewport(viewOf(p));
        int n = 0;
        for (int y = c.y() - 20; y <= c.y() + 20; ++y)
            for (int x = c.x() - 20; x <= c.x() + 20; ++x)
                n += shown.pixelColor(x, y) == yellow;
        return n;
    };
    ASSERT_GT(yellowPixelsAround(start), 0);

    QTest::keyPress(vp, Qt::Key_Control);
    QTest::mousePress(vp, Qt::LeftButton, Qt::ControlModifier, at(px, py));
    ASSERT_TRUE(tool->isDragging());
    {
        PaintedArea painted(vp);
        moveWithCtrl(px + 60, py + 30);
        EXPECT_TRUE(painted.region.contains(at(int(start.x), int(start.y)))) << "the start is not repainted";
        EXPECT_TRUE(painted.region.contains(at(int(to.x), int(to.y)))) << "the drop place is not repainted";
    }
    std::vector<DrawnLine> lines = overlayLines(yellow);
    EXPECT_EQ(crossesAt(lines, viewOf(to), 16), 2);
    EXPECT_EQ(lines.size(), 4u) << "drawn at the start, or with the ellipse the drop takes away";
    EXPECT_EQ(yellowPixelsAround(start), 0);
    ASSERT_EQ(points().size(), 1u);
    EXPECT_EQ(points()[0].x, start.x);
    EXPECT_EQ(points()[0].y, start.y);
    EXPECT_EQ(ellipseCount(), 1u);
    EXPECT_TRUE(image()->isCalibrated());

    // Escape: drawn at the start again, with its ellipse. (The button comes up outside the
    // photograph, where a release places nothing.)
    {
        PaintedArea painted(vp);
        QTest::keyClick(vp, Qt::Key_Escape);
        EXPECT_TRUE(painted.region.contains(at(int(to.x), int(to.y))));
    }
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ControlModifier, at(850, 270));
    lines = overlayLines(yellow);
    EXPECT_EQ(crossesAt(lines, viewOf(start), 16), 2);
    EXPECT_EQ(lines.size(), 44u);
    EXPECT_GT(yellowPixelsAround(start), 0);

    // The drop moves the point there in the document as well; uncalibrated, it is drawn red.
    QTest::mousePress(vp, Qt::LeftButton, Qt::ControlModifier, at(px, py));
    ASSERT_TRUE(tool->isDragging());
    moveWithCtrl(px + 60, py + 30);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ControlModifier, at(px + 60, py + 30));
    QTest::keyRelease(vp, Qt::Key_Control);
    ASSERT_EQ(points().size(), 1u);
    EXPECT_EQ(points()[0].x, to.x);
    EXPECT_EQ(points()[0].y, to.y);
    EXPECT_EQ(ellipseCount(), 0u);
    EXPECT_FALSE(image()->isCalibrated());
    lines = overlayLines(QColor(255, 0, 0));
    EXPECT_EQ(crossesAt(lines, viewOf(to), 16), 2);
    EXPECT_EQ(lines.size(), 4u);
}

TEST_F(CalibStep, ActionsInMenusBarsAndFollowingTheImage)
{
    QMenu* tools = menuNamed(window.get(), "GUI_Menubar:Tools_PUT");
    ASSERT_TRUE(tools);
    QStringList names;
    for (QAction* a : tools->actions())
        names << (qobject_cast<VqtAction*>(a)
                ? QString::fromLatin1(qobject_cast<VqtAction*>(a)->actionName()).remove("ACN_")
                : QString());
    const int all = names.indexOf("CalibrateAll");
    ASSERT_GE(all, 0);
    EXPECT_EQ(names.mid(all, 3), QStringList({ "CalibrateAll", "ManualCalib", "Calibrate" }));
    EXPECT_EQ(tools->actions()[all + 1], tool->manualAction());

    QToolBar* bar = toolBarNamed(window.get(), "GUI_Toolbars:ToolActions");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->actions(), QList<QAction*>({ tool->manualAction(), tool->calibrateAction() }));

    QMenu menu;
    tool->contextMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 4);
    EXPECT_EQ(menu.actions()[2], window->action(CalibrateAll));
    EXPECT_TRUE(menu.actions()[3]->isSeparator());

    // ManualCalib follows the image's flag through the window's state updates.
    EXPECT_FALSE(tool->manualAction()->isChecked());
    doc->setManualCalibration(image(), true);
    window->updateStates();
    EXPECT_TRUE(tool->manualAction()->isChecked());
    EXPECT_TRUE(tool->manualAction()->isEnabled());
    EXPECT_TRUE(tool->calibrateAction()->isEnabled());

    // Calibrate asks the document to calibrate the image again: its record is dropped.
    setCalibrated();
    tool->calibrateAction()->trigger();
    EXPECT_FALSE(image()->isCalibrated());

    doc->clear();
    settle();
    window->updateStates();
    EXPECT_FALSE(tool->manualAction()->isChecked());
    EXPECT_FALSE(tool->manualAction()->isEnabled());
    EXPECT_FALSE(tool->calibrateAction()->isEnabled());
}

// The pipeline calibrates the image on its thread while points come and go and the overlay
// repaints: neither side waits for the other for good.
TEST_F(CalibStep, PointChangesWhileThePipelineCalibrates)
{
    tool->manualAction()->trigger();
    const std::vector<DiscEllipse> discs = loadDiscs();
    QWidget* vp = view->viewport();
    // At least three rounds, and as many more as three seconds take.
    QElapsedTimer timer;
    timer.start();
    int round = 0;
    while (round < 3 || timer.elapsed() < 3000) {
        doc->recalibrate();
        for (size_t i = size_t(round % 3); i < discs.size(); i += 3)
            click(int(std::round(discs[i].x)), int(std::round(discs[i].y)));
        vp->repaint();
        QTest::keyPress(vp, Qt::Key_Control);
        const VykVec2 first = points().empty() ? VykVec2 { 301, 254 } : points()[0];
        QTest::mousePress(vp, Qt::LeftButton, Qt::ControlModifier, at(int(first.x), int(first.y)));
        moveWithCtrl(int(first.x) + 3, int(first.y) + 2);
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::ControlModifier, at(int(first.x) + 3, int(first.y) + 2));
        QTest::keyRelease(vp, Qt::Key_Control);
        vp->repaint();
        QCoreApplication::processEvents();
        ++round;
    }
    EXPECT_GT(round, 2);
    EXPECT_FALSE(tool->isDragging());
    // Every disc was clicked on an even number of rounds or not: the list is consistent.
    EXPECT_LE(points().size(), discs.size() + 1);
}

} // namespace
