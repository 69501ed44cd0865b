// Undoable commands.
//
// A QtCommand knows how to apply one change of the document (redo) and how to revert it (undo). It
// carries a description for the Undo and Redo texts and the history list (an empty description
// makes it silent: it is undone and redone together with the next described command), an icon for
// the history list, the memory it holds (counted against the undo stack's cost limit) and whether
// it may absorb a later command of exactly its own class. Plain QtCommand objects of type
// MacroBegin and MacroEnd bracket a macro: the commands pushed between them form one step.
//
// Ownership: a command belongs to the QtUndoStack it is pushed on from the moment of the push; the
// stack may delete it during the push (merged, refused). GUI thread only.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>

class QtCommand : public QObject
{
    Q_OBJECT

public:
    enum Type { Command = 0, MacroBegin = 1, MacroEnd = 2 };

    QtCommand(const QString& description, bool mergeable = false);
    QtCommand(Type type, const QString& description, bool mergeable = false);
    ~QtCommand() override;

    // Applies the change. Called by the stack on push and on redo.
    virtual void redo();
    // Reverts the change.
    virtual void undo();
    // Bytes of memory the command holds.
    virtual unsigned cost() const;
    // Asks this (older) command to take over the effect of the newer one, which is then discarded
    // by the stack when the answer is true. Only called for a newer command of exactly this class.
    virtual bool mergeWith(QtCommand* newer);

    Type type() const;
    bool isMacroBegin() const;
    bool isMacroEnd() const;
    bool isMergeable() const;
    QString description() const;
    QPixmap icon() const;
    // A picture taller than 16 pixels is scaled smoothly to 16 pixels high, keeping its aspect.
    void setIcon(const QPixmap& picture);

private:
    friend class QtUndoStack; // copies a macro's description into its end marker
    void setDescription(const QString& description);

    struct Private;
    Private* d;
};
