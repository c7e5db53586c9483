#!/usr/bin/env python3
"""Builds the bump and calibration event records of the instrument certificates, independently
of the C++ decoder, and prints one row per record:

    set <TAB> record kind <TAB> payload hex (30 bytes)

Sets: "bumps" three bump records of 1, 2 and 3 March 2024, the second failed; "pid" a
photo-ionisation calibration of a fresh-air and a span step with span flag 0; "pid-span2" a
second-span step; "lel" a passed calibration of a %LEL sensor with a reading of 250000 (25 % of
a range of 1 000 000); "span2" second-span steps of an O2 and of a CO sensor."""
import struct

CO, O2, LEL, VOC = 0x01, 0x03, 0x19, 0x06


def when(day, hour=8):
    return struct.pack(">HBBBBB", 2024, 3, day, hour, 30, 0)


def short_when(flags, day=5):
    """Kind 17: a flags byte (step type in bits 0 and 1, span flag in bit 7), then a two-digit year."""
    return bytes([flags, 24, 3, day, 8, 30, 0])


def pad(body):
    assert len(body) <= 30
    return body + bytes(30 - len(body))


def bump(day, passed, sensor=CO, index=1):
    body = when(day) + bytes([index]) + struct.pack(">HB", sensor, 1 if passed else 0)
    body += struct.pack(">II", 0x00010002, 50000) + struct.pack(">H", 1) + bytes([7])
    return pad(body)


def calibration(head, sensor, passed=True, conc=250000, span=209000000, index=1):
    body = head + bytes([index]) + struct.pack(">HB", sensor, 1 if passed else 0)
    body += struct.pack(">IIIIH", 11, conc, 5, span, 2) + bytes([9])
    return pad(body)


rows = []
rows += [("bumps", 13, bump(1, True)), ("bumps", 13, bump(2, False)), ("bumps", 13, bump(3, True))]
rows += [("pid", 17, calibration(short_when(0x00), VOC)), ("pid", 17, calibration(short_when(0x01), VOC))]
rows += [("pid-span2", 17, calibration(short_when(0x82), VOC))]
rows += [("lel", 17, calibration(short_when(0x01), LEL, conc=250000))]
rows += [("span2", 17, calibration(short_when(0x82), O2)), ("span2", 17, calibration(short_when(0x82), CO))]
for name, kind, payload in rows:
    print(f"{name}\t{kind}\t{payload.hex()}")
