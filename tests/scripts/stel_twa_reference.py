#!/usr/bin/env python3
"""STEL and TWA by their definitions, evaluated plainly and exactly: at the time T of a row, the
sum over every reading that covers part of (T - W, T] of max(0, reading) x the seconds it covers
there, divided by W (900 s or 28800 s), truncated to an unsigned 32-bit number (saturating).
A reading logged at time t with interval I covers (t - I, t]; NaN counts as 0.

Reads cases from the file named on the command line and prints one line 'stel twa' per row:
  sessions N, then per session (newest first)
    session <first row time> <interval> <sensor count> <sensor ids...> <row count>
    and one line of readings (unsigned integers, one per sensor) per row;
    prints every row of every sensor of every session that has sensors and rows, in order.
    The history of a session is the older sessions that began on the same local day (a session
    without rows is passed over), up to the first that began on another; oxygen (0x03) and
    combustible (0x19) sensors have no exposure values.
  series H, then H + 1 lines '<first row time> <interval> <readings...>' (hex floats, nan, inf),
    the history series first and the series whose rows are printed last.
"""
import math
import struct
import sys
import time
from fractions import Fraction

MAX = 2**32 - 1
STEL, TWA = 900, 28800
NO_LIMIT = {0x03, 0x19}


def as_float32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def average(pieces, t, window):
    total = 0
    for start, end, reading in pieces:
        if math.isnan(reading) or reading <= 0:
            continue
        seconds = min(end, t) - max(start, t - window)
        if seconds <= 0:
            continue
        if math.isinf(reading):
            return MAX
        total += (int(reading) if reading.is_integer() else Fraction(reading)) * seconds
    return min(math.floor(Fraction(total, window)), MAX)


def pieces_of(first, interval, readings):
    return [(first + interval * r - interval, first + interval * r, v) for r, v in enumerate(readings)]


def print_rows(pieces, first, interval, rows, out):
    for q in range(rows):
        t = first + interval * q
        out.append(f"{average(pieces, t, STEL)} {average(pieces, t, TWA)}")


def local_day(t):
    return time.localtime(t)[:3]


def sessions_case(lines, count, out):
    sessions = []
    for _ in range(count):
        head = next(lines).split()
        first, interval, n = int(head[1]), int(head[2]), int(head[3])
        ids = [int(x) for x in head[4:4 + n]]
        rows = int(head[4 + n])
        values = [[as_float32(float(int(x))) for x in next(lines).split()] for _ in range(rows)]
        sessions.append((first, interval, ids, values))
    for s, (first, interval, ids, values) in enumerate(sessions):
        if not ids or not values:
            continue
        history = []
        for older in sessions[s + 1:]:
            if not older[3]:
                continue
            if local_day(older[0]) != local_day(first):
                break
            history.append(older)
        for k, sensor in enumerate(ids):
            if sensor in NO_LIMIT:
                out.extend(["0 0"] * len(values))
                continue
            pieces = pieces_of(first, interval, [row[k] for row in values])
            for o_first, o_interval, o_ids, o_values in history:
                if sensor in o_ids:
                    p = o_ids.index(sensor)
                    pieces += pieces_of(o_first, o_interval, [row[p] for row in o_values])
            print_rows(pieces, first, interval, len(values), out)


def parse_float(token):
    return float.fromhex(token) if 'x' in token else float(token)


def series_case(lines, history_count, out):
    pieces = []
    for i in range(history_count + 1):
        fields = next(lines).split()
        first, interval = int(fields[0]), int(fields[1])
        readings = [parse_float(x) for x in fields[2:]]
        pieces += pieces_of(first, interval, readings)
    print_rows(pieces, first, interval, len(readings), out)


def main():
    out = []
    with open(sys.argv[1]) as f:
        lines = iter(f.read().splitlines())
    for line in lines:
        kind, count = line.split()
        if kind == 'sessions':
            sessions_case(lines, int(count), out)
        else:
            series_case(lines, int(count), out)
    print('\n'.join(out))


main()
