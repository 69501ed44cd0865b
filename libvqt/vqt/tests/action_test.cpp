/*
 * Checks VqtAction and VqtMenuBuilder. Actions take their texts, tooltip, what's-this and shortcut
 * from translation keys named after the action. Explicit texts come with icons that are completed
 * for other modes, and an action's enabled state can follow a signal. The Menus fixture loads the
 * English keys, creates two actions owned by a main window, registers four menu descriptions and
 * fills the window's menu bar from the one named "menubar". HelpRecorder takes over the https URL
 * handler, so clicked what's-this links are recorded instead of being opened.
 */
#include "libvqt/vqt/action.h"

#include "libvqt/vqt/menu_builder.h"
#include "libvqt/vqt/whats_this.h"
#include "libvqt/vqtcore/pixmap_registry.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QDesktopServices>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWhatsThis>
#include <QWhatsThisClickedEvent>

// A state object: announces a boolean state, as the main window's states do.
class StateSource : public QObject
{
    Q_OBJECT

signals:
    // Emitted by the test itself to drive an action's enabled state.
    void qsignalStateChanged(bool on);
};

// Counts activations.
class Receiver : public QObject
{
    Q_OBJECT

public:
    int count = 0;

public slots:
    void slotActivated() { ++count; }
};

// Records the addresses the help opens.
class HelpRecorder : public QObject
{
    Q_OBJECT

public:
    // Registers this object as the https handler, so QDesktopServices calls open instead of
    // launching a browser. The destructor removes the handler again, so it only applies while the
    // recorder lives.
    HelpRecorder() { QDesktopServices::setUrlHandler("https", this, "open"); }
    ~HelpRecorder() override { QDesktopServices::unsetUrlHandler("https"); }
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

namespace {

// Built once during static initialisation, before any test runs.
const QString kQm = vqt_test::testQmDir();

// The what's-this popup is Qt's private class QWhatsThat, so it is found by class name among the
// visible top-level widgets. Returns null if none is showing.
QWidget* whatsThisPopup()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && QByteArray(widget->metaObject()->className()) == "QWhatsThat")
            return widget;
    }
    return nullptr;
}

