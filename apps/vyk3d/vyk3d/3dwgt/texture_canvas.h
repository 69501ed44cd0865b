// VTextureCanvas: the picture of the texture step: the model's texture image (black at the
// settings' texture size while there is none) with the edges of every triangle of the texture mesh
// drawn over it in red at their texture coordinates.
//
// Canvas pixels are texture pixels: texture coordinate (u, v) lies at (u width, v height).
// Ownership: the work view is the Qt parent; the document outlives the canvas.
// Threads: GUI thread; the mesh holder is locked while the texture and the mesh are read.
#pragma once

#include "apps/vyk3d/vyk3d/workview/work_canvas.h"

class VDocument;

class VTextureCanvas : public VWorkCanvas
{
    Q_OBJECT

public:
    VTextureCanvas(VDocument* document, VWorkView* view, const char* name = nullptr);
    ~VTextureCanvas() override;

    QSize size() override;
    void drawImage(VykImage* target, int x, int y, int w, int h, float sx, float sy, float sw, float sh) override;

private:
    struct Private;
    Private* d;
};
