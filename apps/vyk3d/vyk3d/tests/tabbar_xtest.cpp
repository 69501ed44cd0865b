// The step tab bar in the running window: its tabs, the canvases it registers and what they
// follow, the step a tab click makes (an undoable command the views, tools and tool bars follow)
// and the ToolActions tool bar of the current tool.
#include "apps/vyk3d/vyk3d/3dwgt/genimg_tool.h"
#include "apps/vyk3d/vyk3d/3dwgt/light_tool.h"
#include "apps/vyk3d/vyk3d/3dwgt/navigate3d_tool.h"
#include "apps/vyk3d/vyk3d/3dwgt/v3d_view.h"
#include "apps/vyk3d/vyk3d/3dwgt/v3d_wgt.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/frame/tool_commands.h"
#include "apps/vyk3d/vyk3d/frame/view_commands.h"
#include "apps/vyk3d/vyk3d/libapp/bc_tool.h"
#include "apps/vyk3d/vyk3d/libapp/rgb_tool.h"
#include "apps/vyk3d/vyk3d/masktools/fill_tool.h"
#include "apps/vyk3d/vyk3d/masktools/line_tool.h"
#include "apps/vyk3d/vyk3d/masktools/pen_tool.h"
#include "apps/vyk3d/vyk3d/masktools/poly_tool.h"
#include "apps/vyk3d/vyk3d/masktools/rect_tool.h"
#include "apps/vyk3d/vyk3d/workview/adjust_canvas.h"
#include "apps/vyk3d/vyk3d/workview/calib_canvas.h"
#include "apps/vyk3d/vyk3d/workview/mesh_tool.h"
#include "apps/vyk3d/vyk3d/workview/paint_canvas.h"
#include "apps/vyk3d/vyk3d/workview/work_tool.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "frame_test_support.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/pixmap_registry.h"
#include "libvqt/vqtcore/settings.h"
#include "main_window_fixture.h"
#include "libvyk/image.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

// Fixture on the main window and document of MainWindowTest; SetUp looks the step tab bar up by
// its object name "tabWgt", and a failed lookup ends the test before its body runs.
class TabBar : public frame_test::MainWindowTest
{
protected:
    void SetUp() override
    {
        // Stops here if the base setup failed, since the window would then not be there to search.
        ASSERT_NO_FATAL_FAILURE(MainWindowTest::SetUp());
        tabs = window->findChild<QTabBar*>("tabWgt");
        ASSERT_TRUE(tabs);
    }

    // Adds pictures of distinct sizes; the first becomes current.
    void addImages(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Each picture gets its own width (40, 50, 60 … for i = 0, 1, 2) at a height of 30, so
            // the images differ in size.
            QImage picture(40 + 10 * i, 30, QImage::Format_RGB32);
            picture.fill(Qt::gray);
            doc->addImage(picture, QStringLiteral("shot%1").arg(i));
        }
        // Sets the first image current explicitly, whatever addImage left current.
        doc->imageList()->setCurrent(0);
        settle();
    }

    void click(int tab)
    {
        // Sends a real mouse click to the middle of the tab's rectangle, so the step changes
        // through the tab bar's own click handling rather than through setCurrentIndex.
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(tab).center());
        settle();
    }

    // Tests call this after each change and before checking the window, so the checks see the
    // window after the change has been followed.
    static void settle() { frame_test::settle(); }

    // The window's tool bars in creation order: Adjust, Paint, Calib, Render, Main, ToolActions.
    QList<QToolBar*> toolBars() const
    {
        // Direct children only, so tool bars nested deeper in the window do not shift the indices
        // the tests use (4 for Main, 5 for ToolActions).
        return window->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
    }

    // Set by SetUp; stays null until then.
    QTabBar* tabs = nullptr;
};

// A 2-D tool of a step with a number of extra actions.
class FakeTool : public VWorkTool
{
public:
    // With extras 0 no action group is made, so the tool offers no extra actions and the
    // ToolActions bar has nothing to show for it.
    FakeTool(VWorkView* view, int step, int extras)
        : VWorkTool(view, step)
    {
        // The main and extra actions are children of owner_, so they are deleted with the tool.
        action_ = new QAction(QStringLiteral("fake"), &owner_);
        action_->setCheckable(true);
        if (extras > 0) {
            extraActions_ = new QActionGroup(&owner_);
            for (int i = 0; i < extras; ++i)
                extraActions_->addAction(new QAction(QStringLiteral("extra%1").arg(i), &owner_));
        }
    }

