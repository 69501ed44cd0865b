// The printed calibration pattern: its drawing on any painter and printing it on one page.
//
// The pattern is a fixed drawing of 27 x 19 units: sixteen black discs of 2 units along its border
// (the marks the calibration looks for; calibration/pattern_model.h holds their centres in
// millimetres about the centre (13.5, 9.5), y towards the top of the page), a ring of 24 dots of
// 0.1 unit on a circle of radius 9 about the centre, a picture in the middle, and the labels 1 to
// 4 that name the corners the calibration tells apart. One unit is cx = dpiX / 2.54 pixels across
// and cy = dpiY / 2.54 down, every position and size truncated to a whole device pixel; at the
// reference size of 27 x 19 cm one unit is one centimetre, any other size scales the whole drawing
// by the smaller of the two ratios and centres it on the page.
//
// Everything here runs in the GUI thread (fonts, the printer's setup dialog, message boxes).
#pragma once

#include <QPoint>
#include <QRect>

#include <functional>

class QPainter;
class QPrinter;
class QWidget;

// The boxes of the drawing in device pixels, before the page's translation and scale.
struct VPatternGeometry {
    double cx = 0; // pixels per unit across
    double cy = 0; // pixels per unit down
    // The disc boxes in drawing order; the corner boxes (25, 0) and (25, 17) stand in it twice.
    QRect discs[18];
    QRect ring[24]; // dot i at 15 * i degrees, turning downward from the right-hand end
    // The picture's top-left corner in pixels of 300 dpi at the reference size (the drawing's
    // scale times dpi / 300).
    QPoint picture;
    QRect labels[4]; // the boxes in which "1" to "4" are centred
};

VPatternGeometry calibrationPatternGeometry(double dpiX, double dpiY);

// The drawing of 27 x 19 units at the painter's origin, one unit cx x cy pixels. The painter's
// state is kept.
void drawCalibrationPatternUnits(QPainter* painter, double dpiX, double dpiY);

// Whether a pattern of width x height cm fits a page of pageWidth x pageHeight device pixels:
// both sizes finite and positive, at least one whole pixel each, and neither wider nor higher
// than the page.
bool calibrationPatternFits(double dpiX, double dpiY, int pageWidth, int pageHeight, double width, double height);

// Draws the pattern at width x height cm (width across the page) centred on a page of
// pageWidth x pageHeight device pixels. False, drawing nothing, when it does not fit.
bool drawCalibrationPattern(QPainter* painter, double dpiX, double dpiY, int pageWidth, int pageHeight,
    double width, double height);

// Prints the pattern on one page of the printer after the user confirmed the printer's setup
// dialog (parented to the application's main widget). False when the size is not a finite
// positive number (before any dialog), when the user cancelled the setup, when the pattern does
// not fit the chosen page (after the critical message "DLG_Print:PageFit_ERR"), or when painting
// on the printer cannot begin or end.
bool printCalibrationPattern(QPrinter* printer, double width, double height);

// Runs the printer's setup dialog: true when the user accepted it. Tests put in their own; an
// empty function brings back the toolkit's print dialog.
using VPrintSetupDialog = std::function<bool(QPrinter* printer, QWidget* parent)>;
void setPrintSetupDialog(VPrintSetupDialog dialog);
