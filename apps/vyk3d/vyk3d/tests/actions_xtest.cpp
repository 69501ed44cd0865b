// The window's commands as the program builds them, on a display: the action table with its
// order, pictures, kinds, texts and shortcuts (also translated shortcuts), the file actions that
// follow the document through their states, the exclusive groups, where every command sits in the
// menus and tool bars, the commands that only answer their shortcuts, and the paint groups driven
// through real menus and tool bars.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/document/patterns.h"
#include "apps/vyk3d/vyk3d/frame/edit_commands.h"
#include "apps/vyk3d/vyk3d/frame/file_commands.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/frame/tool_commands.h"
#include "apps/vyk3d/vyk3d/frame/view_commands.h"
#include "apps/vyk3d/vyk3d/workview/tool_ifce.h"
#include "main_window_fixture.h"
#include "libvqt/vqt/action.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/pixmap_registry.h"
#include "libvqt/vqtcore/settings.h"
#include "libvqt/vqtcore/undo_stack.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QComboBox>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QWidgetAction>

#include <cstring>
#include <memory>


namespace {

// Before each test: loads the application, empties the settings and turns the splash off. A window
// therefore starts from the same settings unless a test writes more before calling start().
class WindowActions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame_test::loadApplication();
        // Clearing removes values left by earlier tests, for example the recent files that
        // RecentFilesLeaveEveryKeyToOneAction writes.
        VqtApp::instance()->settings()->clear();
        VqtApp::instance()->settings()->setPreference(VqtPrefShowSplash, false);
    }

    // A window on the settings the test wrote since, active for the keys.
    static std::unique_ptr<VMainWindow> start()
    {
        // Activation is awaited because keys sent with QTest reach window shortcuts only in the
        // active window. A timeout fails the test through EXPECT, but the window is still
        // returned.
        auto window = frame_test::openMainWindow(frame_test::WindowSetup().keepingSettings());
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), frame_test::windowTimeoutMs));
        return window;
    }

    // Shorthand for frame_test::settle, used after clicks and document changes before checking the
    // result.
    static void settle() { frame_test::settle(); }
};

// Answers chosen keys in front of the application's texts.
class KeyOverride : public QTranslator
{
public:
    // Installs itself at once. Qt asks the most recently installed translator first, so these
    // texts take precedence over the application's for the keys in the map.
    explicit KeyOverride(QMap<QByteArray, QString> texts)
        : texts_(std::move(texts))
    {
        QCoreApplication::installTranslator(this);
    }
    // Removes itself on destruction, so an override lasts exactly as long as the object. Each loop
    // pass in ShortcutsFromTranslatedKeys gets its own keys.
    ~KeyOverride() override { QCoreApplication::removeTranslator(this); }

    // Looks up only the disambiguation argument and ignores context and source text. The tests
    // pass keys such as "ACN_ZoomOut:HKEY" this way. Unknown keys give a null QString, so
    // QCoreApplication::translate moves on to the next translator.
    QString translate(const char*, const char*, const char* disambiguation, int) const override
    {
        return disambiguation ? texts_.value(QByteArray(disambiguation)) : QString();
    }
    // Reports content even though no translation file was loaded, so the translator does not count
    // as empty.
    bool isEmpty() const override { return false; }

private:
    // Key-to-text map. It is filled once in the constructor and only read afterwards.
    QMap<QByteArray, QString> texts_;
};

// Names in Actions enum order, so actionNames[i] labels window->action(Actions(i)). This order
// differs from the creation order checked in TableIsFilledInOrderWithPicturesKindsAndTexts.
const char* const actionNames[ActionCount] = { "HelpContext", "HelpForum", "Help", "About", "Undo", "Redo", "Cut",
    "Copy", "Paste", "PasteAsNew", "Delete", "ImportImage", "ExportImage", "WindowAdjust", "WindowCalibrate",
    "WindowMask", "Window3d", "WindowTexture", "CalibrateAll", "UseForVoxel", "UseForTexture", "GenerateImage",
    "Preferences", "NextImage", "PreviousImage", "StickyImage", "Zoom100", "ZoomFit", "ZoomIn", "ZoomOut",
    "FillMask", "ClearMask", "InvertMask", "ShrinkMask", "GrowMask", "ImportMask", "ExportMask",
    "RenderWireframe", "RenderFlat", "RenderSmooth", "RenderTexture", "RenderAssignment", "ShowCameras",
    "Personalize", "ImgDlg" };

// The name a menu or tool bar entry stands for: the command's name, "|" for a separator, "menu"
// for a submenu, "list" for a widget.
QString nameOf(QAction* action)
{
    // Separators are checked first, so a separator is never reported under a name.
    if (action->isSeparator())
        return QStringLiteral("|");
    // Submenu entries are checked before the VqtAction cast, so a submenu shows as "menu" whatever
    // its action is.
    if (action->menu())
        return QStringLiteral("menu");
    // Strips an "ACN_" prefix, so names stored with or without it compare the same as the plain
    // names in the tables.
    if (auto* named = qobject_cast<VqtAction*>(action)) {
        QString name = QString::fromLatin1(named->actionName());
        return name.startsWith("ACN_") ? name.mid(4) : name;
    }
    // Widget entries, such as the mask index drop-down in the paint tool bar.
    if (qobject_cast<QWidgetAction*>(action))
        return QStringLiteral("list");
    // Anything else shows as "?" followed by its text, so an unexpected entry fails list
    // comparisons readably.
    return "?" + action->text();
}

