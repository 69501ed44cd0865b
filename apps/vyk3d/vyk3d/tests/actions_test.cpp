// The paint action groups on a paint state of their own: the actions they make, following the
// paint state from anywhere, picking values, the mask index drop-down in a tool bar; and the texts
// and pictures of every command of the window in both languages.
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/frame/paint_action_groups.h"
#include "frame_test_support.h"
#include "libvqt/vqt/action.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/pixmap_registry.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <memory>

namespace {

// Fixture for every test in this file. Its only setup is frame_test::loadApplication, which runs
// before each test; no test here creates a main window.
class PaintGroups : public ::testing::Test
{
protected:
    void SetUp() override { frame_test::loadApplication(); }
};

// Counts the calls of each observer slot.
struct CountingObserver : public VPaintObserver {
    // One counter per observer slot. Each starts at zero and only grows, so the difference in
    // total() between two points counts the notifications sent in between.
    int mode = 0, maskIndex = 0, color = 0, inverse = 0;
    void slotModeChanged(VPaint*) override { ++mode; }
    void slotMaskIndexChanged(VPaint*) override { ++maskIndex; }
    void slotDisplayColorChanged(VPaint*) override { ++color; }
    void slotDisplayInverseChanged(VPaint*) override { ++inverse; }
    // The sum of all four counters. The tests compare it before and after a trigger instead of
    // checking which slot fired, so a notification on any slot counts.
    int total() const { return mode + maskIndex + color + inverse; }
};

// Turns actions into their VqtAction names so that a whole group can be compared with one
// EXPECT_EQ. An action that is not a VqtAction shows as "?", which makes the comparison fail
// readably instead of dereferencing a null cast.
QStringList namesOf(const QList<QAction*>& actions)
{
    QStringList names;
    for (QAction* action : actions) {
        auto* named = qobject_cast<VqtAction*>(action);
        names << (named ? QString::fromLatin1(named->actionName()) : QStringLiteral("?"));
    }
    return names;
}

int checkedIndex(QActionGroup* group)
{
    // The position of the checked action in the group's list. If no action is checked,
    // checkedAction gives null and indexOf gives -1, so "nothing on" can never be mistaken for the
    // first action (0).
    return group->actions().indexOf(group->checkedAction());
}

// One row per group kind: how to make it, its actions and how to read and set its value.
struct GroupKind {
    // Label for SCOPED_TRACE, so that a failure inside the loops names the group kind it came
    // from.
    const char* name;
    // Builds a group of this kind that observes the given paint state. The second argument (the
    // parent) is null, so the caller owns the result.
    std::function<QActionGroup*(VPaint*)> make;
    // Expected action names in group order. The index of a name is the paint value it stands for;
    // for example "GreenMask" at 1 means displayColor() == 1.
    QStringList actions;
    // Reads the value this group controls as an int. For inverse, false and true map to 0 and 1,
    // so it indexes the actions like the other kinds.
    std::function<int(VPaint&)> value;
    // Writes the value directly on the paint state, bypassing the group, to check that the group
    // follows changes made elsewhere.
    std::function<void(VPaint&, int)> set;
    // A value outside the group's range. After setting it, the action checked before must stay on.
    // -1 skips that check, as for inverse, whose setter only knows true and false.
    int outOfRange;
};

// One row per paint action group. Each loop over these rows builds a fresh paint state and group
// per row, so the rows cannot affect one another.
std::vector<GroupKind> groupKinds()
{
    return {
        { "mode", [](VPaint* p) -> QActionGroup* { return new VPaintModeAction(p, nullptr); },
            { "PaintMode", "PaintErase" }, [](VPaint& p) { return p.mode(); },
            [](VPaint& p, int v) { p.setMode(v); }, 5 },
        { "colour", [](VPaint* p) -> QActionGroup* { return new VPaintDisplayColorAction(p, nullptr); },
            { "RedMask", "GreenMask", "BlueMask" }, [](VPaint& p) { return p.displayColor(); },
            [](VPaint& p, int v) { p.setDisplayColor(v); }, 3 },
        { "inverse", [](VPaint* p) -> QActionGroup* { return new VPaintDisplayInverseAction(p, nullptr); },
            { "MaskPositive", "MaskNegative" }, [](VPaint& p) { return p.displayInverse() ? 1 : 0; },
            [](VPaint& p, int v) { p.setDisplayInverse(v != 0); }, -1 },
        { "mask index", [](VPaint* p) -> QActionGroup* { return new VPaintMaskIndexAction(p, nullptr); },
            { "PaintMaskObject", "PaintMaskTexOn", "PaintMaskTexOff", "PaintMaskDetail" },
            [](VPaint& p) { return p.maskIndex(); }, [](VPaint& p, int v) { p.setMaskIndex(v); }, 4 },
    };
}

TEST_F(PaintGroups, ActionsFollowThePaintStateAndPickingSetsIt)
{
    // A new VPaint per kind keeps values set for one kind from leaking into the expectations of
    // the next.
    for (const GroupKind& kind : groupKinds()) {
        SCOPED_TRACE(kind.name);
        VPaint paint;
        // The unique_ptr is declared after paint, so it is destroyed first: the group goes away
        // while its paint state still exists.
        std::unique_ptr<QActionGroup> group(kind.make(&paint));
        EXPECT_EQ(namesOf(group->actions()), kind.actions);
        // Exclusive and checkable together make the group behave like radio buttons: exactly one
        // action of the group is on at a time.
        EXPECT_TRUE(group->isExclusive());
        for (QAction* action : group->actions())
            EXPECT_TRUE(action->isCheckable());
        // A fresh paint state holds 0 everywhere: the first action is on.
        EXPECT_EQ(checkedIndex(group.get()), 0);

        // Changes made elsewhere switch the matching action on; a value outside the range
        // switches nothing.
        for (int value = int(kind.actions.size()) - 1; value >= 0; --value) {
            // The loop counts down from the last index, so each step moves the check away from the
            // previously checked action. For mode it sets 1, then 0. A group that ignored changes
            // would fail at the first step.
            kind.set(paint, value);
            EXPECT_EQ(checkedIndex(group.get()), value);
        }
        // Skipped for inverse (outOfRange -1). For mode the value 5 is set even though only
        // indexes 0 and 1 exist.
        if (kind.outOfRange >= 0) {
            kind.set(paint, kind.outOfRange);
            // The loop above ended on 0, so the first action must still be the one checked. An
            // out-of-range value must not clear the check or move it.
            EXPECT_EQ(checkedIndex(group.get()), 0);
        }

        // Picking each action sets its value.
        for (int i = 0; i < kind.actions.size(); ++i) {
            // Triggering a checkable action in an exclusive group checks it. The group must hand
            // that on to the paint state: triggering index 2 of the colour group gives
            // displayColor() == 2.
            group->actions()[i]->trigger();
            EXPECT_EQ(kind.value(paint), i);
            EXPECT_EQ(checkedIndex(group.get()), i);
        }
    }
}

TEST_F(PaintGroups, PickingTheValueAlreadyOnNotifiesNobody)
{
    for (const GroupKind& kind : groupKinds()) {
        SCOPED_TRACE(kind.name);
        VPaint paint;
        std::unique_ptr<QActionGroup> group(kind.make(&paint));
        CountingObserver observer;
        paint.addObserver(&observer);
        // addObserver may itself call slots, so the baseline is taken right after registering
        // rather than assumed to be zero.
        const int registration = observer.total();
        // On a fresh paint state action 0 is already on. Triggering it again must produce no
        // notification and must leave it checked.
        group->actions()[0]->trigger();
        EXPECT_EQ(observer.total(), registration);
        EXPECT_TRUE(group->actions()[0]->isChecked());
        group->actions()[1]->trigger();
        // Action 1 changes the value, and that must reach the observer exactly once: one
        // notification, not one per slot or an echo back from the group.
        EXPECT_EQ(observer.total(), registration + 1);
    }
}

TEST_F(PaintGroups, ForeignActionAndDestroyedGroupsLeaveThePaintStateAlone)
{
    VPaint paint;
    // Starting from mode 1 makes any reset to 0 visible. The group, made afterwards, must start
    // with its second action checked.
    paint.setMode(1);
    {
        VPaintModeAction group(&paint, nullptr);
        QAction stranger(nullptr);
        // qslotSelected is given an action that is not in the group, then null. Neither call may
        // change the paint value or the checked action.
        group.qslotSelected(&stranger);
        group.qslotSelected(nullptr);
        EXPECT_EQ(paint.mode(), 1);
        EXPECT_TRUE(group.actions()[1]->isChecked());
    }
    // The group's observer left with it: later changes reach nobody and do not fail.
    paint.setMode(0);
    // toggleMode flips 0 to 1, as the expectation below shows. The group that observed this paint
    // state is already destroyed, so these changes reach no observer.
    paint.toggleMode();
    EXPECT_EQ(paint.mode(), 1);

    // The window deletes the document (and its paint state) before its groups.
    auto owned = std::make_unique<VPaint>();
    // The group observes a paint state that is deleted before the group. There are no expectations
    // here; the test only needs both deletions to finish in this order.
    auto group = std::make_unique<VPaintMaskIndexAction>(owned.get(), nullptr);
    owned.reset();
    group.reset();
}

TEST_F(PaintGroups, TwoMaskIndexGroupsStayInStep)
{
    VPaint paint;
    // Two groups on one paint state, as for the menu and the tool bar. Each follows the paint
    // state on its own, so a pick in one reaches the other only through VPaint.
    VPaintMaskIndexAction menuGroup(&paint, nullptr);
    VPaintMaskIndexAction barGroup(&paint, nullptr);
    menuGroup.actions()[2]->trigger();
    EXPECT_EQ(paint.maskIndex(), 2);
    // The pick in menuGroup set the mask index to 2, and the other group moved its check to match.
    EXPECT_EQ(checkedIndex(&barGroup), 2);
    barGroup.actions()[3]->trigger();
    EXPECT_EQ(checkedIndex(&menuGroup), 3);
    // Texts: no icons, the menu text as tool tip.
    for (QAction* action : menuGroup.actions()) {
        // The static_cast relies on every action of this group being a VqtAction, which
        // ActionsFollowThePaintStateAndPickingSetsIt confirms through namesOf.
        const QString name = QString::fromLatin1(static_cast<VqtAction*>(action)->actionName());
        EXPECT_TRUE(action->icon().isNull()) << qPrintable(name);
        // The tool tip must equal the menu text read under the key "ACN_<name>:MIT". For
        // PaintMaskTexOn that key is "ACN_PaintMaskTexOn:MIT".
        EXPECT_EQ(action->toolTip(), Vqt::translate(qPrintable("ACN_" + name + ":MIT"))) << qPrintable(name);
        // Guards against both sides being empty, which would let the comparison above pass
        // trivially.
        EXPECT_FALSE(action->toolTip().isEmpty());
    }
}

TEST_F(PaintGroups, MaskIndexIsADropDownInAToolBarAndItemsInAMenu)
{
    VPaint paint;
    VPaintMaskIndexAction group(&paint, nullptr);
    QMenu menu;
    // In a menu, addActionGroupTo adds the group's own actions in their order, with nothing in
    // between.
    addActionGroupTo(&group, &menu);
    EXPECT_EQ(menu.actions(), group.actions());

    QToolBar bar;
    addActionGroupTo(&group, &bar);
    // In a tool bar the mask index group becomes a single entry, the widget that holds the
    // drop-down, rather than four buttons.
    ASSERT_EQ(bar.actions().size(), 1);
    auto* list = bar.findChild<QComboBox*>();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list->itemText(i), frame_test::plain(group.actions()[i]->text()));
    EXPECT_EQ(list->currentIndex(), 0);

