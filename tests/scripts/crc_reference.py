#!/usr/bin/env python3
"""Reads hex lines and prints 'crc16 crc8' for each, computed by crcmod (an independent reference)."""
import sys
import crcmod.predefined

crc16 = crcmod.predefined.mkCrcFun('crc-ccitt-false')
crc8 = crcmod.mkCrcFun(0x107, initCrc=0x00, rev=False, xorOut=0x00)  # CRC-8/SMBUS

for line in open(sys.argv[1]):
    data = bytes.fromhex(line.strip())
    print(f"{crc16(data):04x} {crc8(data):02x}")
