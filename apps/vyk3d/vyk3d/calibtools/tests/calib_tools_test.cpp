// The calibration tools on a work view with a calibration canvas (offscreen): the point operations
// on the current image's calibration (near square, first point wins, ellipse centres, uncalibrating),
// drags and Escape, the modes and cursors, the actions and their change brackets; and the overlay's
// drawing on a recording device: crosses, colours, corner numbers, axes, point-pair arrows against
// the camera's projection (cv2.projectPoints), ellipse pairs, labels and damaged positions.
#include "apps/vyk3d/vyk3d/calibtools/calib_overlay.h"
#include "apps/vyk3d/vyk3d/calibtools/manual_calib_tool.h"
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/worker_thread.h"
#include "apps/vyk3d/vyk3d/tests/frame_test_support.h"
#include "apps/vyk3d/vyk3d/workview/calib_canvas.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "calibration/conic.h"
#include "calibration/pattern_model.h"
#include "calibration/tests/pattern_photo.h"
#include "calibtools_test_support.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/array.h"
#include "libvyk/stream_memory.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace calibtools_test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class CalibSetup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame_test::loadApplication();
        view = std::make_unique<VWorkView>(&document);
        canvas = new VCalibCanvas(view.get(), "calibCanvas");
        document.imageList()->currentImageChangedSignal()->connect(
            static_cast<VImageCanvas*>(canvas), &VImageCanvas::setImage);
        view->setCanvas(canvas);
        view->resize(600, 500);
        document.addImage(QImage(dataPath("pattern_photo.png")), QStringLiteral("pattern"));
        document.imageList()->setCurrent(0);
        ASSERT_TRUE(image());
        ASSERT_EQ(image()->width(), 800);
        tool = std::make_unique<VManualCalibTool>(&document, nullptr, canvas, view.get());
    }

    void TearDown() override
    {
        tool.reset();
        document.clear();
    }

    Vyk3dApp::IImage* image() const { return document.imageList()->current(); }

    // The manual points, read under the calibration's lock.
    std::vector<VykVec2> points() const
    {
        std::vector<VykVec2> out;
        VCalib* calib = image()->calib();
        if (const VykArray* a = calib->points())
            out.assign(static_cast<const VykVec2*>(a->data), static_cast<const VykVec2*>(a->data) + a->count);
        calib->unlock();
        return out;
    }
    std::vector<VykEllipse> ellipses() const
    {
        std::vector<VykEllipse> out;
        VCalib* calib = image()->calib();
        if (const VykArray* a = calib->correspondences())
            out.assign(
                static_cast<const VykEllipse*>(a->data), static_cast<const VykEllipse*>(a->data) + a->count);
        calib->unlock();
        return out;
    }
    // Manual calibration on, the given points, and a calibrated camera record.
    void prepare(std::initializer_list<VykVec2> at, bool calibrated = true)
    {
        image()->setManualCalib(true);
        VCalib* calib = image()->calib();
        for (const VykVec2& p : at)
            calib->addPoint(p, 0.0);
        if (calibrated)
            calib->setCamera(loadProjection().record());
        calib->unlock();
        ASSERT_EQ(image()->isCalibrated(), calibrated);
    }

    // Mouse events in contents coordinates, as the view hands them to its tool.
    static QMouseEvent mouse(QEvent::Type type, QPointF at, Qt::KeyboardModifiers mods = {},
        Qt::MouseButton button = Qt::LeftButton)
    {
        return QMouseEvent(type, at, at, button,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), mods);
    }
    void press(QPointF at, Qt::KeyboardModifiers mods = {})
    {
        QMouseEvent e = mouse(QEvent::MouseButtonPress, at, mods);
        tool->mousePress(&e);
    }
    void release(QPointF at, Qt::KeyboardModifiers mods = {})
    {
        QMouseEvent e = mouse(QEvent::MouseButtonRelease, at, mods);
        tool->mouseRelease(&e);
    }
    void click(QPointF at)
    {
        press(at);
        release(at);
    }
    Qt::CursorShape moveTo(QPointF at, Qt::KeyboardModifiers mods = {})
    {
        QMouseEvent e(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, mods);
        tool->mouseMove(&e);
        return view->viewport()->cursor().shape();
    }
    void ctrlKey(bool down)
    {
        QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Control,
            down ? Qt::ControlModifier : Qt::NoModifier);
        if (down)
            tool->keyPress(&e);
        else
            tool->keyRelease(&e);
    }

    VDocument document;
    std::unique_ptr<VWorkView> view;
    VCalibCanvas* canvas = nullptr;
    std::unique_ptr<VManualCalibTool> tool;
};

// A free place on the paper between discs (no disc under it).
const VykVec2 kPaper { 301.0, 254.0 };