TEST(Action, TakesItsTextsFromTheKeysOfItsNameInBothLanguages)
{
    vqt_test::ScopedTranslator english(kQm + "/keys_1033.qm");
    ASSERT_TRUE(english.loaded());
    {
        // The third argument becomes the object name, while actionName keeps the key name "Open".
        VqtAction open("Open", nullptr, "action open");
        EXPECT_STREQ(open.actionName(), "Open");
        EXPECT_EQ(open.objectName(), "action open");
        EXPECT_EQ(open.toolTip(), "Open a project");
        EXPECT_EQ(open.text(), "&Open...");
        EXPECT_EQ(open.whatsThis(), "<a href=\"https://help.example/open\">Open</a> a project file.");
        EXPECT_EQ(open.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
        EXPECT_FALSE(open.isCheckable());
    }
    {
        // In this inner scope the German translator is loaded after the English one and its texts
        // win. The shortcut stays Ctrl+O.
        vqt_test::ScopedTranslator german(kQm + "/keys_1031.qm");
        VqtAction open("Open", nullptr);
        EXPECT_EQ(open.toolTip(),
            QString::fromUtf8("Projekt \xc3\xb6"
                              "ffnen"));
        EXPECT_EQ(open.text(),
            QString::fromUtf8("\xc3\x96"
                              "&ffnen..."));
        EXPECT_EQ(open.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    }
    // A name without keys leaves every text and the shortcut empty rather than showing the key.
    VqtAction unknown("NoSuchAction", nullptr);
    EXPECT_TRUE(unknown.text().isEmpty());
    EXPECT_TRUE(unknown.whatsThis().isEmpty());
    EXPECT_TRUE(unknown.shortcut().isEmpty());
}

TEST(Action, ExplicitTextsAndCompletedIcons)
{
    QPixmap pixmap(Vqt::pixmap("libvqt", "action_undo"));
    // The arguments are name, tooltip, icon, menu text, shortcut, parent, object name and
    // checkable.
    VqtAction undo(
        "Undo", "Undo the last step", QIcon(pixmap), "&Undo", QKeySequence("Ctrl+Z"), nullptr, "undo", true);
    EXPECT_EQ(undo.toolTip(), "Undo the last step");
    EXPECT_EQ(undo.text(), "&Undo");
    EXPECT_TRUE(undo.isCheckable());
    // A 32 by 32 entry for the disabled mode shows that the icon was completed with a disabled
    // form.
    EXPECT_EQ(undo.icon().availableSizes(QIcon::Disabled), QList<QSize> { QSize(32, 32) });
    VqtAction redo("Redo", "Redo", "&Redo", QKeySequence(), nullptr);
    EXPECT_TRUE(redo.icon().isNull());
    // setImage builds the icon for an action that had none, here with an active-mode 32 by 32
    // form.
    redo.setImage(Vqt::image("libvqt", "action_redo"));
    EXPECT_EQ(redo.icon().availableSizes(QIcon::Active), QList<QSize> { QSize(32, 32) });
    redo.setToggleAction(true);
    EXPECT_TRUE(redo.isCheckable());
}

TEST(Action, EnabledStateFollowsItsSender)
{
    StateSource state;
    VqtAction action("Save", nullptr);
    // The last argument is the enabled state the action holds until the sender first emits.
    action.setEnabledBy(&state, SIGNAL(qsignalStateChanged(bool)), false);
    EXPECT_FALSE(action.isEnabled());
    emit state.qsignalStateChanged(true);
    EXPECT_TRUE(action.isEnabled());
    emit state.qsignalStateChanged(false);
    EXPECT_FALSE(action.isEnabled());
}

// A main window whose menus come from descriptions.
class Menus : public testing::Test
{
protected:
    void SetUp() override
    {
        keys = std::make_unique<vqt_test::ScopedTranslator>(kQm + "/keys_1033.qm");
        window = std::make_unique<QMainWindow>();
        open = new VqtAction("Open", window.get(), "open");
        save = new VqtAction("Save", window.get(), "save");
        open->connectActivated(&receiver, SLOT(slotActivated()));
        builder.addAction(open);
        builder.addAction(save);
        // The arguments are menu text, menu name, entry count and entry names. The count must
        // match the array, e.g. 5 for kFileEntries.
        builder.addMenu("&File", "file", 5, kFileEntries);
        builder.addMenu("&Recent", "recent", 1, kRecentEntries);
        builder.addMenu("&Edit", "edit", 1, kEditEntries);
        builder.addMenu("bar", "menubar", 5, kBarEntries);
        // Fills the window's menu bar from the description named "menubar". Popups are created as
        // children of the window.
        builder.fill(window->menuBar(), window.get(), "menubar");
        window->resize(400, 300);
    }

    // Entries name actions, menus or the separator. Unknown names such as "unknown" and "nothing"
    // are skipped, so File ends up with four entries.
    static constexpr const char* kFileEntries[5]
        = { "Open", "action-separator", "Save", "recent", "unknown" };
    static constexpr const char* kRecentEntries[1] = { "Save" };
    // Edit also lists "recent", so the one Recent popup ends up in both File and Edit.
    static constexpr const char* kEditEntries[1] = { "recent" };
    static constexpr const char* kBarEntries[5] = { "file", "action-separator", "edit", "Open", "nothing" };

    std::unique_ptr<vqt_test::ScopedTranslator> keys;
    std::unique_ptr<QMainWindow> window;
    VqtMenuBuilder builder;
    VqtAction* open = nullptr;
    VqtAction* save = nullptr;
    Receiver receiver;
};

TEST_F(Menus, DescriptionsBecomeMenusWithActionsSeparatorsAndOneSharedSubMenu)
{
    const QList<QAction*> bar = window->menuBar()->actions();
    // The separator adds nothing to a menu bar; an action entry shows as an empty sub-menu.
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(bar[0]->text(), "&File");
    EXPECT_EQ(bar[1]->text(), "&Edit");
    ASSERT_NE(bar[2]->menu(), nullptr);
    EXPECT_EQ(bar[2]->text(), "");
    EXPECT_TRUE(bar[2]->menu()->actions().isEmpty());

    QMenu* file = builder.popupMenu("file");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->parent(), window.get());
    const QList<QAction*> entries = file->actions();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0], open);
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_EQ(entries[2], save);
    QMenu* recent = builder.popupMenu("recent");
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(entries[3]->menu(), recent);
    EXPECT_EQ(builder.popupMenu("edit")->actions().value(0)->menu(), recent);
    EXPECT_EQ(recent->actions(), QList<QAction*> { save });

    // Filling again inserts the same popups without filling them anew.
    QMenuBar second;
    // A second fill inserts the existing File popup. Its entry count and the window's four direct
    // QMenu children stay the same, so nothing is created or filled again.
    builder.fill(&second, window.get(), "menubar");
    EXPECT_EQ(second.actions().value(0)->menu(), file);
    EXPECT_EQ(file->actions().size(), 4);
    EXPECT_EQ(window->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly).size(), 4);

    EXPECT_EQ(builder.action("Open"), open);
    // action looks up only actions and popupMenu looks up only popups, so each returns null for
    // the other's names.
    EXPECT_EQ(builder.action("file"), nullptr);
    EXPECT_EQ(builder.action("none"), nullptr);
    EXPECT_EQ(builder.popupMenu("Open"), nullptr);
    EXPECT_STREQ(Vqt::separatorName(), "action-separator");
}

