#!/usr/bin/python3
"""Independent check of a configuration template file.

Usage: template_reference.py <file> <password>

Deciphers the file with the openssl command line (AES-128-CBC, zero IV, PKCS#7; the key is the
first 16 bytes of SHA-256 over the first L bytes of the UTF-16LE password, L its character
count), then checks the header, the NUL after the XML text, the digest length and the digest.

The digest is a SHA-256 written here from FIPS 180-4 with the padding the template files were
made with: a message whose length is 56 modulo 64 gets no extra block and its bit length
overwrites the 0x80 marker. For every other length it is checked against hashlib.

Prints "<instrument id, 8 hex digits> <XML length> <standard|quirk>", or exits 1 with the reason.
With a third argument "--items" it then parses the XML text (Windows-1252) inside a root element
of its own, since the single-gas templates have two top-level lists, and prints one line
"<parent> <name>=<value>" per item, in document order.
"""
import hashlib
import struct
import subprocess
import sys

K = [
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
]
H0 = [0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19]
MASK = 0xFFFFFFFF


def rotr(x, n):
    return ((x >> n) | (x << (32 - n))) & MASK


def compress(h, block):
    w = list(struct.unpack(">16I", block))
    for i in range(16, 64):
        s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3)
        s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10)
        w.append((w[i - 16] + s0 + w[i - 7] + s1) & MASK)
    a, b, c, d, e, f, g, hh = h
    for i in range(64):
        t1 = (hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i]) & MASK
        t2 = ((rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c))) & MASK
        a, b, c, d, e, f, g, hh = (t1 + t2) & MASK, a, b, c, (d + t1) & MASK, e, f, g
    return [(x + y) & MASK for x, y in zip(h, [a, b, c, d, e, f, g, hh])]


def template_digest(message):
    length = len(message)
    blocks = length // 64 + (1 if length % 64 <= 56 else 2)
    padded = bytearray(message) + b"\x80" + bytes(blocks * 64 - length - 1)
    del padded[blocks * 64:]  # at 56 modulo 64 the marker falls under the length
    padded[-8:] = struct.pack(">Q", (length * 8) & 0xFFFFFFFFFFFFFFFF)
    h = list(H0)
    for at in range(0, len(padded), 64):
        h = compress(h, bytes(padded[at:at + 64]))
    return "".join("%08X" % x for x in h)


def fail(reason):
    print(reason, file=sys.stderr)
    sys.exit(1)


def main():
    path, password = sys.argv[1], sys.argv[2]
    key = hashlib.sha256(password.encode("utf-16-le")[:len(password)]).digest()[:16].hex()
    run = subprocess.run(["openssl", "enc", "-d", "-aes-128-cbc", "-K", key, "-iv", "0" * 32,
                          "-in", path], capture_output=True)
    if run.returncode != 0:
        fail("openssl cannot decipher: " + run.stderr.decode(errors="replace"))
    plain = run.stdout
    if len(plain) < 64 + 1 + 64 + 2:
        fail("too short: %d bytes" % len(plain))
    header = plain[:64]
    if header[:32] != b"Brevanta Inc." + bytes(19) or header[32:36] != b"\x01\x01\x00\x00" \
            or header[40:] != bytes(24):
        fail("bad header: " + header.hex())
    (digest_length,) = struct.unpack(">H", plain[-2:])
    if digest_length != 64:
        fail("digest length %d" % digest_length)
    data, stored = plain[:-66], plain[-66:-2].decode("ascii")
    if data[-1] != 0:
        fail("no NUL after the XML text")
    digested = data[:-1]
    ours = template_digest(digested)
    standard = hashlib.sha256(digested).hexdigest().upper()
    if len(digested) % 64 != 56 and ours != standard:
        fail("own SHA-256 disagrees with hashlib at length %d" % len(digested))
    if ours != stored:
        fail("digest %s, stored %s" % (ours, stored))
    (instrument_id,) = struct.unpack(">I", header[36:40])
    print("%08X %d %s" % (instrument_id, len(digested) - 64, "standard" if ours == standard else "quirk"))
    if sys.argv[3:] == ["--items"]:
        print_items(digested[64:].decode("cp1252"))


def print_items(text):
    import xml.etree.ElementTree as ElementTree
    if text.startswith("<?xml"):
        text = text[text.index("?>") + 2:]
    root = ElementTree.fromstring("<synthetic>" + text + "</synthetic>")
    for parent in root.iter():
        for item in parent.findall("item"):
            print("%s %s=%s" % (parent.tag, item.findtext("name", ""), item.findtext("value", "")))


main()