QStringList namesOf(const QList<QAction*>& actions)
{
    QStringList names;
    for (QAction* action : actions)
        names << nameOf(action);
    return names;
}

QStringList groupNames(VMainWindow* window, VMainWindow::GroupSlot slot)
{
    // The names of the group's actions in group order; the group is taken from the window by slot.
    return namesOf(window->actionGroup(slot)->actions());
}

QMenu* menuNamed(VMainWindow* window, const char* titleKey)
{
    // Menus are found by translated title, so the lookup works in whatever language is loaded. It
    // returns null when no title matches, and callers ASSERT on that.
    const QString title = Vqt::translate(titleKey);
    for (QAction* entry : window->menuBar()->actions()) {
        if (entry->menu() && entry->text() == title)
            return entry->menu();
    }
    return nullptr;
}

QToolBar* toolBarNamed(VMainWindow* window, const char* labelKey)
{
    // Searches only direct children of the window, matching the translated window title. It
    // returns the first match or null.
    for (QToolBar* bar : window->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (bar->windowTitle() == Vqt::translate(labelKey))
            return bar;
    }
    return nullptr;
}

QAction* fileAction(VMainWindow* window, const char* name)
{
    // File actions are direct children of the window and are not in the action table. They are
    // matched on the raw actionName with qstrcmp, with none of the "ACN_" stripping that nameOf
    // does.
    for (QAction* action : window->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        auto* named = qobject_cast<VqtAction*>(action);
        if (named && qstrcmp(named->actionName(), name) == 0)
            return action;
    }
    return nullptr;
}

QString text(const QByteArray& stem, const char* suffix)
{
    // For example, stem "ACN_Save" with ":MIT" gives the key "ACN_Save:MIT".
    const QByteArray key = stem + suffix;
    return Vqt::translate(key.constData());
}

// The action that answers a command's key in the window: the command itself, or a placed action
// with the same key (a tool's action made under the command's name), which then answers alone.
QAction* answering(VMainWindow* window, QAction* command)
{
    // A command that has associated objects (the window, a menu or a tool bar it was added to)
    // answers its own key.
    if (!command->associatedObjects().isEmpty())
        return command;
    // Otherwise searches the window's whole tree (findChildren is recursive) for another placed
    // action with the same shortcut. The first match wins, and the result is null if there is
    // none.
    for (QAction* other : window->findChildren<QAction*>()) {
        if (other != command && other->shortcut() == command->shortcut() && !other->associatedObjects().isEmpty())
            return other;
    }
    return nullptr;
}

// Cuts a command off from the window, its command groups and the document, so that a test can
// trigger it freely.
void isolate(VMainWindow* window, QAction* action)
{
    // These are the receivers whose slots the command might run. Disconnecting every signal from
    // the action to each of them lets a trigger reach only spies the test connects. Connections to
    // other receivers stay.
    const QObject* receivers[] = { window, window->fileCommands(), window->editCommands(), window->viewCommands(),
        window->toolCommands(), window->document() };
    for (const QObject* receiver : receivers)
        QObject::disconnect(action, nullptr, receiver, nullptr);
}

// Warnings of failed connections while a window is built.
QStringList connectWarnings;

// Message handler used only while a window is built. It keeps messages that mention
// QObject::connect and drops all others without passing them to the previous handler.
void collectConnectWarnings(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.contains("QObject::connect"))
        connectWarnings << message;
}

