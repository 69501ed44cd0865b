// The window's edit, view, zoom, help and render commands in the running window, and the enabling
// of the table actions from the document's state.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/document/patterns.h"
#include "apps/vyk3d/vyk3d/document/processing_settings.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "apps/vyk3d/vyk3d/document/voxel_commands.h"
#include "apps/vyk3d/vyk3d/document/voxel_manager.h"
#include "apps/vyk3d/vyk3d/frame/edit_commands.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/frame/tool_commands.h"
#include "apps/vyk3d/vyk3d/frame/view_commands.h"
#include "apps/vyk3d/vyk3d/hooks/dialog_hooks.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "main_window_fixture.h"
#include "libvqt/vqt/help.h"
#include "libvqt/vqt/resource_locator.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/settings.h"
#include "libvyk/image.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

// Each test gets the fixture's window and document; the helpers below add pictures, wait for
// queued work and look up actions and menus.
class Commands : public frame_test::MainWindowTest
{
protected:
    void SetUp() override
    {
        // Cleared before the window is built, so a picture an earlier test copied cannot leave
        // Paste and Paste as new enabled in this one.
        QApplication::clipboard()->clear();
        // Wrapped so that a fatal failure inside the fixture's own setup also ends this setup
        // instead of running a test on a half-built window.
        ASSERT_NO_FATAL_FAILURE(MainWindowTest::SetUp());
    }

    // Pictures of 40 x 30, 50 x 30, ...; the first becomes current. The first picture of a project
    // is fitted into the view; the zoom goes back to 1.
    void addImages(int count)
    {
        // With count 3 the sizes are 40 x 30, 50 x 30 and 60 x 30, named shot0 to shot2; a count
        // of 0 adds nothing.
        for (int i = 0; i < count; ++i) {
            QImage picture(40 + 10 * i, 30, QImage::Format_RGB32);
            picture.fill(QColor(20 * i, 100, 50));
            doc->addImage(picture, QStringLiteral("shot%1").arg(i));
        }
        // The settle comes between choosing the current picture and the zoom, so the fit of the
        // first picture has already run when the zoom is set back to 1 and cannot overwrite it
        // afterwards.
        doc->imageList()->setCurrent(0);
        settle();
        doc->setZoom(1.0f);
    }

    // Static, so the tests and the helpers call it without naming the fixture's namespace.
    static void settle() { frame_test::settle(); }

    QAction* act(Actions which) const
    {
        // A missing action is recorded as a failure naming the enum value; the null pointer is
        // still returned to the caller.
        QAction* action = window->action(which);
        EXPECT_TRUE(action) << which;
        return action;
    }

    // The actions of one of the window's menus, by its object name.
    QList<QAction*> menuActions(const char* name) const
    {
        // findChild searches the whole menu bar by object name; an unknown name gives an empty
        // list, so a later contains() check fails instead of crashing.
        auto* menu = window->menuBar()->findChild<QMenu*>(name);
        return menu ? menu->actions() : QList<QAction*>();
    }
};

// What updateStates() enables, by action or group.
const Actions stateActions[] = { Personalize, HelpContext, Help, HelpForum, About, Cut, Copy, Delete, ImgDlg,
    ImportImage, ExportImage, WindowAdjust, WindowCalibrate, WindowMask, Window3d, WindowTexture, CalibrateAll,
    UseForVoxel, UseForTexture, GenerateImage, Preferences, PreviousImage, NextImage, Zoom100, ZoomFit, ZoomIn,
    ZoomOut, ClearMask, FillMask, InvertMask, ShrinkMask, GrowMask, ImportMask, ExportMask };
// The action groups whose enabled state the table below checks; the groups of the other test are
// left out on purpose.
const VMainWindow::GroupSlot stateGroups[] = { VMainWindow::AdjustToolGroup, VMainWindow::WindowGroup,
    VMainWindow::PaintToolGroup, VMainWindow::OverlayGroup, VMainWindow::ShadingGroup };

