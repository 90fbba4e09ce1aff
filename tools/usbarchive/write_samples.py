#!/usr/bin/env python3
"""Writes the sample archive files of usbload and the seeds of the archive file fuzz target.

An archive file is: protocol major, protocol minor, u16 record count, the records (42 bytes each
for major 1, 54 for major 2), then the u16 CRC of every byte before it, low byte first. The CRC
is computed here on its own (CCITT polynomial 0x1021 from 0xFFFF, each byte bit-reversed and
followed by a zero byte), so the samples check the program's writer and reader independently.

Run from the repository root:  python3 tools/usbarchive/write_samples.py
It rewrites usbload/tests/data/sample-v1.db, usbload/tests/data/sample-v2.db and the files of
fuzz/usbload/core/corpus/; usbload/tests/core_archivefile_test.cpp holds what they decode to.
"""
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parents[2]
DATA = ROOT / "usbload" / "tests" / "data"
CORPUS = ROOT / "fuzz" / "usbload" / "core" / "corpus"


def crc(data: bytes) -> int:
    reg = 0xFFFF
    for byte in data:
        for b in (int(f"{byte:08b}"[::-1], 2), 0):
            reg ^= b << 8
            for _ in range(8):
                reg = ((reg << 1) ^ 0x1021) if reg & 0x8000 else (reg << 1)
                reg &= 0xFFFF
    return reg


def with_crc(body: bytes) -> bytes:
    return body + struct.pack("<H", crc(body))


def record(impacts, strength, direction, product, dependency, kc, when, major2=None):
    """`when` is (second, minute, hour, day, month, year - 2000); `major2` is
    (mean P, mean A, hardening, reserved, material, class) for a 54-byte record."""
    words = list(impacts) + [0] * (15 - len(impacts))
    out = struct.pack("<15HH", *words, strength)
    out += bytes([direction, product, dependency, kc, *when])
    if major2 is not None:
        mean_p, mean_a, hardening, reserved, material, klass = major2
        out += struct.pack("<II", mean_p, mean_a) + bytes([hardening, reserved, material, klass])
    return out


def archive(major, minor, records):
    return with_crc(struct.pack("<BBH", major, minor, len(records)) + b"".join(records))


# First codes, marked and plain words; last codes and the largest numbers; codes one past each
# table's end.
V2_RECORDS = [
    record([352, 360, 348, 0x8064, 0x8000], 352, 0, 0, 0, 87, (2, 7, 9, 5, 3, 24),
           (35215, 1234, 0, 0xAA, 0, 0)),
    record([0xFFFF] * 15, 0xFFFF, 4, 11, 9, 115, (59, 59, 23, 31, 12, 7),
           (0xFFFFFFFF, 0x01020304, 1, 0, 9, 23)),
    record([], 0, 5, 12, 10, 96, (0, 0, 0, 1, 1, 0), (0, 0, 2, 0, 10, 24)),
]
V1_RECORDS = [
    record([352, 0x8001], 176, 0, 0, 0, 100, (2, 7, 9, 5, 3, 24)),
    record([1], 1, 4, 11, 9, 255, (0, 0, 0, 1, 1, 0)),
    record([], 0, 5, 12, 10, 0, (0, 0, 0, 1, 1, 0)),
]

# A full archive: all 999 slots, records of every code in turn.
FULL_V2_RECORDS = [
    record([300 + (i + k) % 400 for k in range(1 + i % 15)], 200 + i % 600, i % 5, i % 12, i % 10,
           80 + i % 40, (i % 60, i % 60, i % 24, 1 + i % 28, 1 + i % 12, i % 25),
           (35000 + i, 1000 + i, i % 3, 0, i % 10, i % 24))
    for i in range(999)
]

SAMPLES = {
    DATA / "sample-v1.db": archive(1, 3, V1_RECORDS),
    DATA / "sample-v2.db": archive(2, 5, V2_RECORDS),
}

SEEDS = {
    "sample-v1.db": SAMPLES[DATA / "sample-v1.db"],
    "sample-v2.db": SAMPLES[DATA / "sample-v2.db"],
    "empty-v2.db": archive(2, 0, []),
    "no-bytes-crc.db": with_crc(b""),
    "major-3.db": with_crc(struct.pack("<BBH", 3, 0, 1) + bytes(54)),
    "count-1000.db": with_crc(struct.pack("<BBH", 2, 0, 1000)),
    "padded-v1.db": with_crc(archive(1, 0, V1_RECORDS[:1])[:-2] + b"\x00"),
    "swapped-crc.db": archive(2, 0, V2_RECORDS[:1])[:-2]
    + archive(2, 0, V2_RECORDS[:1])[-1:]
    + archive(2, 0, V2_RECORDS[:1])[-2:-1],
    "one-byte.db": b"\x01",
    "full-v2.db": archive(2, 5, FULL_V2_RECORDS),
}


def main():
    DATA.mkdir(parents=True, exist_ok=True)
    CORPUS.mkdir(parents=True, exist_ok=True)
    for path, content in SAMPLES.items():
        path.write_bytes(content)
    for name, content in SEEDS.items():
        (CORPUS / name).write_bytes(content)


if __name__ == "__main__":
    main()