TEST_F(WindowActions, TableIsFilledInOrderWithPicturesKindsAndTexts)
{
    // Every command reaches a slot that exists.
    connectWarnings.clear();
    // The handler is swapped in only around start(), then the previous one is restored. Only
    // warnings from building the window are collected.
    const QtMessageHandler previous = qInstallMessageHandler(collectConnectWarnings);
    auto window = start();
    qInstallMessageHandler(previous);
    EXPECT_EQ(connectWarnings, QStringList());
    // The table gives null past its last index and for -1; it does not index out of range.
    EXPECT_FALSE(window->action(ActionCount));
    EXPECT_FALSE(window->action(Actions(-1)));
    // Creation order: the file actions, Undo, Redo and the edit commands, the main commands, the
    // render commands and Personalize.
    const QStringList expected = { "New", "Open", "Save", "SaveAs", "OpenImages", "SaveImages", "PrintPattern",
        "Print", "Exit", "Undo", "Redo", "Cut", "Copy", "Paste", "PasteAsNew", "Delete", "HelpContext",
        "HelpForum", "Help", "About", "ImgDlg", "ImportImage", "ExportImage", "WindowAdjust", "WindowCalibrate",
        "WindowMask", "Window3d", "WindowTexture", "CalibrateAll", "UseForVoxel", "UseForTexture", "GenerateImage",
        "Preferences", "NextImage", "PreviousImage", "StickyImage", "Zoom100", "ZoomFit", "ZoomIn", "ZoomOut",
        "ClearMask", "FillMask", "InvertMask", "ShrinkMask", "GrowMask", "ImportMask", "ExportMask",
        "RenderSmooth", "RenderTexture", "RenderAssignment", "ShowCameras", "RenderWireframe", "RenderFlat",
        "Personalize" };
    // The first nine names are the file actions, which are not in the table and are collected by
    // name below.
    const QStringList fileNames = expected.mid(0, 9);
    QStringList order;
    // children() lists direct children in the order they were added, so this walk gives creation
    // order.
    for (QObject* child : window->children()) {
        auto* action = qobject_cast<QAction*>(child);
        if (!action)
            continue;
        bool inTable = false;
        // The loop does not stop at a match. An action stored in two table slots would be added
        // twice and fail the order comparison.
        for (int i = 0; i < ActionCount; ++i) {
            if (window->action(Actions(i)) == action) {
                order << actionNames[i];
                inTable = true;
            }
        }
        auto* named = qobject_cast<VqtAction*>(action);
        // Non-table children count only if they carry one of the nine file names. Other children,
        // such as tool actions, are skipped.
        if (!inTable && named && fileNames.contains(QString::fromLatin1(named->actionName())))
            order << QString::fromLatin1(named->actionName());
    }
    EXPECT_EQ(order, expected);

    struct Picture {
        Actions which;
        const char* group;
        const char* name;
    };
    const Picture pictures[] = { { About, "libvyk3d", "action_about" }, { Undo, "libvyk3d", "action_undo" },
        { Redo, "libvyk3d", "action_redo" }, { Cut, "libvyk3d", "action_cut" },
        { Copy, "libvyk3d", "action_copy" }, { Paste, "libvyk3d", "action_paste" },
        { Delete, "libvyk3d", "action_delete" }, { WindowAdjust, "libvyk3d", "step_view" },
        { WindowCalibrate, "libvyk3d", "step_calib" }, { WindowMask, "libvyk3d", "step_paint" },
        { Window3d, "libvyk3d", "step_3d" }, { WindowTexture, "libvyk3d", "step_texture" },
        { Zoom100, "libvyk3d", "action_zoom_100" }, { ZoomFit, "libvqt", "action_zoom_fit" },
        { ZoomIn, "libvqt", "action_zoom_in" }, { ZoomOut, "libvqt", "action_zoom_out" },
        { RenderWireframe, "libvyk3d", "action_render_wireframe" },
        { RenderFlat, "libvyk3d", "action_render_flat" }, { RenderSmooth, "libvyk3d", "action_render_smooth" },
        { RenderTexture, "libvyk3d", "action_render_texture" },
        { RenderAssignment, "libvyk3d", "action_render_assignment" },
        { ShowCameras, "libvyk3d", "action_render_camera" } };
    // Exactly these commands must be checkable. Every other command in the table must not be.
    const Actions toggles[] = { WindowAdjust, WindowCalibrate, WindowMask, Window3d, WindowTexture, UseForVoxel,
        UseForTexture, RenderWireframe, RenderFlat, RenderSmooth, RenderTexture, RenderAssignment, ShowCameras };
    for (int i = 0; i < ActionCount; ++i) {
        SCOPED_TRACE(actionNames[i]);
        QAction* action = window->action(Actions(i));
        ASSERT_TRUE(action);
        EXPECT_EQ(action->parent(), window.get());
        const Picture* picture = nullptr;
        // The last matching entry wins. Each Actions value appears at most once in pictures, so
        // this finds that entry or stays null.
        for (const Picture& p : pictures)
            picture = p.which == i ? &p : picture;
        if (picture) {
            // The registered picture, completed as every action's icon is.
            const QPixmap registered = Vqt::pixmap(picture->group, picture->name);
            // The expected icon is built from the registered pixmap and completed by
            // Vqt::completeIconSet. Both icons are compared as images at the registered size.
            QIcon expectedIcon(registered);
            Vqt::completeIconSet(expectedIcon);
            EXPECT_EQ(action->icon().pixmap(registered.size()).toImage(),
                expectedIcon.pixmap(registered.size()).toImage());
        } else {
            EXPECT_TRUE(action->icon().isNull());
        }
        EXPECT_EQ(action->isCheckable(), std::find(std::begin(toggles), std::end(toggles), i) != std::end(toggles));
        const QByteArray stem = QByteArray("ACN_") + actionNames[i];
        EXPECT_EQ(action->text(), text(stem, ":MIT"));
        EXPECT_EQ(action->whatsThis(), text(stem, ":WTT"));
        EXPECT_FALSE(action->text().isEmpty());
        EXPECT_FALSE(action->whatsThis().isEmpty());
        // Undo and Redo are left out of the tool tip check. Their text and what's-this are still
        // checked above.
        if (i != Undo && i != Redo) {
            EXPECT_EQ(action->toolTip(), text(stem, ":TTT"));
        }
        // Window3d, WindowTexture and ZoomOut take their keys from other names or from special
        // parsing, as ShortcutsFromTranslatedKeys covers.
        if (i != Window3d && i != WindowTexture && i != ZoomOut) {
            // PortableText parses key names such as "Ctrl+S" the same way on every platform.
            EXPECT_EQ(action->shortcut(), QKeySequence(text(stem, ":HKEY"), QKeySequence::PortableText));
        }
    }
    // The file actions take the four keys of their names.
    for (const char* name : { "New", "Open", "Save", "SaveAs", "OpenImages", "SaveImages", "PrintPattern", "Print",
             "Exit" }) {
        QAction* action = fileAction(window.get(), name);
        ASSERT_TRUE(action) << name;
        const QByteArray stem = QByteArray("ACN_") + name;
        EXPECT_EQ(action->toolTip(), text(stem, ":TTT")) << name;
        EXPECT_EQ(action->text(), text(stem, ":MIT")) << name;
        EXPECT_EQ(action->whatsThis(), text(stem, ":WTT")) << name;
    }
    // Of the two file actions checked here, Print carries a picture and SaveAs carries none.
    EXPECT_EQ(fileAction(window.get(), "Print")->icon().isNull(), false);
    EXPECT_EQ(fileAction(window.get(), "SaveAs")->icon().isNull(), true);
}

