// The 3-D step in the running window: the panel's check box and button, the three tools with the
// navigation first, where the tools put their actions, the Generate Image key making one image,
// and the light dialog opened from the Tools menu changing the view live.
#include "apps/vyk3d/vyk3d/3dwgt/genimg_tool.h"
#include "apps/vyk3d/vyk3d/3dwgt/light_tool.h"
#include "apps/vyk3d/vyk3d/3dwgt/navigate3d_tool.h"
#include "apps/vyk3d/vyk3d/3dwgt/texture_canvas.h"
#include "apps/vyk3d/vyk3d/3dwgt/v3d_view.h"
#include "apps/vyk3d/vyk3d/3dwgt/v3d_wgt.h"

#include "3dwgt_test_support.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/lighting.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/document/processing_settings.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/hooks/actions.h"
#include "apps/vyk3d/vyk3d/tests/main_window_fixture.h"
#include "libvqt/vqt/3d_nav_tool.h"
#include "libvqt/vqtcore/settings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <cmath>
#include <memory>

namespace {

// Fixture with a main window built without the start choice. It caches the document and the 3-D
// panel for each test. Tests call showThreeDStep before anything needs the scene widget inside the
// window.
class ThreeDStep : public frame_test::MainWindowTest
{
protected:
    ThreeDStep()
        : MainWindowTest(frame_test::WindowSetup().withoutStartChoice())
    {
    }

    void SetUp() override
    {
        // ASSERT_NO_FATAL_FAILURE ends SetUp here when the base fixture failed, so the lines below
        // never read a window or document that was not made.
        ASSERT_NO_FATAL_FAILURE(MainWindowTest::SetUp());
        document = doc;
        panel = window->get3dView();
        // Every test dereferences panel without checking, so its absence fails here once instead.
        ASSERT_TRUE(panel);
    }

    // Sets the test square and a 64 by 64 checker texture under the holder's lock. meshChanged is
    // emitted only after the unlock, so connected slots that lock the holder again run with it
    // released.
    void setTexturedSquare()
    {
        VMesh* holder = document->lockMesh();
        holder->setTexMesh(test3dwgt::texturedSquare(), nullptr);
        holder->setTexture(test3dwgt::checkerTexture(64, 64));
        holder->unlock();
        emit document->meshChanged();
    }

    // The work area replaces the start picture once there is something to show.
    void showThreeDStep()
    {
        // Step 3 is the one at which V3dWgt::updateGL draws; at any other step it returns at once.
        document->setStep(3);
        window->showBkgndWgt(false);
        // The scene widget joins the window now; wait for its first frame.
        EXPECT_TRUE(frame_test::waitFor([&] { return panel->widget()->viewportWidth() != 0; }));
        // Lets the events queued by the first frame finish before the test continues.
        settle();
    }

    static void settle() { frame_test::settle(); }

    VDocument* document = nullptr;
    V3dViewWeb* panel = nullptr;
};

// Checks the panel's named children, the check box following texturingOn in both directions, and
// the Generate button following whether the holder has a mesh.
TEST_F(ThreeDStep, PanelMirrorsTheTextureFlagAndEnablesGenerateWithAModel)
{
    EXPECT_EQ(panel->objectName(), "3dView");
    showThreeDStep();
    for (const char* name : { "3dwgt", "3dhbox", "texCheck", "genButton" })
        EXPECT_TRUE(panel->findChild<QWidget*>(name)) << name;
    EXPECT_TRUE(panel->findChild<QHBoxLayout*>("containerbox"));
    auto* check = panel->findChild<QCheckBox*>("texCheck");
    auto* button = panel->findChild<QPushButton*>("genButton");

    EXPECT_TRUE(check->isChecked());
    // Unchecking goes through V3dView::texCheckChanged into the document settings. The test then
    // expects setSettings to bring the box back to checked.
    check->setChecked(false);
    EXPECT_FALSE(document->settings().texturingOn);
    VProcessingSettings settings = document->settings();
    settings.texturingOn = true;
    document->setSettings(settings);
    EXPECT_TRUE(check->isChecked());

    // The holder starts with neither a textured nor a progressive mesh, so the button stays off
    // until setTexturedSquare.
    EXPECT_FALSE(button->isEnabled());
    setTexturedSquare();
    EXPECT_TRUE(button->isEnabled());
    // Clearing only the textured mesh is expected to disable the button, since holderHasMesh also
    // counts a progressive mesh and none was set.
    VMesh* holder = document->lockMesh();
    holder->clearTexMesh();
    holder->unlock();
    emit document->meshChanged();
    EXPECT_FALSE(button->isEnabled());
}

// The 3-D step's tools come as navigate, generate image, light. Canvas 4 is the texture canvas.
TEST_F(ThreeDStep, ToolsComeInOrderAndOnlyMenusTakeTheirActions)
{
    const QList<VToolIfce*> tools = window->tools(3);
    ASSERT_EQ(tools.size(), 3);
    auto* navigate = dynamic_cast<VNavigate3dTool*>(tools[0]);
    ASSERT_TRUE(navigate);
    EXPECT_TRUE(dynamic_cast<VGenImgTool*>(tools[1]));
    EXPECT_TRUE(dynamic_cast<VLightTool*>(tools[2]));
    EXPECT_TRUE(dynamic_cast<VTextureCanvas*>(window->canvas(4)));

    QToolBar bar;
    QMenu menu;
    // Expected counts: no tool adds to a tool bar, the navigation adds nothing to a menu, and the
    // other two add one action each, so the menu ends with 2.
    const int inBar[3] = { 0, 0, 0 }, inMenu[3] = { 0, 1, 1 };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tools[i]->addToolActions(&bar), inBar[i]) << i;
        EXPECT_EQ(tools[i]->addToolActions(&menu), inMenu[i]) << i;
        EXPECT_EQ(tools[i]->step(), 3);
        ASSERT_TRUE(tools[i]->action());
    }
    EXPECT_TRUE(bar.actions().isEmpty());
    EXPECT_EQ(menu.actions().size(), 2);
    EXPECT_TRUE(tools[0]->action()->isCheckable());

    // At the 3-D step the navigation is the widget's input tool.
    showThreeDStep();
    EXPECT_TRUE(panel->widget()->isVisible());
    EXPECT_EQ(document->step(), 3);
    // The navigation is the current tool at step 3, and its 3-D tool is the one installed in the
    // scene widget.
    EXPECT_EQ(window->currentTool(3), tools[0]);
    EXPECT_EQ(panel->widget()->tool(), navigate->tool3d());
    EXPECT_TRUE(dynamic_cast<Vqt3dNavTool*>(panel->widget()->tool()));
}

