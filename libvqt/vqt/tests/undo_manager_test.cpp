/*
 * Tests the process-wide QtUndoManager, which mirrors whichever stack is current: its can-undo and
 * can-redo flags and its undo and redo descriptions, formatted through templates, with change
 * signals, warnings when nothing can be done, and updates when the stack is cleared or destroyed.
 * It also keeps at most one stack per view object and releases the binding when either side goes
 * or the view is unbound. It emits changed() on focus events of the objects it filters. The
 * UndoActions tests drive the actions the manager creates through a real menu and shortcuts, in
 * English and German.
 */
#include "libvqt/vqtcore/undo_manager.h"

#include "libvqt/vqt/undo_action.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/undo_command.h"
#include "libvqt/vqtcore/undo_stack.h"
#include "undo_test_support.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using undotest::Document;
using undotest::RecordingCommand;
using vqt_test::WarningCatcher;

// The manager lives for the whole process: every test starts it without a stack and with the
// default templates.
class UndoManager : public testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Runs before and after every test because the manager outlives them; the template "%1"
    // publishes a description unchanged.
    static void reset()
    {
        QtUndoManager* manager = QtUndoManager::instance();
        manager->setUndoDescriptionTemplate("%1");
        manager->setRedoDescriptionTemplate("%1");
        manager->setCurrentStack(nullptr);
    }

    QtUndoManager* manager = QtUndoManager::instance();
    Document document;
};

TEST_F(UndoManager, WithoutStackNothingCanBeDone)
{
    EXPECT_EQ(manager->currentStack(), nullptr);
    EXPECT_FALSE(manager->canUndo());
    EXPECT_FALSE(manager->canRedo());
    // The texts are null, which QString::isNull tells apart from an empty description.
    EXPECT_TRUE(manager->undoDescription().isNull());
    EXPECT_TRUE(manager->redoDescription().isNull());
    EXPECT_TRUE(manager->undoCommands().isEmpty());
    EXPECT_TRUE(manager->redoCommands().isEmpty());

    // Undo and redo with no stack are refused with one warning each, caught here instead of being
    // printed.
    WarningCatcher catcher;
    manager->undo();
    manager->redo();
    EXPECT_EQ(catcher.warnings,
        QStringList({ "QtUndoManager::undo(): can't undo", "QtUndoManager::redo(): can't redo" }));
}

TEST_F(UndoManager, PublishesTheStepsThroughTheTemplates)
{
    manager->setUndoDescriptionTemplate("Undo %1");
    manager->setRedoDescriptionTemplate("Redo %1");
    QtUndoStack stack;
    manager->setCurrentStack(&stack);
    QSignalSpy canUndo(manager, &QtUndoManager::canUndoChanged);
    QSignalSpy undoText(manager, &QtUndoManager::undoDescriptionChanged);
    QSignalSpy canRedo(manager, &QtUndoManager::canRedoChanged);
    QSignalSpy redoText(manager, &QtUndoManager::redoDescriptionChanged);
    QSignalSpy changed(manager, &QtUndoManager::changed);

    stack.push(new RecordingCommand(document, 1, "A", "Paint"));
    ASSERT_EQ(canUndo.size(), 1);
    EXPECT_TRUE(canUndo.at(0).at(0).toBool());
    ASSERT_EQ(undoText.size(), 1);
    EXPECT_EQ(undoText.at(0).at(0).toString(), "Undo Paint");
    EXPECT_TRUE(manager->canUndo());
    EXPECT_EQ(manager->undoDescription(), "Undo Paint");
    EXPECT_TRUE(manager->redoDescription().isNull());
    EXPECT_EQ(changed.size(), 1);
    // Redo stays impossible: its text is announced without a description.
    EXPECT_EQ(canRedo.size(), 0);
    ASSERT_EQ(redoText.size(), 1);
    EXPECT_EQ(redoText.at(0).at(0).toString(), "Redo ");

    // Cleared so the undo texts checked below are only those emitted by this undo.
    undoText.clear();
    manager->undo();
    // The log shows each applied change as + and each undone one as -, followed by the command's
    // name.
    EXPECT_EQ(document.log.join(' '), "+A -A");
    EXPECT_FALSE(manager->canUndo());
    EXPECT_TRUE(manager->canRedo());
    EXPECT_EQ(manager->redoDescription(), "Redo Paint");
    EXPECT_EQ(manager->redoCommands().size(), 1);
    // The template without a description at every update, then once the null text.
    ASSERT_GE(undoText.size(), 2);
    EXPECT_EQ(undoText.at(0).at(0).toString(), "Undo ");
    EXPECT_TRUE(undoText.at(1).at(0).toString().isEmpty());

    manager->redo();
    EXPECT_EQ(document.log.join(' '), "+A -A +A");
    EXPECT_EQ(manager->undoDescription(), "Undo Paint");
    EXPECT_FALSE(manager->canRedo());
}