TEST_F(Menus, ActionGroupsFillMenusWithTheirActions)
{
    QActionGroup group(nullptr);
    QAction* a = group.addAction("A");
    QAction* b = group.addAction("B");
    static const char* const entries[2] = { "modes", "Save" };
    // A named action group expands into its own actions at its place in the menu, here A and B
    // before Save.
    builder.addNamedAction("modes", &group);
    builder.addMenu("Modes", "modes menu", 2, entries);
    QMenu popup;
    builder.fill(&popup, window.get(), "modes menu");
    EXPECT_EQ(popup.actions(), (QList<QAction*> { a, b, save }));
}

TEST_F(Menus, ClickingAnEntryAndPressingItsAcceleratorRunTheSlot)
{
    window->show();
    window->activateWindow();
    // The window must be active for Ctrl+O to reach the action's shortcut.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(receiver.count, 1);

    QMenu* file = builder.popupMenu("file");
    file->popup(window->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    // A click on the centre of the Open entry triggers it once and closes the menu.
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(open).center());
    EXPECT_EQ(receiver.count, 2);
    EXPECT_FALSE(file->isVisible());
}

TEST_F(Menus, WhatsThisLinksAtMenuEntriesAndToolButtonsReachTheHelpOnce)
{
    QToolBar* tools = window->addToolBar("tools");
    open->addTo(tools);
    save->addTo(tools);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    HelpRecorder help;

    // The menu entry: in what's-this mode a click shows the entry's text; its link opens the help.
    QMenu* file = builder.popupMenu("file");
    // The File menu already carries a WhatsThis helper because Open has a what's-this text.
    ASSERT_NE(Vqt::WhatsThis::find(file), nullptr);
    file->popup(window->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    QWhatsThis::enterWhatsThisMode();
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(open).center());
    // In what's-this mode the click shows the entry's text instead of triggering the action, so
    // the count stays 0.
    EXPECT_EQ(receiver.count, 0);
    QWidget* popup = whatsThisPopup();
    ASSERT_NE(popup, nullptr);
    // The text begins with its link; the popup keeps a margin of a few pixels around the text.
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(16, 14));
    QWhatsThis::leaveWhatsThisMode();
    QWhatsThis::hideText();
    file->hide();

    // The tool-bar button carries the action's text and opens its link too.
    auto* button = qobject_cast<QToolButton*>(tools->widgetForAction(open));
    ASSERT_NE(button, nullptr);
    Vqt::WhatsThis* buttonText = Vqt::WhatsThis::find(button);
    ASSERT_NE(buttonText, nullptr);
    EXPECT_EQ(buttonText->text(QPoint(1, 1)), open->whatsThis());
    QWhatsThis::enterWhatsThisMode();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(receiver.count, 0);
    popup = whatsThisPopup();
    ASSERT_NE(popup, nullptr);
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(16, 14));
    QWhatsThis::leaveWhatsThisMode();
    QWhatsThis::hideText();

    // One URL per link click, both from the Open action's text, so each click reaches the help
    // exactly once.
    ASSERT_EQ(help.urls.size(), 2);
    EXPECT_EQ(help.urls[0], QUrl("https://help.example/open"));
    EXPECT_EQ(help.urls[1], QUrl("https://help.example/open"));
}

TEST_F(Menus, WhatsThisTextsFollowTheAction)
{
    QToolBar* tools = window->addToolBar("tools");
    open->addTo(tools);
    QWidget* button = tools->widgetForAction(open);
    QPointer<Vqt::WhatsThis> before = Vqt::WhatsThis::find(button);
    ASSERT_TRUE(before);
    EXPECT_EQ(open->attachedWidgets().size(), 2); // the File menu and the button

    // Setting the same text again keeps the helper, so the QPointer stays set.
    open->setWhatsThis(open->whatsThis()); // unchanged: nothing is attached anew
    EXPECT_FALSE(before.isNull());
    open->setWhatsThis("New text");
    // A changed text replaces the helper: the old one is deleted, so the QPointer becomes null,
    // and the new one carries the new text.
    EXPECT_TRUE(before.isNull());
    EXPECT_EQ(Vqt::WhatsThis::find(button)->text(QPoint()), "New text");
    EXPECT_EQ(button->whatsThis(), "New text");

    // A destroyed container drops out at the next refresh.
    delete tools;
    // Any text change refreshes the attachments, and that drops the deleted tool bar's button,
    // leaving only the File menu.
    open->setMenuText("&Open");
    EXPECT_EQ(open->attachedWidgets().size(), 1);

    // An action without a what's-this text attaches nothing.
    VqtAction quiet("NoSuchAction", window.get());
    QMenu menu;
    quiet.addTo(&menu);
    EXPECT_EQ(Vqt::WhatsThis::find(&menu), nullptr);
    EXPECT_TRUE(quiet.attachedWidgets().isEmpty());
    // removeFrom still reports success and removes the action when no helper was attached.
    EXPECT_TRUE(quiet.removeFrom(&menu));
    EXPECT_TRUE(menu.actions().isEmpty());
}

} // namespace

#include "action_test.moc"
