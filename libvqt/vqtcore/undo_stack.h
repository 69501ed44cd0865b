// The undo stack of one document.
//
// QtUndoStack executes the commands pushed on it and keeps them, oldest first, for undo and redo.
// It merges a command into the current one when both are of exactly the same class and the older
// accepts, binds silent commands (empty description) to the next described command, treats the
// commands between a MacroBegin and its MacroEnd as one step, drops the oldest steps when the
// process-wide cost or count limit is exceeded and remembers the position that was last saved
// ("clean"). After every change of its position it has the undo manager update the Undo and Redo
// actions.
//
// Ownership: the stack owns every command pushed on it, also one it deletes during the push; the
// lists returned by undoCommands() and redoCommands() point into the stack and stay valid until
// its next change. Misuse (undo or redo without a step to take, a MacroEnd without a MacroBegin)
// prints a warning and is skipped. GUI thread only; the limits are shared by all stacks.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QtCommand;

class QtUndoStack : public QObject
{
    Q_OBJECT

public:
    // An empty, clean stack. A stack with a parent is bound to it as its view in the undo manager.
    explicit QtUndoStack(QObject* parent = nullptr, const char* name = nullptr);
    ~QtUndoStack() override;

    // Executes the command and stores it; the stack owns it from now on, whatever happens.
    void push(QtCommand* command);

    bool canUndo() const;
    bool canRedo() const;
    bool isClean() const;
    // The description of the step the next undo or redo takes; null when there is none.
    QString undoDescription() const;
    QString redoDescription() const;
    // The described steps before and after the current position, oldest first; a macro shows as
    // its begin marker. Empty while a macro is open.
    QList<QtCommand*> undoCommands() const;
    QList<QtCommand*> redoCommands() const;
    // Sum of cost() over the stored commands.
    unsigned totalCost() const;
    // The newest applied command, described or silent; null when none is applied.
    QtCommand* currentCommand() const;
    // The applied command that many places below the newest (0 gives currentCommand()); null
    // past the oldest.
    QtCommand* appliedCommand(int below) const;

    // Deletes the undone commands, so that no redo brings them back: for a change taken back for
    // good, such as a dialog's Cancel. The position, and a clean mark on it, stay.
    void dropRedo();

    // Process-wide limits on the stored commands' cost and on their count; 0 means no limit.
    static void setLimits(unsigned costLimit, unsigned countLimit);
    static unsigned costLimit();
    static unsigned countLimit();

public slots:
    void undo();
    void redo();
    void clear();
    void setClean();

signals:
    void cleanChanged(bool clean);
    // Around every undo and redo that has a step to take, whoever asked for it (the undo
    // manager's actions, the stack's owner): commands pushed in between land in the middle of it.
    void undoRedoStarted();
    void undoRedoFinished();
    // After a command or a whole macro was executed, undone or redone.
    void commandExecuted();

private:
    struct Private;
    Private* d;
};
