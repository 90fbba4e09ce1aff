#!/usr/bin/env python3
"""Writes the seeds of the journal fuzz target: journals without their checksum (the target
seals each input itself), as a change of a cell, of delete marks and of an append writes them."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
MAGIC = b"DBFJRNL\x01"


def journal(name, table_size, entries):
    out = MAGIC + struct.pack("<H", len(name)) + name + struct.pack("<QI", table_size, len(entries))
    for offset, before, after in entries:
        out += struct.pack("<QII", offset, len(after), len(before)) + before + after
    return out


SEEDS = {
    "cell": journal(b"t.db", 4000, [(1200, b"A   ", b"B   "), (0, b"\x03\x7a\x0c\x0d", b"\x03\x7a\x0c\x0e")]),
    "marks": journal(b"\xd0\xb8\xd0\xb7\xd0\xbc.db", 4000, [(600, b" ", b"*"), (1700, b" ", b"*")]),
    "append": journal(b"t.db", 3000, [(2999, b"\x1a", b" 12  34\x1a"), (4, b"\x05\x00", b"\x06\x00")]),
    "cut": journal(b"t.db", 4000, [(1200, b"A", b"B")])[:-3],
    "empty": MAGIC,
}

os.makedirs(HERE, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
