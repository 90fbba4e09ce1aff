#!/usr/bin/python3
"""Writes the full-size seeds of the comload targets: a ЗОРБЕЛ.03 image with both measurement
sections full of varied records (1,000 basic and 394 individual records of 47 bytes, no deviation
records: 65,524 bytes of the 65,536 the image buffer holds), as an image file (imagefile/), behind
the selector byte of a ЗОРБЕЛ.03 image (decoders/) and as the download stream that carries it,
"S", two characters per byte, "P" (stream/); and an image file one byte longer than the buffer.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
RECORD_SIZE = 47


def record(i):
    out = struct.pack('<HBBBBBHB', 100 + i % 900, i % 5, 90 + i % 20, i % 12, i % 10, i % 200,
                      i % 500, i % 24)
    out += bytes([(i % 2) << 7 | i % 3, i % 60, i % 60, i % 24, 1 + i % 28, 1 + i % 12,
                  10 + i % 15])
    out += b''.join(struct.pack('<H', 0 if (i + k) % 7 == 0 else 100 + i % 800 + k)
                    for k in range(15))
    assert len(out) == RECORD_SIZE
    return out


def section(count):
    return struct.pack('<H', count) + b''.join(record(i) for i in range(count))


def pairs(data):
    return bytes(c for b in data for c in (0x30 + (b & 15), 0x30 + (b >> 4)))


def write(folder, name, data):
    with open(os.path.join(HERE, '..', folder, 'corpus', name), 'wb') as f:
        f.write(data)


image = section(1000) + section(394) + section(0)
write('imagefile', 'zorb03-full', image)
write('imagefile', 'one-byte-past-the-buffer', image + bytes(65537 - len(image)))
write('decoders', 'zorb03-full', b'\x03' + image)
write('stream', 'zorb03-full', b'S' + pairs(image) + b'P')
