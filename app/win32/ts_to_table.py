#!/usr/bin/env python3
"""Turns a Qt Linguist translation file (.ts) into a C++ table of its translations.

The table holds what lrelease, as the Linux build runs it, puts into the .qm file: every
message with a translation that is not empty, unfinished ones too; vanished and obsolete
ones never. It is sorted by context, then source, as bytes, for a binary search.

Usage: ts_to_table.py TS OUTPUT.cpp SYMBOL
"""

import sys
import xml.etree.ElementTree as ET


class Malformed(Exception):
    pass


def text_of(element, what, where):
    # Qt writes characters that XML cannot hold as <byte value=".."/>; none of ours need it,
    # and a table that silently dropped them would be wrong.
    if len(element):
        raise Malformed(f"{where}: <{element[0].tag}> inside <{what}> is not taken")
    return element.text or ""


def entries(path):
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as error:
        raise Malformed(f"not well-formed XML: {error}") from error
    if root.tag != "TS":
        raise Malformed(f"the root element is <{root.tag}>, not <TS>")
    table = {}
    seen = set()
    for context in root.findall("context"):
        name = context.find("name")
        if name is None or not (name.text or "").strip():
            raise Malformed("a <context> without a <name>")
        for number, message in enumerate(context.findall("message"), 1):
            where = f"context {name.text!r}, message {number}"
            source = message.find("source")
            translation = message.find("translation")
            if source is None or translation is None:
                raise Malformed(f"{where}: no <source> or no <translation>")
            if message.get("numerus") == "yes":
                raise Malformed(f"{where}: plural forms have no place in fw::Translate")
            comment = message.find("comment")
            if comment is not None and (comment.text or ""):
                # A disambiguated text is looked up with its comment, which fw::Translate
                # never gives: lrelease would keep it, nothing could find it.
                continue
            kind = translation.get("type")
            if kind in ("vanished", "obsolete"):
                continue
            if kind not in (None, "unfinished"):
                raise Malformed(f"{where}: unknown translation type {kind!r}")
            key = (name.text, text_of(source, "source", where))
            text = text_of(translation, "translation", where)
            if key in seen:
                raise Malformed(f"{where}: {key[1]!r} is there twice")
            seen.add(key)
            if text:
                table[key] = text
    return table


def literal(text):
    out = []
    for char in text:
        if char in '\\"':
            out.append("\\" + char)
        elif ord(char) < 0x20 or ord(char) == 0x7F:
            out.append(f"\\{ord(char):03o}")
        elif char == "?":
            out.append("\\?")  # no trigraphs
        else:
            out.append(char)
    return '"' + "".join(out) + '"'


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    ts, output, symbol = argv[1:]
    try:
        table = entries(ts)
    except (Malformed, OSError) as error:
        print(f"{ts}: {error}", file=sys.stderr)
        return 1
    keys = sorted(table, key=lambda k: (k[0].encode(), k[1].encode()))
    lines = [
        f"// Generated from {ts.rsplit('/', 1)[-1]} by ts_to_table.py; do not edit.",
        '#include "TranslationTable.h"',
        "",
        "namespace app {",
        "",
        "namespace {",
        "constexpr TranslationEntry kEntries[] = {",
    ]
    for context, source in keys:
        lines.append(f"    {{{literal(context)}, {literal(source)},")
        lines.append(f"     {literal(table[(context, source)])}}},")
    if not keys:
        lines.append('    {"", "", ""},')
    lines += [
        "};",
        "}  // namespace",
        "",
        f"std::span<const TranslationEntry> {symbol}() {{",
        f"  return std::span(kEntries, {len(keys)});",
        "}",
        "",
        "}  // namespace app",
        "",
    ]
    text = "\n".join(lines)
    try:
        with open(output, encoding="utf-8") as old:
            if old.read() == text:
                return 0
    except OSError:
        pass
    with open(output, "w", encoding="utf-8") as file:
        file.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
