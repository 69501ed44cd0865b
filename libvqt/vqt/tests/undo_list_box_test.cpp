/*
 * Drives QtUndoListBox through the process-wide QtUndoManager: the fixture makes its own stack
 * current, and the list shows that stack's described steps with the newest applied one as current
 * row. The tests check how pushes, undos and clears reshape the rows, and that clicking a row
 * moves the stack there as one quiet sequence whose intermediate values never reach the document's
 * listeners. They also check that command icons appear on their rows. The document pushes each
 * value into a spin box, which stands for any widget listening to it.
 */
#include "libvqt/vqt/undo_list_box.h"

#include "libvqt/vqtcore/undo_manager.h"
#include "libvqt/vqtcore/undo_stack.h"
#include "undo_test_support.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

using undotest::SetValueCommand;
using undotest::ValueDocument;

// A main window with the Undo action, a spin box that shows the document and the history list,
// over a stack of five described steps (values 1 to 5).
class UndoListBox : public testing::Test
{
protected:
    void SetUp() override
    {
        // The list is given no stack of its own; the rows checked below come from the stack made
        // current here.
        manager->setCurrentStack(&stack);
        manager->createUndoAction(&window);
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        spin = new QSpinBox;
        list = new QtUndoListBox(nullptr, "history");
        layout->addWidget(spin);
        layout->addWidget(list);
        window.setCentralWidget(central);
        // Set before the pushes, so the spin box follows every change, including those made while
        // jumping between rows.
        document.changed = [this](int value) { spin->setValue(value); };
        for (int value = 1; value <= 5; ++value)
            stack.push(new SetValueCommand(document, value, QString("Step %1").arg(value)));
        window.resize(300, 400);
        window.show();
        // Clicks aim at row rectangles, which only hold real geometry once the window is laid out
        // and shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The manager outlives the fixture, so the stack member must stop being current before it is
    // destroyed.
    void TearDown() override { manager->setCurrentStack(nullptr); }

    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts.append(list->item(i)->text());
        return texts;
    }
    void clickRow(int row)
    {
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }

    QtUndoManager* manager = QtUndoManager::instance();
    QtUndoStack stack;
    ValueDocument document;
    QMainWindow window;
    QSpinBox* spin = nullptr;
    QtUndoListBox* list = nullptr;
};

TEST_F(UndoListBox, ShowsTheStepsWithTheCurrentOne)
{
    EXPECT_EQ(list->objectName(), "history");
    EXPECT_EQ(rows(), QStringList({ "Step 1", "Step 2", "Step 3", "Step 4", "Step 5" }));
    EXPECT_EQ(list->currentRow(), 4);

    // One new step appends its row; a push that drops undone steps rebuilds the list.
    QSignalSpy inserted(list->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(list->model(), &QAbstractItemModel::rowsRemoved);
    stack.push(new SetValueCommand(document, 6, "Step 6"));
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(removed.size(), 0);
    EXPECT_EQ(list->currentRow(), 5);
    stack.undo();
    stack.undo();
    EXPECT_EQ(list->currentRow(), 3);
    EXPECT_EQ(list->count(), 6);
    // After two undos, Step 5 and Step 6 are undone, so this push drops them and Step 7 takes row
    // 4.
    stack.push(new SetValueCommand(document, 7, "Step 7"));
    EXPECT_EQ(rows(), QStringList({ "Step 1", "Step 2", "Step 3", "Step 4", "Step 7" }));
    EXPECT_EQ(list->currentRow(), 4);

    // Undoing everything leaves no current row; an empty stack empties the list.
    while (stack.canUndo())
        stack.undo();
    EXPECT_EQ(list->currentRow(), -1);
    EXPECT_EQ(document.value, 0);
    stack.clear();
    EXPECT_EQ(list->count(), 0);
}

TEST_F(UndoListBox, JumpToTheFirstRowUndoesFourStepsQuietly)
{
    QSignalSpy spinChanges(spin, &QSpinBox::valueChanged);
    QSignalSpy finished(list, &QtUndoListBox::qsignalFinishedSequence);
    QSignalSpy currentChanges(list->selectionModel(), &QItemSelectionModel::currentRowChanged);
    QSignalSpy removed(list->model(), &QAbstractItemModel::rowsRemoved);

    // Row 0 is four steps below the current row 4, so this click undoes four steps.
    clickRow(0);
    EXPECT_EQ(document.value, 1);
    EXPECT_EQ(spin->value(), 1);
    // The spin box followed every step, but only the last one reached its listeners.
    ASSERT_EQ(spinChanges.size(), 1);
    EXPECT_EQ(spinChanges.at(0).at(0).toInt(), 1);
    EXPECT_FALSE(spin->signalsBlocked());
    EXPECT_EQ(finished.size(), 1);
    // The manager's updates during the jump left the list alone: only the click moved its row.
    EXPECT_EQ(currentChanges.size(), 1);
    EXPECT_EQ(removed.size(), 0);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(rows().size(), 5);
    EXPECT_EQ(stack.redoCommands().size(), 4);
    // No override cursor is left set once the jump is over.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Moving one row redoes a single step and emits no finished-sequence signal, while the
    // three-step jump below emits one.
    clickRow(1);
    EXPECT_EQ(document.value, 2);
    EXPECT_EQ(spinChanges.size(), 2);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(list->currentRow(), 1);

    clickRow(4);
    EXPECT_EQ(document.value, 5);
    EXPECT_EQ(spinChanges.size(), 3);
    EXPECT_EQ(finished.size(), 2);
    EXPECT_FALSE(stack.canRedo());
}

TEST_F(UndoListBox, KeepsSignalsThatWereBlockedBefore)
{
    spin->blockSignals(true);
    // Row 2 undoes two steps; signals blocked before the click must still be blocked after it, so
    // the list restores the earlier state rather than unblocking.
    clickRow(2);
    EXPECT_EQ(document.value, 3);
    EXPECT_TRUE(spin->signalsBlocked());
}

TEST_F(UndoListBox, ShowsTheCommandsIcons)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::blue);
    auto* command = new SetValueCommand(document, 6, "Painted");
    command->setIcon(picture);
    stack.push(command);
    // Row 5 is the pushed command with an icon; row 0's command was pushed without one.
    EXPECT_FALSE(list->item(5)->icon().isNull());
    EXPECT_TRUE(list->item(0)->icon().isNull());
}

} // namespace