// One document state to set up and the complete set of actions and groups expected enabled in it;
// anything in stateActions or stateGroups that is not listed must be disabled.
struct StateRow {
    const char* name;
    int images; // pictures added
    int current; // current index after adding
    // The step index as the rows use it: 0 adjust, 1 calibrate, 2 mask, 3 the 3-D view, 4 texture.
    int step;
    bool lockedUp;
    std::set<Actions> enabled;
    std::set<int> enabledGroups;
};

// Enabled in every unlocked state, even with an empty document.
const std::set<Actions> always = { Personalize, HelpContext, Help, HelpForum, About, Preferences };

// Takes the base by value, so the shared sets above are never changed by adding to them.
std::set<Actions> with(std::set<Actions> base, std::initializer_list<Actions> more)
{
    base.insert(more);
    return base;
}

// Each set builds on the one before: pictures present, then a current picture.
const std::set<Actions> withImages = with(always, { ImgDlg, WindowAdjust, WindowCalibrate, WindowMask, Window3d,
    WindowTexture });
const std::set<Actions> withCurrent = with(withImages, { Cut, Copy, Delete, ImportImage, ExportImage, UseForVoxel,
    UseForTexture });
// Expected in every row with pictures except the 3-D step.
const std::set<Actions> zooms = { Zoom100, ZoomFit, ZoomIn, ZoomOut };

