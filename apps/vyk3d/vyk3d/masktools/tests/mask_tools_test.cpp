// The mask tools on a work view with a document, their events handed over directly: the masks they
// paint against independent references (tests/data, made by make_masktool_fixtures.py), one undo
// command per shape in the paint state's mode and bit, Escape, the shared pen's sizes, the fill
// tolerance and its dialog, and what happens without a paint state or when the current image
// changes in mid-stroke.
#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "apps/vyk3d/vyk3d/masktools/dlg_fill.h"
#include "apps/vyk3d/vyk3d/masktools/draw_tool.h"
#include "apps/vyk3d/vyk3d/masktools/fill_tool.h"
#include "apps/vyk3d/vyk3d/masktools/line_tool.h"
#include "apps/vyk3d/vyk3d/masktools/pen_tool.h"
#include "apps/vyk3d/vyk3d/masktools/poly_tool.h"
#include "apps/vyk3d/vyk3d/masktools/rect_tool.h"
#include "apps/vyk3d/vyk3d/tests/frame_test_support.h"
#include "libvqt/vqt/button_pair.h"
#include "libvqt/vqtcore/key_translator.h"
#include "masktools_test_support.h"

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <iterator>

using namespace masktools_test;

namespace {

// Each test builds its own PaintSetup from one of the two pictures. Tool events go straight to the
// tools' handlers.
class MaskTools : public ::testing::Test
{
protected:
    void SetUp() override { frame_test::loadApplication(); }

    // The fill's picture of noisy coloured regions.
    static QImage input() { return QImage(dataPath("tools_input.png")); }
    // The empty picture the shapes are drawn on.
    static QImage blank()
    {
        // A uniform grey 240x180 picture, so shapes other than the fill do not depend on colour.
        QImage image(240, 180, QImage::Format_RGB32);
        image.fill(Qt::gray);
        return image;
    }
};

// A press and release at one point with no move in between. The events go directly to the tool's
// handlers rather than through a widget.
void click(VWorkTool& tool, const QPoint& p)
{
    auto down = press(p);
    tool.mousePress(&down);
    auto up = release(p);
    tool.mouseRelease(&up);
}

// Exactly one move, to the end point, so a pen stroke is a single segment from `from` to `to`.
void drag(VWorkTool& tool, const QPoint& from, const QPoint& to)
{
    auto down = press(from);
    tool.mousePress(&down);
    auto over = move(to);
    tool.mouseMove(&over);
    auto up = release(to);
    tool.mouseRelease(&up);
}

// Sets the fill tool's tolerance through its own operations: a submenu value, then steps of 5.
void setTolerance(VFillTool& tool, int tolerance)
{
    // A value found in toleranceTable is set by its index, as the submenu does. Any other value
    // starts from index 8, which is 5, and is reached by steps of 5: 30, if absent from the table,
    // takes five increases.
    const int* end = std::end(VFillTool::toleranceTable);
    const int* exact = std::find(VFillTool::toleranceTable, end, tolerance);
    if (exact != end) {
        tool.updateFillTolerance(int(exact - VFillTool::toleranceTable));
        return;
    }
    tool.updateFillTolerance(8); // 5
    while (tool.tolerance() > tolerance)
        tool.decreaseTolerance();
    while (tool.tolerance() < tolerance)
        tool.increaseTolerance();
}

// Runs one reference case with its tool and returns the painted plane of bit 0.
Plane paintCase(PaintSetup& s, const Case& c)
{
    // The numbers differ by kind: fill x, y, tolerance; dab x, y, size; line x1, y1, x2, y2, size;
    // rect two corners; poly pairs of vertices. Each tool lives only inside its branch.
    const std::vector<int>& n = c.numbers;
    if (c.kind == "fill") {
        VFillTool tool(s.canvas, &s.view);
        setTolerance(tool, n[2]);
        click(tool, QPoint(n[0], n[1]));
    } else if (c.kind == "dab") {
        VPenTool tool(s.canvas, &s.view);
        tool.pen()->updatePenSize(n[2]);
        click(tool, QPoint(n[0], n[1]));
    } else if (c.kind == "line") {
        VLineTool tool(s.canvas, &s.view);
        tool.pen()->updatePenSize(n[4]);
        drag(tool, QPoint(n[0], n[1]), QPoint(n[2], n[3]));
    } else if (c.kind == "rect") {
        VRectTool tool(s.canvas, &s.view);
        drag(tool, QPoint(n[0], n[1]), QPoint(n[2], n[3]));
    } else if (c.kind == "poly") {
        VPolyTool tool(s.canvas, &s.view);
        // Stops at i + 1 < size, so a trailing odd number is ignored.
        for (size_t i = 0; i + 1 < n.size(); i += 2)
            click(tool, QPoint(n[i], n[i + 1]));
        // Clicking the first vertex again closes the polygon and paints it.
        click(tool, QPoint(n[0], n[1]));
        EXPECT_FALSE(tool.isOpen());
    }
    return PaintSetup::bitPlane(s.image(), 0);
}

TEST_F(MaskTools, MasksEqualTheIndependentReferences)
{
    const std::vector<Case> cases = loadCases();
    // The reference set must hold exactly 24 cases.
    ASSERT_EQ(cases.size(), 24u);
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.file));
        // Fill cases need the coloured regions; every other shape is drawn on the blank picture.
        PaintSetup s(c.kind == "fill" ? input() : blank());
        const Plane painted = paintCase(s, c);
        const Plane reference = loadReference(c.file);
        ASSERT_EQ(painted.bits.size(), reference.bits.size());
        // Fill and rectangle must match bit for bit. Pen, line and polygon need only an overlap
        // ratio above 0.98, which tolerates a few differing edge pixels.
        if (c.kind == "fill" || c.kind == "rect")
            EXPECT_EQ(painted.bits, reference.bits) << painted.count() << " vs " << reference.count();
        else
            EXPECT_GT(iou(painted, reference), 0.98);
        // One command, which undo takes back to the empty mask.
        EXPECT_EQ(s.newCommands(), reference.count() > 0 ? 1 : 0);
        // A case whose reference is empty must add no command. Either way the mask must be empty
        // after undo.
        s.document.undo();
        EXPECT_EQ(PaintSetup::bitPlane(s.image(), 0).count(), 0);
    }
}

