// VWorkCanvas: the base of the pictures the 2-D work view shows (the image canvases of the adjust,
// calibrate and mask steps and the texture canvas).
//
// It adds to Vqt2dCanvas the work view it was made for (also its Qt parent), a list of actions
// offered in the view's context menu (not owned; an action added twice is listed and counted twice) and two
// hooks the view calls: paintOverlay, with a painter in zoomed contents coordinates, and
// handleContextMenu. GUI thread only.
#pragma once

#include "libvqt/vqt/2d_canvas.h"

class QAction;
class QContextMenuEvent;
class QPainter;
class QWidget;
class VWorkView;

class VWorkCanvas : public Vqt2dCanvas
{
    Q_OBJECT

public:
    VWorkCanvas(VWorkView* view, const char* name);
    ~VWorkCanvas() override;

    // Draws on top of the picture; the painter draws in zoomed contents coordinates. Nothing here.
    virtual void paintOverlay(QPainter* painter);
    // True when the canvas handled the request itself; false here.
    virtual bool handleContextMenu(QContextMenuEvent* event);

    VWorkView* view() const;
    void addAction(QAction* action);
    // Adds every listed action to the widget in list order (a widget holds an action once);
    // returns the number of listed actions.
    int addActionsTo(QWidget* widget);

private:
    struct Private;
    Private* d;
};
