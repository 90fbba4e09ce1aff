#!/usr/bin/python3
"""Writes the seed corpus of the table reader: small dBase IV tables (one of the measurement
fields), and damaged ones."""
import os
import struct

os.chdir(os.path.dirname(os.path.abspath(__file__)))


def table(fields, records, deleted=(), count=None):
    header_length = 32 + 32 * len(fields) + 1
    record_length = 1 + sum(width for _, _, width, _ in fields)
    out = bytearray(struct.pack('<BBBBIHH', 3, 126, 12, 13, len(records) if count is None else count,
                                header_length, record_length))
    out += bytes(16) + bytes([0, 0xC9, 0, 0])
    for name, kind, width, decimals in fields:
        out += name.encode().ljust(11, b'\0') + kind.encode() + bytes(4)
        out += bytes([width, decimals]) + bytes(14)
    out += b'\r'
    for i, values in enumerate(records):
        out += b'*' if i in deleted else b' '
        for (name, kind, width, decimals), value in zip(fields, values):
            if kind == 'N':
                text = '' if value is None else f'{value:.{decimals}f}'
                out += text.rjust(width).encode('cp1251')
            else:
                out += value.encode('cp1251').ljust(width)
    return bytes(out + b'\x1a')


SMALL = [('N', 'N', 18, 9), ('NAME', 'C', 12, 0), ('COUNT', 'N', 4, 0)]
MEASUREMENT = ([('N', 'N', 18, 9), ('DATE', 'C', 10, 0), ('TIME', 'C', 8, 0), ('R', 'N', 18, 9),
                ('DIR', 'C', 25, 0), ('K_C', 'N', 18, 9), ('ARTICLE', 'C', 30, 0),
                ('MATERIAL', 'C', 30, 0), ('AGE', 'C', 10, 0), ('COND', 'C', 5, 0)] +
               [(f'M{i}', 'N', 18, 9) for i in range(1, 16)] +
               [('COUNT', 'N', 4, 0), ('MODE', 'N', 4, 0), ('COMMENT', 'C', 50, 0),
                ('S_T', 'N', 18, 9), ('GROUP', 'C', 1, 0), ('B_135', 'C', 5, 0),
                ('TYPE', 'N', 4, 0), ('V_135', 'N', 18, 9)])


def measurement(n, mode):
    return ([n, '01.02.2021', '10:30:05', 25.3, 'б', 1.05, 'колонна', 'кирпич силикатный',
             '28 суток', 'ТВО'] + [25.0] * 3 + [None] * 12 +
            [3, mode, '', 0.0, 'A', 'B15', 3, 12.3])


seeds = {
    'small': table(SMALL, [[1.5, 'бетон', 3], [None, '', None], [-2, 'x', 12]], deleted={1}),
    'measurement': table(MEASUREMENT, [measurement(1, 0), measurement(1, 1)]),
    'empty-table': table(SMALL, []),
    'count-past-end': table(SMALL, [[1, 'a', 1]], count=7),
    'truncated-header': table(SMALL, [[1, 'a', 1]])[:50],
    # As many measurement rows as the target's longest input (16 KB) holds: 27 of 547 bytes.
    'measurement-27-rows': table(MEASUREMENT, [measurement(n, n % 2) for n in range(1, 28)]),
}
for name, data in seeds.items():
    with open(os.path.join('corpus', name), 'wb') as f:
        f.write(data)
