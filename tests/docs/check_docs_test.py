#!/usr/bin/env python3
"""The docs checker on small trees of its own: each case plants one kind of fault (or none)
and wants exactly those faults reported, so that a checker that passes everything fails here.

Usage: check_docs_test.py CHECK_DOCS
"""
import os
import subprocess
import sys
import tempfile

HELP = """Usage: nxr4ctl [-p PORT] COMMAND
Commands:
  check                   the connection check
  backup FILE             save the settings
  restore FILE            write them back
  verify [--json]         the chain

Options:
  -p, --port PORT   the port
"""

GOOD_README = """# t

See [the layout](HACKING.md#layout) and [building](docs/building.md#linux).
The code is in `serial/posix/PosixPort.cpp`, `app/{Main,Other}.cpp` and `record/Chain`;
built as `build/bench/ctl/ctl_bench`; placeholders `~/.config/x` and `tests/fuzz/corpus/TARGET/`.

```
nxr4ctl [-p PORT] COMMAND
  check                      the check
  backup FILE | restore FILE the settings
  verify [--json]
```
"""

TREE = {
    "HACKING.md": "# Hacking\n\n## Layout\n\nIn `serial/` the driver.\n",
    "docs/building.md": "# Building\n\n## Linux\n\nSee `posix/PosixPort.cpp` and [back](../README.md).\n",
    "serial/posix/PosixPort.cpp": "",
    "app/Main.cpp": "",
    "app/Other.cpp": "",
    "record/Chain.h": "",
    "bench/ctl/CtlBench.cpp": "",
    "tests/fuzz/corpus/exchange/a": "",
}

# (case, what replaces what in the README, the faults wanted)
CASES = [
    ("clean", None, []),
    ("missing file of a link", ("docs/building.md#linux", "docs/gone.md"),
     ["README.md: link docs/gone.md: no such file"]),
    ("missing heading of a link", ("HACKING.md#layout", "HACKING.md#the-layout"),
     ["README.md: link HACKING.md#the-layout: no such heading in HACKING.md"]),
    ("moved file", ("serial/posix/PosixPort.cpp", "serial/PosixPort.cpp"),
     ["README.md: serial/PosixPort.cpp: no such file or folder"]),
    ("one of a brace pair gone", ("app/{Main,Other}.cpp", "app/{Main,Gone}.cpp"),
     ["README.md: app/Gone.cpp: no such file or folder"]),
    ("a stem whose header and source are gone", ("record/Chain", "record/Link"),
     ["README.md: record/Link: no such file or folder"]),
    ("a built program whose source folder is gone", ("build/bench/ctl/ctl_bench", "build/bench/cli/ctl_bench"),
     ["README.md: build/bench/cli/ctl_bench: no source folder bench/cli"]),
    ("a command of --help not in the synopsis", ("  verify [--json]\n", ""),
     ["README.md: the nxr4ctl synopsis lacks the command verify"]),
    ("the second command of a shared line", ("backup FILE | restore FILE", "backup FILE"),
     ["README.md: the nxr4ctl synopsis lacks the command restore"]),
]


def run_case(check, replace):
    with tempfile.TemporaryDirectory(prefix="nxr4-test-docs-") as root:
        for name, text in TREE.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        readme = GOOD_README if replace is None else GOOD_README.replace(*replace)
        assert replace is None or readme != GOOD_README, f"case does not apply: {replace}"
        with open(os.path.join(root, "README.md"), "w", encoding="utf-8") as f:
            f.write(readme)
        program = os.path.join(root, "nxr4ctl")
        with open(program, "w") as f:
            f.write("#!/bin/sh\ncat <<'END'\n" + HELP + "END\n")
        os.chmod(program, 0o755)
        done = subprocess.run([sys.executable, check, root, "--nxr4ctl", program],
                              capture_output=True, text=True, timeout=60)
        faults = [line for line in done.stdout.splitlines() if not line.endswith(" faults")]
        return done.returncode, faults


def main():
    check = sys.argv[1]
    failed = 0
    for case, replace, wanted in CASES:
        rc, faults = run_case(check, replace)
        want_rc = 1 if wanted else 0
        if rc != want_rc or faults != wanted:
            failed += 1
            print(f"FAIL {case}: status {rc} (want {want_rc}), faults {faults} (want {wanted})")
        else:
            print(f"ok   {case}")
    print(f"{len(CASES)} cases, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