    // The list follows the value wherever it changes ...
    paint.setMaskIndex(3);
    // A change made on the paint state directly also moves the list, not only picks made through
    // the group.
    EXPECT_EQ(list->currentIndex(), 3);
    group.actions()[1]->trigger();
    EXPECT_EQ(list->currentIndex(), 1);
    // The list's tool tip follows the text of its current item, here item 1.
    EXPECT_EQ(list->toolTip(), list->itemText(1));
    // ... and a pick in the list sets it.
    QTest::keyClick(list, Qt::Key_Down);
    // Key_Down moves the list from item 1 to item 2. The pick goes to the paint state, and from
    // there it also checks action 2 of the group.
    EXPECT_EQ(paint.maskIndex(), 2);
    EXPECT_TRUE(group.actions()[2]->isChecked());

    // The other groups show their actions as buttons.
    VPaintModeAction modes(&paint, nullptr);
    QToolBar modeBar;
    addActionGroupTo(&modes, &modeBar);
    // The mode group gets no drop-down: its actions go into the bar themselves, in order.
    EXPECT_EQ(modeBar.actions(), modes.actions());
    EXPECT_FALSE(modeBar.findChild<QComboBox*>());
}

// Every command of the window by name, and the pictures it uses.
const char* const commandNames[] = { "HelpContext", "HelpForum", "Help", "About", "Cut", "Copy", "Paste",
    "PasteAsNew", "Delete", "ImportImage", "ExportImage", "WindowAdjust", "WindowCalibrate", "WindowMask",
    "Window3d", "WindowTexture", "CalibrateAll", "UseForVoxel", "UseForTexture", "GenerateImage", "Preferences",
    "NextImage", "PreviousImage", "StickyImage", "Zoom100", "ZoomFit", "ZoomIn", "ZoomOut", "FillMask",
    "ClearMask", "InvertMask", "ShrinkMask", "GrowMask", "ImportMask", "ExportMask", "RenderWireframe",
    "RenderFlat", "RenderSmooth", "RenderTexture", "RenderAssignment", "ShowCameras", "Personalize", "ImgDlg",
    "Undo", "Redo", "New", "Open", "Save", "SaveAs", "OpenImages", "SaveImages", "PrintPattern", "Print", "Exit",
    "PaintMode", "PaintErase", "RedMask", "GreenMask", "BlueMask", "MaskPositive", "MaskNegative",
    "PaintMaskObject", "PaintMaskTexOn", "PaintMaskTexOff", "PaintMaskDetail", "ResetToolbars" };