TEST_F(UndoManager, ClearingTheStackDisablesUndo)
{
    QtUndoStack stack;
    manager->setCurrentStack(&stack);
    stack.push(new RecordingCommand(document, 1, "A", "Paint"));
    ASSERT_TRUE(manager->canUndo());
    stack.clear();
    EXPECT_FALSE(manager->canUndo());
    EXPECT_TRUE(manager->undoDescription().isNull());
}

TEST_F(UndoManager, DestroyingTheCurrentStackDisablesBoth)
{
    auto stack = std::make_unique<QtUndoStack>();
    manager->setCurrentStack(stack.get());
    stack->push(new RecordingCommand(document, 1, "A", "Paint"));
    stack->push(new RecordingCommand(document, 2, "B", "Fill"));
    stack->undo();
    ASSERT_TRUE(manager->canUndo() && manager->canRedo());
    QSignalSpy canUndo(manager, &QtUndoManager::canUndoChanged);
    QSignalSpy canRedo(manager, &QtUndoManager::canRedoChanged);

    // Destroying the stack deletes its commands, makes the manager drop it as current and signals
    // each flag's fall once.
    stack.reset();
    EXPECT_EQ(manager->currentStack(), nullptr);
    EXPECT_FALSE(manager->canUndo());
    EXPECT_FALSE(manager->canRedo());
    ASSERT_EQ(canUndo.size(), 1);
    EXPECT_FALSE(canUndo.at(0).at(0).toBool());
    ASSERT_EQ(canRedo.size(), 1);
    EXPECT_EQ(document.liveCommands, 0);
}

TEST_F(UndoManager, OneStackPerView)
{
    auto view = std::make_unique<QObject>();
    WarningCatcher catcher;
    auto* first = new QtUndoStack(view.get());
    // A second stack made with the same view is reported with a warning.
    new QtUndoStack(view.get());
    EXPECT_EQ(catcher.warnings,
        QStringList({ "QtUndoManager::associateView(): view already associated with a stack" }));

    // Destroying the view lets go of its stack.
    manager->setCurrentStack(first);
    first->push(new RecordingCommand(document, 1, "A", "Paint"));
    ASSERT_TRUE(manager->canUndo());
    // Destroying the view makes the manager drop its current stack, with no further warnings.
    view.reset();
    EXPECT_EQ(manager->currentStack(), nullptr);
    EXPECT_FALSE(manager->canUndo());
    EXPECT_EQ(catcher.warnings.size(), 1);
}

TEST_F(UndoManager, UnboundViewTakesANewStack)
{
    QObject view;
    WarningCatcher catcher;
    auto first = std::make_unique<QtUndoStack>(&view);
    // Unbinding releases the view, so the next stack binds to it without a warning; unbinding null
    // is accepted silently.
    manager->unbindView(&view);
    manager->unbindView(nullptr);
    auto second = std::make_unique<QtUndoStack>(&view);
    EXPECT_TRUE(catcher.warnings.isEmpty());
    // A stack that goes drops its view's binding, so the view can take a third.
    second.reset();
    QtUndoStack third(&view);
    EXPECT_TRUE(catcher.warnings.isEmpty());

    // An unbound view no longer reaches the manager; were it reported, it would be unknown.
    QObject stranger;
    // viewDestroyed is reached through the meta-object by name, so it must stay invokable; an
    // object the manager never bound gets a warning.
    QMetaObject::invokeMethod(manager, "viewDestroyed", Q_ARG(QObject*, &stranger));
    EXPECT_EQ(catcher.warnings, QStringList({ "QtUndoManager::viewDestroyed(): no such view" }));
}

TEST_F(UndoManager, FocusChangesOfWatchedObjectsUpdate)
{
    QObject watched;
    // The manager filters any object it is installed on: focus-in and focus-out each emit
    // changed() and the user event does not, hence 2.
    watched.installEventFilter(manager);
    QSignalSpy changed(manager, &QtUndoManager::changed);
    QFocusEvent focusIn(QEvent::FocusIn);
    QFocusEvent focusOut(QEvent::FocusOut);
    QEvent other(QEvent::User);
    QCoreApplication::sendEvent(&watched, &focusIn);
    QCoreApplication::sendEvent(&watched, &other);
    QCoreApplication::sendEvent(&watched, &focusOut);
    EXPECT_EQ(changed.size(), 2);
}

} // namespace