    // Returns how many actions it added: 0 without a group, 3 for a tool made with three extras,
    // which is the count the window's addToolActionsTo reports.
    int addToolActions(QWidget* target) override
    {
        if (!extraActions_)
            return 0;
        target->addActions(extraActions_->actions());
        return int(extraActions_->actions().size());
    }

    // Records each call so a test can check how often the window refreshed the tool and with which
    // step and current tool.
    void refresh(int step, VToolIfce* current) override
    {
        ++refreshes;
        lastStep = step;
        lastCurrent = current;
    }

    int refreshes = 0;
    int lastStep = -1;
    VToolIfce* lastCurrent = nullptr;

private:
    // Parent of every QAction and the QActionGroup made in the constructor.
    QObject owner_;
};

TEST_F(TabBar, FourStepTabsWithIconsTextsAndToolTips)
{
    // Asserted, because the loop below reads tabs 0 to 3.
    ASSERT_EQ(tabs->count(), 4);
    const char* const keys[4][2] = { { "GUI_TabBar:Adjust_BTT", "GUI_TabBar:Adjust_TTT" },
        { "GUI_TabBar:Calibrate_BTT", "GUI_TabBar:Calibrate_TTT" }, { "GUI_TabBar:Mask_BTT", "GUI_TabBar:Mask_TTT" },
        { "GUI_TabBar:3D_BTT", "GUI_TabBar:3D_TTT" } };
    const char* const icons[4] = { "step_view", "step_calib", "step_paint", "step_3d" };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tabs->tabText(i), Vqt::translate(keys[i][0])) << i;
        EXPECT_EQ(tabs->tabToolTip(i), Vqt::translate(keys[i][1])) << i;
        // Guards against both sides of the text check being empty, which would make the equality
        // pass trivially.
        EXPECT_FALSE(tabs->tabText(i).isEmpty()) << i;
        const QIcon icon = tabs->tabIcon(i);
        ASSERT_FALSE(icon.isNull()) << i;
        // Renders the tab icon at the registered pixmap's size and compares in ARGB32, so a
        // difference in pixel format alone does not fail the comparison.
        const QImage shown = icon.pixmap(Vqt::pixmap("libvyk3d", icons[i]).size()).toImage();
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
            Vqt::pixmap("libvyk3d", icons[i]).toImage().convertToFormat(QImage::Format_ARGB32))
            << icons[i];
    }
    // The tab bar as a whole carries one What's This text.
    EXPECT_EQ(tabs->whatsThis(), Vqt::translate("GUI_TabBar:WTT"));
    EXPECT_FALSE(tabs->whatsThis().isEmpty());
}

// Steps 0, 1, 2 and the texture step 4 have work canvases, all children of the work view; step 3
// and indices outside 0 to 4 give null.
TEST_F(TabBar, CanvasesOfTheTwoDimensionalStepsAndNoneForThe3dStep)
{
    VWorkCanvas* adjust = window->canvas(0);
    VWorkCanvas* calib = window->canvas(1);
    VWorkCanvas* paint = window->canvas(2);
    ASSERT_TRUE(adjust && calib && paint);
    EXPECT_EQ(adjust->objectName(), "adjustCanvas");
    EXPECT_EQ(calib->objectName(), "calibCanvas");
    EXPECT_EQ(paint->objectName(), "paintCanvas");
    EXPECT_TRUE(qobject_cast<VAdjustCanvas*>(adjust));
    EXPECT_TRUE(qobject_cast<VCalibCanvas*>(calib));
    EXPECT_TRUE(qobject_cast<VPaintCanvas*>(paint));
    for (VWorkCanvas* canvas : { adjust, calib, paint })
        EXPECT_EQ(canvas->parent(), window->getWorkView());
    VWorkCanvas* texture = window->canvas(4);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->objectName(), "textureCanvas");
    EXPECT_EQ(texture->parent(), window->getWorkView());
    EXPECT_EQ(window->canvas(3), nullptr);
    EXPECT_EQ(window->canvas(-1), nullptr);
    EXPECT_EQ(window->canvas(5), nullptr);

    // The step's own actions in the canvases' context menus.
    QWidget menuStandIn;
    // At least two, because the adjust canvas may add the adjust tools' actions after import and
    // export.
    EXPECT_GE(adjust->addActionsTo(&menuStandIn), 2);
    EXPECT_TRUE(menuStandIn.actions().contains(window->action(ImportImage)));
    EXPECT_TRUE(menuStandIn.actions().contains(window->action(ExportImage)));
    QWidget paintMenu;
    EXPECT_GE(paint->addActionsTo(&paintMenu), 2);
    EXPECT_TRUE(paintMenu.actions().contains(window->action(Undo)));
    EXPECT_TRUE(paintMenu.actions().contains(window->action(Redo)));
    QWidget calibMenu;
    // The calibration canvas adds no actions and reports zero.
    EXPECT_EQ(calib->addActionsTo(&calibMenu), 0);
}

