// VViewCommands: what the main window shows: the work step (its tabs, window toggles, views, tool
// bars and canvases), the background widget in place of the work area, the zoom, the 3-D shading
// toggles, the dock layout's reset and the 3-D view's generated image. The window makes it (a
// child of it) and connects the view actions, ResetToolbars, the step tab bar, the document's step
// and zoom and the image list's additions and removals to it. GUI thread only.
#pragma once

#include <QObject>
#include <QString>

class VMainWindow;
struct VMainWindowPrivate;

class VViewCommands : public QObject
{
    Q_OBJECT

public:
    VViewCommands(VMainWindow* window, VMainWindowPrivate* d);

public slots:
    // A picked step (0 to 4) becomes an undoable step change unless it is the document's step.
    void tabChanged(int index);
    // Shows the document's step: view, canvas, tool, tab, window toggle and tool bar.
    void updateStep(int step);
    // The background widget (on) or the work area in the central stack.
    void showBkgndWgt(bool on);
    // The work area while the document has images, the background otherwise.
    void listChanged();
    void zoom100();
    // Fits the current image (the texture in step 4) into the work view.
    void zoomFit();
    void zoomIn();
    void zoomOut();
    // A percentage typed or picked in a zoom box ("150%" or "150"); anything else is 0.
    void zoomComboActivated(const QString& text);
    void updateZoom(float zoom);
    // The render toggles become the document's shading.
    void shadingChanged();
    // Tool bars back to the top, shown (but ToolActions); the docks to their sides.
    void resetDockWindows();
    void generateImage();
    void showImageView();
    void showCalibrateView();
    void showSeparateView();
    void showVoxelView();
    void show3dView();
    void showTextureView();

private:
    VMainWindow* window_;
    VMainWindowPrivate* d;
};
