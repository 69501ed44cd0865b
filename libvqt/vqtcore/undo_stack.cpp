#include "libvqt/vqtcore/undo_stack.h"

#include "libvqt/vqtcore/undo_command.h"
#include "libvqt/vqtcore/undo_manager.h"

#include <QtGlobal>

#include <cstdint>
#include <typeinfo>
#include <vector>

namespace {

// Shared by every stack of the process; the document sets them once.
unsigned g_costLimit = 0;
unsigned g_countLimit = 0;

// A stored command with the number of the document state it leads to. States are numbered, never
// identified by a command's address, so a clean mark can never match a command that was created
// after the marked one was deleted.
struct Entry {
    QtCommand* command;
    std::uint64_t state;
};

void deleteCommands(std::vector<Entry>& entries)
{
    for (Entry& entry : entries)
        delete entry.command;
    entries.clear();
}

} // namespace

struct QtUndoStack::Private {
    std::vector<Entry> commands; // oldest first
    int current = -1; // the newest applied command; -1 when none is applied
    // The state reached when nothing stored is applied: the state after the last step dropped from
    // the oldest end, or the state at the last clear().
    std::uint64_t baseState = 0;
    std::uint64_t nextState = 1;
    int macroNesting = 0;
    bool cleanValid = true;
    std::uint64_t cleanState = 0;

    int count() const { return int(commands.size()); }
    QtCommand* at(int i) const { return commands[size_t(i)].command; }
    std::uint64_t positionState() const { return current < 0 ? baseState : commands[size_t(current)].state; }
    bool isClean() const { return cleanValid && cleanState == positionState(); }
    bool canUndo() const { return !commands.empty() && macroNesting == 0 && current >= 0; }
    bool canRedo() const { return !commands.empty() && macroNesting == 0 && current < count() - 1; }

    std::uint64_t totalCost() const
    {
        std::uint64_t sum = 0;
        for (const Entry& entry : commands)
            sum += entry.command->cost();
        return sum;
    }

    void append(QtCommand* command) { commands.push_back({ command, nextState++ }); }

    // The end marker closing the macro that begins at `begin`; -1 while it is open.
    int matchingEnd(int begin) const
    {
        int nesting = 0;
        for (int i = begin; i < count(); ++i) {
            if (at(i)->isMacroBegin())
                ++nesting;
            else if (at(i)->isMacroEnd() && --nesting == 0)
                return i;
        }
        return -1;
    }

    // The begin marker of the macro that ends at `end`.
    int matchingBegin(int end) const
    {
        int nesting = 0;
        for (int i = end; i >= 0; --i) {
            if (at(i)->isMacroEnd())
                ++nesting;
            else if (at(i)->isMacroBegin() && --nesting == 0)
                return i;
        }
        qWarning("QtUndoStack: macro end without its begin");
        return 0;
    }

    // Deletes the undone commands, newest first. Leaving the marked position for a new branch
    // gives up the mark, even though undo could come back to it.
    void dropUndone()
    {
        while (current < count() - 1) {
            if (cleanValid && cleanState == positionState())
                cleanValid = false;
            QtCommand* command = commands.back().command;
            commands.pop_back();
            delete command;
        }
    }

    // Deletes the oldest step: one command or a whole closed macro, never a part of one, never an
    // open macro. Only called while nothing is undone. False when there was nothing to drop.
    bool dropOldestStep()
    {
        if (commands.empty())
            return false;
        int last = 0;
        if (at(0)->isMacroBegin()) {
            last = matchingEnd(0);
            if (last < 0)
                return false;
        }
        // Position "none" now stands for the state after the dropped step.
        baseState = commands[size_t(last)].state;
        current = current > last ? current - (last + 1) : -1;
        std::vector<Entry> dropped(commands.begin(), commands.begin() + last + 1);
        commands.erase(commands.begin(), commands.begin() + last + 1);
        deleteCommands(dropped);
        return true;
    }

    // Undoes the step ending at the current position; true when a command was undone.
    bool undoStep()
    {
        QtCommand* command = at(current);
        if (!command->isMacroEnd()) {
            if (command->isMacroBegin())
                qWarning("QtUndoStack::undo(): unexpected macro begin");
            command->undo();
            --current;
            return true;
        }
        bool hadCommand = false;
        int nesting = 1;
        int i = current - 1;
        for (; i >= 0; --i) {
            QtCommand* inner = at(i);
            inner->undo();
            if (inner->isMacroEnd())
                ++nesting;
            else if (inner->isMacroBegin())
                --nesting;
            else
                hadCommand = true;
            if (nesting == 0)
                break;
        }
        current = i - 1;
        return hadCommand;
    }