TEST_F(TabBar, CanvasesFollowTheCurrentImageAndItsAdaptors)
{
    auto* adjust = qobject_cast<VAdjustCanvas*>(window->canvas(0));
    auto* calib = qobject_cast<VCalibCanvas*>(window->canvas(1));
    auto* paint = qobject_cast<VPaintCanvas*>(window->canvas(2));
    ASSERT_TRUE(adjust && calib && paint);
    // No image yet, so each canvas has no image and no adaptor.
    EXPECT_EQ(adjust->image(), nullptr);
    EXPECT_EQ(adjust->adjustTarget(), nullptr);
    EXPECT_EQ(paint->imagePaint(), nullptr);

    addImages(2);
    VImageList* list = doc->imageList();
    // Index -1 leaves no current image; each canvas then holds null and drops its adaptor.
    for (int index : { 0, 1, -1 }) {
        list->setCurrent(index);
        Vyk3dApp::IImage* current = list->current();
        EXPECT_EQ(adjust->image(), current) << index;
        EXPECT_EQ(calib->image(), current) << index;
        EXPECT_EQ(paint->image(), current) << index;
        EXPECT_EQ(adjust->adjustTarget() != nullptr, current != nullptr) << index;
        EXPECT_EQ(paint->imagePaint() != nullptr, current != nullptr) << index;
    }
    // A new current image brings a new adaptor.
    list->setCurrent(0);
    Vyk3dApp::IImagePaint* first = paint->imagePaint();
    list->setCurrent(1);
    // A different current image gives the paint canvas a different adaptor.
    EXPECT_NE(paint->imagePaint(), first);
}

TEST_F(TabBar, PaintStateChangesReachThePaintCanvas)
{
    auto* paint = qobject_cast<VPaintCanvas*>(window->canvas(2));
    ASSERT_TRUE(paint);
    // The paint canvas shares the document's paint state object.
    EXPECT_EQ(paint->paintState(), doc->paint());
    addImages(1);

    // An image with an empty mask: inverse display marks every pixel.
    auto drawn = [&] {
        // Draws the whole 4 x 4 source into a 4 x 4 BGRA32 image: 4 bytes per pixel, so 4 * 4 * 4
        // = 64 bytes are compared.
        VykImage* target = vyk_image_new(VYK_PIXEL_BGRA32, 4, 4);
        paint->drawImage(target, 0, 0, 4, 4, 0.0f, 0.0f, 4.0f, 4.0f);
        const QByteArray bytes(reinterpret_cast<const char*>(target->pixels), 4 * 4 * 4);
        vyk_image_free(target);
        return bytes;
    };
    doc->paint()->setDisplayInverse(false);
    const QByteArray plain = drawn();
    doc->paint()->setDisplayInverse(true);
    const QByteArray marked = drawn();
    EXPECT_NE(plain, marked);
    doc->paint()->setDisplayInverse(false);
    // Switching back gives the first bytes again, so the canvas follows every change of the
    // setting, not only the first.
    EXPECT_EQ(drawn(), plain);
}