TEST_F(CalibSetup, ClickNearAPointRemovesItElseAddsOne)
{
    struct Case {
        double dx, dy;
        bool removes;
    };
    const Case cases[] = { { 0, 0, true }, { 6, 6, true }, { -6, 6, true }, { 6, -6, true }, { 7, 0, false },
        { 0, -7, false }, { 6.5, 0, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        prepare({ kPaper });
        click(QPointF(kPaper.x + c.dx, kPaper.y + c.dy));
        const std::vector<VykVec2> now = points();
        EXPECT_EQ(now.size(), c.removes ? 0u : 2u);
        if (!c.removes) {
            // Paper under the click: no ellipse, the point lies at the click.
            EXPECT_DOUBLE_EQ(now[1].x, kPaper.x + c.dx);
            EXPECT_DOUBLE_EQ(now[1].y, kPaper.y + c.dy);
        }
        EXPECT_FALSE(image()->isCalibrated());
        image()->setManualCalib(false);
    }
}

TEST_F(CalibSetup, OfTwoClosePointsTheFirstGoes)
{
    prepare({ { 150, 133 }, { 153, 136 } });
    click(QPointF(152, 134));
    const std::vector<VykVec2> now = points();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].x, 153);
    EXPECT_EQ(now[0].y, 136);
}

TEST_F(CalibSetup, ClickOnADiscPlacesThePointAtTheEllipseCentre)
{
    prepare({}, false);
    const std::vector<DiscEllipse> discs = loadDiscs();
    ASSERT_EQ(discs.size(), 24u);
    int placed = 0;
    for (size_t i = 0; i < discs.size(); i += 3) {
        const DiscEllipse& d = discs[i];
        SCOPED_TRACE(i);
        // Off the centre, inside the disc.
        click(QPointF(std::round(d.x) + 3, std::round(d.y) - 2));
        const std::vector<VykVec2> now = points();
        ASSERT_EQ(int(now.size()), ++placed);
        EXPECT_NEAR(now.back().x, d.x, 0.5);
        EXPECT_NEAR(now.back().y, d.y, 0.5);
        const std::vector<VykEllipse> stored = ellipses();
        ASSERT_EQ(int(stored.size()), placed);
        EXPECT_EQ(stored.back().centre.x, now.back().x);
        EXPECT_EQ(stored.back().centre.y, now.back().y);
        // Semi-axes against fitEllipse's full axes.
        EXPECT_NEAR(stored.back().axes.x + stored.back().axes.y, (d.a + d.b) / 2, 1.5);
    }
    // A click on a placed point removes it with its ellipse.
    const VykVec2 last = points().back();
    click(QPointF(last.x + 1, last.y));
    EXPECT_EQ(int(points().size()), placed - 1);
    EXPECT_EQ(int(ellipses().size()), placed - 1);
}

// The point keeps its offset from the pointer through the drag: a release where the press was
// leaves it, and the calibration, where they were.
TEST_F(CalibSetup, DragMovesThePointAndUncalibratesOnlyWhenItMoved)
{
    struct Case {
        QPointF to; // the release; the press is 3 right of and 4 above the point
        bool calibratedAfter;
    };
    for (const Case& c :
        { Case { { 304, 250 }, true }, Case { { 170, 140 }, false }, Case { { 900, -40 }, false } }) {
        SCOPED_TRACE(c.to.x());
        prepare({ kPaper });
        ctrlKey(true);
        EXPECT_FALSE(tool->isNormalMode());
        press(QPointF(kPaper.x + 3, kPaper.y - 4), Qt::ControlModifier);
        ASSERT_TRUE(tool->isDragging());
        // The point and the calibration stay until the drop.
        ASSERT_EQ(points().size(), 1u);
        EXPECT_EQ(points()[0].x, kPaper.x);
        EXPECT_TRUE(image()->isCalibrated());
        release(c.to, Qt::ControlModifier);
        EXPECT_FALSE(tool->isDragging());
        const std::vector<VykVec2> now = points();
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(now[0].x, c.to.x() - 3);
        EXPECT_EQ(now[0].y, c.to.y() + 4);
        EXPECT_EQ(image()->isCalibrated(), c.calibratedAfter);
        ctrlKey(false);
        image()->setManualCalib(false);
    }
}

TEST_F(CalibSetup, EscapeLeavesTheDraggedPointWithItsEllipse)
{
    prepare({}, false);
    const DiscEllipse d = loadDiscs()[7];
    click(QPointF(std::round(d.x), std::round(d.y)));
    ASSERT_EQ(ellipses().size(), 1u);
    const VykVec2 start = points()[0];
    VCalib* calib = image()->calib();
    calib->setCamera(loadProjection().record());
    calib->unlock();
    ASSERT_TRUE(image()->isCalibrated());

    ctrlKey(true);
    press(QPointF(start.x + 2, start.y + 2), Qt::ControlModifier);
    ASSERT_TRUE(tool->isDragging());
    EXPECT_EQ(ellipses().size(), 1u);
    tool->reset();
    EXPECT_FALSE(tool->isDragging());
    EXPECT_FALSE(tool->isNormalMode());
    ASSERT_EQ(points().size(), 1u);
    EXPECT_EQ(points()[0].x, start.x);
    EXPECT_EQ(points()[0].y, start.y);
    EXPECT_EQ(ellipses().size(), 1u);
    EXPECT_TRUE(image()->isCalibrated());

    // A drop elsewhere moves the point without its ellipse.
    press(QPointF(start.x, start.y), Qt::ControlModifier);
    release(QPointF(start.x + 40, start.y), Qt::ControlModifier);
    ASSERT_EQ(points().size(), 1u);
    EXPECT_EQ(points()[0].x, start.x + 40);
    EXPECT_TRUE(ellipses().empty());
    EXPECT_FALSE(image()->isCalibrated());
}

