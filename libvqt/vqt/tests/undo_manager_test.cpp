#include "libvqt/vqt/undo_manager.h"

#include "libvqt/vqt/undo_command.h"
#include "libvqt/vqt/undo_stack.h"
#include "undo_test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

namespace {

using undotest::Document;
using undotest::RecordingCommand;
using undotest::WarningCatcher;

// The manager lives for the whole process: every test starts it without a stack and with the
// default templates.
class UndoManager : public testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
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
    EXPECT_TRUE(manager->undoDescription().isNull());
    EXPECT_TRUE(manager->redoDescription().isNull());
    EXPECT_TRUE(manager->undoCommands().isEmpty());
    EXPECT_TRUE(manager->redoCommands().isEmpty());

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

    undoText.clear();
    manager->undo();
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
    new QtUndoStack(view.get());
    EXPECT_EQ(catcher.warnings, QStringList({ "QtUndoManager::associateView(): view already associated with a stack" }));

    // Destroying the view lets go of its stack.
    manager->setCurrentStack(first);
    first->push(new RecordingCommand(document, 1, "A", "Paint"));
    ASSERT_TRUE(manager->canUndo());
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
    manager->unbindView(&view);
    manager->unbindView(nullptr);
    auto second = std::make_unique<QtUndoStack>(&view);
    EXPECT_TRUE(catcher.warnings.isEmpty());
    // A stack that goes drops its view's binding, so the view can take a third.
    second.reset();
    QtUndoStack third(&view);
    EXPECT_TRUE(catcher.warnings.isEmpty());
}

} // namespace