TEST_F(MaskTools, SmallShapesArePaintedExactly)
{
    PaintSetup s(input());
    VPenTool pen(s.canvas, &s.view);
    // Size 4 at (10,10) gives the box (8,8)-(11,11) with its four corners left out: 16 - 4 = 12
    // pixels.
    pen.pen()->updatePenSize(4);
    click(pen, QPoint(10, 10));
    // The even pen of 4: rows of 2, 4, 4 and 2 pixels in the box (8, 8)-(11, 11).
    const Plane dab = PaintSetup::bitPlane(s.image(), 0);
    EXPECT_EQ(dab.count(), 12);
    for (int y = 0; y < dab.height; ++y)
        for (int x = 0; x < dab.width; ++x)
            if (dab.at(x, y)) {
                EXPECT_TRUE(x >= 8 && x <= 11 && y >= 8 && y <= 11) << x << "," << y;
            }
    // These four pixels lie inside the dab but are not corners of its box, so all must be set.
    EXPECT_EQ(dab.at(9, 8) + dab.at(10, 8) + dab.at(8, 9) + dab.at(11, 10), 4);

    PaintSetup r(input());
    VRectTool rect(r.canvas, &r.view);
    // Corners given in reverse order still give the inclusive box x 5..10, y 10..20, which is 6 x
    // 11 = 66 pixels, as one command.
    drag(rect, QPoint(10, 10), QPoint(5, 20));
    const Plane box = PaintSetup::bitPlane(r.image(), 0);
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x)
            EXPECT_EQ(box.at(x, y), x >= 5 && x <= 10 && y >= 10 && y <= 20 ? 1 : 0) << x << "," << y;
    EXPECT_EQ(r.newCommands(), 1);
}