// Union of two sets, with the first again taken by value.
std::set<Actions> join(std::set<Actions> a, const std::set<Actions>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

TEST_F(Commands, UpdateStatesFollowsTheDocumentState)
{
    using G = VMainWindow;
    // The locked-up row expects nothing enabled at all, not even the always set; only the mask
    // step adds the mask actions and the paint tool group.
    const std::vector<StateRow> rows = {
        { "empty", 0, -1, 0, false, always, {} },
        { "images without current", 3, -1, 0, false, join(with(withImages, { NextImage }), zooms), { G::WindowGroup } },
        { "first image, adjust", 3, 0, 0, false, join(with(withCurrent, { NextImage }), zooms),
            { G::WindowGroup, G::AdjustToolGroup } },
        { "middle image, calibrate", 3, 1, 1, false,
            join(with(withCurrent, { NextImage, PreviousImage, CalibrateAll }), zooms),
            { G::WindowGroup, G::AdjustToolGroup } },
        { "last image, mask", 3, 2, 2, false,
            join(with(withCurrent, { PreviousImage, ClearMask, FillMask, InvertMask, ShrinkMask, GrowMask, ImportMask,
                                       ExportMask }),
                zooms),
            { G::WindowGroup, G::AdjustToolGroup, G::PaintToolGroup } },
        { "first image, 3-D", 3, 0, 3, false, with(withCurrent, { NextImage, GenerateImage }),
            { G::WindowGroup, G::AdjustToolGroup, G::OverlayGroup, G::ShadingGroup } },
        { "first image, texture", 3, 0, 4, false, join(with(withCurrent, { NextImage }), zooms),
            { G::WindowGroup, G::AdjustToolGroup } },
        { "locked up in the mask step", 3, 1, 2, true, {}, {} },
    };
    for (const StateRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row starts unlocked and from an empty document, so nothing a previous row enabled
        // carries over into the next.
        window->lockUp(false);
        doc->clear();
        settle();
        addImages(row.images);
        // Overrides the first picture that addImages made current; -1 leaves the document without
        // a current picture.
        doc->imageList()->setCurrent(row.current);
        doc->setStep(row.step);
        settle();
        // The lock comes after the state has settled, so it is applied to the enabled states that
        // the document's step already produced.
        window->lockUp(row.lockedUp);
        settle();
        for (Actions a : stateActions)
            EXPECT_EQ(act(a)->isEnabled(), row.enabled.count(a) == 1) << "action " << a << " zoom " << doc->zoom();
        for (auto g : stateGroups)
            EXPECT_EQ(window->actionGroup(g)->isEnabled(), row.enabledGroups.count(g) == 1) << "group " << g;
    }
    // The window is left unlocked for whatever runs after this test.
    window->lockUp(false);
}

TEST_F(Commands, UpdateStatesLeavesTheOtherActionsAlone)
{
    addImages(2);
    std::vector<QAction*> untouched;
    for (Actions a : { Undo, Redo, Paste, PasteAsNew, StickyImage })
        untouched.push_back(act(a));
    for (int slot : { VMainWindow::ModeGroup, VMainWindow::DisplayColorGroup, VMainWindow::DisplayInverseGroup,
             VMainWindow::MaskIndexGroup })
        for (QAction* a : window->actionGroup(slot)->actions())
            untouched.push_back(a);
    std::map<QAction*, bool> flipped;
    // Each action is flipped from whatever it was, so a later updateStates that set it either way
    // shows up as a mismatch.
    for (QAction* a : untouched) {
        a->setEnabled(!a->isEnabled());
        flipped[a] = a->isEnabled();
    }
    // The tools enable their own actions; the groups as wholes stay as they are.
    std::vector<QActionGroup*> groups;
    // These groups are disabled as wholes; updateStates may touch their actions but must not
    // enable the group.
    for (int slot : { VMainWindow::CalibToolGroup, VMainWindow::MeshToolGroup, VMainWindow::ExportGroup })
        groups.push_back(window->actionGroup(slot));
    for (QActionGroup* g : groups)
        g->setEnabled(false);
    // Steps adjust, mask and 3-D, each followed by an explicit update of the states.
    for (int step : { 0, 2, 3 }) {
        doc->setStep(step);
        window->updateStates();
        for (QAction* a : untouched)
            EXPECT_EQ(a->isEnabled(), flipped[a]) << qPrintable(a->text()) << " step " << step;
        for (QActionGroup* g : groups)
            EXPECT_FALSE(g->isEnabled()) << " step " << step;
    }
}

// One zoom command from a starting zoom, the zoom expected after it and whether Zoom in and Zoom
// out are still enabled.
struct ZoomCase {
    float start;
    Actions action;
    float expected;
    bool zoomInAfter;
    bool zoomOutAfter;
};

TEST_F(Commands, ZoomThroughTheViewMenu)
{
    addImages(1);
    const QList<QAction*> view = menuActions("main_view");
    for (Actions a : { Zoom100, ZoomFit, ZoomIn, ZoomOut })
        EXPECT_TRUE(view.contains(act(a))) << a;
    // Zoom in multiplies by 1.1 and Zoom out by 0.9 within 0.1 to 10: 9.5 x 1.1 = 10.45 is held at
    // 10 and disables Zoom in; 0.105 x 0.9 = 0.0945 is held at 0.1 and disables Zoom out.
    const ZoomCase cases[] = {
        { 1.0f, ZoomIn, 1.0f * 1.1f, true, true },
        { 1.0f, ZoomOut, 1.0f * 0.9f, true, true },
        { 9.5f, ZoomIn, 10.0f, false, true },
        { 0.105f, ZoomOut, 0.1f, true, false },
        { 3.0f, Zoom100, 1.0f, true, true },
    };
    for (const ZoomCase& c : cases) {
        doc->setZoom(c.start);
        // A disabled QAction ignores trigger(), so each case first proves that the command can
        // actually run.
        ASSERT_TRUE(act(c.action)->isEnabled()) << c.start;
        act(c.action)->trigger();
        EXPECT_EQ(doc->zoom(), c.expected) << c.start;
        EXPECT_EQ(act(ZoomIn)->isEnabled(), c.zoomInAfter) << c.start;
        EXPECT_EQ(act(ZoomOut)->isEnabled(), c.zoomOutAfter) << c.start;
    }
}

TEST_F(Commands, ZoomTextIsAPercentage)
{
    // The digits are read as a percent whatever surrounds them: "% 50 %" gives 0.5, 2500 gives 25
    // held at 10, and text with no digits lands on the lower bound 0.1.
    const std::pair<const char*, float> cases[] = { { "150%", 1.5f }, { "75", 0.75f }, { "% 50 %", 0.5f },
        { "no digits", 0.1f }, { "", 0.1f }, { "2500%", 10.0f } };
    for (const auto& [text, expected] : cases) {
        // Each case starts from 2.0, a value no case expects, so an ignored text cannot pass by
        // leaving the zoom unchanged.
        doc->setZoom(2.0f);
        window->viewCommands()->zoomComboActivated(QString::fromLatin1(text));
        EXPECT_FLOAT_EQ(doc->zoom(), expected) << text;
    }
}

TEST_F(Commands, ZoomFitTakesTheSmallerRatioOfViewportAndPicture)
{
    addImages(2); // 40 x 30 and 50 x 30
    QWidget* viewport = window->getWorkView()->viewport();
    const QSize area = viewport->size();
    ASSERT_GT(area.width(), 0);
    ASSERT_GT(area.height(), 0);
    // The ratio that fits both sides: for an 800 x 600 viewport and a 40 x 30 picture, min(20, 20)
    // = 20, which the clamp below holds at 10.
    auto fit = [&](int w, int h) { return float(std::min(double(area.width()) / w, double(area.height()) / h)); };
    for (int current : { 0, 1 }) {
        doc->imageList()->setCurrent(current);
        doc->setZoom(1.0f);
        act(ZoomFit)->trigger();
        const int w = 40 + 10 * current;
        EXPECT_EQ(doc->zoom(), std::clamp(fit(w, 30), 0.1f, 10.0f)) << current;
    }

    // The texture step fits the texture; without one nothing happens.
    doc->setStep(4);
    doc->setZoom(1.0f);
    window->zoomFit();
    EXPECT_EQ(doc->zoom(), 1.0f);
    // The mesh is taken under the document's lock and given back with unlock() once the texture is
    // set; the 2000 x 500 texture is then what the fit uses.
    VMesh* mesh = doc->lockMesh();
    mesh->setTexture(vyk_image_new(VYK_PIXEL_BGRA32, 2000, 500));
    mesh->unlock();
    window->zoomFit();
    EXPECT_EQ(doc->zoom(), std::clamp(fit(2000, 500), 0.1f, 10.0f));

    // A viewport without width or height has nothing to fit into.
    doc->setStep(0);
    doc->setZoom(1.0f);
    // A zero width, then a zero height, each leaves the zoom at 1.
    viewport->resize(0, area.height());
    window->zoomFit();
    EXPECT_EQ(doc->zoom(), 1.0f);
    viewport->resize(area.width(), 0);
    window->zoomFit();
    EXPECT_EQ(doc->zoom(), 1.0f);

    // Nor without a current image.
    viewport->resize(area);
    doc->imageList()->setCurrent(-1);
    window->zoomFit();
    EXPECT_EQ(doc->zoom(), 1.0f);
}

TEST_F(Commands, RenderActionsHandTheDocumentTheCameraBitAndShowItsFlags)
{
    addImages(1);
    doc->setStep(3);
    settle();
    // Counts how many of the three drawing-mode toggles are checked; exactly one is expected each
    // time.
    auto modeOn = [&] {
        int on = 0;
        for (Actions a : { RenderFlat, RenderSmooth, RenderTexture })
            on += act(a)->isChecked() ? 1 : 0;
        return on;
    };
    // The value the 3-D step starts with, shown by the texture toggle being checked.
    EXPECT_EQ(doc->shading(), 6u);
    EXPECT_TRUE(act(RenderTexture)->isChecked());
    EXPECT_EQ(modeOn(), 1);

    // Show cameras sets and clears only the 0x20 bit and leaves the rest of the shading value as
    // it was.
    act(ShowCameras)->trigger();
    EXPECT_EQ(doc->shading(), 6u | 0x20u);
    EXPECT_TRUE(act(ShowCameras)->isChecked());
    act(ShowCameras)->trigger();
    EXPECT_EQ(doc->shading(), 6u);
    EXPECT_FALSE(act(ShowCameras)->isChecked());

    // The document keeps its drawing mode; the toggles show it again once the states update.
    for (Actions a : { RenderSmooth, RenderFlat, RenderWireframe, RenderAssignment }) {
        // After each trigger the document's value is still 6 and, once the states update, the
        // toggles show texture drawing again.
        act(a)->trigger();
        EXPECT_EQ(doc->shading(), 6u) << a;
        window->updateStates();
        EXPECT_TRUE(act(RenderTexture)->isChecked()) << a;
        EXPECT_EQ(modeOn(), 1) << a;
        EXPECT_FALSE(act(RenderWireframe)->isChecked()) << a;
        EXPECT_FALSE(act(RenderAssignment)->isChecked()) << a;
    }

    // Flags that change in the document itself reach the toggles without travelling back.
    doc->setShading(0x20);
    EXPECT_TRUE(act(ShowCameras)->isChecked());
    EXPECT_EQ(doc->shading(), 6u | 0x20u);
    doc->setShading(0);
    EXPECT_FALSE(act(ShowCameras)->isChecked());
    EXPECT_EQ(doc->shading(), 6u);
}

TEST_F(Commands, BrowsingFollowsTheImagesWithoutMarkingTheProjectModified)
{
    addImages(3);
    // The second picture is left out of the shape and the third out of the texture, so browsing
    // shows check marks that differ from picture to picture.
    doc->imageList()->at(1)->setUseForVoxel(false);
    doc->imageList()->at(2)->setUseForTexture(false);
    const QString file = vqt_test::scratchDir("browse") + "/browse.v3d";
    // Saved, so the modified flag starts false and any change made by browsing would show up.
    ASSERT_TRUE(doc->save(file));
    ASSERT_FALSE(doc->isModified());

    const QList<QAction*> view = menuActions("main_view");
    EXPECT_TRUE(view.contains(act(NextImage)));
    EXPECT_TRUE(view.contains(act(PreviousImage)));
    struct Step {
        Actions action;
        int index;
        bool voxel;
        bool texture;
    };
    // Next, next, previous, previous: indexes 1, 2, 1, 0 with the check marks of each picture in
    // turn.
    const Step steps[] = { { NextImage, 1, false, true }, { NextImage, 2, true, false },
        { PreviousImage, 1, false, true }, { PreviousImage, 0, true, true } };
    for (const Step& s : steps) {
        act(s.action)->trigger();
        settle();
        EXPECT_EQ(doc->imageList()->currentIndex(), s.index);
        EXPECT_EQ(act(UseForVoxel)->isChecked(), s.voxel) << s.index;
        EXPECT_EQ(act(UseForTexture)->isChecked(), s.texture) << s.index;
        EXPECT_FALSE(doc->isModified()) << s.index;
    }
    // The images' own flags are what they were.
    EXPECT_FALSE(doc->imageList()->at(1)->useForVoxel());
    EXPECT_TRUE(doc->imageList()->at(0)->useForVoxel());
    EXPECT_FALSE(doc->imageList()->at(2)->useForTexture());

    // No current image: both toggles off, still unmodified.
    doc->imageList()->setCurrent(-1);
    settle();
    EXPECT_FALSE(act(UseForVoxel)->isChecked());
    EXPECT_FALSE(act(UseForTexture)->isChecked());
    EXPECT_FALSE(doc->isModified());
}

TEST_F(Commands, UseForToggleChangesTheCurrentImageAndMarksTheProject)
{
    addImages(2);
    // Clears the mark left by adding the pictures, so it is the toggle that sets it again.
    doc->setModified(false);
    Vyk3dApp::IImage* image = doc->imageList()->current();
    ASSERT_TRUE(image->useForVoxel());
    // Only the current picture changes; the second picture's own flag is checked at the end of the
    // test.
    act(UseForVoxel)->trigger();
    EXPECT_FALSE(image->useForVoxel());
    EXPECT_TRUE(doc->isModified());
    EXPECT_FALSE(act(UseForVoxel)->isChecked());
    act(UseForTexture)->trigger();
    EXPECT_FALSE(image->useForTexture());
    act(UseForTexture)->trigger();
    EXPECT_TRUE(image->useForTexture());
    EXPECT_TRUE(doc->imageList()->at(1)->useForVoxel());
}

// In the 3-D tab, through the Edit menu and the keys: the choice, the model it cleared and the
// check mark go back with Undo and come again with Redo; looking at another tab in between keeps
// the step to redo.
TEST_F(Commands, UseForShapeUndoneAndRedoneWithItsModelThroughTheWindow)
{
    addImages(2);
    // The window must be active before the clicks and keys that follow reach it.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), frame_test::windowTimeoutMs));
    auto* tabs = window->findChild<QTabBar*>("tabWgt");
    ASSERT_TRUE(tabs);
    // Clicks the middle of the tab's rectangle and lets the step change settle.
    auto clickTab = [&](int tab) {
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(tab).center());
        settle();
    };
    // Tab 3 selects the 3-D step, as the assertion after it checks.
    clickTab(3);
    ASSERT_EQ(doc->step(), 3);
    // The model of both photographs, as the pipeline hands it over.
    auto* model = new VVoxel;
    doc->addCommand(new VCmdAddVoxel(doc->voxelManager(), model));
    model->Release();
    // Null when the manager holds no model or one that is not a VVoxel.
    auto currentModel = [&] {
        const auto held = doc->voxelManager()->voxel();
        return dynamic_cast<VVoxel*>(held.get());
    };
    ASSERT_EQ(currentModel(), model);
    Vyk3dApp::IImage* image = doc->imageList()->current();
    QAction* useForShape = act(UseForVoxel);
    ASSERT_TRUE(useForShape->isChecked());

    QMenu* edit = nullptr;
    // Finds the Edit menu by its translated title, the way it appears on the menu bar.
    for (QAction* entry : window->menuBar()->actions()) {
        if (entry->menu() && entry->text() == Vqt::translate("GUI_Menubar:Edit_PUT"))
            edit = entry->menu();
    }
    ASSERT_TRUE(edit);
    // The menu must be on screen before actionGeometry gives the place of the entry to click.
    edit->popup(window->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(edit));
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->actionGeometry(useForShape).center());
    settle();
    EXPECT_FALSE(image->useForVoxel());
    EXPECT_FALSE(useForShape->isChecked());
    // Clearing the choice also drops the model built from both pictures.
    EXPECT_EQ(currentModel(), nullptr);

    // Another photograph is current meanwhile: undo shows the one whose choice it takes back.
    doc->imageList()->setCurrent(1);
    settle();
    // The keys go to the active window; the closed menu leaves none active on a bare X server.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), frame_test::windowTimeoutMs));
    // Presses Undo's own shortcut, so the test follows whatever keys the action is given.
    QTest::keySequence(window.get(), act(Undo)->shortcut());
    settle();
    EXPECT_TRUE(image->useForVoxel());
    // Undo brings back the picture whose choice it undoes, not the one made current in between.
    EXPECT_EQ(doc->imageList()->current(), image);
    EXPECT_TRUE(useForShape->isChecked());
    EXPECT_EQ(currentModel(), model);
    EXPECT_EQ(doc->step(), 3);
    ASSERT_TRUE(doc->canRedo());

    // Tab 1 sets the calibrate step; changing tabs there and back keeps the redo step.
    clickTab(1);
    EXPECT_EQ(doc->step(), 1);
    EXPECT_TRUE(doc->canRedo());
    clickTab(3);
    EXPECT_TRUE(doc->canRedo());

    QTest::keySequence(window.get(), act(Redo)->shortcut());
    settle();
    EXPECT_FALSE(image->useForVoxel());
    EXPECT_FALSE(useForShape->isChecked());
    EXPECT_EQ(currentModel(), nullptr);
    EXPECT_FALSE(doc->canRedo());
}

