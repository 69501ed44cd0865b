#!/usr/bin/env python3
"""Writes the two files of the test font family "Vqt Test Symbols", made as a desktop's dingbat
family is installed: every glyph is a plain box, in two files of one family.

- vqt_test_symbols.ttf: a character map of the symbol kind (Microsoft platform, symbol encoding)
  for the codes U+F020 to U+F07E and U+F0A0 to U+F0FF; the font database finds no language in it.
- vqt_test_symbols_latin1.ttf: a Unicode character map for the codes of Latin-1, U+0020 to U+007E
  and U+00A0 to U+00FF, which the font database takes for the Latin script.

Together the family claims Latin among its writing systems and is a symbol font, and every
letter shows as a box: the kind of font that a font matcher may hand out for a family the machine
lacks.

    python3 libvqt/vqt/tests/data/make_symbol_font.py   (needs fontTools: python3-fonttools)
"""
import os

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4

FAMILY = "Vqt Test Symbols"
LATIN1 = tuple(range(0x20, 0x7F)) + tuple(range(0xA0, 0x100))


def box_glyph(inset):
    pen = TTGlyphPen(None)
    pen.moveTo((inset, inset))
    pen.lineTo((inset, 700 - inset))
    pen.lineTo((700 - inset, 700 - inset))
    pen.lineTo((700 - inset, inset))
    pen.closePath()
    return pen.glyph()


def write(path, codes, platform_encoding):
    names = [".notdef"] + ["box%d" % i for i in range(len(codes))]
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder(names)
    glyphs = {".notdef": box_glyph(50)}
    glyphs.update({"box%d" % i: box_glyph(100 + i % 200) for i in range(len(codes))})
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics({name: (800, 50) for name in names})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": FAMILY, "styleName": "Regular"})
    symbol = platform_encoding == 0
    builder.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200,
                     usFirstCharIndex=codes[0], usLastCharIndex=codes[-1],
                     ulUnicodeRange1=0 if symbol else 3, ulUnicodeRange2=0, ulUnicodeRange3=0,
                     ulUnicodeRange4=0, ulCodePageRange1=(1 << 31) if symbol else 1,
                     ulCodePageRange2=0)
    builder.setupPost()
    table = cmap_format_4(4)
    table.platformID, table.platEncID, table.language = 3, platform_encoding, 0
    table.cmap = {code: "box%d" % i for i, code in enumerate(codes)}
    builder.setupCharacterMap({})
    builder.font["cmap"].tables = [table]
    builder.save(path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    write(os.path.join(here, "vqt_test_symbols.ttf"), tuple(0xF000 + c for c in LATIN1), 0)
    write(os.path.join(here, "vqt_test_symbols_latin1.ttf"), LATIN1, 1)


if __name__ == "__main__":
    main()