// Every tool paints and erases the paint state's bit and no other.
TEST_F(MaskTools, ToolsFollowTheModeAndTheMaskBit)
{
    using Action = std::function<void(PaintSetup&)>;
    // Each lambda builds a fresh tool per run. The polygon closes with a click on its second
    // vertex, (70,20).
    const std::pair<const char*, Action> tools[] = {
        { "pen", [](PaintSetup& s) { VPenTool t(s.canvas, &s.view); drag(t, { 20, 20 }, { 40, 30 }); } },
        { "line", [](PaintSetup& s) { VLineTool t(s.canvas, &s.view); drag(t, { 20, 20 }, { 60, 40 }); } },
        { "fill", [](PaintSetup& s) { VFillTool t(s.canvas, &s.view); t.updateFillTolerance(0); click(t, { 5, 5 }); } },
        { "rect", [](PaintSetup& s) { VRectTool t(s.canvas, &s.view); drag(t, { 20, 20 }, { 60, 40 }); } },
        { "poly",
            [](PaintSetup& s) {
                VPolyTool t(s.canvas, &s.view);
                for (QPoint p : { QPoint(10, 10), QPoint(70, 20), QPoint(40, 60) })
                    click(t, p);
                click(t, { 70, 20 });
            } },
    };
    for (const auto& [name, act] : tools) {
        for (int mode : { 0, 1 }) {
            for (int bit : { 0, 2 }) {
                SCOPED_TRACE(std::string(name) + " mode " + std::to_string(mode) + " bit " + std::to_string(bit));
                PaintSetup s(input());
                // Erasing needs the bit set; bit 1 is set everywhere and must stay.
                const uint8_t start = uint8_t(0x02 | (mode == 1 ? 1 << bit : 0));
                PaintSetup::setMask(s.image(), [&](int, int, uint8_t) { return start; });
                s.document.paint()->setMode(mode);
                s.document.paint()->setMaskIndex(bit);
                const std::vector<uint8_t> before = PaintSetup::maskBytes(s.image());
                act(s);
                const std::vector<uint8_t> after = PaintSetup::maskBytes(s.image());
                int changed = 0;
                for (size_t i = 0; i < after.size(); ++i) {
                    // Every other bit must still equal the start byte, at least one byte must
                    // change, and the shape must add exactly one command.
                    EXPECT_EQ(after[i] & ~(1 << bit), start & ~(1 << bit)) << i;
                    changed += after[i] != before[i];
                }
                EXPECT_GT(changed, 0);
                EXPECT_EQ(s.newCommands(), 1);
                s.document.undo();
                EXPECT_EQ(PaintSetup::maskBytes(s.image()), before);
            }
        }
    }
}

TEST_F(MaskTools, ErasingRectangleKeepsItAndClearsEverythingOutside)
{
    PaintSetup s(input());
    PaintSetup::setMask(s.image(), [](int, int, uint8_t) { return uint8_t(0x01); });
    s.document.paint()->setMode(1);
    VRectTool rect(s.canvas, &s.view);
    // The mask starts with bit 0 set everywhere and the mode erases. Dragging (30,40) to (10,20)
    // keeps the inclusive box x 10..30, y 20..40 and clears every pixel outside it.
    drag(rect, QPoint(30, 40), QPoint(10, 20));
    const Plane plane = PaintSetup::bitPlane(s.image(), 0);
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x)
            EXPECT_EQ(plane.at(x, y), x >= 10 && x <= 30 && y >= 20 && y <= 40 ? 1 : 0) << x << "," << y;
    // A rectangle reaching the image's last column and row keeps them too.
    PaintSetup edge(input());
    PaintSetup::setMask(edge.image(), [](int, int, uint8_t) { return uint8_t(0x01); });
    edge.document.paint()->setMode(1);
    VRectTool edgeRect(edge.canvas, &edge.view);
    drag(edgeRect, QPoint(50, 40), QPoint(95, 71));
    const Plane kept = PaintSetup::bitPlane(edge.image(), 0);
    // Inclusive on both ends: (95 - 50 + 1) x (71 - 40 + 1) = 46 x 32 pixels.
    EXPECT_EQ(kept.count(), 46 * 32);
    EXPECT_EQ(kept.at(95, 71), 1);
}