TEST_F(TabBar, ToolsAreRegisteredInTheirOrder)
{
    using Is = std::function<bool(VToolIfce*)>;
    // Turns a typed null pointer into a check of a tool's dynamic type; the pointer only carries
    // the type T.
    auto is = [](auto* sample) -> Is {
        using T = std::remove_pointer_t<decltype(sample)>;
        return [](VToolIfce* tool) { return dynamic_cast<T*>(tool) != nullptr; };
    };
    // Expected tools for steps 0, 2 and 3 in registration order; step 1 is not checked here.
    const std::pair<int, std::vector<Is>> lists[] = {
        { 0, { is((VBcTool*)nullptr), is((VRgbTool*)nullptr) } },
        { 2,
            { is((VPenTool*)nullptr), is((VLineTool*)nullptr), is((VFillTool*)nullptr), is((VRectTool*)nullptr),
                is((VPolyTool*)nullptr) } },
        { 3, { is((VNavigate3dTool*)nullptr), is((VGenImgTool*)nullptr), is((VLightTool*)nullptr) } },
    };
    for (const auto& [kind, kinds] : lists) {
        const QList<VToolIfce*> tools = window->tools(kind);
        // Asserted so that the loop below never indexes past the end of the tool list.
        ASSERT_EQ(tools.size(), qsizetype(kinds.size())) << kind;
        for (size_t i = 0; i < kinds.size(); ++i) {
            EXPECT_TRUE(kinds[i](tools[qsizetype(i)])) << kind << " " << i;
            EXPECT_EQ(tools[qsizetype(i)]->step(), kind);
        }
    }
    // The adjust canvas offers the adjust tools after the image import and export, the paint
    // canvas the paint tools after Undo and Redo.
    QWidget adjustMenu;
    window->canvas(0)->addActionsTo(&adjustMenu);
    QList<QAction*> adjustExpected = { window->action(ImportImage), window->action(ExportImage) };
    for (VToolIfce* tool : window->tools(0))
        adjustExpected << tool->action();
    // Compared as whole lists, so both the set and the order of the menu actions are checked.
    EXPECT_EQ(adjustMenu.actions(), adjustExpected);
    QWidget menu;
    window->canvas(2)->addActionsTo(&menu);
    QList<QAction*> expected = { window->action(Undo), window->action(Redo) };
    for (VToolIfce* tool : window->tools(2))
        expected << tool->action();
    EXPECT_EQ(menu.actions(), expected);
}

TEST_F(TabBar, The3dStepInstallsTheCurrent3dToolsInputTool)
{
    addImages(1);
    // Only the 3-D step makes the window install a 3-D tool in the scene widget.
    click(3);
    V3dWgt* scene = window->get3dView()->widget();
    ASSERT_TRUE(scene);
    const QList<VToolIfce*> tools = window->tools(3);
    ASSERT_FALSE(tools.isEmpty());
    auto* navigation = dynamic_cast<VMeshTool*>(tools[0]);
    ASSERT_TRUE(navigation);
    // The first 3-D tool is current by default.
    EXPECT_EQ(window->currentTool(3), tools[0]);
    // A mesh tool may have no 3-D input tool; the scene's tool is then checked only in the loop
    // below.
    if (navigation->tool3d()) {
        EXPECT_EQ(scene->tool(), navigation->tool3d());
    }
    for (int i = 0; i < tools.size(); ++i) {
        auto* tool = dynamic_cast<VMeshTool*>(tools[i]);
        Vqt3dTool* before = scene->tool();
        // Selects the step's tool by its index in the list.
        window->toolCommands()->updateMeshTool(i);
        EXPECT_EQ(window->currentTool(3), tools[i]) << i;
        // A tool without a 3-D input tool leaves the scene's previous tool in place.
        EXPECT_EQ(scene->tool(), tool->tool3d() ? tool->tool3d() : before) << i;
        // No 3-D tool has extra actions.
        EXPECT_FALSE(toolBars()[5]->isVisible()) << i;
    }
}

// One row of expected window state per step reached by a tab click.
struct StepView {
    int step;
    bool threeD; // the 3-D view shows instead of the work view
    int toolBar; // the one visible step tool bar (index in creation order), -1 for none
    Actions window; // the window action that is on
};

