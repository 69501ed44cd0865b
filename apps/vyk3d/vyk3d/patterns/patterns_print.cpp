// VPatterns::print lives with the drawing, so that the document library needs no printing.
#include "apps/vyk3d/vyk3d/document/patterns.h"
#include "apps/vyk3d/vyk3d/patterns/pattern_drawing.h"

bool VPatterns::print(QPrinter* printer) const
{
    const VPattern* pattern = at(current());
    return pattern && printCalibrationPattern(printer, pattern->width, pattern->height);
}
