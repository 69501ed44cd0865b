// The history list: one row per described step of the current undo stack.
//
// QtUndoListBox shows the undoable steps followed by the redoable ones, with the current row on
// the step the stack stands at. Making another row current undoes or redoes up to that step; while
// it jumps over several steps, the widgets below the undo manager's action widget keep their
// signals to themselves until the last step, and qsignalFinishedSequence() announces the end of
// such a sequence. The list follows the manager's changed() signal. GUI thread only.
#pragma once

#include <QListWidget>

class QtUndoListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit QtUndoListBox(QWidget* parent = nullptr, const char* name = nullptr);
    ~QtUndoListBox() override;

public slots:
    void updateContents();

signals:
    void qsignalFinishedSequence();

private slots:
    void undoOrRedo();

private:
    struct Private;
    Private* d;
};
