#!/usr/bin/python3
"""Writes the seeds of the report writers target: cell texts in UTF-8 separated by 0xFF (three to
a row). Control characters and 0x1A, characters code page 1251 lacks (arrows with a stand-in and
without), quotes and separators, numbers, line breaks and soft hyphens, and one text longer than a
spreadsheet cell holds."""
import os

os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus'))


def cells(*texts):
    return b'\xff'.join(t.encode('utf-8') for t in texts)


seeds = {
    'plain': cells('№', 'Значение', 'Комментарий', '1', '35,2', 'участок 4'),
    'control': cells('a\x1ab', '\x00\x01\t\n\r\x1f', 'конец\x1a'),
    'unmapped': cells('↑ вверх', '↓ "вниз"', '→;←', '€ ∑ 漢字 😀', '\u00ad\u200b\ufeff'),
    'numbers': cells('-0', '007', '12.5', '1e5', '123456789012345', '1234567890123456'),
    'too-long': cells('x' * 32768, 'обычный', ''),
}
for name, data in seeds.items():
    with open(name, 'wb') as f:
        f.write(data)
