#include "libvqt/vqt/gl_shapes.h"

#include "libvyk/bitmap_fonts.h"
#include "libvyk/core.h"

#include <GL/gl.h>

#include <array>
#include <cstdint>

namespace {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 13;
// Rows of the cell below the baseline.
constexpr int kGlyphDescent = 2;

using GlyphTable = std::array<uint8_t, 256 * kGlyphHeight>;

// glBitmap wants the rows from the bottom and the leftmost column in the most significant bit; the
// foundation's table runs from the top with the leftmost column in the least significant bit.
GlyphTable makeGlyphs()
{
    GlyphTable table {};
    for (int g = 0; g < 256; ++g) {
        for (int row = 0; row < kGlyphHeight; ++row) {
            const uint8_t bits = vyk_font_8x13[g * kGlyphHeight + row];
            uint8_t reversed = 0;
            for (int j = 0; j < kGlyphWidth; ++j)
                if (bits & (1u << j))
                    reversed |= uint8_t(0x80u >> j);
            table[g * kGlyphHeight + (kGlyphHeight - 1 - row)] = reversed;
        }
    }
    return table;
}

const GlyphTable& glyphs()
{
    static const GlyphTable table = makeGlyphs();
    return table;
}

bool gShapesDone = false;

void shapesCleanup()
{
    gShapesDone = false;
}

} // namespace

namespace Vqt {

bool initShapesModule()
{
    if (gShapesDone)
        return true;
    gShapesDone = true;
    glyphs();
    vyk_atexit(shapesCleanup);
    return true;
}

void glSolidCube(double size)
{
    // Per face: the outward normal and the four corners, counter-clockwise seen from outside, as
    // signs of the half edge.
    static const GLfloat kFaces[6][5][3] = {
        { { 1, 0, 0 }, { 1, -1, -1 }, { 1, 1, -1 }, { 1, 1, 1 }, { 1, -1, 1 } },
        { { -1, 0, 0 }, { -1, -1, -1 }, { -1, -1, 1 }, { -1, 1, 1 }, { -1, 1, -1 } },
        { { 0, 1, 0 }, { -1, 1, -1 }, { -1, 1, 1 }, { 1, 1, 1 }, { 1, 1, -1 } },
        { { 0, -1, 0 }, { -1, -1, -1 }, { 1, -1, -1 }, { 1, -1, 1 }, { -1, -1, 1 } },
        { { 0, 0, 1 }, { -1, -1, 1 }, { 1, -1, 1 }, { 1, 1, 1 }, { -1, 1, 1 } },
        { { 0, 0, -1 }, { -1, -1, -1 }, { -1, 1, -1 }, { 1, 1, -1 }, { 1, -1, -1 } },
    };
    const double h = size / 2.0;
    glBegin(GL_QUADS);
    for (const auto& face : kFaces) {
        glNormal3fv(face[0]);
        for (int k = 1; k <= 4; ++k)
            glVertex3d(face[k][0] * h, face[k][1] * h, face[k][2] * h);
    }
    glEnd();
}

void glBitmapCharacter(int character)
{
    const uint8_t* bitmap = glyphs().data() + (character & 0xff) * kGlyphHeight;
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBitmap(kGlyphWidth, kGlyphHeight, 0.0f, float(kGlyphDescent), float(kGlyphWidth), 0.0f, bitmap);
    glPopClientAttrib();
}

} // namespace Vqt
