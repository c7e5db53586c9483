#!/usr/bin/python3
"""For each <input file> <level> pair, writes zlib.compress(<input>, <level>) to <input file>.z:
the outside reference that the inflate tests read back. One run serves many cases."""
import sys
import zlib

args = sys.argv[1:]
if not args or len(args) % 2:
    sys.exit("usage: zlib_reference.py <input file> <level> [<input file> <level> ...]")
for path, level in zip(args[0::2], args[1::2]):
    with open(path, "rb") as f:
        data = f.read()
    with open(path + ".z", "wb") as f:
        f.write(zlib.compress(data, int(level)))