// Sixteen marks of the pattern where a camera sees them: manual points that calibrate the image.
std::vector<VykVec2> patternMarks(int width, int height)
{
    const pattern_photo::Camera cam = { width, height, 0.875 * width, 720.0, -110.0, 48.0, 0.0, { -5, 5 } };
    const pattern_photo::Truth truth = pattern_photo::make_truth(cam);
    std::vector<VykVec2> marks;
    for (int i = 0; i < 16; ++i)
        marks.push_back(pattern_photo::project(truth, vyk_pattern_init_marks()[i]));
    return marks;
}

// The image's calibration is made again (no record) and the pipeline calibrates it while a point
// is dragged: the calibration it makes has the dragged point among its pairs, and a drop where the
// drag began keeps it.
TEST_F(CalibSetup, ACalibrationMadeDuringADragHasTheDraggedPoint)
{
    const std::vector<VykVec2> marks = patternMarks(image()->width(), image()->height());
    image()->setManualCalib(true);
    {
        VLocked calib(image()->calib());
        for (const VykVec2& p : marks)
            calib->addPoint(p, 0.0);
        ASSERT_EQ(calib->camera(), nullptr);
    }
    const VykVec2 dragged = marks[5];
    ctrlKey(true);
    press(QPointF(dragged.x + 1, dragged.y - 1), Qt::ControlModifier);
    ASSERT_TRUE(tool->isDragging());
    document.workerThread()->setTarget(3);
    ASSERT_TRUE(vqt_test::waitFor([&] { return VLocked(image()->calib())->camera() != nullptr; }));
    release(QPointF(dragged.x + 1, dragged.y - 1), Qt::ControlModifier);
    EXPECT_FALSE(tool->isDragging());
    document.workerThread()->setTarget(0);

    EXPECT_TRUE(image()->isCalibrated());
    VLocked calib(image()->calib());
    const VykCalib* record = calib->camera();
    ASSERT_NE(record, nullptr);
    bool paired = false;
    for (int i = 0; i < record->pair_count; ++i)
        paired = paired || (record->pair_image[i].x == dragged.x && record->pair_image[i].y == dragged.y);
    EXPECT_TRUE(paired) << "calibrated from the points without the dragged one";
}