TEST_F(WindowActions, ShortcutsFromTranslatedKeys)
{
    // Window3d and WindowTexture read the keys of their neighbours; a lone comma is the comma key,
    // anything longer a key sequence.
    struct Case {
        const char* zoomOut;
        QKeySequence expected;
    };
    // The cases: a lone "," must become the comma key, while longer texts such as "Ctrl+," or
    // "Ctrl+Shift+O" are parsed as key sequences. "-" is the minus key.
    const Case cases[] = {
        { ",", QKeySequence(Qt::Key_Comma) },
        { "Ctrl+,", QKeySequence(Qt::CTRL | Qt::Key_Comma) },
        { "-", QKeySequence(Qt::Key_Minus) },
        { "Ctrl+Shift+O", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoomOut);
        // F9 for WindowTexture is given but not used. Window3d takes WindowVoxel's F7 and
        // WindowTexture takes Window3d's F8, as the expectations below show.
        KeyOverride keys({ { "ACN_ZoomOut:HKEY", QString::fromLatin1(c.zoomOut) },
            { "ACN_WindowVoxel:HKEY", "F7" }, { "ACN_Window3d:HKEY", "F8" }, { "ACN_WindowTexture:HKEY", "F9" } });
        auto window = start();
        EXPECT_EQ(window->action(ZoomOut)->shortcut(), c.expected);
        EXPECT_EQ(window->action(Window3d)->shortcut(), QKeySequence(Qt::Key_F7));
        EXPECT_EQ(window->action(WindowTexture)->shortcut(), QKeySequence(Qt::Key_F8));

        // The key reaches the command.
        QAction* texture = window->action(WindowTexture);
        // Isolated so the key triggers nothing in the window. It is enabled together with its
        // group because the window enables these per step, and a disabled group disables its
        // actions.
        isolate(window.get(), texture);
        texture->setEnabled(true);
        texture->actionGroup()->setEnabled(true);
        QSignalSpy triggered(texture, &QAction::triggered);
        QTest::keyClick(window.get(), Qt::Key_F8);
        // F8 reaches WindowTexture exactly once. A second action with the same key would make Qt
        // answer neither.
        EXPECT_EQ(triggered.count(), 1);
    }
}

TEST_F(WindowActions, FileActionsFollowTheDocument)
{
    auto window = start();
    VDocument* document = window->document();
    // The print state learns of a current pattern when one is selected.
    document->patterns()->setCurrent(0);
    ASSERT_TRUE(document->patterns()->hasCurrent());
    // Checks the nine file actions in a fixed order. On a mismatch it fails with the names that
    // are actually enabled, so the message shows the real set.
    auto enabled = [&](std::initializer_list<const char*> names) {
        QStringList on;
        for (const char* name : { "New", "Open", "Save", "SaveAs", "OpenImages", "SaveImages", "PrintPattern",
                 "Print", "Exit" }) {
            if (fileAction(window.get(), name)->isEnabled())
                on << name;
        }
        QStringList wanted;
        for (const char* name : names)
            wanted << name;
        return on == wanted ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << qPrintable(on.join(' '));
    };
    // An empty document: Save, SaveAs and SaveImages are off, and everything else is on.
    EXPECT_TRUE(enabled({ "New", "Open", "OpenImages", "PrintPattern", "Print", "Exit" }));

    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    document->addImage(picture, "one");
    ASSERT_EQ(document->imageList()->count(), 1);
    // One image is enough to turn on the three save actions.
    EXPECT_TRUE(enabled({ "New", "Open", "Save", "SaveAs", "OpenImages", "SaveImages", "PrintPattern", "Print",
        "Exit" }));
    document->addImage(picture, "two");
    EXPECT_TRUE(enabled({ "New", "Open", "Save", "SaveAs", "OpenImages", "SaveImages", "PrintPattern", "Print",
        "Exit" }));

    // Two undos remove both added images, one step per addImage, as the count check confirms.
    // After this, PrintPattern and Print are off as well as the save actions.
    document->undo();
    document->undo();
    ASSERT_EQ(document->imageList()->count(), 0);
    EXPECT_TRUE(enabled({ "New", "Open", "OpenImages", "Exit" }));
}

