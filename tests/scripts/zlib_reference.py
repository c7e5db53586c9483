#!/usr/bin/python3
"""Writes zlib.compress(<input file>, <level>) to standard output: the outside reference that
the inflate tests read back."""
import sys
import zlib

with open(sys.argv[1], "rb") as f:
    data = f.read()
sys.stdout.buffer.write(zlib.compress(data, int(sys.argv[2])))