TEST_F(PaintGroups, EveryCommandHasEnglishAndGermanTexts)
{
    // Used only in failure messages, indexed by the german flag (0 or 1).
    const QStringList languages = { "English", "German" };
    for (int german = 0; german < 2; ++german) {
        // The scope object exists only during the second pass and is destroyed at the end of it,
        // so the first pass reads the texts without it.
        std::unique_ptr<vqt_test::ScopedGerman> scope;
        if (german)
            scope = std::make_unique<vqt_test::ScopedGerman>();
        for (const char* name : commandNames) {
            // Every command needs all three texts: tool tip (:TTT), menu text (:MIT) and
            // what's-this (:WTT), as the window test in actions_xtest.cpp matches them.
            for (const char* suffix : { ":TTT", ":MIT", ":WTT" }) {
                const QByteArray key = QByteArray("ACN_") + name + suffix;
                EXPECT_FALSE(Vqt::translate(key.constData()).isEmpty())
                    << qPrintable(languages[german]) << ": " << key.constData();
            }
        }
        // The shortcuts the window reads under other names.
        EXPECT_FALSE(Vqt::translate("ACN_WindowVoxel:HKEY").isEmpty());
        // Window3d has its own :HKEY text even though the window gives that command WindowVoxel's
        // key, as ShortcutsFromTranslatedKeys shows.
        EXPECT_FALSE(Vqt::translate("ACN_Window3d:HKEY").isEmpty());
        // The ZoomOut key is a lone comma in both languages; the window reads it as the comma key.
        EXPECT_EQ(Vqt::translate("ACN_ZoomOut:HKEY"), ",");
    }
    // A scope outside the loop for one German spot check of an actual translated text.
    vqt_test::ScopedGerman scope;
    EXPECT_EQ(frame_test::plain(Vqt::translate("ACN_Save:MIT")), "Speichern");
}

