#!/usr/bin/env python3
"""The translation file is complete and up to date with the code.

- lupdate, run over the sources into a copy of the file, finds nothing new and nothing gone;
- every entry has a finished translation;
- every Japanese string literal of the given sources is a source text of the file, so no
  user-visible text bypasses the translation (font names excepted).
"""

import argparse
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
# Family names of the window's fonts are no text for the user.
NOT_TEXT = re.compile(r"\bfw::TFont\b")


def entries(path):
    found = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            found[(name, message.findtext("source"))] = message.find("translation")
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lupdate", required=True)
    parser.add_argument("--ts", required=True)
    parser.add_argument("--option", action="append", default=[], dest="options")
    parser.add_argument("--untranslated", action="append", default=[],
                        help="a source whose literals are not checked yet")
    parser.add_argument("sources", nargs="+")
    args = parser.parse_args()

    problems = []
    committed = entries(args.ts)
    with tempfile.TemporaryDirectory() as scratch:
        copy = scratch + "/copy.ts"
        shutil.copy(args.ts, copy)
        subprocess.run([args.lupdate, *args.options, *args.sources, "-ts", copy],
                       check=True, stdout=subprocess.DEVNULL)
        fresh = entries(copy)

    for key in sorted(set(fresh) - set(committed)):
        problems.append(f"not in {args.ts} (run the update_translations target): {key}")
    for key in sorted(set(committed) - set(fresh)):
        problems.append(f"no longer in the code: {key}")
    for key, translation in fresh.items():
        kind = translation.get("type") if translation is not None else "missing"
        if kind is not None or not (translation.text or "").strip():
            problems.append(f"no finished translation ({kind or 'empty'}): {key}")

    sources = {source for _, source in committed}
    for path in args.sources:
        if path in args.untranslated:
            continue
        with open(path, encoding="utf-8") as file:
            for number, line in enumerate(file, 1):
                if line.lstrip().startswith("//") or NOT_TEXT.search(line):
                    continue
                for literal in LITERAL.findall(line):
                    if literal.isascii():
                        continue
                    if literal not in sources:
                        problems.append(f"{path}:{number}: text outside the translation: "
                                        f"{literal!r}")

    for problem in problems:
        print(problem)
    print(f"{len(fresh)} texts, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