TEST_F(MaskTools, CancelledShapesLeaveNoCommand)
{
    PaintSetup s(input());
    const std::vector<uint8_t> before = PaintSetup::maskBytes(s.image());

    VLineTool line(s.canvas, &s.view);
    // The same press and release events are reused for the line, rectangle and pen below.
    auto down = press({ 10, 10 });
    line.mousePress(&down);
    EXPECT_TRUE(line.isDragging());
    // A reset in mid-drag ends the drag, so the later release paints nothing.
    line.reset();
    auto up = release({ 50, 50 });
    line.mouseRelease(&up);

    VRectTool rect(s.canvas, &s.view);
    rect.mousePress(&down);
    rect.reset();
    rect.mouseRelease(&up);
    // Releasing another button ends the drag without painting.
    rect.mousePress(&down);
    auto right = release({ 50, 50 }, Qt::RightButton);
    // A press followed by a right-button release.
    rect.mouseRelease(&right);
    EXPECT_FALSE(rect.isDragging());
    // A click without moving paints nothing.
    click(rect, { 10, 10 });

    VPolyTool poly(s.canvas, &s.view);
    click(poly, { 10, 10 });
    click(poly, { 50, 10 });
    click(poly, { 30, 40 });
    // Reset drops the open polygon together with all its vertices.
    poly.reset();
    EXPECT_FALSE(poly.isOpen());
    EXPECT_TRUE(poly.vertices().isEmpty());

    // None of the cancelled shapes, nor the unmoved rectangle click, added a command or changed a
    // byte.
    EXPECT_EQ(s.newCommands(), 0);
    EXPECT_EQ(PaintSetup::maskBytes(s.image()), before);

    // Escape during a pen stroke changes nothing: the stroke goes on to one command.
    VPenTool pen(s.canvas, &s.view);
    pen.mousePress(&down);
    // Reset, the Escape path, leaves the pen's stroke open. The move and release still paint one
    // command reaching from (10,10) to (40,30).
    pen.reset();
    EXPECT_TRUE(pen.isStrokeOpen());
    auto over = move({ 40, 30 });
    pen.mouseMove(&over);
    pen.mouseRelease(&up);
    EXPECT_FALSE(pen.isStrokeOpen());
    EXPECT_EQ(s.newCommands(), 1);
    const Plane plane = PaintSetup::bitPlane(s.image(), 0);
    EXPECT_EQ(plane.at(10, 10), 1);
    EXPECT_EQ(plane.at(40, 30), 1);
}

