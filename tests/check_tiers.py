#!/usr/bin/env python3
"""Fails when a test of the build has no tier label, or more than one, naming the tests.

Usage: check_tiers.py CTEST BUILD_DIR
"""
import json
import subprocess
import sys

TIERS = {"unit", "process", "desktop", "net", "db", "wine", "package", "fuzz"}


def main():
    ctest, build = sys.argv[1], sys.argv[2]
    shown = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"],
                           check=True, capture_output=True, text=True).stdout
    wrong = []
    tests = json.loads(shown)["tests"]
    for test in tests:
        labels = set()
        for prop in test.get("properties", []):
            if prop["name"] == "LABELS":
                labels.update(prop["value"])
        tiers = labels & TIERS
        if len(tiers) != 1:
            wrong.append(f"{test['name']}: {', '.join(sorted(tiers)) or 'no tier'}")
    for line in wrong:
        print(line)
    print(f"{len(tests)} tests, {len(wrong)} without exactly one tier of {sorted(TIERS)}")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