    // Redoes the step after the current position; true when a command was redone.
    bool redoStep()
    {
        const int next = current + 1;
        QtCommand* command = at(next);
        if (!command->isMacroBegin()) {
            if (command->isMacroEnd())
                qWarning("QtUndoStack::redo(): unexpected macro end");
            command->redo();
            current = next;
            return true;
        }
        bool hadCommand = false;
        int nesting = 1;
        int i = next + 1;
        for (; i < count(); ++i) {
            QtCommand* inner = at(i);
            inner->redo();
            if (inner->isMacroBegin())
                ++nesting;
            else if (inner->isMacroEnd())
                --nesting;
            else
                hadCommand = true;
            if (nesting == 0)
                break;
        }
        current = i;
        return hadCommand;
    }

    // The described steps from `first` to `last`; a macro contributes its begin marker.
    QList<QtCommand*> describedSteps(int first, int last) const
    {
        QList<QtCommand*> steps;
        for (int i = first; i <= last; ++i) {
            if (!at(i)->description().isEmpty())
                steps.append(at(i));
            if (at(i)->isMacroBegin())
                i = matchingEnd(i);
        }
        return steps;
    }
};

QtUndoStack::QtUndoStack(QObject* parent, const char* name)
    : QObject(parent)
    , d(new Private)
{
    if (name)
        setObjectName(QString::fromUtf8(name));
    QtUndoManager::instance()->associateView(parent, this);
}

QtUndoStack::~QtUndoStack()
{
    // The manager must not look at this stack any more; and commands that run code on deletion
    // see an empty stack.
    QtUndoManager::instance()->stackDestroyed(this);
    std::vector<Entry> commands;
    commands.swap(d->commands);
    d->current = -1;
    deleteCommands(commands);
    delete d;
}

void QtUndoStack::push(QtCommand* command)
{
    if (!command)
        return;
    const bool wasClean = d->isClean();
    command->redo();
    d->dropUndone();

    const unsigned costLimit = g_costLimit;
    const unsigned countLimit = g_countLimit;
    const std::uint64_t cost = command->cost();
    if (costLimit != 0 && command->type() == QtCommand::Command && cost > costLimit) {
        // Applied but never recorded: no position of the history holds the saved state any more.
        d->cleanValid = false;
        delete command;
    } else {
        if (costLimit != 0) {
            while (d->totalCost() + cost > costLimit && d->dropOldestStep()) { }
        }
        if (countLimit != 0) {
            while (d->count() > int(countLimit) && d->dropOldestStep()) { }
        }

        bool executed = false;
        bool closedMacro = false;
        switch (command->type()) {
        case QtCommand::Command: {
            QtCommand* current = d->current >= 0 ? d->at(d->current) : nullptr;
            if (command->isMergeable() && current && typeid(*current) == typeid(*command)
                && current->mergeWith(command)) {
                if (d->cleanValid && d->cleanState == d->positionState())
                    d->cleanValid = false;
                delete command;
            } else {
                d->append(command);
            }
            executed = d->macroNesting == 0;
            break;
        }
        case QtCommand::MacroBegin:
            d->append(command);
            ++d->macroNesting;
            break;
        case QtCommand::MacroEnd:
            if (d->macroNesting == 0) {
                qWarning("QtUndoStack::push(): MacroEnd without MacroBegin");
                delete command;
                break;
            }
            d->append(command);
            --d->macroNesting;
            command->setDescription(d->at(d->matchingBegin(d->count() - 1))->description());
            executed = closedMacro = d->macroNesting == 0;
            break;
        }
        d->current = d->count() - 1;

        if (closedMacro) {
            // The limits could not trim inside the open macro; now it is one step that may have to
            // go as a whole, even the macro itself when it alone exceeds them.
            while (((countLimit != 0 && d->count() > int(countLimit) + 1)
                       || (costLimit != 0 && d->totalCost() > costLimit))
                && d->dropOldestStep()) { }
        }
        if (executed)
            emit commandExecuted();
    }

    QtUndoManager::instance()->updateActions();
    if (d->isClean() != wasClean)
        emit cleanChanged(!wasClean);
}

