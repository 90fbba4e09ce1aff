#!/usr/bin/env python3
"""Writes the seed corpus of the receive fuzz target (chunk format of receive_fuzz.cpp)."""
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def pairs(data):
    return bytes(c for b in data for c in (0x30 + (b & 15), 0x30 + (b >> 4)))


def answer(check, digit, a=7, b=2, c=19):
    return pairs(bytes([check])) + digit + pairs(bytes([a, b, c]))


def image(record_size, counts):
    out = b""
    for section, count in enumerate(counts):
        size = record_size if section < 2 else 30
        out += count.to_bytes(2, "little") + bytes((i * 7) & 0xFF for i in range(count * size))
    return out


def chunked(text, size):
    out = b""
    for i in range(0, len(text), size):
        part = text[i:i + size]
        out += bytes([len(part) - 1]) + part
    return out


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


os.makedirs(HERE, exist_ok=True)
write("gen1", chunked(answer(0x10, b"1"), 4) + chunked(b"S" + pairs(image(9, [3, 2, 1])) + b"P", 48))
write("gen3", chunked(answer(0x10, b"3"), 9) + chunked(b"S" + pairs(image(47, [2, 1, 0])) + b"P", 48))
write("gen5", chunked(answer(0x10, b"5"), 2) + chunked(b"S" + pairs(image(30, [2, 0, 1])) + b"P", 31))
stream = b"S" + pairs(image(47, [3, 1, 1])) + b"P"
write("restart", chunked(answer(0x10, b"3"), 9) + chunked(stream[:100] + b"Z", 48)
      + chunked(answer(0x10, b"3"), 9) + chunked(stream, 48))
write("bad-answer", chunked(answer(0x11, b"3") + answer(0x10, b"6"), 9))
write("odd", chunked(answer(0x10, b"3"), 9) + chunked(stream[:-1] + b"0P", 48))
write("character", chunked(answer(0x10, b"3"), 9) + chunked(stream[:50] + b"A" + stream[51:], 48))
write("no-start", chunked(answer(0x10, b"3"), 9) + chunked(stream[1:], 48))
# 8192 characters of noise while identifying, then a stream of 131072 data characters.
write("overlong", bytes([0xF0, 0x30]) + chunked(answer(0x10, b"3"), 9) + chunked(b"S", 1)
      + bytes([0xFF, 0x30]) + chunked(b"P", 1))