TEST_F(WindowActions, DocumentCommandsReachTheDocument)
{
    auto window = start();
    VDocument* document = window->document();
    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    document->addImage(picture, "one");
    document->addImage(picture, "two");
    VImageList* list = document->imageList();
    ASSERT_EQ(list->count(), 2);
    // The window enables these by step; here they are picked directly.
    auto pick = [&](Actions which) {
        QAction* action = window->action(which);
        if (action->actionGroup())
            action->actionGroup()->setEnabled(true);
        action->setEnabled(true);
        action->trigger();
    };

    // Starting at 1 lets PreviousImage move to 0 and NextImage back to 1, inside a list of two.
    list->setCurrent(1);
    pick(PreviousImage);
    EXPECT_EQ(list->currentIndex(), 0);
    pick(NextImage);
    EXPECT_EQ(list->currentIndex(), 1);

    // The use toggles hand their new state to the current image.
    Vyk3dApp::IImage* image = list->current();
    ASSERT_TRUE(image);
    for (Actions which : { UseForVoxel, UseForTexture }) {
        SCOPED_TRACE(actionNames[which]);
        auto flag = [&] { return which == UseForVoxel ? image->useForVoxel() : image->useForTexture(); };
        // The check state is first aligned with the image's flag, so the toggle's new check state
        // is the inverse of the current flag.
        window->action(which)->setChecked(flag());
        const bool before = flag();
        pick(which);
        // Triggering flips the check. The window must hand the new state to the image, so the flag
        // and the check both invert.
        EXPECT_EQ(flag(), !before);
        EXPECT_EQ(window->action(which)->isChecked(), !before);
    }

    // Each mask command is one undoable step on the current image.
    for (Actions which : { FillMask, ShrinkMask, GrowMask, ClearMask, InvertMask }) {
        SCOPED_TRACE(actionNames[which]);
        // The number of undo commands before the pick. Each mask command must add exactly one,
        // even when it leaves the mask as it was.
        const qsizetype steps = document->undoStack()->undoCommands().size();
        pick(which);
        EXPECT_EQ(document->undoStack()->undoCommands().size(), steps + 1);
    }
}

TEST_F(WindowActions, ExclusiveGroupsAndIndependentOverlays)
{
    auto window = start();
    // Every command is isolated, so checking actions runs no window code; only the QActionGroup
    // rules act.
    for (int i = 0; i < ActionCount; ++i)
        isolate(window.get(), window->action(Actions(i)));
    auto onOf = [&](std::initializer_list<Actions> set) {
        QStringList on;
        for (Actions which : set) {
            if (window->action(which)->isChecked())
                on << actionNames[which];
        }
        return on;
    };
    // Initial state: WindowAdjust is the only window step checked, and RenderTexture the only
    // shading.
    EXPECT_EQ(onOf({ WindowAdjust, WindowCalibrate, WindowMask, Window3d, WindowTexture }),
        QStringList({ "WindowAdjust" }));
    EXPECT_EQ(onOf({ RenderFlat, RenderSmooth, RenderTexture }), QStringList({ "RenderTexture" }));

    // The order differs from the table, so each setChecked moves the check away from another step;
    // the group must leave exactly one on.
    for (Actions which : { WindowTexture, WindowMask, Window3d, WindowCalibrate, WindowAdjust }) {
        window->action(which)->setChecked(true);
        EXPECT_EQ(onOf({ WindowAdjust, WindowCalibrate, WindowMask, Window3d, WindowTexture }),
            QStringList({ actionNames[which] }));
    }
    for (Actions which : { RenderFlat, RenderSmooth, RenderTexture }) {
        window->action(which)->setChecked(true);
        EXPECT_EQ(onOf({ RenderFlat, RenderSmooth, RenderTexture }), QStringList({ actionNames[which] }));
    }
    // Overlays are independent: all three can be on, and unchecking one leaves the others alone.
    for (Actions which : { RenderWireframe, RenderAssignment, ShowCameras })
        window->action(which)->setChecked(true);
    EXPECT_EQ(onOf({ RenderWireframe, RenderAssignment, ShowCameras }),
        QStringList({ "RenderWireframe", "RenderAssignment", "ShowCameras" }));
    window->action(RenderAssignment)->setChecked(false);
    EXPECT_EQ(onOf({ RenderWireframe, RenderAssignment, ShowCameras }),
        QStringList({ "RenderWireframe", "ShowCameras" }));
    EXPECT_FALSE(window->actionGroup(VMainWindow::OverlayGroup)->isExclusive());
    EXPECT_TRUE(window->actionGroup(VMainWindow::ShadingGroup)->isExclusive());
    EXPECT_TRUE(window->actionGroup(VMainWindow::WindowGroup)->isExclusive());
}