void QtUndoStack::undo()
{
    if (!d->canUndo()) {
        qWarning("QtUndoStack::undo(): can't undo");
        return;
    }
    const bool wasClean = d->isClean();
    emit undoRedoStarted();
    // Silent steps before the undone one go with it.
    do {
        if (d->undoStep())
            emit commandExecuted();
    } while (d->canUndo() && d->at(d->current)->description().isEmpty());
    emit undoRedoFinished();
    QtUndoManager::instance()->updateActions();
    if (d->isClean() != wasClean)
        emit cleanChanged(!wasClean);
}

void QtUndoStack::redo()
{
    if (!d->canRedo()) {
        qWarning("QtUndoStack::redo(): can't redo");
        return;
    }
    const bool wasClean = d->isClean();
    emit undoRedoStarted();
    // A silent step is redone together with the next described one.
    bool silent = true;
    while (silent && d->canRedo()) {
        if (d->redoStep())
            emit commandExecuted();
        silent = d->at(d->current)->description().isEmpty();
    }
    emit undoRedoFinished();
    QtUndoManager::instance()->updateActions();
    if (d->isClean() != wasClean)
        emit cleanChanged(!wasClean);
}

void QtUndoStack::clear()
{
    const bool wasClean = d->isClean();
    std::vector<Entry> commands;
    commands.swap(d->commands);
    d->current = -1;
    d->macroNesting = 0;
    d->baseState = d->nextState++;
    d->cleanValid = true;
    d->cleanState = d->baseState;
    deleteCommands(commands);
    QtUndoManager::instance()->updateActions();
    if (!wasClean)
        emit cleanChanged(true);
}

void QtUndoStack::setClean()
{
    const bool wasClean = d->isClean();
    d->cleanValid = true;
    d->cleanState = d->positionState();
    if (!wasClean)
        emit cleanChanged(true);
}

void QtUndoStack::dropRedo()
{
    if (!d->canRedo())
        return;
    // Unlike a push, which leaves the position, this one stays: a mark on it holds. A mark on a
    // dropped command names a state that can never come back.
    while (d->current < d->count() - 1) {
        QtCommand* command = d->commands.back().command;
        d->commands.pop_back();
        delete command;
    }
    QtUndoManager::instance()->updateActions();
}

bool QtUndoStack::canUndo() const
{
    return d->canUndo();
}

bool QtUndoStack::canRedo() const
{
    return d->canRedo();
}

bool QtUndoStack::isClean() const
{
    return d->isClean();
}

QString QtUndoStack::undoDescription() const
{
    if (!d->canUndo())
        return QString();
    for (int i = d->current; i >= 0; --i) {
        const QString description = d->at(i)->description();
        if (!description.isEmpty())
            return description;
        if (d->at(i)->isMacroEnd())
            i = d->matchingBegin(i);
    }
    return QString();
}

QString QtUndoStack::redoDescription() const
{
    if (!d->canRedo())
        return QString();
    for (int i = d->current + 1; i < d->count(); ++i) {
        const QString description = d->at(i)->description();
        if (!description.isEmpty())
            return description;
        if (d->at(i)->isMacroBegin())
            i = d->matchingEnd(i);
    }
    return QString();
}

QList<QtCommand*> QtUndoStack::undoCommands() const
{
    if (d->macroNesting > 0 || d->current < 0)
        return {};
    return d->describedSteps(0, d->current);
}

QList<QtCommand*> QtUndoStack::redoCommands() const
{
    if (d->macroNesting > 0)
        return {};
    return d->describedSteps(d->current + 1, d->count() - 1);
}

unsigned QtUndoStack::totalCost() const
{
    return unsigned(d->totalCost());
}

QtCommand* QtUndoStack::currentCommand() const
{
    return d->current >= 0 ? d->at(d->current) : nullptr;
}

QtCommand* QtUndoStack::appliedCommand(int below) const
{
    const int at = d->current - below;
    return below >= 0 && at >= 0 ? d->at(at) : nullptr;
}

void QtUndoStack::setLimits(unsigned costLimit, unsigned countLimit)
{
    g_costLimit = costLimit;
    g_countLimit = countLimit;
}

unsigned QtUndoStack::costLimit()
{
    return g_costLimit;
}

unsigned QtUndoStack::countLimit()
{
    return g_countLimit;
}
