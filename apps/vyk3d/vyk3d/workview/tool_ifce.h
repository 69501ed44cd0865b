// VToolIfce: what the main window sees of every interactive tool of a work step.
//
// A tool belongs to one work step (0 adjust, 1 calibrate, 2 mask painting, 3 3-D view), has a main
// action that selects it and optionally a group of extra actions shown while it is the current
// tool. The main window calls updateActions and refresh whenever it re-evaluates its states.
// The actions belong to their Qt parents, never to the tool. GUI thread only.
#pragma once

class QAction;
class QActionGroup;
class QWidget;

class VToolIfce
{
public:
    // Puts the extra actions into a tool bar or popup menu; the number added (0 for none).
    virtual int addToolActions(QWidget* target) = 0;
    // Enables the actions for the current step and the current tool of that step.
    virtual void updateActions(int step, VToolIfce* current) = 0;
    // Re-reads outside state into the actions; nothing by default.
    virtual void refresh(int step, VToolIfce* current) = 0;
    virtual int step() = 0;
    // May be null.
    virtual QAction* action() = 0;
    // May be null.
    virtual QActionGroup* actionGroup() = 0;
    virtual ~VToolIfce() = default;
};
