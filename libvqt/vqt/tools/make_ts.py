#!/usr/bin/env python3
"""Writes translation sources from a table of texts by key.

The table is a UTF-8 text file, one key a line: key, English text and German text separated by
tabs ("\\n" in a text stands for a line feed; lines starting with '#' are comments). A key
"Context:Name" becomes a message of context Context and source Name (further ':' stay in the
name). Writes <prefix>_1033.ts (English) and <prefix>_1031.ts (German) beside the table.

    python3 libvqt/vqt/tools/make_ts.py libvqt/vqt/i18n/qt_texts.tsv
"""
import os
import sys
from xml.sax.saxutils import escape

LANGUAGES = (("1033", "en_US", 1), ("1031", "de_DE", 2))


def read_table(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            parts = line.split("\t")
            if len(parts) != 3 or ":" not in parts[0]:
                sys.exit("%s:%d: expected key<TAB>English<TAB>German" % (path, number))
            key, english, german = parts
            rows.append((key, english.replace("\\n", "\n"), german.replace("\\n", "\n")))
    return rows


def write_ts(path, language, rows, column):
    contexts = {}
    for row in rows:
        context, name = row[0].split(":", 1)
        contexts.setdefault(context, []).append((name, row[column]))
    out = ['<?xml version="1.0" encoding="utf-8"?>', "<!DOCTYPE TS>",
           '<TS version="2.1" language="%s">' % language]
    for context in sorted(contexts):
        out.append("<context>")
        out.append("    <name>%s</name>" % escape(context))
        for name, text in contexts[context]:
            out.append("    <message>")
            out.append("        <source>%s</source>" % escape(name))
            out.append("        <translation>%s</translation>" % escape(text))
            out.append("    </message>")
        out.append("</context>")
    out.append("</TS>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def main():
    table = sys.argv[1]
    rows = read_table(table)
    prefix = os.path.splitext(table)[0]
    if prefix.endswith("_texts"):
        prefix = prefix[: -len("_texts")]
    for folder, language, column in LANGUAGES:
        write_ts("%s_%s.ts" % (prefix, folder), language, rows, column)


if __name__ == "__main__":
    main()