TEST_F(MaskTools, PolygonFinishesOnAnyVertexAndMovesVerticesInAdjustMode)
{
    PaintSetup s(input());
    VPolyTool poly(s.canvas, &s.view);
    const QPolygon points({ QPoint(10, 10), QPoint(60, 8), QPoint(85, 40), QPoint(50, 65), QPoint(12, 50) });
    for (const QPoint& p : points)
        click(poly, p);
    EXPECT_EQ(poly.vertices(), points);
    // The second vertex finishes with all five.
    click(poly, points[1] + QPoint(1, -1));
    EXPECT_FALSE(poly.isOpen());
    EXPECT_EQ(s.newCommands(), 1);
    const Plane painted = PaintSetup::bitPlane(s.image(), 0);
    auto expected = PaintSetup::maskBytes(s.image());
    {
        PaintSetup o(input());
        // The reference applies the polygon op straight to a second, independent image. Its bit-0
        // plane must equal the tool's result exactly.
        VMaskPolyOp op(points, false, 0);
        // The reference painted straight into the store of an image of its own.
        op.apply(const_cast<VykImage*>(Vyk3dApp::PixelLoan(dynamic_cast<Vyk3dApp::IImageData*>(o.image())).get()));
        EXPECT_EQ(painted.bits, PaintSetup::bitPlane(o.image(), 0).bits);
    }

    // Ctrl + left press on a vertex enters adjust mode and drags it; plain clicks add nothing there.
    VPolyTool adjust(s.canvas, &s.view);
    click(adjust, { 10, 10 });
    click(adjust, { 40, 10 });
    click(adjust, { 25, 30 });
    auto ctrlDown = press({ 25, 30 }, Qt::LeftButton, Qt::ControlModifier);
    // A Ctrl press on the third vertex enters adjust mode, and the Ctrl move drags it to (25,60).
    adjust.mousePress(&ctrlDown);
    EXPECT_TRUE(adjust.isAdjusting());
    auto ctrlMove = move({ 25, 60 }, Qt::LeftButton, Qt::ControlModifier);
    adjust.mouseMove(&ctrlMove);
    auto ctrlUp = release({ 25, 60 }, Qt::LeftButton, Qt::ControlModifier);
    adjust.mouseRelease(&ctrlUp);
    click(adjust, { 70, 70 });
    // The click at (70,70) came while still adjusting, so it added no vertex.
    EXPECT_EQ(adjust.vertices().size(), 3);
    // Releasing Ctrl leaves adjust mode; moving with only Ctrl held enters it again.
    QKeyEvent ctrlRelease(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    adjust.keyRelease(&ctrlRelease);
    EXPECT_TRUE(ctrlRelease.isAccepted());
    EXPECT_FALSE(adjust.isAdjusting());
    auto ctrlOnly = move({ 80, 80 }, Qt::NoButton, Qt::ControlModifier);
    // A move with no button but Ctrl held enters adjust mode again without moving any vertex.
    adjust.mouseMove(&ctrlOnly);
    EXPECT_TRUE(adjust.isAdjusting());
    EXPECT_EQ(adjust.vertices()[2], QPoint(25, 60));
    adjust.stopAdjust();
    EXPECT_FALSE(adjust.isAdjusting());
    // A click on the second vertex closes the polygon. (25,55) is inside only because the third
    // vertex moved to (25,60): at y=55 the triangle spans x 23.5 to 26.5. This is the second
    // command.
    click(adjust, { 40, 10 });
    EXPECT_EQ(PaintSetup::bitPlane(s.image(), 0).at(25, 55), 1);
    EXPECT_EQ(s.newCommands(), 2);

    // The context menu of an open polygon offers only the close item.
    VPolyTool menuPoly(s.canvas, &s.view);
    QMenu empty;
    // With no polygon open, the menu is still handled but gets no items.
    EXPECT_TRUE(menuPoly.contextMenu(&empty));
    EXPECT_TRUE(empty.actions().isEmpty());
    for (QPoint p : { QPoint(60, 60), QPoint(90, 60), QPoint(80, 70) })
        click(menuPoly, p);
    QMenu menu;
    EXPECT_TRUE(menuPoly.contextMenu(&menu));
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), Vqt::translate("GUI_PolyTool:Close"));
    // The item's text must come from translation, not from the bare literal.
    EXPECT_NE(menu.actions()[0]->text(), QStringLiteral("Close"));
    menu.actions()[0]->trigger();
    EXPECT_FALSE(menuPoly.isOpen());
    // Triggering the item closes the polygon and adds the third command.
    EXPECT_EQ(s.newCommands(), 3);
}

TEST_F(MaskTools, SharedPenSizes)
{
    PaintSetup s(input());
    VPenTool pen(s.canvas, &s.view);
    VLineTool line(s.canvas, &s.view);
    VDrawTool* shared = pen.pen();
    ASSERT_TRUE(shared);
    // Both tools share one pen object owned by the view, so a size set through either tool holds
    // for both.
    EXPECT_EQ(line.pen(), shared);
    EXPECT_EQ(shared->parent(), &s.view);
    EXPECT_EQ(shared->penSize(), 50);
    // Increasing doubles the size and stops at 1000: 800 goes to 1000, not 1600.
    for (int want : { 100, 200, 400, 800, 1000, 1000 }) {
        shared->incAction()->trigger();
        EXPECT_EQ(shared->penSize(), want);
    }
    shared->updatePenSize(50);
    // Decreasing halves the size with integer division and stops at 1: 50 gives 25, 12, 6, 3, 1,
    // then 1 again.
    for (int want : { 25, 12, 6, 3, 1, 1 }) {
        shared->decAction()->trigger();
        EXPECT_EQ(shared->penSize(), want);
    }
    shared->updatePenSize(50);
    s.document.setZoom(0.5f);
    // The zoomed size follows the document's zoom, while the stored size stays 50.
    EXPECT_EQ(shared->zoomedPenSize(), 25);
    s.document.setZoom(2.0f);
    EXPECT_EQ(shared->zoomedPenSize(), 100);
    EXPECT_EQ(shared->penSize(), 50);
    QMenu menu;
    EXPECT_EQ(pen.addToolActions(&menu), 2);
    EXPECT_EQ(line.addToolActions(&menu), 2);
}

