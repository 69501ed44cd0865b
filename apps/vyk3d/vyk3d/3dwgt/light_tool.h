// VLightTool: the 3-D step's tool whose action opens the light dialog on the document's light.
// Its action goes into menus, never into tool bars.
//
// Ownership: the action belongs to the panel; the document outlives the tool. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/workview/mesh_tool.h"

class VDocument;

class VLightTool : public VMeshTool
{
    Q_OBJECT

public:
    VLightTool(V3dView* view, VDocument* document);

    int addToolActions(QWidget* target) override;

protected slots:
    void lightDlg();

private:
    VDocument* document_;
};