// A drag that ends where it began, by a release there, by Escape or by the tool going: the points,
// their order, their ellipses and the calibration record are those before the drag.
TEST_F(CalibSetup, ADragEndingWhereItBeganChangesNothing)
{
    const std::vector<DiscEllipse> discs = loadDiscs();
    const struct {
        const char* how;
        std::function<void(VykVec2)> end;
    } cases[] = {
        { "release where the press was",
            [this](VykVec2 p) { release(QPointF(p.x + 2, p.y - 2), Qt::ControlModifier); } },
        { "Escape", [this](VykVec2) { tool->reset(); } },
        { "tool destroyed", [this](VykVec2) { tool.reset(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        prepare({}, false);
        for (size_t i : { 2u, 9u, 15u })
            click(QPointF(std::round(discs[i].x), std::round(discs[i].y)));
        ASSERT_EQ(ellipses().size(), 3u);
        {
            VLocked calib(image()->calib());
            calib->setCamera(loadProjection().record());
        }
        const std::vector<VykVec2> before = points();
        const std::vector<VykEllipse> ellipsesBefore = ellipses();
        const VykCalib* record = VLocked(image()->calib())->camera();
        const size_t bracketsBefore = document.workerThread()->changeBitsLog().size();

        ctrlKey(true);
        press(QPointF(before[0].x + 2, before[0].y - 2), Qt::ControlModifier);
        ASSERT_TRUE(tool->isDragging());
        c.end(before[0]);

        const std::vector<VykVec2> now = points();
        ASSERT_EQ(now.size(), before.size());
        for (size_t i = 0; i < now.size(); ++i) {
            EXPECT_EQ(now[i].x, before[i].x) << i;
            EXPECT_EQ(now[i].y, before[i].y) << i;
        }
        const std::vector<VykEllipse> ellipsesNow = ellipses();
        ASSERT_EQ(ellipsesNow.size(), ellipsesBefore.size());
        EXPECT_EQ(
            std::memcmp(ellipsesNow.data(), ellipsesBefore.data(), sizeof(VykEllipse) * ellipsesNow.size()),
            0);
        EXPECT_EQ(VLocked(image()->calib())->camera(), record) << "the record was replaced";
        EXPECT_TRUE(image()->isCalibrated());
        EXPECT_EQ(document.workerThread()->changeBitsLog().size(), bracketsBefore)
            << "a change was announced";
        if (!tool)
            tool = std::make_unique<VManualCalibTool>(&document, nullptr, canvas, view.get());
        ctrlKey(false);
        image()->setManualCalib(false);
    }
}

// A second press during a drag takes no second point for the drag.
TEST_F(CalibSetup, PressDuringADragIsIgnored)
{
    prepare({ kPaper, { 250, 200 } });
    ctrlKey(true);
    press(QPointF(kPaper.x, kPaper.y), Qt::ControlModifier);
    ASSERT_TRUE(tool->isDragging());
    press(QPointF(250, 200), Qt::ControlModifier);
    EXPECT_EQ(points().size(), 2u);
    release(QPointF(160, 160), Qt::ControlModifier);
    EXPECT_FALSE(tool->isDragging());
    const std::vector<VykVec2> now = points();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].x, 250);
    EXPECT_EQ(now[1].x, 160);
}

// The Ctrl key went to another widget (the image list had the focus) and the mouse did not move
// between key and press: the press with Ctrl still drags the point, and never removes it.
TEST_F(CalibSetup, ACtrlPressOnAPointDragsWithoutAMoveOrKeyBeforeIt)
{
    prepare({ kPaper });
    tool->activate();
    ASSERT_TRUE(tool->isNormalMode());
    press(QPointF(kPaper.x + 2, kPaper.y + 1), Qt::ControlModifier);
    ASSERT_TRUE(tool->isDragging());
    release(QPointF(kPaper.x + 2, kPaper.y + 1), Qt::ControlModifier);
    ASSERT_EQ(points().size(), 1u);
    EXPECT_EQ(points()[0].x, kPaper.x);
    EXPECT_EQ(points()[0].y, kPaper.y);
    EXPECT_TRUE(image()->isCalibrated());

    tool->activate();
    press(QPointF(kPaper.x, kPaper.y), Qt::ControlModifier);
    ASSERT_TRUE(tool->isDragging());
    release(QPointF(200, 200), Qt::ControlModifier);
    ASSERT_EQ(points().size(), 1u);
    EXPECT_EQ(points()[0].x, 200);
    EXPECT_FALSE(image()->isCalibrated());
}

TEST_F(CalibSetup, CursorsFollowModeAndPosition)
{
    prepare({ kPaper });
    tool->activate();
    struct Case {
        QPointF at;
        Qt::KeyboardModifiers mods;
        Qt::CursorShape shape;
    };
    const Case cases[] = {
        { { kPaper.x + 5, kPaper.y }, {}, Qt::ArrowCursor },
        { { 300, 300 }, {}, Qt::CrossCursor },
        { { 800, 100 }, {}, Qt::ForbiddenCursor },
        { { 100, -1 }, {}, Qt::ForbiddenCursor },
        { { kPaper.x - 6, kPaper.y + 6 }, Qt::ControlModifier, Qt::PointingHandCursor },
        { { 300, 300 }, Qt::ControlModifier, Qt::ForbiddenCursor },
        { { kPaper.x, kPaper.y }, {}, Qt::ArrowCursor },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.x());
        EXPECT_EQ(moveTo(c.at, c.mods), c.shape);
        EXPECT_EQ(tool->isNormalMode(), !(c.mods & Qt::ControlModifier));
    }
    // While dragging: inside the image the pointing hand, outside forbidden; Ctrl keys change nothing.
    ctrlKey(true);
    press(QPointF(kPaper.x, kPaper.y), Qt::ControlModifier);
    ASSERT_TRUE(tool->isDragging());
    EXPECT_EQ(moveTo({ 200, 200 }, Qt::ControlModifier), Qt::PointingHandCursor);
    EXPECT_EQ(moveTo({ 200, 200 }), Qt::PointingHandCursor);
    EXPECT_EQ(moveTo({ 820, 200 }), Qt::ForbiddenCursor);
    ctrlKey(false);
    EXPECT_FALSE(tool->isNormalMode());
    release(QPointF(200, 200));
    // A left press with Ctrl in normal mode enters Ctrl mode; off a point it drags nothing.
    ctrlKey(false);
    ASSERT_TRUE(tool->isNormalMode());
    press(QPointF(300, 300), Qt::ControlModifier);
    EXPECT_FALSE(tool->isDragging());
    EXPECT_FALSE(tool->isNormalMode());
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
    tool->deactivate();
    EXPECT_FALSE(tool->isNormalMode());
}

TEST_F(CalibSetup, WithManualCalibrationOffNothingChanges)
{
    prepare({ kPaper });
    VCalib* calib = image()->calib();
    calib->enableManual(false);
    calib->unlock();
    tool->activate();
    for (QPointF at : { QPointF(kPaper.x, kPaper.y), QPointF(300, 300), QPointF(700, 10) })
        EXPECT_EQ(moveTo(at), Qt::ForbiddenCursor);
    click(QPointF(300, 300));
    ctrlKey(true);
    press(QPointF(kPaper.x, kPaper.y), Qt::ControlModifier);
    EXPECT_FALSE(tool->isDragging());
    EXPECT_EQ(tool->beginDrag(kPaper.x, kPaper.y), nullptr);
    EXPECT_FALSE(tool->hitPoint(kPaper.x, kPaper.y));
    tool->placePoint(300, 300);
    EXPECT_TRUE(points().empty());
}

// Records the document's change bits each time the image announces a calibration change.
struct BracketLog : Vcom::Slots<> {
    explicit BracketLog(VDocument* d)
        : document(d)
    {
    }
    VDocument* document;
    std::vector<unsigned> bits;
    void onImage(Vyk3dApp::IImage*) { bits.push_back(document->changeBits()); }
};