TEST_F(MaskTools, FillTolerance)
{
    PaintSetup s(input());
    VFillTool fill(s.canvas, &s.view);
    EXPECT_EQ(fill.tolerance(), 20);
    // Index 0 followed by an increase gives 100, so increasing stops at 100. Index 8, which is 5,
    // followed by two decreases gives 0, so decreasing stops at 0.
    fill.updateFillTolerance(0);
    fill.increaseTolerance();
    EXPECT_EQ(fill.tolerance(), 100);
    fill.updateFillTolerance(8);
    fill.decreaseTolerance();
    fill.decreaseTolerance();
    EXPECT_EQ(fill.tolerance(), 0);
    fill.updateFillTolerance(-1);
    EXPECT_EQ(fill.tolerance(), 0);

    // The submenu is made once; only the current value is checked.
    fill.updateFillTolerance(3);
    QMenu first;
    EXPECT_EQ(fill.addToolActions(&first), 10);
    QMenu* sub = fill.toleranceMenu();
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->title(), Vqt::translate("ACN_FillMaskTool:Menutitle"));
    ASSERT_EQ(sub->actions().size(), 9);
    EXPECT_EQ(sub->actions()[3]->text(), QStringLiteral("33%"));
    sub->actions()[6]->trigger();
    EXPECT_EQ(fill.tolerance(), 15);
    QMenu second;
    fill.addToolActions(&second);
    // A second addToolActions reuses the same submenu and checks only the item for the current
    // value.
    EXPECT_EQ(fill.toleranceMenu(), sub);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(sub->actions()[i]->isChecked(), i == 6) << i;
    // 13, reached with the actions, checks nothing.
    fill.updateFillTolerance(3);
    for (int i = 0; i < 4; ++i)
        fill.decreaseTolerance();
    QMenu third;
    fill.addToolActions(&third);
    for (QAction* item : sub->actions())
        EXPECT_FALSE(item->isChecked());
    // The menu holds the submenu, then the dialog, larger and smaller actions.
    ASSERT_EQ(third.actions().size(), 4);
    EXPECT_EQ(third.actions()[0]->menu(), sub);
    EXPECT_EQ(fill.actionGroup()->objectName(), QStringLiteral("filltoolgroup"));
    const QList<QAction*> shown = third.actions();
    // The tool's action group holds the three actions that follow the submenu, in menu order.
    EXPECT_EQ(fill.actionGroup()->actions(), shown.mid(1));

    // A click with Ctrl or Shift does nothing.
    for (Qt::KeyboardModifier modifier : { Qt::ControlModifier, Qt::ShiftModifier }) {
        auto down = press({ 5, 5 }, Qt::LeftButton, modifier);
        fill.mousePress(&down);
    }
    EXPECT_EQ(s.newCommands(), 0);
    EXPECT_EQ(PaintSetup::bitPlane(s.image(), 0).count(), 0);
}

TEST_F(MaskTools, FillDialog)
{
    VFillDlg dialog;
    auto* slider = dialog.findChild<QSlider*>("sliderTolerance");
    auto* spin = dialog.findChild<QSpinBox*>("spinBoxTolerance");
    ASSERT_TRUE(slider && spin);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("VFillDlgBase"));
    EXPECT_EQ(dialog.windowTitle(), Vqt::translate("DLG_Fill:Title"));
    EXPECT_GE(dialog.width(), 408);
    // Slider and spin box follow each other both ways.
    slider->setValue(30);
    EXPECT_EQ(spin->value(), 30);
    spin->setValue(77);
    EXPECT_EQ(slider->value(), 77);
    // Setting 0 gives 1 in both the spin box and the dialog.
    dialog.setTolerance(0);
    EXPECT_EQ(spin->value(), 1);
    EXPECT_EQ(dialog.tolerance(), 1);

    // The help key names a page of our own help folder, in both languages.
    EXPECT_EQ(Vqt::translate("DLG_Fill:HELP"), QStringLiteral("hhp://fill.html"));
    for (const char* language : { "1033", "1031" })
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(VYK_APP_DIR "/%1/help/fill.html").arg(language)));

    // Through the tool: Cancel keeps the tolerance, OK with the slider at 64 sets 64.
    PaintSetup s(input());
    VFillTool fill(s.canvas, &s.view);
    // The single-shot timer fires inside the modal loop that paintFillDlg runs. It moves the
    // slider to 64 and clicks Reject on the first pass, Accept on the second. Cancel runs first,
    // so both passes open at 20.
    for (bool accept : { false, true }) {
        QTimer::singleShot(0, [accept] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_TRUE(modal);
            EXPECT_EQ(modal->objectName(), QStringLiteral("fill dialog"));
            EXPECT_EQ(modal->findChild<QSlider*>("sliderTolerance")->value(), 20);
            modal->findChild<QSlider*>("sliderTolerance")->setValue(64);
            auto* pair = modal->findChild<VqtButtonPair*>("cancelOkPair");
            pair->findChild<QPushButton*>(accept ? "b_accept" : "b_reject")->click();
        });
        fill.paintFillDlg();
        EXPECT_EQ(fill.tolerance(), accept ? 64 : 20);
    }
}

