#!/usr/bin/env python3
"""Writes vqt_test_symbols.ttf: a TrueType font of the family "Vqt Test Symbols" whose only glyphs
are four pictographs (U+2605, U+2606, U+25A0, U+25A1: stars and squares) drawn as plain boxes.
It covers no letter, so the font database finds no writing system in it: the kind of font that a
font matcher may hand out for a family the machine lacks.

    python3 libvqt/vqt/tests/data/make_symbol_font.py   (needs fontTools: python3-fonttools)
"""
import os

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

FAMILY = "Vqt Test Symbols"
CODES = (0x2605, 0x2606, 0x25A0, 0x25A1)


def box_glyph(inset):
    pen = TTGlyphPen(None)
    pen.moveTo((inset, inset))
    pen.lineTo((inset, 700 - inset))
    pen.lineTo((700 - inset, 700 - inset))
    pen.lineTo((700 - inset, inset))
    pen.closePath()
    return pen.glyph()


def main():
    names = [".notdef"] + ["sym%d" % i for i in range(len(CODES))]
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({code: "sym%d" % i for i, code in enumerate(CODES)})
    glyphs = {".notdef": box_glyph(50)}
    glyphs.update({"sym%d" % i: box_glyph(100 + 50 * i) for i in range(len(CODES))})
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics({name: (800, 50) for name in names})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": FAMILY, "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200,
                     ulUnicodeRange1=0, ulUnicodeRange2=0, ulUnicodeRange3=0, ulUnicodeRange4=0,
                     ulCodePageRange1=0, ulCodePageRange2=0)
    builder.setupPost()
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "vqt_test_symbols.ttf")
    builder.save(out)


if __name__ == "__main__":
    main()
