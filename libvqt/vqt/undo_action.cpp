#include "libvqt/vqt/undo_action.h"

#include "libvqt/vqt/pixmap_registry.h"
#include "libvqt/vqt/undo_manager.h"

#include <QWidget>

UndoRedoAction::UndoRedoAction(const char* name, QObject* parent)
    : VqtAction(name, parent)
{
}

void UndoRedoAction::setTextSlot(const QString& text)
{
    setToolTip(text);
}

// The manager's action factories live here, beside the action, so that the manager itself needs
// nothing of the action classes.

UndoRedoAction* QtUndoManager::createUndoAction(QWidget* parent)
{
    setActionWidget(parent);
    auto* action = new UndoRedoAction("Undo", parent);
    connect(action, &QAction::triggered, this, &QtUndoManager::undo);
    connect(this, &QtUndoManager::undoDescriptionChanged, action, &UndoRedoAction::setTextSlot);
    connect(this, &QtUndoManager::canUndoChanged, action, &QAction::setEnabled);
    action->setEnabled(canUndo());
    action->setToolTip(undoDescription());
    action->setPixmap(Vqt::pixmap("libvqt", "action_undo"));
    return action;
}

UndoRedoAction* QtUndoManager::createRedoAction(QWidget* parent)
{
    auto* action = new UndoRedoAction("Redo", parent);
    connect(action, &QAction::triggered, this, &QtUndoManager::redo);
    connect(this, &QtUndoManager::redoDescriptionChanged, action, &UndoRedoAction::setTextSlot);
    connect(this, &QtUndoManager::canRedoChanged, action, &QAction::setEnabled);
    action->setEnabled(canRedo());
    action->setToolTip(redoDescription());
    action->setPixmap(Vqt::pixmap("libvqt", "action_redo"));
    return action;
}
