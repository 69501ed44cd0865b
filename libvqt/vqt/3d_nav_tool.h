// The camera navigation tool of the 3-D widget.
//
// Vqt3dNavTool rotates the view with a virtual trackball about the widget's centre point, pans it,
// moves it closer or farther, and moves towards the point under the cursor with the wheel. Step
// sizes and distance limits scale with the widget's scene size S: the camera stays between 0.01 S
// and 20 S in front of the world origin's depth. A drag cancelled by Escape or a second button
// returns to the view of the press. GUI thread only.
#pragma once

#include "libvqt/vqt/3d_tool.h"

class Vqt3dNavTool : public Vqt3dTool
{
public:
    // Button combinations: the buttons down before the press plus the pressed one (Qt::LeftButton 1,
    // Qt::RightButton 2, Qt::MiddleButton 4), plus these bits for the modifiers held.
    enum {
        ShiftButton = 0x100,
        ControlButton = 0x200,
        AltButton = 0x400,
        MetaButton = 0x800,
    };

    explicit Vqt3dNavTool(Vqt3dWgt* widget);
    ~Vqt3dNavTool() override;

    void onStop(bool result) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    // Defaults: rotate 1 (left), pan 0x101 (left with Shift), closer or farther 2 (right).
    virtual void setButtons(int rotate, int pan, int zoom);

private:
    struct Private;
    Private* d;
};