TEST_F(WindowActions, MenusAndToolBarsPlaceEveryCommand)
{
    auto window = start();
    VMainWindow* w = window.get();
    const QStringList paintTools = groupNames(w, VMainWindow::PaintToolGroup);
    const QStringList adjustTools = groupNames(w, VMainWindow::AdjustToolGroup);
    const QStringList calibTools = groupNames(w, VMainWindow::CalibToolGroup);
    // Every registered tool's action is in its group, in registration order.
    const VMainWindow::GroupSlot toolGroups[4] = { VMainWindow::AdjustToolGroup, VMainWindow::CalibToolGroup,
        VMainWindow::PaintToolGroup, VMainWindow::MeshToolGroup };
    // tools(kind) uses indexes 0 to 3 in the same order as toolGroups. Tools without an action are
    // skipped, and the rest must match their group exactly and in order.
    for (int kind = 0; kind < 4; ++kind) {
        QList<QAction*> actions;
        for (VToolIfce* tool : w->tools(kind)) {
            if (tool->action())
                actions << tool->action();
        }
        EXPECT_EQ(w->actionGroup(toolGroups[kind])->actions(), actions) << kind;
    }

    QMenu* file = menuNamed(w, "GUI_Menubar:File_PUT");
    QMenu* edit = menuNamed(w, "GUI_Menubar:Edit_PUT");
    QMenu* view = menuNamed(w, "GUI_Menubar:View_PUT");
    QMenu* tools = menuNamed(w, "GUI_Menubar:Tools_PUT");
    QMenu* windowMenu = menuNamed(w, "GUI_Menubar:Window_PUT");
    QMenu* help = menuNamed(w, "GUI_Menubar:Help_PUT");
    ASSERT_TRUE(file && edit && view && tools && windowMenu && help);
    // Exactly six menus in the bar, so no extra menu slips in unnoticed.
    EXPECT_EQ(w->menuBar()->actions().size(), 6);

    // The two "menu" entries, at 10 and 12, are the Export and Recent Files submenus, checked by
    // text below.
    EXPECT_EQ(namesOf(file->actions()), QStringList({ "New", "Open", "Save", "SaveAs", "|", "OpenImages",
        "SaveImages", "|", "PrintPattern", "|", "menu", "|", "menu", "|", "Exit" }));
    // The Export submenu holds exactly the actions of ExportGroup, in group order.
    EXPECT_EQ(file->actions()[10]->menu()->actions(), w->actionGroup(VMainWindow::ExportGroup)->actions());
    EXPECT_EQ(file->actions()[10]->text(), Vqt::translate("GUI_Menubar:Export_PUT"));
    EXPECT_EQ(file->actions()[12]->text(), Vqt::translate("GUI_Menubar:RecentFiles_PUT"));

    EXPECT_EQ(namesOf(edit->actions()), QStringList({ "Undo", "Redo", "|", "Cut", "Copy", "Paste", "PasteAsNew",
        "Delete", "|", "ImgDlg", "|", "PaintMode", "PaintErase", "|", "PaintMaskObject", "PaintMaskTexOn",
        "PaintMaskTexOff", "PaintMaskDetail", "|", "UseForVoxel", "UseForTexture", "|", "Preferences" }));
    EXPECT_EQ(namesOf(view->actions()), QStringList({ "NextImage", "PreviousImage", "|", "Zoom100", "ZoomFit",
        "ZoomIn", "ZoomOut", "|", "MaskPositive", "MaskNegative", "|", "RedMask", "GreenMask", "BlueMask", "|",
        "ShowCameras" }));

    QStringList toolsExpected = adjustTools;
    // The manual calibration tool has no main action: its extra actions stand in its place.
    toolsExpected << "ImportImage" << "ExportImage" << "|" << "CalibrateAll" << calibTools << "ManualCalib"
                  << "Calibrate" << "|" << paintTools
                  << "|" << "ClearMask" << "FillMask" << "InvertMask" << "GrowMask" << "ShrinkMask"
                  << "ImportMask" << "ExportMask";
    // Only the first entries, up to the expected length, are compared; anything after them in the
    // Tools menu is not checked.
    EXPECT_EQ(namesOf(tools->actions()).mid(0, toolsExpected.size()), toolsExpected);

    EXPECT_EQ(namesOf(windowMenu->actions()), QStringList({ "WindowAdjust", "WindowCalibrate", "WindowMask",
        "Window3d", "|", "menu", "|", "ResetToolbars" }));
    // Entry 5 of the Window menu is the Toolbars submenu.
    EXPECT_EQ(windowMenu->actions()[5]->text(), Vqt::translate("GUI_Menubar:Toolbars_PUT"));
    EXPECT_EQ(namesOf(help->actions()), QStringList({ "Help", "HelpForum", "|", "Personalize", "|", "About" }));

    QToolBar* main = toolBarNamed(w, "GUI_Toolbars:Main");
    QToolBar* paint = toolBarNamed(w, "GUI_Toolbars:Paint");
    QToolBar* adjust = toolBarNamed(w, "GUI_Toolbars:Adjust");
    QToolBar* calib = toolBarNamed(w, "GUI_Toolbars:Calib");
    QToolBar* render = toolBarNamed(w, "GUI_Toolbars:Render");
    ASSERT_TRUE(main && paint && adjust && calib && render);
    QStringList mainNames = namesOf(main->actions());
    // Eleven entries: ten placed commands and separators, plus the toolkit's what's-this button at
    // the end.
    ASSERT_EQ(mainNames.size(), 11);
    // The last entry, the what's-this button, carries an icon.
    EXPECT_TRUE(main->actions().last()->icon().cacheKey() != 0);
    mainNames.removeLast(); // the toolkit's what's-this button
    EXPECT_EQ(mainNames,
        QStringList({ "New", "Open", "Save", "|", "Undo", "Redo", "|", "ZoomIn", "ZoomOut", "|" }));

    QStringList paintExpected = { "PaintMode", "PaintErase", "|", "MaskPositive", "MaskNegative", "|", "RedMask",
        "GreenMask", "BlueMask", "|" };
    // The paint tools follow, then a separator and the mask index drop-down ("list").
    paintExpected << paintTools << "|" << "list";
    EXPECT_EQ(namesOf(paint->actions()), paintExpected);
    EXPECT_EQ(namesOf(adjust->actions()), adjustTools);
    // The Calib tool bar stays empty when there is only one calibration tool.
    EXPECT_EQ(namesOf(calib->actions()), calibTools.size() > 1 ? calibTools : QStringList());
    EXPECT_TRUE(namesOf(render->actions()).contains("ShowCameras"));

    // The commands without a place answer only through the window.
    for (Actions which : { HelpContext, WindowTexture, GenerateImage, StickyImage, RenderWireframe, RenderFlat,
             RenderSmooth, RenderTexture, RenderAssignment }) {
        QAction* command = window->action(which);
        // A command that answers its own key is placed only in the window. One whose key a tool
        // action answers is placed nowhere.
        if (answering(w, command) == command)
            EXPECT_EQ(command->associatedObjects(), QList<QObject*>({ w })) << actionNames[which];
        else
            EXPECT_TRUE(command->associatedObjects().isEmpty()) << actionNames[which];
    }
    // The Print file action is likewise placed only in the window.
    EXPECT_EQ(fileAction(w, "Print")->associatedObjects(), QList<QObject*>({ w }));
}

