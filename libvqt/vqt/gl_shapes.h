// The module of the OpenGL shapes and the bitmap font drawn in the 3-D views: a solid cube for the
// camera boxes and the 8 x 13 characters of the labels, in fixed-function OpenGL.
//
// The drawing functions issue OpenGL calls into the context that is current; the caller holds the
// 3-D widgets' GL lock (they are called from Vqt3dWgt::drawScene). Nothing here needs a display to
// be loaded, and nothing ends the process when there is none.
#pragma once

namespace Vqt {

// Once per process; later calls return the stored result. Prepares the glyph bitmaps.
bool initShapesModule();

// A filled cube of edge `size` centred at the origin with its faces across the axes: six quads,
// counter-clockwise seen from outside, each with its outward face normal.
void glSolidCube(double size);

// One glyph of the 8 x 13 font (ISO 8859-1, by the unsigned character code) at the current raster
// position, its baseline on the raster position and its descent of two rows below; advances the
// raster position by 8 pixels.
void glBitmapCharacter(int character);

} // namespace Vqt