TEST_F(TabBar, ClickingTabsMakesStepsTheViewsCanvasesAndToolBarsFollow)
{
    addImages(1);
    // Starts with step 1 and ends with step 0, so each click changes from the step before it.
    const StepView steps[] = {
        { 1, false, 2, WindowCalibrate },
        { 2, false, 1, WindowMask },
        { 3, true, 3, Window3d },
        { 0, false, 0, WindowAdjust },
    };
    auto* stack = window->findChild<QStackedWidget*>("viewStack");
    ASSERT_TRUE(stack);
    // Indices of the Adjust, Paint, Calib and Render tool bars; step 1 shows bar 2 and step 2
    // shows bar 1, because the bars were made in a different order than the steps.
    const int stepToolBars[] = { 0, 1, 2, 3 };
    for (const StepView& s : steps) {
        click(s.step);
        EXPECT_EQ(doc->step(), s.step);
        EXPECT_EQ(tabs->currentIndex(), s.step);
        EXPECT_EQ(stack->currentWidget(), s.threeD ? static_cast<QWidget*>(window->get3dView())
                                                   : static_cast<QWidget*>(window->getWorkView()))
            << s.step;
        if (!s.threeD) {
            EXPECT_EQ(window->getWorkView()->canvas(), window->canvas(s.step)) << s.step;
            EXPECT_EQ(static_cast<VToolIfce*>(window->getWorkView()->tool()), window->currentTool(s.step)) << s.step;
        }
        const QList<QToolBar*> bars = toolBars();
        for (int bar : stepToolBars)
            EXPECT_EQ(bars[bar]->isVisible(), bar == s.toolBar) << "step " << s.step << " bar " << bar;
        // The Main tool bar shows on every step.
        EXPECT_TRUE(bars[4]->isVisible());
        EXPECT_TRUE(window->action(s.window)->isChecked()) << s.step;
        // Counts the checked window actions; exactly one of the five is on for each step.
        int on = 0;
        for (Actions a : { WindowAdjust, WindowCalibrate, WindowMask, Window3d, WindowTexture })
            on += window->action(a)->isChecked() ? 1 : 0;
        EXPECT_EQ(on, 1) << s.step;
    }
}

TEST_F(TabBar, UndoReturnsToThePreviousStepAndTheTabFollows)
{
    addImages(1);
    click(2);
    ASSERT_EQ(doc->step(), 2);
    // The tab click pushed one command, so one undo returns to step 0.
    doc->undo();
    settle();
    EXPECT_EQ(doc->step(), 0);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(window->getWorkView()->canvas(), window->canvas(0));
    EXPECT_EQ(doc->imageList()->count(), 1);
    // The click was one command: the next undo takes the image away; selecting the tab on the way
    // back pushed nothing.
    doc->undo();
    settle();
    EXPECT_EQ(doc->imageList()->count(), 0);
    EXPECT_EQ(doc->step(), 0);
    // The first redo brings the image back, the second the step; no further redo remains.
    doc->redo();
    doc->redo();
    settle();
    EXPECT_EQ(doc->step(), 2);
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_FALSE(doc->canRedo());
}

TEST_F(TabBar, TabChangedWithTheCurrentStepOrOutsideTheStepsDoesNothing)
{
    addImages(1);
    click(1);
    QSignalSpy changes(doc, &VDocument::changed);
    // Index 1 is the current step; 5, -1 and 100 have no step. None of them changes the step or
    // emits changed.
    for (int index : { 1, 5, -1, 100 }) {
        window->viewCommands()->tabChanged(index);
        settle();
        EXPECT_EQ(doc->step(), 1) << index;
    }
    EXPECT_EQ(changes.count(), 0);
    // The texture step has no tab but can be chosen as a step.
    window->viewCommands()->tabChanged(4);
    settle();
    EXPECT_EQ(doc->step(), 4);
}