TEST_F(WindowActions, CommandsWithoutAPlaceAnswerTheirShortcuts)
{
    auto window = start();
    QList<QAction*> commands;
    for (Actions which : { HelpContext, WindowTexture, GenerateImage, StickyImage, RenderWireframe, RenderFlat,
             RenderSmooth, RenderTexture, RenderAssignment })
        commands << window->action(which);
    commands << fileAction(window.get(), "Print");
    for (QAction* command : commands) {
        SCOPED_TRACE(qPrintable(nameOf(command)));
        // Every one of these commands must have some action answering its key.
        QAction* answer = answering(window.get(), command);
        ASSERT_TRUE(answer);
        if (answer != command) {
            // The tool's own action does the same; its key is tested with the tool.
            EXPECT_TRUE(command->associatedObjects().isEmpty());
            continue;
        }
        // Isolated so that the key press runs no command code; the spy only counts the trigger.
        isolate(window.get(), command);
        // The window enables some of them only in their step, some as whole groups.
        command->setEnabled(true);
        if (command->actionGroup())
            command->actionGroup()->setEnabled(true);
        ASSERT_FALSE(command->shortcut().isEmpty());
        QSignalSpy triggered(command, &QAction::triggered);
        // keySequence sends every key of the shortcut to the window.
        QTest::keySequence(window.get(), command->shortcut());
        EXPECT_EQ(triggered.count(), 1);
    }
}

TEST_F(WindowActions, NoTwoCommandsShareAShortcut)
{
    // Two actions of one window with the same key answer neither.
    auto window = start();
    // Shortcut mapped to the names of the placed actions that carry it.
    QMap<QKeySequence, QStringList> owners;
    for (QAction* action : window->findChildren<QAction*>()) {
        // Actions without a key, or placed nowhere, answer no key, so they cannot clash.
        if (action->shortcut().isEmpty() || action->associatedObjects().isEmpty())
            continue;
        owners[action->shortcut()] << nameOf(action);
    }
    // Each key must have exactly one owner; the message lists all owners of a clashing key.
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << qPrintable(it.key().toString()) << ": " << qPrintable(it.value().join(' '));
}

