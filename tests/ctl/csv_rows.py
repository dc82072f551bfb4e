"""The rows of a CSV file as Python's csv module reads them, as a JSON list of objects.

Usage: csv_rows.py FILE
"""
import csv
import json
import sys

with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = list(csv.DictReader(f))
json.dump(rows, sys.stdout, ensure_ascii=False)
