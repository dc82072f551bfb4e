"""A spreadsheet opening the history's CSV runs no formula from the record's free text,
and the tool's own values stay as they are; JSON and the table keep the text as stored.

Usage: csv_formulas.py HISTORY_DRIVER SCRATCH_FOLDER
"""
import csv
import io
import json
import subprocess
import sys

driver, scratch = sys.argv[1], sys.argv[2]

base = {
    "time": "2025-05-01T00:12:00.000Z", "program": "nxr4ctl", "version": "0.4.0",
    "user": "tanaka", "host": "bench-3", "operation": "load", "result": "error",
    "message": "m", "port": "COM5", "device": "/dev/ttyUSB0", "by_id": None, "speed": 115200,
    "identifier": "NXR4", "detail": "S100", "commands": ["SON", "CL+050000"], "reply": None,
    "duration_ms": 7, "load": "+050000", "full_scale": "050000",
}

# (what the case shows, the record's changes, the CSV cells expected)
cases = [
    ("the tool's own values stay", {},
     {"load": "+050000", "full_scale": "050000", "speed": "115200", "duration_ms": "7",
      "commands": "SON CL+050000", "operator": "", "port": "COM5"}),
    ("a negative load typed and checked by the tool", {"load": "-012345"},
     {"load": "-012345"}),
    ("a load with a point", {"load": "+012.345"}, {"load": "+012.345"}),
    ("HYPERLINK in the operator", {"operator": '=HYPERLINK("http://127.0.0.1/x","click")'},
     {"operator": '\'=HYPERLINK("http://127.0.0.1/x","click")'}),
    ("sums in the reference", {"reference": "+1+2"}, {"reference": "'+1+2"}),
    ("minus in the message", {"message": "-2+3+cmd|' /C calc'!A0"},
     {"message": "'-2+3+cmd|' /C calc'!A0"}),
    ("at in the user", {"user": "@SUM(1+1)*cmd|' /C calc'!A0"},
     {"user": "'@SUM(1+1)*cmd|' /C calc'!A0"}),
    ("tab in the host", {"host": "\t=1+1"}, {"host": "'\t=1+1"}),
    ("CR in the detail", {"detail": "\r=1+1"}, {"detail": "'\r=1+1"}),
    ("a free-text number is still free text", {"operator": "-5", "reference": "+81 3 1234"},
     {"operator": "'-5", "reference": "'+81 3 1234"}),
    ("the unit's reply", {"reply": "=1+1"}, {"reply": "'=1+1"}),
    ("port, device, identifier, program, version",
     {"port": "=1", "device": "+2", "identifier": "-3x", "program": "@4", "version": "=5"},
     {"port": "'=1", "device": "'+2", "identifier": "'-3x", "program": "'@4", "version": "'=5"}),
    ("a formula where a number belongs", {"load": "=1+1", "full_scale": "+1+1"},
     {"load": "'=1+1", "full_scale": "'+1+1"}),
    ("a formula in the settings", {"operation": "write", "load": None, "full_scale": None,
     "settings": {"decimal_point": 2, "rate_hz": "=9", "full_scale": "-1+1"},
     "before": {"decimal_point": -1, "rate_hz": "4.7", "full_scale": "+050000"}},
     {"rate_hz": "'=9", "full_scale": "'-1+1", "decimal_point": "2",
      "before_decimal_point": "-1", "before_rate_hz": "4.7", "before_full_scale": "+050000"}),
    ("a formula in the commands", {"commands": ["=1+1", "SON"]}, {"commands": "'=1+1 SON"}),
    ("text that only holds a formula later stays", {"operator": "Sato =1+1", "reference": "a@b"},
     {"operator": "Sato =1+1", "reference": "a@b"}),
]

path = f"{scratch}/formulas.jsonl"
with open(path, "w", encoding="utf-8") as out:
    for _, changes, _ in cases:
        record = dict(base, **changes)
        out.write(json.dumps({k: v for k, v in record.items() if v is not None or k in base},
                             ensure_ascii=False) + "\n")


def run(*options):
    return subprocess.run([driver, path, *options], check=True, capture_output=True).stdout


rows = list(csv.DictReader(io.StringIO(run("--csv").decode("utf-8"), newline="")))
stored = json.loads(run("--json").decode("utf-8"))
table = run().decode("utf-8")

failures = []
if len(rows) != len(cases):
    failures.append(f"{len(rows)} rows for {len(cases)} records")
for (name, changes, want), row, kept in zip(cases, rows, stored):
    for column, cell in want.items():
        if row.get(column) != cell:
            failures.append(f"{name}: {column} is {row.get(column)!r}, not {cell!r}")
    for key, value in changes.items():
        if kept.get(key) != value:
            failures.append(f"{name}: the JSON's {key} is {kept.get(key)!r}, not {value!r}")
for text in ('operator =HYPERLINK("http://127.0.0.1/x","click")', "reference +1+2",
             "load =1+1"):
    if text not in table:
        failures.append(f"the table lost {text!r}")
if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"{len(rows)} rows: formulas neutralised, the tool's values as they are")
