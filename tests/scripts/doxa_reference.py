#!/usr/bin/env python3
"""Prints the docking-box default configuration images as '<name> <hex>' lines, built from the
file layout alone with crcmod's CRC-16/CCITT-FALSE (an independent reference):
  unit   the instrument unit's defaults (8 sensors, 191 bytes)
  unit0  the same header with no sensor records (7 bytes)
  dock   the dock's defaults (2 channels of 4 and 1 gases, 131 bytes)
  dock0  the same header with no channels (45 bytes)
"""
import struct

import crcmod.predefined

crc16 = crcmod.predefined.mkCrcFun('crc-ccitt-false')


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def encode(value, unit):
    """Raw value as the instruments encode it: a single-precision product, cut toward zero."""
    scale = {2: 1000.0, 3: 10000000.0, 4: 500000.0}[unit]
    return int(f32(f32(value) * f32(scale)))


def seal(body):
    """body = the bytes from offset 4; returns CRC, length and body."""
    covered = struct.pack('<H', len(body) + 2) + body
    return struct.pack('<H', crc16(covered)) + covered


# sensor id, unit, high, low, STEL, TWA (None: the sensor has no such limit; the image then
# carries -1 encoded in the sensor's unit)
UNIT_SENSORS = [
    (0x01, 2, 200, 35, 100, 35),
    (0x02, 2, 20, 10, 15, 10),
    (0x03, 3, 23.5, 19.5, None, None),
    (0x04, 2, 10, 2, 5, 2),
    (0x0A, 2, 5, 4.7, 4.7, 4.7),
    (0x19, 4, 20, 10, None, None),
    (0x26, 4, 20, 10, None, None),
    (0x13, 3, 23.5, 19.5, None, None),
]


def unit_image(sensors):
    body = struct.pack('<BBB', 1, 0x3F, len(sensors))
    for sid, unit, high, low, stel, twa in sensors:
        stel = -1 if stel is None else stel
        twa = -1 if twa is None else twa
        body += struct.pack('<HBHHiiii', sid, unit, 180, 180, encode(low, unit),
                            encode(high, unit), encode(stel, unit), encode(twa, unit))
    return seal(body)


# gas id, concentration, decimal point, unit
DOCK_CHANNELS = [
    [(0x0250, 60000, 0, 2), (0x0840, 15000, 0, 2), (0x0BB0, 180000000, 1, 3),
     (0x0990, 25000000, 0, 4)],
    [(0x0D40, 5000, 0, 2)],
]


def dock_image(channels):
    body = struct.pack('<B', 1) + b'Kivrel Shanghai'.ljust(32, b'\0')
    body += struct.pack('<HHHBB', 300, 30, 30, 3, len(channels))
    for gases in channels:
        body += b'000000000000000'.ljust(16, b'\0') + struct.pack('<H', 0)
        body += struct.pack('>H', 2022) + struct.pack('<BBB', 10, 1, len(gases))
        for gas in gases:
            body += struct.pack('<HiBB', *gas)
    return seal(body)


for name, image in (('unit', unit_image(UNIT_SENSORS)), ('unit0', unit_image([])),
                    ('dock', dock_image(DOCK_CHANNELS)), ('dock0', dock_image([]))):
    print(name, image.hex())
