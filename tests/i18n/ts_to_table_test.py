#!/usr/bin/env python3
"""ts_to_table.py refuses a translation file it cannot read as lrelease would, and says why,
without leaving a table behind."""

import os
import subprocess
import sys
import tempfile

HEAD = '<?xml version="1.0" encoding="utf-8"?>\n<TS version="2.1" language="en">\n'
TAIL = "</TS>\n"


def message(body):
    return f"<context><name>C</name><message>{body}</message></context>\n"


CASES = {
    "not well-formed XML": HEAD + "<context><name>C</name>" + TAIL,
    "not <TS>": '<?xml version="1.0"?>\n<QM></QM>\n',
    "without a <name>": HEAD + "<context><message><source>a</source>"
    "<translation>b</translation></message></context>" + TAIL,
    "no <source> or no <translation>": HEAD + message("<source>a</source>") + TAIL,
    "there twice": HEAD
    + "<context><name>C</name>"
    + "<message><source>a</source><translation>b</translation></message>" * 2
    + "</context>"
    + TAIL,
    "plural forms": HEAD
    + '<context><name>C</name><message numerus="yes"><source>%n</source><translation>'
    "<numerusform>one</numerusform></translation></message></context>" + TAIL,
    "unknown translation type": HEAD
    + message('<source>a</source><translation type="odd">b</translation>')
    + TAIL,
    "<byte> inside <source>": HEAD
    + message('<source>a<byte value="x7"/></source><translation>b</translation>')
    + TAIL,
}


def main():
    generator = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        for why, text in CASES.items():
            ts = os.path.join(scratch, "bad.ts")
            out = os.path.join(scratch, "table.cpp")
            with open(ts, "w", encoding="utf-8") as file:
                file.write(text)
            run = subprocess.run([sys.executable, generator, ts, out, "Texts"],
                                 capture_output=True, text=True)
            if run.returncode != 1 or why not in run.stderr or os.path.exists(out):
                failures += 1
                print(f"FAIL {why}: status {run.returncode}, said {run.stderr.strip()!r}, "
                      f"table left: {os.path.exists(out)}")
            else:
                print(f"ok   {why}: {run.stderr.strip()}")
        # A good file goes through.
        good = os.path.join(scratch, "good.ts")
        with open(good, "w", encoding="utf-8") as file:
            file.write(HEAD + message("<source>a</source><translation>b</translation>") + TAIL)
        out = os.path.join(scratch, "good.cpp")
        run = subprocess.run([sys.executable, generator, good, out, "Texts"],
                             capture_output=True, text=True)
        if run.returncode != 0 or '{"C", "a",' not in open(out, encoding="utf-8").read():
            failures += 1
            print(f"FAIL a good file: status {run.returncode}, {run.stderr.strip()!r}")
    print(f"{len(CASES) + 1} cases, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