TEST_F(TabBar, TextureStepShowsItsCanvasWithoutToolAndHidesEveryStepToolBar)
{
    addImages(1);
    click(2);
    // Set on the document directly, since no tab leads to step 4.
    doc->setStep(4);
    settle();
    EXPECT_EQ(window->getWorkView()->canvas(), window->canvas(4));
    // The texture canvas has no tool.
    EXPECT_EQ(window->getWorkView()->tool(), nullptr);
    EXPECT_TRUE(window->getWorkView()->isVisible());
    const QList<QToolBar*> bars = toolBars();
    for (int bar : { 0, 1, 2, 3 })
        EXPECT_FALSE(bars[bar]->isVisible()) << bar;
    EXPECT_TRUE(window->action(WindowTexture)->isChecked());
    // The tab bar keeps the last step's tab.
    EXPECT_EQ(tabs->currentIndex(), 2);
}

TEST_F(TabBar, ToolActionsShowsOnlyWhileTheCurrentToolHasExtraActions)
{
    addImages(1);
    // Both fake tools belong to the paint step (2); plain has no extra actions and rich has three.
    auto* plain = new FakeTool(window->getWorkView(), 2, 0);
    auto* rich = new FakeTool(window->getWorkView(), 2, 3);
    window->addPaintTool(plain);
    window->addPaintTool(rich);
    // Looked up by indexOf, since addPaintTool decides where the tools go in the list.
    const int plainIndex = int(window->tools(2).indexOf(plain));
    const int richIndex = int(window->tools(2).indexOf(rich));
    QToolBar* toolActions = toolBars()[5];

    click(2);
    // Selects the tool whose main action is given.
    window->toolCommands()->paintTool(rich->action());
    settle();
    EXPECT_EQ(window->currentTool(2), rich);
    EXPECT_EQ(window->getWorkView()->tool(), rich);
    EXPECT_TRUE(toolActions->isVisible());
    EXPECT_EQ(toolActions->actions(), rich->actionGroup()->actions());
    // The current tool of the step: its extra actions are on.
    EXPECT_TRUE(rich->actionGroup()->isEnabled());
    QMenu menu;
    EXPECT_EQ(window->addToolActionsTo(&menu), 3);

    // A tool without extra actions empties the ToolActions bar and hides it.
    window->toolCommands()->updatePaintTool(plainIndex);
    settle();
    EXPECT_EQ(window->getWorkView()->tool(), plain);
    EXPECT_FALSE(toolActions->isVisible());
    EXPECT_TRUE(toolActions->actions().isEmpty());

    // Away from the step and back: the step's current tool comes back with its tool bar.
    window->toolCommands()->updatePaintTool(richIndex);
    click(0);
    EXPECT_FALSE(toolActions->isVisible());
    click(2);
    EXPECT_EQ(window->getWorkView()->tool(), rich);
    EXPECT_TRUE(toolActions->isVisible());

    // A tool update of another step than the document's does nothing.
    window->toolCommands()->updateAdjustTool(0);
    EXPECT_EQ(window->getWorkView()->tool(), rich);
    // An action no tool has selects nothing.
    QAction stranger;
    // An action that belongs to no tool leaves the current tool as it is.
    window->toolCommands()->paintTool(&stranger);
    EXPECT_EQ(window->currentTool(2), rich);
}

TEST_F(TabBar, StatesRefreshTheToolsWithTheStepAndTheCurrentToolOfTheirKind)
{
    addImages(1);
    auto* tool = new FakeTool(window->getWorkView(), 2, 0);
    window->addPaintTool(tool);
    click(2);
    // Makes the fake tool the current tool of the paint step, which it then receives in refresh.
    window->toolCommands()->updatePaintTool(int(window->tools(2).indexOf(tool)));
    // Cleared so that only the refresh made by updateStates is counted.
    tool->refreshes = 0;
    window->updateStates();
    // One refresh per updateStates call, passing the document's step and the current paint tool.
    EXPECT_EQ(tool->refreshes, 1);
    EXPECT_EQ(tool->lastStep, 2);
    EXPECT_EQ(tool->lastCurrent, tool);
    // Its main action follows the step.
    EXPECT_TRUE(tool->action()->isEnabled());
    click(0);
    window->updateStates();
    // On another step the paint tool's main action is disabled.
    EXPECT_FALSE(tool->action()->isEnabled());
}

} // namespace