TEST_F(CalibSetup, ManualCalibFollowsTheImageAndBracketsOnlyChanges)
{
    QAction* manual = tool->manualAction();
    BracketLog log(&document);
    image()->calibChangedSignal()->connect(&log, &BracketLog::onImage);
    tool->refresh(1, tool.get());
    EXPECT_FALSE(manual->isChecked());

    manual->setChecked(true);
    VCalib* calib = image()->calib();
    EXPECT_TRUE(calib->isManual());
    calib->unlock();
    // The bracket of the points and the calibration the calibrate step reads and makes.
    constexpr unsigned kPoints = VChangeManualPoints | VChangeCalibration;
    ASSERT_EQ(log.bits.size(), 1u);
    EXPECT_EQ(log.bits[0] & kPoints, kPoints);
    EXPECT_EQ(document.changeBits(), 0u);

    // The flag already on: no bracket, no change.
    tool->enableManual(true);
    EXPECT_EQ(log.bits.size(), 1u);
    EXPECT_TRUE(manual->isChecked());

    // The action follows the image's flag.
    image()->setManualCalib(false);
    tool->refresh(1, tool.get());
    EXPECT_FALSE(manual->isChecked());
    image()->setManualCalib(true);
    tool->actionsChanged();
    EXPECT_TRUE(manual->isChecked());

    // Marker mode: a bracket only for a change.
    log.bits.clear();
    tool->enableMarkerMode(image()->markerMode());
    EXPECT_TRUE(log.bits.empty());
    tool->enableMarkerMode(!image()->markerMode());
    ASSERT_EQ(log.bits.size(), 1u);
    EXPECT_EQ(log.bits[0] & kPoints, kPoints);
    image()->calibChangedSignal()->disconnect(&log);

    // Without an image: disabled and off.
    document.clear();
    tool->updateActions(1, tool.get());
    tool->refresh(1, tool.get());
    EXPECT_FALSE(manual->isChecked());
    EXPECT_FALSE(tool->actionGroup()->isEnabled());
    EXPECT_FALSE(tool->toolAction()->isEnabled());
    tool->enableManual(true);
    EXPECT_TRUE(manual->isChecked());
}

TEST_F(CalibSetup, ActionsAndTheirPlaces)
{
    QAction calibrateAll(QStringLiteral("all"));
    calibrateAll.setObjectName(QStringLiteral("CalibrateAll"));
    VManualCalibTool other(&document, &calibrateAll, canvas, view.get());
    EXPECT_EQ(other.action(), nullptr);
    EXPECT_EQ(
        other.actionGroup()->actions(), QList<QAction*>({ other.manualAction(), other.calibrateAction() }));
    EXPECT_FALSE(other.actionGroup()->isExclusive());
    EXPECT_TRUE(other.manualAction()->isCheckable());
    EXPECT_FALSE(other.calibrateAction()->isCheckable());
    EXPECT_TRUE(other.toolAction()->isCheckable());
    EXPECT_TRUE(other.toolAction()->isChecked());
    EXPECT_EQ(other.step(), 1);
    EXPECT_TRUE(other.isActive());
    EXPECT_EQ(std::string(other.metaObject()->className()), "VManualCalibTool");
    EXPECT_EQ(std::string(other.metaObject()->superClass()->className()), "VCalibTool");
    EXPECT_EQ(std::string(other.metaObject()->superClass()->superClass()->className()), "VWorkTool");

    QToolBar bar;
    EXPECT_EQ(other.addToolActions(&bar), 3);
    EXPECT_EQ(bar.actions(), QList<QAction*>({ other.manualAction(), other.calibrateAction() }));
    QMenu menu;
    EXPECT_TRUE(other.contextMenu(&menu));
    const QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(
        items.mid(0, 3), QList<QAction*>({ other.manualAction(), other.calibrateAction(), &calibrateAll }));
    EXPECT_TRUE(items[3]->isSeparator());

    // Calibrate reaches the document: the image's record is dropped for the pipeline to redo.
    prepare({ kPaper });
    other.calibrateAction()->trigger();
    VCalib* calib = image()->calib();
    EXPECT_EQ(calib->camera(), nullptr);
    calib->unlock();
}

// ---- The overlay ----

class Overlay : public CalibSetup
{
protected:
    RecordingDevice device;
    void draw(double z, const VDraggedPoint* dragged = nullptr)
    {
        device.engine.lines.clear();
        device.engine.texts.clear();
        device.engine.pixmaps.clear();
        QPainter painter(&device);
        VCalibOverlay::paint(&painter, image(), z, dragged);
    }
    void setRecord(VykCalib* record)
    {
        VCalib* calib = image()->calib();
        calib->setCamera(record);
        calib->unlock();
    }
};

const QColor kRed(255, 0, 0), kYellow(255, 255, 0), kGreen(0, 255, 0), kBlue(0, 0, 255);

TEST_F(Overlay, ManualCrossesSizeAndColour)
{
    struct Case {
        double z;
        int half;
    };
    prepare({ { 100.3, 50.6 } }, false);
    for (const Case& c : { Case { 0.5, 8 }, Case { 1.0, 16 }, Case { 4.0, 16 }, Case { 0.3, 4 } }) {
        SCOPED_TRACE(c.z);
        EXPECT_EQ(VCalibOverlay::crossHalfLength(c.z), c.half);
        draw(c.z);
        const QPoint at(int(c.z * 100.3 + 0.5), int(c.z * 50.6 + 0.5));
        // Drawn twice: under and over the ellipses.
        EXPECT_EQ(crossesAt(device.linesOf(kRed), at, c.half), 2);
        EXPECT_TRUE(device.linesOf(kYellow).empty());
    }
    setRecord(loadProjection().record());
    draw(1.0);
    EXPECT_EQ(crossesAt(device.linesOf(kYellow), QPoint(100, 51), 16), 2);
    // Manual calibration off: no crosses.
    image()->setManualCalib(false);
    draw(1.0);
    EXPECT_TRUE(device.linesOf(kYellow).empty());
}

