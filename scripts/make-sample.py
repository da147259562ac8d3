#!/usr/bin/env python3
"""Writes samples/sample.tif: a 2x2 RGB TIFF with an Exif and a GPS directory."""
import struct
import sys

SHORT, LONG, RATIONAL, ASCII, UNDEFINED, BYTE = 3, 4, 5, 2, 7, 1


def directory(entries, start, next_offset=0):
    """Packs a little-endian directory at start with its values after it."""
    values = bytearray()
    values_start = start + 2 + 12 * len(entries) + 4
    out = bytearray(struct.pack('<H', len(entries)))
    for tag, kind, count, data in sorted(entries, key=lambda e: e[0]):
        if len(data) <= 4:
            out += struct.pack('<HHI', tag, kind, count) + data.ljust(4, b'\0')
        else:
            if len(values) % 2:
                values += b'\0'
            out += struct.pack('<HHII', tag, kind, count, values_start + len(values))
            values += data
    out += struct.pack('<I', next_offset)
    return out + values


def rational(*pairs):
    return b''.join(struct.pack('<II', n, d) for n, d in pairs)


def text(s):
    return s.encode() + b'\0'


pixels = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255])
header_size = 8
pixel_offset = header_size
exif_offset = pixel_offset + len(pixels)
exif = directory([
    (33434, RATIONAL, 1, rational((1, 125))),
    (33437, RATIONAL, 1, rational((28, 10))),
    (34855, SHORT, 1, struct.pack('<H', 200)),
    (36864, UNDEFINED, 4, b'0230'),
    (36867, ASCII, 20, text('2026:12:13 12:00:00')),
    (37385, SHORT, 1, struct.pack('<H', 16)),
    (37386, RATIONAL, 1, rational((50, 1))),
    (40961, SHORT, 1, struct.pack('<H', 1)),
], exif_offset)
gps_offset = exif_offset + len(exif)
gps_offset += gps_offset % 2
gps = directory([
    (0, BYTE, 4, bytes([2, 3, 0, 0])),
    (1, ASCII, 2, b'N\0'),
    (2, RATIONAL, 3, rational((48, 1), (51, 1), (2940, 100))),
    (3, ASCII, 2, b'E\0'),
    (4, RATIONAL, 3, rational((2, 1), (21, 1), (780, 100))),
], gps_offset)
ifd0_offset = gps_offset + len(gps)
ifd0_offset += ifd0_offset % 2
ifd0 = directory([
    (254, LONG, 1, struct.pack('<I', 0)),
    (256, SHORT, 1, struct.pack('<H', 2)),
    (257, SHORT, 1, struct.pack('<H', 2)),
    (258, SHORT, 3, struct.pack('<HHH', 8, 8, 8)),
    (259, SHORT, 1, struct.pack('<H', 1)),
    (262, SHORT, 1, struct.pack('<H', 2)),
    (271, ASCII, 8, text('Quorrin')),
    (272, ASCII, 12, text('Sample file')),
    (273, LONG, 1, struct.pack('<I', pixel_offset)),
    (274, SHORT, 1, struct.pack('<H', 1)),
    (277, SHORT, 1, struct.pack('<H', 3)),
    (278, SHORT, 1, struct.pack('<H', 2)),
    (279, LONG, 1, struct.pack('<I', len(pixels))),
    (282, RATIONAL, 1, rational((72, 1))),
    (283, RATIONAL, 1, rational((72, 1))),
    (284, SHORT, 1, struct.pack('<H', 1)),
    (296, SHORT, 1, struct.pack('<H', 2)),
    (305, ASCII, 15, text('make-sample.py')),
    (34665, LONG, 1, struct.pack('<I', exif_offset)),
    (34853, LONG, 1, struct.pack('<I', gps_offset)),
], ifd0_offset)

data = bytearray(b'II' + struct.pack('<HI', 42, ifd0_offset))
data += pixels
data += exif
data += b'\0' * (gps_offset - len(data))
data += gps
data += b'\0' * (ifd0_offset - len(data))
data += ifd0
with open(sys.argv[1] if len(sys.argv) > 1 else 'samples/sample.tif', 'wb') as f:
    f.write(data)
