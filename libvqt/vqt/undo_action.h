// The Undo and Redo actions.
//
// UndoRedoAction is the action the undo manager creates for the Undo and Redo commands (texts
// from the keys "ACN_Undo:..." and "ACN_Redo:..."). The manager keeps its enabled state and its
// tool tip, the description template filled with the next step's description, up to date.
// Owned by the parent given to QtUndoManager::createUndoAction / createRedoAction. GUI thread only.
#pragma once

#include "libvqt/vqt/action.h"

class UndoRedoAction : public VqtAction
{
    Q_OBJECT

public:
    UndoRedoAction(const char* name, QObject* parent);

public slots:
    void setTextSlot(const QString& text);
};
