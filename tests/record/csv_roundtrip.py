"""The history's CSV read back by Python's csv module gives every record's values.

Usage: csv_roundtrip.py HISTORY_DRIVER SCRATCH_FOLDER
"""
import csv
import io
import json
import subprocess
import sys

driver, scratch = sys.argv[1], sys.argv[2]

common = {
    "program": "nxr4cal", "version": "0.1.0", "user": "tanaka", "host": "bench-3",
    "port": "COM5", "device": "/dev/ttyUSB0", "by_id": None, "speed": 115200,
    "identifier": "NXR4", "detail": "S100", "reply": None, "duration_ms": 7,
}
records = [
    dict(common, time="2025-05-01T00:10:00.000Z", operation="check", result="ok",
         message="NXR4 ユニット接続確認できました : S100", commands=["?", "U?", "V?"]),
    dict(common, time="2025-05-01T00:11:00.000Z", operation="write", result="ok",
         message="設定書き換え完了 ...", commands=["SON", "CFGA2050000"],
         by_id="/dev/serial/by-id/usb-FTDI_FT232R_A,B-if00-port0",
         settings={"decimal_point": 2, "rate_hz": "960", "full_scale": "050000"},
         before={"decimal_point": 0, "rate_hz": "4.7", "full_scale": "123456"}),
    # What a unit or a user can put into a record: quotes, commas, backslashes, a new line.
    dict(common, time="2025-05-01T00:12:00.000Z", operation="load", result="error",
         message='荷重校正エラー ... N"G,', commands=["SON", "CL+050000"],
         reply='N"G,\\x0D', load="+050000", full_scale="05,000",
         operator="Sato, \"Ken\"", reference="cert\nline 2"),
    dict(common, time="2025-05-01T00:13:00.000Z", operation="read", result="error",
         message="計測周波数の読出しエラーです ...", commands=["DP?", "F?"], reply="",
         settings=None),
]
path = f"{scratch}/records.jsonl"
with open(path, "w", encoding="utf-8") as out:
    for r in records:
        out.write(json.dumps(r, ensure_ascii=False) + "\n")

csv_bytes = subprocess.run([driver, path, "--csv"], check=True, capture_output=True).stdout
rows = list(csv.DictReader(io.StringIO(csv_bytes.decode("utf-8"), newline="")))


def text(value):
    return "" if value is None else str(value)


def expected(r):
    s = r.get("settings") or {}
    b = r.get("before") or {}
    return {
        "time": r["time"], "program": r["program"], "version": r["version"],
        "user": r["user"], "host": r["host"], "operator": text(r.get("operator")),
        "reference": text(r.get("reference")), "operation": r["operation"],
        "result": r["result"], "message": r["message"], "port": r["port"],
        "device": r["device"], "by_id": text(r["by_id"]), "speed": text(r["speed"]),
        "identifier": text(r["identifier"]), "detail": text(r["detail"]),
        "decimal_point": text(s.get("decimal_point")), "rate_hz": text(s.get("rate_hz")),
        "full_scale": text(s.get("full_scale", r.get("full_scale"))),
        "before_decimal_point": text(b.get("decimal_point")),
        "before_rate_hz": text(b.get("rate_hz")), "before_full_scale": text(b.get("full_scale")),
        "load": text(r.get("load")), "commands": " ".join(r["commands"]),
        "reply": text(r["reply"]), "duration_ms": text(r["duration_ms"]),
    }


failures = []
if len(rows) != len(records):
    failures.append(f"{len(rows)} rows for {len(records)} records")
for number, (row, r) in enumerate(zip(rows, records), start=1):
    row.pop("local_time", None)
    want = expected(r)
    if row != want:
        for key in sorted(set(row) | set(want)):
            if row.get(key) != want.get(key):
                failures.append(f"row {number} {key}: {row.get(key)!r} != {want.get(key)!r}")
if not csv_bytes.endswith(b"\r\n") or not csv_bytes.split(b"\n")[0].endswith(b"\r"):
    failures.append("rows do not end in CRLF")
if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"{len(rows)} rows match their records")
