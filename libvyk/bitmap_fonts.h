// Glyph tables of the three built-in bitmap fonts used by the image text drawing.
//
// Each table holds 256 glyphs indexed by the unsigned character code (ISO 8859-1); glyph g
// starts at byte g x cell height, one byte per row from the top, bit j (least significant first)
// being column j from the left. Read-only data, safe from any thread.
#pragma once

#include <cstdint>

extern const uint8_t vyk_font_5x8[256 * 8];
extern const uint8_t vyk_font_6x10[256 * 10];
extern const uint8_t vyk_font_8x13[256 * 13];