TEST_F(PaintGroups, EveryPictureOfTheCommandsIsOurOwn)
{
    const std::pair<const char*, const char*> pictures[] = { { "libvyk3d", "action_about" },
        { "libvyk3d", "action_undo" }, { "libvyk3d", "action_redo" }, { "libvyk3d", "action_cut" },
        { "libvyk3d", "action_copy" }, { "libvyk3d", "action_paste" }, { "libvyk3d", "action_delete" },
        { "libvyk3d", "step_view" }, { "libvyk3d", "step_calib" }, { "libvyk3d", "step_paint" },
        { "libvyk3d", "step_3d" }, { "libvyk3d", "step_texture" }, { "libvyk3d", "action_zoom_100" },
        { "libvqt", "action_zoom_fit" }, { "libvqt", "action_zoom_in" }, { "libvqt", "action_zoom_out" },
        { "libvyk3d", "action_render_wireframe" }, { "libvyk3d", "action_render_flat" },
        { "libvyk3d", "action_render_smooth" }, { "libvyk3d", "action_render_texture" },
        { "libvyk3d", "action_render_assignment" }, { "libvyk3d", "action_render_camera" },
        { "libvyk3d", "action_new" }, { "libvyk3d", "action_open" }, { "libvyk3d", "action_save" },
        { "libvyk3d", "action_print" }, { "libvyk3d", "action_exit" }, { "libvyk3d", "action_help_direct" },
        { "libvyk3d", "action_paint_paint" }, { "libvyk3d", "action_paint_erase" },
        { "libvyk3d", "action_paint_red" }, { "libvyk3d", "action_paint_green" },
        { "libvyk3d", "action_paint_blue" }, { "libvyk3d", "action_mask_positive" },
        { "libvyk3d", "action_mask_negative" } };
    // The reference image comes from a name that is not registered. Any listed picture equal to it
    // counts as not registered under its own group and name.
    const QImage placeholder = Vqt::pixmap("libvyk3d", "no_such_picture").toImage();
    for (const auto& [group, name] : pictures)
        EXPECT_NE(Vqt::pixmap(group, name).toImage(), placeholder) << group << " " << name;
}

} // namespace
