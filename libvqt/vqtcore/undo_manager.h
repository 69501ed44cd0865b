// The undo manager: the one object that connects the current undo stack to the user interface.
//
// QtUndoManager knows the current QtUndoStack, publishes whether it can undo and redo and the
// texts of the next steps (made from templates in which %1 stands for the step's description),
// creates the Undo and Redo actions that follow those signals and serves the history list
// (QtUndoListBox). Stacks may be bound to view objects; a view's or a stack's destruction drops
// the binding. Misuse prints a warning and is skipped.
//
// Ownership: the manager is created on first use and lives until the application object is
// destroyed; it holds no stacks. The actions belong to the parent given to createUndoAction and
// createRedoAction. GUI thread only.
//
// The manager itself needs no widgets; the actions and the action widget are the widget library's
// (undo_action.cpp defines createUndoAction, createRedoAction and actionWidget), so code that
// calls them links it.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QtCommand;
class QtUndoStack;
class QWidget;
class UndoRedoAction;

class QtUndoManager : public QObject
{
    Q_OBJECT

public:
    static QtUndoManager* instance();

    void setCurrentStack(QtUndoStack* stack);
    QtUndoStack* currentStack() const;

    // The values last published by updateActions().
    bool canUndo() const;
    bool canRedo() const;
    QString undoDescription() const;
    QString redoDescription() const;

    // Texts in which %1 stands for the description; they take effect at the next update.
    void setUndoDescriptionTemplate(const QString& text);
    void setRedoDescriptionTemplate(const QString& text);

    // Those of the current stack; empty without one.
    QList<QtCommand*> undoCommands() const;
    QList<QtCommand*> redoCommands() const;

    void associateView(QObject* view, QtUndoStack* stack);
    void unbindView(QObject* view);

    // New actions "Undo" and "Redo" owned by the parent. The parent of the Undo action becomes
    // the action widget, whose descendants the history list keeps quiet while it jumps.
    UndoRedoAction* createUndoAction(QWidget* parent);
    UndoRedoAction* createRedoAction(QWidget* parent);
    static QWidget* actionWidget();

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void undo();
    void redo();
    void updateActions();

signals:
    void changed();
    void undoDescriptionChanged(const QString& newDescription);
    void redoDescriptionChanged(const QString& newDescription);
    void canUndoChanged(bool canUndo);
    void canRedoChanged(bool canRedo);

private slots:
    void stackDestroyed(QObject* stack);
    void viewDestroyed(QObject* view);

private:
    friend class QtUndoStack; // reports its own destruction
    QtUndoManager();
    ~QtUndoManager() override;
    static void destroyInstance();
    static void setActionWidget(QWidget* widget);

    struct Private;
    Private* d;
};
