/*
 * Keeps one application-wide undo manager that fronts whichever undo stack is current and
 * republishes its undo and redo state as signals. instance() creates it lazily and frees it at
 * application teardown when an application object exists. Views are mapped to stacks and watched
 * for destruction; stackDestroyed and viewDestroyed drop those mappings and clear the current
 * stack when it goes. Every state change ends in updateActions, which recomputes the flags and
 * texts from the current stack, emits the changes and then changed().
 */
#include "libvqt/vqtcore/undo_manager.h"

#include "libvqt/vqtcore/undo_stack.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>

namespace {

// Null until instance() is first called, and again after destroyInstance.
QtUndoManager* g_manager = nullptr;

} // namespace

struct QtUndoManager::Private {
    // Maps each view to its stack; a view appears at most once.
    QHash<QObject*, QtUndoStack*> views;
    QtUndoStack* current = nullptr;
    // The last published state; updateActions compares against it to decide which signals fire.
    bool canUndo = false;
    bool canRedo = false;
    QString undoText;
    QString redoText;
    // Templates are applied with arg(), so "%1" shows the bare description, and "Undo %1" with
    // "Move" gives "Undo Move".
    QString undoTemplate = QStringLiteral("%1");
    QString redoTemplate = QStringLiteral("%1");
};

QtUndoManager* QtUndoManager::instance()
{
    if (!g_manager) {
        g_manager = new QtUndoManager;
        // Without an application object no post routine is registered, and the manager stays
        // alive.
        if (QCoreApplication::instance())
            qAddPostRoutine(&QtUndoManager::destroyInstance);
    }
    return g_manager;
}

void QtUndoManager::destroyInstance()
{
    delete g_manager;
    g_manager = nullptr;
}

QtUndoManager::QtUndoManager()
    : d(new Private)
{
}

QtUndoManager::~QtUndoManager()
{
    delete d;
}

void QtUndoManager::setCurrentStack(QtUndoStack* stack)
{
    // The signals are recomputed at once, even when the same stack is set again.
    d->current = stack;
    updateActions();
}

QtUndoStack* QtUndoManager::currentStack() const
{
    return d->current;
}

bool QtUndoManager::canUndo() const
{
    return d->canUndo;
}

bool QtUndoManager::canRedo() const
{
    return d->canRedo;
}

QString QtUndoManager::undoDescription() const
{
    return d->undoText;
}

QString QtUndoManager::redoDescription() const
{
    return d->redoText;
}

void QtUndoManager::setUndoDescriptionTemplate(const QString& text)
{
    d->undoTemplate = text;
}

void QtUndoManager::setRedoDescriptionTemplate(const QString& text)
{
    d->redoTemplate = text;
}

QList<QtCommand*> QtUndoManager::undoCommands() const
{
    return d->current ? d->current->undoCommands() : QList<QtCommand*>();
}

QList<QtCommand*> QtUndoManager::redoCommands() const
{
    return d->current ? d->current->redoCommands() : QList<QtCommand*>();
}

void QtUndoManager::associateView(QObject* view, QtUndoStack* stack)
{
    if (!view || !stack)
        return;
    // A second association for a view is refused with a warning, and the view keeps its first
    // stack.
    if (d->views.contains(view)) {
        qWarning("QtUndoManager::associateView(): view already associated with a stack");
        return;
    }
    d->views.insert(view, stack);
    // When the view is destroyed, viewDestroyed removes its entry.
    connect(view, &QObject::destroyed, this, &QtUndoManager::viewDestroyed);
    updateActions();
}

void QtUndoManager::unbindView(QObject* view)
{
    if (!view || !d->views.contains(view))
        return;
    // Removes every connection from the view to this manager, not only the destroyed one.
    disconnect(view, nullptr, this, nullptr);
    d->views.remove(view);
}

bool QtUndoManager::eventFilter(QObject* watched, QEvent* event)
{
    // Focus changes in watched objects refresh the state. The base filter returns false, so the
    // event is never consumed.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        updateActions();
    return QObject::eventFilter(watched, event);
}

void QtUndoManager::undo()
{
    // Calling with no current stack, or with nothing to undo, only warns.
    if (!d->current || !d->current->canUndo()) {
        qWarning("QtUndoManager::undo(): can't undo");
        return;
    }
    d->current->undo();
    updateActions();
}

void QtUndoManager::redo()
{
    if (!d->current || !d->current->canRedo()) {
        qWarning("QtUndoManager::redo(): can't redo");
        return;
    }
    d->current->redo();
    updateActions();
}

void QtUndoManager::updateActions()
{
    QtUndoStack* stack = d->current;

    // While a direction is impossible its text is the template without a description, announced
    // at every update, and the stored text is null.
    const bool undoPossible = stack && stack->canUndo();
    QString undoText;
    // The text carries the stack's description only while undo is possible.
    if (undoPossible)
        undoText = d->undoTemplate.arg(stack->undoDescription());
    else
        emit undoDescriptionChanged(d->undoTemplate.arg(QString()));
    if (undoPossible != d->canUndo) {
        d->canUndo = undoPossible;
        emit canUndoChanged(undoPossible);
    }
    if (undoText != d->undoText) {
        d->undoText = undoText;
        emit undoDescriptionChanged(undoText);
    }

    const bool redoPossible = stack && stack->canRedo();
    QString redoText;
    if (redoPossible)
        redoText = d->redoTemplate.arg(stack->redoDescription());
    else
        emit redoDescriptionChanged(d->redoTemplate.arg(QString()));
    if (redoPossible != d->canRedo) {
        d->canRedo = redoPossible;
        emit canRedoChanged(redoPossible);
    }
    if (redoText != d->redoText) {
        d->redoText = redoText;
        emit redoDescriptionChanged(redoText);
    }

    emit changed();
}

void QtUndoManager::stackDestroyed(QObject* stack)
{
    if (d->current == stack)
        d->current = nullptr;
    // Every view mapped to the dying stack is disconnected and removed. erase returns the next
    // entry, so the walk goes on without a stale iterator.
    for (auto it = d->views.begin(); it != d->views.end();) {
        if (it.value() == stack) {
            disconnect(it.key(), nullptr, this, nullptr);
            it = d->views.erase(it);
        } else {
            ++it;
        }
    }
    updateActions();
}

void QtUndoManager::viewDestroyed(QObject* view)
{
    const auto it = d->views.find(view);
    if (it == d->views.end()) {
        qWarning("QtUndoManager::viewDestroyed(): no such view");
        return;
    }
    // Losing a view of the current stack clears the current stack, even when other views still map
    // to it.
    if (it.value() == d->current)
        d->current = nullptr;
    d->views.erase(it);
    updateActions();
}
