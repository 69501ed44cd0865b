// VManualCalibTool: the calibrate step's tool. It places, removes and drags the manual calibration
// points of the current image's calibration and carries the step's actions: ManualCalib (switches
// manual calibration of the current image on and off) and Calibrate (recalibrates the document),
// which form its extra action group, and CalibCalibTool, its main action, which no menu shows.
//
// The points change through the document's entries (VDocument::clickManualPoint, takeManualPoint,
// dropManualPoint, setManualCalibration), which bracket them for the calibrate step: a click on a
// free place puts a point at the centre of the pattern ellipse found under it (or at the click when
// none is found), a click within 6 pixels in both directions of a point removes the first such
// point, a Ctrl drag moves it. Every change leaves the image uncalibrated; a drag that ends where it
// began changes nothing. Without an image, or with manual calibration
// off, nothing is changed. Making the tool installs the calibration overlay's drawing
// on the calibration canvases. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/calibtools/calib_tool.h"

class QAction;
class VDocument;

class VManualCalibTool : public VCalibTool
{
    Q_OBJECT

public:
    VManualCalibTool(VDocument* document, QAction* calibrateAll, VCalibCanvas* canvas, VWorkView* view);
    ~VManualCalibTool() override;

    // The extra group (ManualCalib, Calibrate) and, for a popup menu, CalibrateAll; 3.
    int addToolActions(QWidget* target) override;
    // The tool's place in the window is taken by its extra group, which is not an action: null.
    QAction* action() override;
    void refresh(int step, VToolIfce* current) override;
    void actionsChanged() override;

    bool hitPoint(double x, double y) override;
    VCalibPointDrag* beginDrag(double x, double y) override;
    bool isValidPosition(double x, double y) override;
    void placePoint(double x, double y) override;

    QAction* manualAction() const;
    QAction* calibrateAction() const;
    // CalibCalibTool.
    QAction* toolAction() const;

public slots:
    void enableMarkerMode(bool on);
    void enableManual(bool on);

private:
    // ManualCalib shows the current image's manual flag, without reaching enableManual.
    void showManualState();

    struct Private;
    Private* d;
};
