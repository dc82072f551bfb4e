#!/usr/bin/env python3
"""Fails when the README, HACKING.md, CHANGELOG.md or docs/*.md point at something that is
not there: a relative link to a missing file or heading, or a path in backticks that names
no file or folder of the source tree. With --nxr4ctl PROGRAM, also when a command of the
program's --help is missing from the README's synopsis.

Usage: check_docs.py SOURCE_DIR [--nxr4ctl PROGRAM]
"""
import glob
import itertools
import os
import re
import subprocess
import sys

DOCS = ["README.md", "HACKING.md", "CHANGELOG.md"]
BUILD_DIRS = ("build", "build-windows", "build-asan", "build-fuzz", "build-deb")


def doc_files(root):
    files = [os.path.join(root, f) for f in DOCS if os.path.exists(os.path.join(root, f))]
    docs = os.path.join(root, "docs")
    if os.path.isdir(docs):
        files += sorted(os.path.join(docs, f) for f in os.listdir(docs) if f.endswith(".md"))
    return files


def without_code_blocks(text):
    return re.sub(r"```.*?```", "", text, flags=re.S)


def heading_slugs(path):
    """The anchors GitHub gives the headings of a Markdown file."""
    slugs = set()
    for heading in re.findall(r"^#+ (.*)$", without_code_blocks(open(path, encoding="utf-8").read()), flags=re.M):
        slug = re.sub(r"[^\w\- ]", "", heading.strip().lower())
        slugs.add(slug.replace(" ", "-"))
    return slugs


def broken_links(root, path, text):
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:", target):
            continue
        file, _, anchor = target.partition("#")
        dest = os.path.normpath(os.path.join(os.path.dirname(path), file)) if file else path
        if not os.path.exists(dest):
            yield f"link {target}: no such file"
        elif anchor and dest.endswith(".md") and anchor not in heading_slugs(dest):
            yield f"link {target}: no such heading in {os.path.relpath(dest, root)}"


def expand(word):
    """`dir/{a,b}.h` names dir/a.h and dir/b.h."""
    m = re.search(r"\{([^{}]*)\}", word)
    if not m:
        return [word]
    return list(itertools.chain.from_iterable(
        expand(word[:m.start()] + alt + word[m.end():]) for alt in m.group(1).split(",")))


def exists(root, doc, tops, path):
    if "<" in path or "TARGET" in path:  # a placeholder
        return True
    candidates = [os.path.join(root, path), os.path.join(os.path.dirname(doc), path)]
    # A doc about a folder names its files from there (serial.md: posix/PosixPort.h).
    candidates += [os.path.join(root, top, path) for top in tops]
    for c in candidates:
        c = c.rstrip("/")
        # A stem names its header and source (record/TerminalText).
        if any(os.path.exists(c + ext) for ext in ("", ".h", ".cpp")) or glob.glob(c):
            return True
    return False


def missing_paths(root, path, text, tops):
    for span in re.findall(r"`([^`\n]+)`", text):
        for word in span.split():
            word = word.strip("(),;:")
            first = word.split("/")[0]
            if "/" not in word or first not in tops | set(BUILD_DIRS):
                continue
            parts = word.split("/")
            if first in BUILD_DIRS:
                # build/bench/ctl/ctl_bench is built from bench/ctl; build-windows/deps is made.
                if len(parts) > 2 and parts[1] in tops and not os.path.isdir(os.path.join(root, *parts[1:-1])):
                    yield f"{word}: no source folder {'/'.join(parts[1:-1])}"
                continue
            for p in expand(word):
                if not exists(root, path, tops, p):
                    yield f"{p}: no such file or folder"


def help_commands(program):
    shown = subprocess.run([program, "--help"], check=True, capture_output=True, text=True,
                           timeout=20).stdout
    section = shown.split("Commands:", 1)[1].split("\n\n", 1)[0]
    return sorted({m.group(1) for m in re.finditer(r"^  ([a-z]+)\b", section, flags=re.M)})


def readme_synopsis(root):
    text = open(os.path.join(root, "README.md"), encoding="utf-8").read()
    listed = set()
    for block in re.findall(r"```\n(nxr4ctl \[.*?)```", text, flags=re.S):
        # "  backup FILE | restore FILE" lists two commands on one line.
        for line in re.findall(r"^  (\S.*)$", block, flags=re.M):
            listed.update(part.split()[0] for part in line.split(" | ") if part.strip())
    return listed


def main():
    root = os.path.abspath(sys.argv[1])
    program = sys.argv[3] if len(sys.argv) > 3 and sys.argv[2] == "--nxr4ctl" else None
    tops = {d for d in os.listdir(root)
            if os.path.isdir(os.path.join(root, d)) and not d.startswith(".") and d not in BUILD_DIRS}
    tops.add(".ci")
    faults = []
    files = doc_files(root)
    for path in files:
        text = without_code_blocks(open(path, encoding="utf-8").read())
        name = os.path.relpath(path, root)
        faults += [f"{name}: {f}" for f in broken_links(root, path, text)]
        faults += [f"{name}: {f}" for f in missing_paths(root, path, text, tops)]
    if program:
        listed = readme_synopsis(root)
        faults += [f"README.md: the nxr4ctl synopsis lacks the command {c}"
                   for c in help_commands(program) if c not in listed]
    for fault in faults:
        print(fault)
    print(f"{len(files)} docs, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
