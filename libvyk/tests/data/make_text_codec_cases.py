#!/usr/bin/python3
"""Writes text_codec_cases.txt: UTF-16 <-> UTF-8 and Latin-1 cases whose expected bytes come from
Python's own codecs. Run once; the tests read the committed output.

Line forms (hex numbers separated by spaces, '-' for an empty list):
  enc <utf-16 units> : <utf-8 bytes> | ERR
  dec <utf-8 bytes>  : <utf-16 units> | ERR
  lat <utf-16 units> : <latin-1 bytes>     (units above 255 become '?')
"""
import os

STRESS = [
    "",
    "plain ASCII text 0123456789 ~!@#",
    "Gr\u00fc\u00dfe, \u00e9t\u00e9, \u00ff\u00a0\u0080\u00ad",
    "\u03a9\u0416\u05d0\u0627 mixed two-byte",
    "\u20ac\u65e5\u672c\u8a9e\ufeff\uffff\ufffd three-byte",
    "\U0001f600\U00010000\U0010ffff\U0001d11e four-byte",
    "\u007f\u0080\u07ff\u0800\uffff\U00010000 boundaries",
]


def units_of(text):
    data = text.encode("utf-16-le", "surrogatepass")
    return [int.from_bytes(data[i:i + 2], "little") for i in range(0, len(data), 2)]


def text_of(units):
    # One Python character per unit pair merged only where Python's own UTF-16 decoder merges it.
    data = b"".join(u.to_bytes(2, "little") for u in units)
    return data.decode("utf-16-le", "surrogatepass")


def hexes(values):
    return " ".join("%x" % v for v in values) if values else "-"


def encode_case(units):
    text = text_of(units)
    lone = [i for i, ch in enumerate(text) if 0xD800 <= ord(ch) <= 0xDFFF]
    # A high surrogate that ends the text is written on its own (as the surrogatepass handler
    # does); any other unpaired surrogate is an error.
    if lone and not (lone == [len(text) - 1] and 0xD800 <= ord(text[-1]) <= 0xDBFF):
        return "ERR"
    return hexes(text.encode("utf-8", "surrogatepass"))


def decode_case(data):
    try:
        return hexes(units_of(data.decode("utf-8", "strict")))
    except UnicodeDecodeError:
        return "ERR"


def main():
    unit_cases = [units_of(t) for t in STRESS]
    unit_cases += [
        [0x61, 0xD83D],                  # high surrogate at the end
        [0xD83D, 0x61],                  # high surrogate followed by another unit
        [0x61, 0xDE00, 0x62],            # lone low surrogate
        [0xDE00, 0xD83D],                # reversed pair
        [0xD83D, 0xD83D, 0xDE00],        # high, then a proper pair
        [0xDBFF, 0xDFFF, 0xD800, 0xDC00],
        [0xD800],
    ]
    byte_cases = [t.encode("utf-8") for t in STRESS]
    byte_cases += [bytes(b) for b in (
        [0xC0, 0x80], [0xC1, 0xBF], [0xC2, 0x80], [0xDF, 0xBF],
        [0xE0, 0x80, 0x80], [0xE0, 0xA0, 0x80], [0xED, 0xA0, 0x80], [0xED, 0x9F, 0xBF],
        [0xEF, 0xBF, 0xBF], [0xF0, 0x8F, 0xBF, 0xBF], [0xF0, 0x90, 0x80, 0x80],
        [0xF4, 0x8F, 0xBF, 0xBF], [0xF4, 0x90, 0x80, 0x80], [0xF5, 0x80, 0x80, 0x80],
        [0xF8, 0x88, 0x80, 0x80, 0x80], [0xFE], [0xFF], [0x80], [0xBF], [0x61, 0xC3],
        [0xE2, 0x82], [0xF0, 0x9F, 0x98], [0xC3, 0x28], [0xE2, 0x28, 0xA1],
        [0x61, 0x62, 0xC3, 0xA9, 0x63],
    )]
    latin_cases = unit_cases + [list(range(1, 256)), [0x263A, 0xFC, 0x100, 0xFF]]

    lines = []
    for units in unit_cases:
        lines.append("enc %s : %s" % (hexes(units), encode_case(units)))
    for data in byte_cases:
        lines.append("dec %s : %s" % (hexes(list(data)), decode_case(data)))
    for units in latin_cases:
        text = "".join(chr(u) for u in units)  # one character per unit, surrogates included
        lines.append("lat %s : %s" % (hexes(units), hexes(list(
            text.encode("latin-1", "replace")))))
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "text_codec_cases.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