// Stands in for the desktop's URL handlers and records only the file name of each opened address.
class HelpRecorder : public QObject
{
    Q_OBJECT

public slots:
    // Must be a slot, since setUrlHandler calls it by the name "open"; hence Q_OBJECT and the moc
    // include at the end of the file.
    void open(const QUrl& url) { pages << url.fileName(); }

public:
    QStringList pages;
};

TEST_F(Commands, HelpTopicsAreOurOwnPages)
{
    const QString helpDir = VqtLanguageFolderLocator::instance()->findDirectory(QStringLiteral("help"));
    ASSERT_FALSE(helpDir.isEmpty());
    VqtHelp::instance()->setHelpFile(helpDir);
    HelpRecorder recorder;
    // All three schemes are caught, so no browser opens whichever way a page is addressed; they
    // are unset at the end of the test.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    // Joins every page opened by one command with commas, so a command that opened two pages would
    // show both.
    auto opened = [&](const std::function<void()>& command) {
        recorder.pages.clear();
        command();
        return recorder.pages.join(QLatin1Char(','));
    };

    // Without pictures Help opens the start page while context help opens the adjust step's page.
    EXPECT_EQ(opened([&] { act(Help)->trigger(); }), "start.html");
    EXPECT_EQ(opened([&] { act(HelpForum)->trigger(); }), "questions.html");
    EXPECT_EQ(opened([&] { act(HelpContext)->trigger(); }), "step_adjust.html");

    addImages(1);
    const char* const pages[] = { "step_adjust.html", "step_calibrate.html", "step_mask.html", "step_3d.html",
        "step_texture.html" };
    // With a picture, Help and context help both open the page of the current step, and the forum
    // stays on its own page.
    for (int step = 0; step < 5; ++step) {
        doc->setStep(step);
        EXPECT_EQ(opened([&] { act(HelpContext)->trigger(); }), pages[step]) << step;
        EXPECT_EQ(opened([&] { act(Help)->trigger(); }), pages[step]) << step;
    }
    EXPECT_EQ(opened([&] { act(HelpForum)->trigger(); }), "questions.html");
    for (const char* scheme : { "file", "http", "https" })
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST_F(Commands, PasteFollowsTheClipboardAndEditingGoesThroughTheHandler)
{
    QClipboard* clipboard = QApplication::clipboard();
    addImages(2);
    // Text alone does not enable pasting, and calling the handler directly with nothing to paste
    // leaves the list at two pictures.
    clipboard->setText(QStringLiteral("no picture"));
    settle();
    EXPECT_FALSE(act(Paste)->isEnabled());
    EXPECT_FALSE(act(PasteAsNew)->isEnabled());
    window->editCommands()->editPasteAsNew();
    EXPECT_EQ(doc->imageList()->count(), 2);

    // Copy puts the current image on the clipboard; paste as new adds it.
    act(Copy)->trigger();
    settle();
    EXPECT_TRUE(act(Paste)->isEnabled());
    EXPECT_TRUE(act(PasteAsNew)->isEnabled());
    act(PasteAsNew)->trigger();
    EXPECT_EQ(doc->imageList()->count(), 3);

    // Delete removes the current image; without a current image it does nothing.
    doc->imageList()->setCurrent(0);
    act(Delete)->trigger();
    EXPECT_EQ(doc->imageList()->count(), 2);
    // With no current picture, delete and cut are called through the handler, bypassing their
    // disabled actions, and still remove nothing.
    doc->imageList()->setCurrent(-1);
    window->editCommands()->editDelete();
    window->editCommands()->editCut();
    EXPECT_EQ(doc->imageList()->count(), 2);

    // Cut: the image goes to the clipboard and leaves the list.
    doc->imageList()->setCurrent(0);
    // The width of the picture taken out, to compare with the picture left on the clipboard.
    const int width = doc->imageList()->current()->width();
    act(Cut)->trigger();
    settle();
    EXPECT_EQ(doc->imageList()->count(), 1);
    EXPECT_EQ(clipboard->image().width(), width);

    // An empty clipboard disables both paste actions again.
    clipboard->clear();
    settle();
    EXPECT_FALSE(act(Paste)->isEnabled());
    EXPECT_FALSE(act(PasteAsNew)->isEnabled());
}

TEST_F(Commands, AboutShowsTheAboutBox)
{
    QString shown;
    // Called for each modal dialog that opens; rejecting it ends the dialog, so the trigger below
    // returns.
    vqt_test::ModalWatcher watcher([&](QWidget* dialog) {
        shown = QString::fromLatin1(dialog->metaObject()->className());
        if (auto* box = qobject_cast<QDialog*>(dialog))
            box->reject();
    });
    act(About)->trigger();
    EXPECT_EQ(watcher.count(), 1);
    EXPECT_FALSE(shown.isEmpty());
}

TEST_F(Commands, DialogCommandsRunTheirHooks)
{
    VDialogHooks& hooks = window->dialogHooks();
    // The window's own dialogs give way to stand-ins; without hooks nothing happens.
    hooks = VDialogHooks();
    window->slotImageDlg();
    window->slotObjectDlg();
    window->imageGroupDlg();
    window->preferences();
    window->personalize();

    QStringList groups;
    // Called only with a current picture, and then with that picture's group name.
    hooks.imageGroupDialog = [&](QWidget*, const QString& name) { groups << name; };
    window->imageGroupDlg();
    EXPECT_TRUE(groups.isEmpty()) << "no current image";
    addImages(1);
    window->imageGroupDlg();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0], doc->imageList()->current()->groupName());

    int made = 0;
    // Two requests make only one browser; the second shows the one already made.
    hooks.makeObjectBrowser = [&](QWidget* parent) {
        ++made;
        auto* browser = new QWidget(parent, Qt::Window);
        browser->setObjectName("browser");
        return browser;
    };
    window->slotObjectDlg();
    window->slotObjectDlg();
    EXPECT_EQ(made, 1);
    auto* browser = window->findChild<QWidget*>("browser");
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->isVisible());
    browser->hide();

    // An accepted preferences dialog hands the document its settings; a rejected one nothing.
    const int resolution = doc->settings().voxelResolution;
    bool accept = false;
    int shown = 0;
    // The hook sees the document's current resolution and changes its copy; only an accepted
    // dialog, returning true, hands the change to the document and marks it modified.
    hooks.preferencesDialog = [&](QWidget*, VProcessingSettings& settings) {
        ++shown;
        EXPECT_EQ(settings.voxelResolution, resolution);
        settings.voxelResolution = resolution + 8;
        return accept;
    };
    doc->setModified(false);
    window->preferences();
    EXPECT_EQ(doc->settings().voxelResolution, resolution);
    EXPECT_FALSE(doc->isModified());
    accept = true;
    window->preferences();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(doc->settings().voxelResolution, resolution + 8);
    EXPECT_TRUE(doc->isModified());

    int personalized = 0;
    // The personalize hook is given the window as its parent.
    hooks.personalizeDialog = [&](QWidget* parent) {
        EXPECT_EQ(parent, window.get());
        ++personalized;
    };
    act(Personalize)->trigger();
    EXPECT_EQ(personalized, 1);
}