TEST_F(Overlay, StoredEllipsesAreFortySegmentPolylines)
{
    prepare({}, false);
    VCalib* calib = image()->calib();
    const VykEllipse e { { 20, 10 }, { 200, 100 }, 0.5 };
    calib->movePoint(e.centre, &e, 6.0);
    calib->unlock();
    draw(2.0);
    std::vector<DrawnLine> red = device.linesOf(kRed);
    ASSERT_EQ(red.size(), 4u + 40u);
    // Lines 2..41: consecutive, closed, on the ellipse at 9-degree steps.
    for (int i = 0; i < 40; ++i) {
        const QLineF& l = red[size_t(2 + i)].line;
        const double t = i * 9.0 * M_PI / 180.0;
        const double x = 200 + std::cos(0.5) * 20 * std::cos(t) - std::sin(0.5) * 10 * std::sin(t);
        const double y = 100 + std::sin(0.5) * 20 * std::cos(t) + std::cos(0.5) * 10 * std::sin(t);
        EXPECT_EQ(l.p1().toPoint(), QPoint(int(2 * x + 0.5), int(2 * y + 0.5))) << i;
        EXPECT_EQ(l.p2(), red[size_t(2 + (i + 1) % 40)].line.p1()) << i;
    }
}

// A dragged point shows where its drop leaves it: at the drop place, and without its ellipse once
// it has left its start. A dragged point of another calibration, or one whose start no point holds
// any more, moves nothing.
TEST_F(Overlay, ADraggedPointShowsWhereItsDropLeavesIt)
{
    prepare({}, false);
    const VykEllipse e { { 20, 10 }, { 200, 100 }, 0.5 };
    {
        VLocked calib(image()->calib());
        calib->movePoint(e.centre, &e, 6.0);
        calib->addPoint({ 300, 120 }, 0.0);
    }
    VCalib* own = VLocked(image()->calib()).get();
    document.addImage(QImage(dataPath("pattern_photo.png")), QStringLiteral("other"));
    VCalib* other = VLocked(document.imageList()->at(1)->calib()).get();
    ASSERT_NE(other, own);
    const VykVec2 away { 250.4, 130.6 };
    const struct {
        const char* what;
        VDraggedPoint dragged;
        QPoint cross;
        size_t ellipseLines;
    } cases[] = {
        { "at its start", { own, e.centre, e.centre }, { 200, 100 }, 40 },
        { "moved", { own, e.centre, away }, { 250, 131 }, 0 },
        { "of another calibration", { other, e.centre, away }, { 200, 100 }, 40 },
        { "no point at its start", { own, { 200.5, 100 }, away }, { 200, 100 }, 40 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        draw(1.0, &c.dragged);
        const std::vector<DrawnLine> red = device.linesOf(kRed);
        EXPECT_EQ(crossesAt(red, c.cross, 16), 2);
        EXPECT_EQ(crossesAt(red, { 300, 120 }, 16), 2);
        EXPECT_EQ(red.size(), 8 + c.ellipseLines);
    }
}

TEST_F(Overlay, CalibratedCameraCornersAxesArrowsAndEllipsePairs)
{
    const Projection proj = loadProjection();
    ASSERT_EQ(proj.model.size(), 12u);
    VykCalib* record = proj.record();
    record->mark_present[0] = 1;
    record->mark_image[0] = { 40.2, 30.7 };
    record->mark_present[2] = 1;
    record->mark_image[2] = { 300.0, 200.0 };
    record->pair_count = int(proj.model.size());
    record->pair_image = static_cast<VykVec2*>(malloc(sizeof(VykVec2) * proj.model.size()));
    record->pair_model = static_cast<VykVec3*>(malloc(sizeof(VykVec3) * proj.model.size()));
    for (size_t i = 0; i < proj.model.size(); ++i) {
        record->pair_model[i] = proj.model[i];
        // The last pair's image point lies on its projection: no arrow.
        record->pair_image[i] = i + 1 < proj.model.size()
            ? VykVec2 { proj.image[i].x + 6.0 + i, proj.image[i].y - 4.0 }
            : proj.image[i];
    }
    record->ellipse_count = 1;
    record->ellipse_image = static_cast<VykEllipse*>(malloc(sizeof(VykEllipse)));
    record->ellipse_model = static_cast<VykEllipse*>(malloc(sizeof(VykEllipse)));
    record->ellipse_image[0] = { { 12, 9 }, { 250, 180 }, 0.2 };
    record->ellipse_model[0] = { { 12, 12 }, { 40, 40 }, 0.0 };
    setRecord(record);
    draw(1.0);

    // Corner numbers 1 and 3 at (X + 10, Y - 10).
    std::vector<DrawnText> corners;
    for (const DrawnText& t : device.engine.texts)
        if (t.text == "1" || t.text == "3")
            corners.push_back(t);
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[0].at.toPoint(), QPoint(50, 21));
    EXPECT_EQ(corners[2].at.toPoint(), QPoint(310, 190));

    // Axes: arrows from the projected origin, labels at 1.25 of each axis.
    const VykVec2 o = proj.project({ 0, 0, 0 });
    const QColor axisColours[3] = { kRed, kGreen, kBlue };
    const VykVec3 units[3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    const QString names[3] = { "X", "Y", "Z" };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const VykVec2 u = proj.project(units[i]);
        const VykVec2 end { o.x + 30 * (u.x - o.x), o.y + 30 * (u.y - o.y) };
        const QLine axis(int(o.x + 0.5), int(o.y + 0.5), int(end.x + 0.5), int(end.y + 0.5));
        bool found = false;
        for (const DrawnLine& l : device.linesOf(axisColours[i]))
            found = found || l.line.toLine() == axis;
        EXPECT_TRUE(found);
        std::vector<QPointF> labels;
        for (const DrawnText& t : device.engine.texts)
            if (t.text == names[i])
                labels.push_back(t.at);
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_EQ(
            labels[0].toPoint(), QPoint(int(o.x + 1.25 * (end.x - o.x)), int(o.y + 1.25 * (end.y - o.y))));
    }

    // Point pairs: a green cross at the image point; a red arrow ending at cv2.projectPoints's point.
    const std::vector<DrawnLine> red = device.linesOf(kRed);
    for (size_t i = 0; i < proj.model.size(); ++i) {
        SCOPED_TRACE(i);
        const VykVec2 p = record->pair_image[i];
        const QPoint from(int(p.x + 0.5), int(p.y + 0.5));
        EXPECT_GE(crossesAt(device.linesOf(kGreen), from, 16), 1);
        const DrawnLine* shaft = nullptr;
        for (const DrawnLine& l : red)
            if (l.line.p1().toPoint() == from && !shaft)
                shaft = &l;
        if (i + 1 == proj.model.size()) {
            EXPECT_EQ(shaft, nullptr);
            continue;
        }
        ASSERT_NE(shaft, nullptr);
        EXPECT_NEAR(shaft->line.p2().x(), proj.image[i].x, 0.5);
        EXPECT_NEAR(shaft->line.p2().y(), proj.image[i].y, 0.5);
        // The head is as long as the arrow: its two lines start at the tip.
        int heads = 0;
        for (const DrawnLine& l : red)
            heads += l.line.p1() == shaft->line.p2() ? 1 : 0;
        EXPECT_EQ(heads, 2);
    }

    // Ellipse pairs: the projected model ellipse in green; its first point maps through K [R | t].
    const VykVec2 first = proj.project({ 52, 40, 0 });
    bool onModel = false;
    for (const DrawnLine& l : device.linesOf(kGreen))
        onModel = onModel || l.line.p1().toPoint() == QPoint(int(first.x + 0.5), int(first.y + 0.5));
    EXPECT_TRUE(onModel);
    int imageEllipse = 0;
    for (const DrawnLine& l : red)
        imageEllipse += l.line.p1().toPoint()
                == QPoint(int(250 + 12 * std::cos(0.2) + 0.5), int(180 + 12 * std::sin(0.2) + 0.5))
            ? 1
            : 0;
    EXPECT_EQ(imageEllipse, 1);

    // An uncalibrated record draws none of it.
    VykCalib* off = proj.record();
    off->calibrated = 0;
    off->mark_present[0] = 1;
    setRecord(off);
    draw(1.0);
    EXPECT_TRUE(device.engine.texts.empty());
    EXPECT_TRUE(device.engine.lines.empty());
}