TEST_F(ThreeDStep, TheGenerateImageKeyMakesOneImage)
{
    // The model is set before the step is shown because V3dWgt::generateImage returns without an
    // image when the holder has no mesh or the viewport is empty.
    setTexturedSquare();
    showThreeDStep();
    // A window shortcut fires only in the active window, so the test waits for activation before
    // sending the key.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), frame_test::windowTimeoutMs));
    settle();
    const QKeySequence key = window->action(GenerateImage)->shortcut();
    ASSERT_FALSE(key.isEmpty());
    // The generate tool's action carries the same shortcut as the window's GenerateImage action.
    EXPECT_EQ(window->tools(3)[1]->action()->shortcut(), key);
    // The key goes where the user's keys go in this step: to the 3-D view, which has the focus.
    panel->widget()->setFocus();
    settle();
    QTest::keySequence(panel->widget(), key);
    settle();
    EXPECT_EQ(document->imageList()->count(), 1);
    // Exactly one action of the window answers the key.
    int answering = 0;
    // Only actions attached to a widget or menu can fire, so only those are counted. Two attached
    // actions with the same key would make it ambiguous and neither would fire.
    for (QAction* action : window->findChildren<QAction*>())
        answering += action->shortcut() == key && !action->associatedObjects().isEmpty();
    EXPECT_EQ(answering, 1);
    // Triggering the action directly adds a second image, independent of the key path.
    window->action(GenerateImage)->trigger();
    EXPECT_EQ(document->imageList()->count(), 2);
}

// Opens the light dialog through the Tools menu action and checks that the box and sliders change
// the widget while the dialog is open. After a reject, lighting must be off again in both the
// widget and the document.
TEST_F(ThreeDStep, LightDialogFromTheToolsMenuChangesTheViewLive)
{
    showThreeDStep();
    QMenu* menu = window->menuBar()->findChild<QMenu*>("main_tools");
    ASSERT_TRUE(menu);
    QAction* light = window->tools(3)[2]->action();
    ASSERT_TRUE(menu->actions().contains(light));
    V3dWgt* widget = panel->widget();
    EXPECT_FALSE(widget->isLightingEnabled());

    bool seen = false;
    // The dialog runs modal inside trigger(), so the checks are queued on a zero timer to run from
    // its event loop. seen proves the lambda ran before trigger() returned.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->objectName(), "lightDialogFromTool");
        EXPECT_EQ(dialog->parentWidget(), panel);
        dialog->findChild<QCheckBox*>("checkBoxLight")->click();
        dialog->findChild<QSlider*>("sliderHorizontal")->setValue(45);
        dialog->findChild<QSlider*>("sliderVertical")->setValue(30);
        EXPECT_TRUE(widget->isLightingEnabled());
        // Slider values map to radians with the horizontal sign flipped: 45 gives an azimuth near
        // -0.785 and 30 gives an elevation near 0.524.
        EXPECT_NEAR(widget->lightAzimuth(), -45 * M_PI / 180, 1e-9);
        EXPECT_NEAR(widget->lightElevation(), 30 * M_PI / 180, 1e-9);
        seen = true;
        QTest::mouseClick(dialog->findChild<QPushButton*>("b_reject"), Qt::LeftButton);
    });
    light->trigger();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(widget->isLightingEnabled());
    VLighting* lighting = document->lockLighting();
    EXPECT_FALSE(lighting->isEnabled());
    lighting->unlock();
}

} // namespace