TEST_F(Commands, ResetToolbarsBringsAFloatingDockBackOnScreen)
{
    auto* history = window->findChild<QDockWidget*>("history");
    ASSERT_TRUE(history);
    history->setFloating(true);
    const QRect screen = window->screen()->availableGeometry();
    // Moving the floating dock to 20 pixels from the screen's corner puts most of its frame off
    // screen, as the assertion checks.
    history->move(screen.right() - 20, screen.bottom() - 20);
    settle();
    ASSERT_FALSE(screen.contains(history->frameGeometry()));
    auto* reset = window->findChild<QAction*>("ResetToolbars");
    ASSERT_TRUE(reset);
    const QList<QAction*> windowMenu = menuActions("main_window");
    EXPECT_TRUE(windowMenu.contains(reset));
    reset->trigger();
    settle();
    EXPECT_TRUE(history->isVisible());
    // Afterwards the dock is either back inside the screen or docked again, and either way
    // visible.
    EXPECT_TRUE(screen.contains(history->frameGeometry()) || !history->isFloating());
}

TEST_F(Commands, BackgroundAndPatternSlots)
{
    auto* central = qobject_cast<QStackedWidget*>(window->centralWidget());
    ASSERT_TRUE(central);
    // The central stacked widget shows the work area for false and the background widget for true.
    window->showBkgndWgt(false);
    EXPECT_EQ(central->currentWidget()->objectName(), "workArea");
    window->showBkgndWgt(true);
    EXPECT_EQ(central->currentWidget()->objectName(), "bkgndWgt");

    VPatterns* patterns = doc->patterns();
    ASSERT_GT(patterns->count(), 0);
    QSignalSpy announced(doc, &VDocument::patternsChanged);
    const int last = patterns->count() - 1;
    // Choosing the last pattern makes it current and announces the change exactly once.
    window->toolCommands()->patternsComboActivated(last);
    EXPECT_EQ(patterns->current(), last);
    EXPECT_EQ(announced.count(), 1);
}

} // namespace

#include "commands_xtest.moc"
