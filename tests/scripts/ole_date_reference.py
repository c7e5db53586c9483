#!/usr/bin/env python3
"""OLE automation dates by Python's datetime (an independent calendar).

Input lines:
  F year month day hour minute second   -> the day count since 1899-12-30 (repr of a float)
  V days                                -> "year month day hour minute second" of a day count
                                           (time rounded to the second; date part toward zero,
                                           time forward for negative counts)
"""
import math
import sys
from datetime import datetime, timedelta

ZERO = datetime(1899, 12, 30)

for line in open(sys.argv[1]):
    parts = line.split()
    if parts[0] == 'F':
        y, mo, d, h, mi, s = map(int, parts[1:])
        delta = datetime(y, mo, d, h, mi, s) - ZERO
        print(repr(delta.days + delta.seconds / 86400.0))
    else:
        v = float(parts[1])
        whole = math.trunc(v)
        seconds = int(math.floor(abs(v - whole) * 86400.0 + 0.5))
        t = ZERO + timedelta(days=whole) + timedelta(seconds=seconds)
        print(t.year, t.month, t.day, t.hour, t.minute, t.second)
