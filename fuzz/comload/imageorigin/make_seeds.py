#!/usr/bin/python3
"""Writes the seeds of the origin-file target: the file --receive writes for the target's image
(sixteen bytes 0 to 15), with LF and with CRLF line ends and a byte order mark, and one of another
image."""
import hashlib
import os

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGE = bytes(range(16))


def origin(image, type_code=5, version='031120'):
    return ('# Образ памяти IMAGE.bin принят с прибора ЗОРБЕЛ.02, версия ПО 20.11.03.\n'
            f'instrument-type={type_code}\nsoftware-version={version}\n'
            f'image-length={len(image)}\nimage-sha256={hashlib.sha256(image).hexdigest()}\n'
            ).encode('utf-8')


def write(name, data):
    with open(os.path.join(HERE, 'corpus', name), 'wb') as f:
        f.write(data)


write('zorb02', origin(IMAGE))
write('zorb03-crlf-bom', b'\xef\xbb\xbf' + origin(IMAGE, 3, '070219').replace(b'\n', b'\r\n'))
write('another-image', origin(bytes(16)))
