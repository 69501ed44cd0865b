#include "libvqt/vqt/undo_action.h"

#include "libvqt/vqtcore/pixmap_registry.h"
#include "libvqt/vqtcore/undo_manager.h"

#include <QPointer>
#include <QWidget>

namespace {

// The parent of the Undo action; the history list quiets its descendants while it jumps.
QPointer<QWidget> g_actionWidget;

} // namespace

UndoRedoAction::UndoRedoAction(const char* name, QObject* parent)
    : VqtAction(name, parent)
{
}

void UndoRedoAction::setTextSlot(const QString& text)
{
    setToolTip(text);
}

// The manager's action factories and its action widget live here, beside the action, so that the
// manager itself needs nothing of the action classes or of widgets.

QWidget* QtUndoManager::actionWidget()
{
    return g_actionWidget;
}

void QtUndoManager::setActionWidget(QWidget* widget)
{
    g_actionWidget = widget;
}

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