TEST_F(Overlay, LabelsAreDarkBoldUnderLightNormal)
{
    QPainter painter(&device);
    painter.setPen(QPen(kGreen));
    VCalibOverlay::label(&painter, 10.9, -3.7, QStringLiteral("M1"));
    EXPECT_EQ(painter.pen().color(), kGreen);
    painter.end();
    const std::vector<DrawnText>& texts = device.engine.texts;
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].at, QPointF(10, -3));
    EXPECT_EQ(texts[1].at, QPointF(10, -3));
    EXPECT_EQ(texts[0].colour, QColor(63, 88, 115));
    EXPECT_EQ(texts[1].colour, QColor(201, 217, 233));
    EXPECT_EQ(texts[0].weight, QFont::Bold);
    EXPECT_EQ(texts[1].weight, QFont::Normal);
    EXPECT_TRUE(texts[0].antialiased && texts[1].antialiased);
}

TEST_F(Overlay, ArrowsShorterThanOnePixelAreNotDrawn)
{
    struct Case {
        QPoint a, b;
        size_t lines;
    };
    for (const Case& c : { Case { { 5, 5 }, { 5, 5 }, 0 }, Case { { 5, 5 }, { 6, 5 }, 3 },
             Case { { 0, 0 }, { 30, 40 }, 3 } }) {
        device.engine.lines.clear();
        QPainter painter(&device);
        VCalibOverlay::arrow(&painter, c.a, c.b, 10.0, M_PI / 8);
        painter.end();
        EXPECT_EQ(device.engine.lines.size(), c.lines);
    }
    // The head of the (0,0)-(30,40) arrow: from the tip, 10 long at +-pi/8 from the way back.
    const QLineF head = device.engine.lines[1].line;
    const double c = std::cos(M_PI / 8), s = std::sin(M_PI / 8);
    EXPECT_EQ(head.p2().toPoint(),
        QPoint(int(30 + 10 * (c * -0.6 - s * -0.8)), int(40 + 10 * (s * -0.6 + c * -0.8))));
}

