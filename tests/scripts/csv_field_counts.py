#!/usr/bin/env python3
"""Prints the number of fields of every record of CSV files, one line per record, as Python's
csv module reads them in the legacy code page: the check that quoting keeps the columns."""
import csv
import sys

for path in sys.argv[1:]:
    with open(path, encoding='cp1252', newline='') as f:
        for record in csv.reader(f):
            print(len(record))
