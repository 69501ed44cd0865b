// VCalibTool: the point-picking interaction of the calibrate step, and VCalibPointDrag, the point
// being dragged.
//
// A click (left press and release without Ctrl) is handed to placePoint at the release position
// when isValidPosition allows it; the subclass decides whether that adds or removes a point. With
// Ctrl held the tool is in Ctrl mode: a left press on a point takes it for a drag (beginDrag), a
// white cross follows the mouse where the point goes (the point keeps its offset from the pointer
// at the press) and the release drops it there, so that a release where the press was leaves it
// where it was; Escape drops it back at its start. The point stays in the calibration until a
// drop elsewhere moves it; meanwhile the canvas shows it where the drop would put it. Positions
// handed to the point operations are image coordinates as floating-point values. The cursor tells
// what a click would do: arrow (remove), cross (add), pointing hand (drag or drop) or forbidden.
// GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/calibtools/calib_step_tool.h"
#include "component/unknown.h"

#include <QObject>

class VCalib;
class VDocument;

class VCalibPointDrag
{
public:
    // Keeps a counted reference on the calibration the point was taken from; the document moves
    // it (VDocument::dropManualPoint).
    VCalibPointDrag(VDocument* document, VCalib* calib, double x, double y);
    ~VCalibPointDrag();
    VCalibPointDrag(const VCalibPointDrag&) = delete;
    VCalibPointDrag& operator=(const VCalibPointDrag&) = delete;

    // Moves the point to (x, y) and leaves the calibration uncalibrated, without the ellipse the
    // point had; at the start position nothing changes. Nothing without a document.
    void drop(double x, double y);

    double startX() const { return x_; }
    double startY() const { return y_; }
    VCalib* calib() const { return calib_.get(); }

private:
    VDocument* document_;
    Vcom::Ref<VCalib> calib_;
    double x_;
    double y_;
};

class VCalibTool : public VCalibStepTool
{
    Q_OBJECT

public:
    VCalibTool(VCalibCanvas* canvas, VWorkView* view);
    // Drops a dragged point back at its start.
    ~VCalibTool() override;

    void paint(QPainter* painter, const QPoint& position, bool show) override;
    void activate() override;
    void deactivate() override;
    void mousePress(QMouseEvent* event) override;
    void mouseRelease(QMouseEvent* event) override;
    void mouseMove(QMouseEvent* event) override;
    void keyPress(QKeyEvent* event) override;
    void keyRelease(QKeyEvent* event) override;
    // Escape: a dragged point goes back to its start.
    void reset() override;

    // Is there a point under the image position?
    virtual bool hitPoint(double x, double y) = 0;
    // Takes the point under the position for a drag; null when there is none.
    virtual VCalibPointDrag* beginDrag(double x, double y) = 0;
    // Inside the shown image.
    virtual bool isValidPosition(double x, double y);
    // The click at a position where no drag started.
    virtual void placePoint(double x, double y) = 0;

    bool isNormalMode() const;
    bool isDragging() const;

public slots:
    // Cross in normal mode, pointing hand in Ctrl mode.
    void updateCursor();

private:
    void setNormalMode(bool normal);
    void imagePosition(const QMouseEvent* event, double& x, double& y) const;
    // The canvas shows the dragged point at (x, y), or no dragged point without a drag, and
    // repaints where it was and where it is now.
    void showDraggedPoint(double x, double y);

    struct Private;
    Private* d;
};