// With recent projects in the File menu the work steps keep Ctrl and the digits: no key belongs to
// two of the window's actions (the toolkit then answers neither), and Ctrl+2 switches the step.
TEST_F(WindowActions, RecentFilesLeaveEveryKeyToOneAction)
{
    QStringList recent;
    // Four paths written before start(), so the window reads them through keepingSettings.
    for (int i = 1; i <= 4; ++i)
        recent << QStringLiteral("/projects/p%1.v3d").arg(i);
    VqtApp::instance()->settings()->setValue("/Recent_Files", recent);
    auto window = start();
    VMainWindow* w = window.get();
    QMenu* file = menuNamed(w, "GUI_Menubar:File_PUT");
    ASSERT_TRUE(file);
    QMenu* recentMenu = nullptr;
    for (QAction* entry : file->actions()) {
        if (entry->menu() && entry->text() == Vqt::translate("GUI_Menubar:RecentFiles_PUT"))
            recentMenu = entry->menu();
    }
    ASSERT_TRUE(recentMenu);
    // Emitting aboutToShow fills the submenu; the count check expects one entry per recent path.
    emit recentMenu->aboutToShow();
    ASSERT_EQ(recentMenu->actions().size(), 4);

    QMap<QKeySequence, QStringList> owners;
    for (QAction* action : w->findChildren<QAction*>()) {
        if (action->shortcut().isEmpty() || action->associatedObjects().isEmpty())
            continue;
        // Submenu entries are labelled by their text, since nameOf would only say "menu".
        owners[action->shortcut()] << (action->menu() ? action->text() : nameOf(action));
    }
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << qPrintable(it.key().toString()) << ": " << qPrintable(it.value().join(' '));

    // Two images are added; the step stays 0 until the key is pressed, as the ASSERT below checks.
    for (int i = 0; i < 2; ++i) {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        w->document()->addImage(picture, QStringLiteral("shot%1").arg(i));
    }
    settle();
    ASSERT_EQ(w->document()->step(), 0);
    // Ctrl+2 must reach the work step command and move to step 1. If it also belonged to a recent
    // file entry, Qt would answer neither.
    QTest::keyClick(w, Qt::Key_2, Qt::ControlModifier);
    settle();
    EXPECT_EQ(w->document()->step(), 1);
    // No project was opened, so the key did not go to a recent file entry.
    EXPECT_TRUE(w->projectFile().isEmpty());
}

TEST_F(WindowActions, PaintGroupsThroughMenusAndToolBars)
{
    auto window = start();
    VMainWindow* w = window.get();
    VPaint* paint = w->document()->paint();
    QActionGroup* modes = w->actionGroup(VMainWindow::ModeGroup);
    QActionGroup* colors = w->actionGroup(VMainWindow::DisplayColorGroup);
    QActionGroup* inverse = w->actionGroup(VMainWindow::DisplayInverseGroup);
    QActionGroup* masks = w->actionGroup(VMainWindow::MaskIndexGroup);
    // Initial checks: the first action of each group is on.
    EXPECT_EQ(nameOf(modes->checkedAction()), "PaintMode");
    EXPECT_EQ(nameOf(colors->checkedAction()), "RedMask");
    EXPECT_EQ(nameOf(inverse->checkedAction()), "MaskPositive");
    EXPECT_EQ(nameOf(masks->checkedAction()), "PaintMaskObject");

    QMenu* edit = menuNamed(w, "GUI_Menubar:Edit_PUT");
    QMenu* view = menuNamed(w, "GUI_Menubar:View_PUT");
    QToolBar* bar = toolBarNamed(w, "GUI_Toolbars:Paint");
    ASSERT_TRUE(edit && view && bar);
    // Pops the menu up at a fixed point, waits until it is shown, then clicks the centre of the
    // action's rectangle. The menu must close afterwards.
    auto clickMenu = [&](QMenu* menu, QAction* action) {
        menu->popup(w->mapToGlobal(QPoint(40, 40)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        const QRect where = menu->actionGeometry(action);
        ASSERT_FALSE(where.isEmpty());
        QTest::mouseClick(menu, Qt::LeftButton, {}, where.center());
        settle();
        EXPECT_FALSE(menu->isVisible());
    };
    // Clicks the tool bar button made for the action. The ASSERT fails if the action has no button
    // in the bar.
    auto clickBar = [&](QAction* action) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    };

    clickMenu(edit, modes->actions()[1]);
    EXPECT_EQ(paint->mode(), 1);
    clickBar(modes->actions()[0]);
    EXPECT_EQ(paint->mode(), 0);
    clickMenu(view, colors->actions()[1]);
    EXPECT_EQ(paint->displayColor(), 1);
    clickBar(colors->actions()[2]);
    EXPECT_EQ(paint->displayColor(), 2);
    clickBar(inverse->actions()[1]);
    EXPECT_TRUE(paint->displayInverse());
    clickMenu(view, inverse->actions()[0]);
    EXPECT_FALSE(paint->displayInverse());

    // Space in the work view goes through the document: the menu entry and the button follow.
    w->document()->paintToggle();
    EXPECT_TRUE(modes->actions()[1]->isChecked());
    EXPECT_TRUE(qobject_cast<QToolButton*>(bar->widgetForAction(modes->actions()[1]))->isChecked());
    EXPECT_FALSE(qobject_cast<QToolButton*>(bar->widgetForAction(modes->actions()[0]))->isChecked());

    // The mask index: four items in the Edit menu, a drop-down list of its own group in the bar.
    auto* list = bar->findChild<QComboBox*>();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->currentIndex(), 0);
    // The mask items themselves are not in the bar; only the drop-down represents them.
    for (QAction* item : masks->actions())
        EXPECT_FALSE(bar->actions().contains(item));
    clickMenu(edit, masks->actions()[2]);
    EXPECT_EQ(paint->maskIndex(), 2);
    EXPECT_EQ(list->currentIndex(), 2);
    // Key_Down moves the list from 2 to 3, and that pick sets the paint state and checks action 3.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(paint->maskIndex(), 3);
    EXPECT_TRUE(masks->actions()[3]->isChecked());
    // A change made directly on the paint state moves both the list and the checked action back to
    // 0.
    paint->setMaskIndex(0);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_TRUE(masks->actions()[0]->isChecked());
}

} // namespace