namespace {

using undotest::SetValueCommand;
using undotest::ValueDocument;

// One language: whether German texts are active, and the texts expected on the Undo action and on
// the tool tips after each move.
struct LanguageCase {
    bool german;
    const char* undoMenuText;
    const char* undoTip; // after pushing "Paint" and "Fill"
    const char* undoTipAfterUndo;
    const char* redoTipAfterUndo;
};

// Derives from the fixture so each language run also starts and ends with the manager reset.
class UndoActions : public UndoManager, public testing::WithParamInterface<LanguageCase>
{
};

// Clicks the action's entry in the menu, as a user does: open the menu, click the entry.
void clickInMenu(QMenu* menu, QAction* action)
{
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    // Activating an entry closes the menu; the check also stops the test if the click missed the
    // entry.
    ASSERT_FALSE(menu->isVisible());
}

TEST_P(UndoActions, MoveTheDocumentFromTheMenuAndByShortcut)
{
    const LanguageCase& c = GetParam();
    // Held for the whole test, so German stays active until the last tool-tip check.
    std::unique_ptr<vqt_test::ScopedGerman> german;
    if (c.german)
        german = std::make_unique<vqt_test::ScopedGerman>();
    // What the main window does: templates from the tool-tip keys, actions in the Edit menu.
    manager->setUndoDescriptionTemplate(Vqt::translate("ACN_Undo:TTT"));
    manager->setRedoDescriptionTemplate(Vqt::translate("ACN_Redo:TTT"));
    QtUndoStack stack;
    manager->setCurrentStack(&stack);
    QMainWindow window;
    UndoRedoAction* undo = manager->createUndoAction(&window);
    UndoRedoAction* redo = manager->createRedoAction(&window);
    QMenu* menu = window.menuBar()->addMenu("Edit");
    undo->addTo(menu);
    redo->addTo(menu);
    window.setCentralWidget(new QWidget);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    EXPECT_STREQ(undo->actionName(), "Undo");
    EXPECT_STREQ(undo->metaObject()->className(), "UndoRedoAction");
    EXPECT_EQ(undo->text(), QString::fromUtf8(c.undoMenuText));
    EXPECT_EQ(undo->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_EQ(redo->shortcut(), QKeySequence("Ctrl+Y"));
    EXPECT_FALSE(undo->icon().isNull());
    EXPECT_FALSE(redo->icon().isNull());
    // The manager reports the widget the actions were created on.
    EXPECT_EQ(QtUndoManager::actionWidget(), &window);
    // Both start disabled because the stack is still empty.
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    ValueDocument document;
    stack.push(new SetValueCommand(document, 1, "Paint"));
    stack.push(new SetValueCommand(document, 2, "Fill"));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->toolTip(), QString::fromUtf8(c.undoTip));

    // Clicking Undo undoes Fill: the document goes back to Paint's value 1, and Redo's tip names
    // Fill.
    clickInMenu(menu, undo);
    EXPECT_EQ(document.value, 1);
    EXPECT_TRUE(redo->isEnabled());
    EXPECT_EQ(undo->toolTip(), QString::fromUtf8(c.undoTipAfterUndo));
    EXPECT_EQ(redo->toolTip(), QString::fromUtf8(c.redoTipAfterUndo));

    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document.value, 0);
    EXPECT_FALSE(undo->isEnabled());
    // A disabled action ignores its shortcut.
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document.value, 0);

    QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(document.value, 1);
    // Ctrl+Y redid Paint; the menu's Redo then redoes Fill, leaving nothing to redo.
    clickInMenu(menu, redo);
    EXPECT_EQ(document.value, 2);
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_EQ(undo->toolTip(), QString::fromUtf8(c.undoTip));
}

INSTANTIATE_TEST_SUITE_P(Languages, UndoActions,
    testing::Values(LanguageCase { false, "&Undo", "Undo Fill", "Undo Paint", "Redo Fill" },
        LanguageCase {
            true, "&Rückgängig", "Rückgängig: Fill", "Rückgängig: Paint", "Wiederherstellen: Fill" }),
    [](const testing::TestParamInfo<LanguageCase>& info) {
        return std::string(info.param.german ? "German" : "English");
    });

TEST_F(UndoManager, ActionsCreatedLateShowTheCurrentState)
{
    manager->setUndoDescriptionTemplate("Undo %1");
    QtUndoStack stack;
    manager->setCurrentStack(&stack);
    ValueDocument document;
    stack.push(new SetValueCommand(document, 1, "Paint"));
    QWidget parent;
    // Created after the push, the actions must already show the stack's state: Undo enabled with
    // Paint's tip, Redo disabled.
    UndoRedoAction* undo = manager->createUndoAction(&parent);
    UndoRedoAction* redo = manager->createRedoAction(&parent);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->toolTip(), "Undo Paint");
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_EQ(undo->parent(), &parent);
}

} // namespace