// Damaged values from a project file are skipped, never turned into integers.
TEST_F(Overlay, NonFiniteAndOutOfRangePositionsAreSkipped)
{
    prepare({ { kNaN, 10 }, { 1e300, 5 }, { 10, 10 } }, false);
    VCalib* calib = image()->calib();
    const VykEllipse bad { { 5, kInf }, { 40, 40 }, 0.0 };
    calib->movePoint({ 40, 40 }, &bad, 0.0);
    const VykEllipse far { { 1e250, 3 }, { 80, 80 }, 0.0 };
    calib->movePoint({ 80, 80 }, &far, 0.0);
    calib->unlock();
    draw(1.0);
    // Only the finite points in range: (10, 10), (40, 40) and (80, 80), twice each.
    EXPECT_EQ(device.linesOf(kRed).size(), 12u);

    const Projection proj = loadProjection();
    VykCalib* record = proj.record();
    record->mark_present[1] = 1;
    record->mark_image[1] = { kInf, 3 };
    record->pair_count = 2;
    record->pair_image = static_cast<VykVec2*>(malloc(2 * sizeof(VykVec2)));
    record->pair_model = static_cast<VykVec3*>(malloc(2 * sizeof(VykVec3)));
    record->pair_image[0] = { kNaN, 1 };
    record->pair_model[0] = { 0, 0, 0 };
    record->pair_image[1] = { 100, 100 };
    record->pair_model[1] = { kNaN, 0, 0 };
    record->ellipse_count = 1;
    record->ellipse_image = static_cast<VykEllipse*>(malloc(sizeof(VykEllipse)));
    record->ellipse_model = static_cast<VykEllipse*>(malloc(sizeof(VykEllipse)));
    record->ellipse_image[0] = { { 3, 3 }, { 1e305, 0 }, 0 };
    record->ellipse_model[0] = { { 3, 3 }, { 0, 0 }, kNaN };
    setRecord(record);
    draw(1.0);
    for (const DrawnText& t : device.engine.texts)
        EXPECT_NE(t.text, "2");
    // The pair at (100, 100) keeps its cross; its arrow to a non-finite point is skipped.
    EXPECT_EQ(crossesAt(device.linesOf(kGreen), QPoint(100, 100), 16), 1);
    for (double z : { 1e-300, 1e300 })
        draw(z);
}

// A named marker as a project file holds it: position chunk (two doubles) and UTF-16 name chunk.
bool loadMarker(VCalib* calib, double x, double y, const char* name)
{
    auto chunk = [](uint32_t tag, const std::vector<uint8_t>& payload) {
        std::vector<uint8_t> out(8);
        const uint32_t size = uint32_t(payload.size() + 8);
        std::memcpy(out.data(), &tag, 4);
        std::memcpy(out.data() + 4, &size, 4);
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    };
    std::vector<uint8_t> position(16);
    std::memcpy(position.data(), &x, 8);
    std::memcpy(position.data() + 8, &y, 8);
    std::vector<uint8_t> text;
    for (const char* c = name; *c; ++c)
        text.insert(text.end(), { uint8_t(*c), 0 });
    text.insert(text.end(), { 0, 0 });
    std::vector<uint8_t> inner = chunk(VCHUNK_CALIB_MARKER_POSITION, position);
    const std::vector<uint8_t> named = chunk(VCHUNK_CALIB_MARKER_NAME, text);
    inner.insert(inner.end(), named.begin(), named.end());
    std::vector<uint8_t> marker = chunk(VCHUNK_CALIB_MARKER, inner);
    VykStream* s = vyk_memstream_new(marker.data(), static_cast<int64_t>(marker.size()));
    const bool loaded = calib->loadMarker(s, nullptr);
    vyk_memstream_free(s);
    return loaded;
}

TEST_F(Overlay, MarkersShowCentredPixmapsAndTheirNames)
{
    VCalib* calib = image()->calib();
    ASSERT_TRUE(loadMarker(calib, 100.4, 60.6, "M1"));
    // A damaged position, if the reader lets it through, is not drawn.
    loadMarker(calib, kNaN, 3.0, "M2");
    loadMarker(calib, 1e300, 3.0, "M3");
    calib->unlock();
    const QPixmap* marker = VCalibCanvas::markerPixmap();
    ASSERT_TRUE(marker && !marker->isNull());
    const int w = marker->width(), h = marker->height();
    for (double z : { 1.0, 2.0 }) {
        SCOPED_TRACE(z);
        draw(z);
        const QPoint at(int(z * 100.4 + 0.5), int(z * 60.6 + 0.5));
        ASSERT_EQ(device.engine.pixmaps.size(), 2u);
        EXPECT_EQ(device.engine.pixmaps[0].rect.toRect(), QRect(at.x() - w / 2, at.y() - h / 2, w, h));
        EXPECT_EQ(device.engine.pixmaps[1].rect.toRect(), QRect(at.x() - h / 2, at.y() - w / 2, h, w));
        ASSERT_EQ(device.engine.texts.size(), 2u);
        EXPECT_EQ(device.engine.texts[0].text, "M1");
        EXPECT_EQ(device.engine.texts[0].at.toPoint(), at + QPoint(10, 16));
    }
}

TEST_F(Overlay, NothingWithoutPainterOrImage)
{
    VCalibOverlay::paint(nullptr, image(), 1.0);
    QPainter painter(&device);
    VCalibOverlay::paint(&painter, nullptr, 1.0);
    painter.end();
    EXPECT_TRUE(device.engine.lines.empty());
    // The tool installs the drawing on the calibration canvases.
    EXPECT_EQ(VCalibCanvas::overlayPainter(), &VCalibOverlay::paintCanvas);
}

} // namespace
