// VMeshTool: the base of the tools of the 3-D step.
//
// A mesh tool may hand the 3-D view panel an input tool to install in its 3-D widget while the
// tool is current (tool3d; null keeps the widget's current input tool). Mesh tools have no extra
// actions. Made without a Qt parent; the panel and the action are not owned. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/workview/tool_ifce.h"

#include <QObject>

class V3dView;
class Vqt3dTool;

class VMeshTool : public QObject, public VToolIfce
{
    Q_OBJECT

public:
    explicit VMeshTool(V3dView* view);
    ~VMeshTool() override;

    // Main action on exactly when step is 3; no hook.
    void updateActions(int step, VToolIfce* current) override;
    void refresh(int step, VToolIfce* current) override;
    int step() override;
    QAction* action() override;
    QActionGroup* actionGroup() override;

    // The input tool to install in the 3-D widget; null by default.
    virtual Vqt3dTool* tool3d();

    V3dView* view() const;
    void setAction(QAction* action);

private:
    struct Private;
    Private* d;
};
