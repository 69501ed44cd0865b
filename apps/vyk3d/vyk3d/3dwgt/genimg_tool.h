// VGenImgTool: the 3-D step's tool whose action renders the current view into a new photograph
// (the panel's generateImage). Its action goes into menus, never into tool bars.
//
// The action shares its shortcut with the main window's own Generate Image action; the window
// keeps its own action off the key while this one is in a menu, so one key press makes one image.
// Ownership: the action belongs to the panel. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/workview/mesh_tool.h"

class VGenImgTool : public VMeshTool
{
    Q_OBJECT

public:
    explicit VGenImgTool(V3dView* view);

    int addToolActions(QWidget* target) override;
};

// Adds the action to a menu (1) but not to a tool bar (0); shared by the plain 3-D tools.
int v3d_add_menu_action(QAction* action, QWidget* target);
