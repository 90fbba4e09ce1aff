#!/usr/bin/python3
"""Writes the seeds of the column layout target: a layout with every property, damaged lines, and
a layout one character longer than the reader takes (65,537 characters)."""
import os

os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus'))

FULL = ('grid-layout 1\n'
        'R\twidth=120\tposition=4\tsort=up\tcolour=#ffcc00\talign=right\n'
        'DATE\twidth=80\tposition=0\tsort=down\tcolour=red\talign=centre\n'
        'КОММЕНТАРИЙ\tfont=Arial,9,-1,5,400,0,0,0,0,0\talign=left\n')
DAMAGED = ('grid-layout 1\r\n'
           ' \twidth=1\n'
           'a=b\twidth=5\n'
           'M1\twidth=0\tposition=1001\tsort=sideways\tcolour=#12\talign=top\t=x\twidth\n'
           'M2\twidth=10000\tposition=-1\tcolour=#80ff0000\tfont= Arial \n')
seeds = {
    'every-property': FULL,
    'damaged-lines': DAMAGED,
    'other-version': 'grid-layout 2\nR\twidth=1\n',
    'too-long': FULL + 'x' * (65537 - len(FULL)),
}
for name, text in seeds.items():
    with open(name, 'w', encoding='utf-8', newline='') as f:
        f.write(text)