TEST_F(MaskTools, NothingIsPaintedWithoutAPaintState)
{
    // Built without a paint state. Every tool below must paint nothing and add no command.
    PaintSetup s(input(), 1, false);
    VPenTool pen(s.canvas, &s.view);
    click(pen, { 20, 20 });
    EXPECT_FALSE(pen.isStrokeOpen());
    VLineTool line(s.canvas, &s.view);
    drag(line, { 20, 20 }, { 40, 40 });
    VFillTool fill(s.canvas, &s.view);
    click(fill, { 5, 5 });
    VRectTool rect(s.canvas, &s.view);
    drag(rect, { 20, 20 }, { 40, 40 });
    VPolyTool poly(s.canvas, &s.view);
    for (QPoint p : { QPoint(10, 10), QPoint(50, 10), QPoint(30, 40), QPoint(10, 10) })
        click(poly, p);
    // Clicking the first vertex again still closes the polygon, yet nothing is painted.
    EXPECT_FALSE(poly.isOpen());
    EXPECT_EQ(s.newCommands(), 0);
    EXPECT_EQ(PaintSetup::bitPlane(s.image(), 0).count(), 0);
}

// A new current image in mid-stroke (a worker result, say) replaces the canvas's target; the open
// stroke ends on the image it began on.
TEST_F(MaskTools, StrokesKeepTheirTargetWhenTheCurrentImageChanges)
{
    // Two images. Each shape starts on image 0 and ends after the current image has switched to 1.
    PaintSetup s(input(), 2);
    VPenTool pen(s.canvas, &s.view);
    auto down = press({ 20, 20 });
    pen.mousePress(&down);
    // The current image switches in mid-stroke; the move and release still paint image 0.
    s.document.imageList()->setCurrent(1);
    auto over = move({ 40, 20 });
    pen.mouseMove(&over);
    auto up = release({ 40, 20 });
    pen.mouseRelease(&up);

    VLineTool line(s.canvas, &s.view);
    s.document.imageList()->setCurrent(0);
    auto lineDown = press({ 10, 60 });
    line.mousePress(&lineDown);
    s.document.imageList()->setCurrent(1);
    auto lineUp = release({ 80, 60 });
    // The line's release comes after the switch and still paints from (10,60) to (80,60) on image
    // 0, so (45,60) is set.
    line.mouseRelease(&lineUp);

    VPolyTool poly(s.canvas, &s.view);
    s.document.imageList()->setCurrent(0);
    for (QPoint p : { QPoint(60, 10), QPoint(90, 10), QPoint(75, 40) })
        click(poly, p);
    s.document.imageList()->setCurrent(1);
    // Closing after the switch paints the triangle (60,10), (90,10), (75,40) on image 0. At y=20
    // it spans x 65 to 85, so (75,20) is set.
    click(poly, { 60, 10 });

    // Three commands, all on image 0, and image 1 stays empty.
    EXPECT_EQ(s.newCommands(), 3);
    const Plane first = PaintSetup::bitPlane(s.image(0), 0);
    EXPECT_EQ(first.at(20, 20), 1);
    EXPECT_EQ(first.at(40, 20), 1);
    EXPECT_EQ(first.at(45, 60), 1);
    EXPECT_EQ(first.at(75, 20), 1);
    EXPECT_EQ(PaintSetup::bitPlane(s.image(1), 0).count(), 0);
}

} // namespace
