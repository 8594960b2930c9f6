#!/usr/bin/env python3
"""Packs an .ico file from the images that generate.sh leaves in a folder.

Usage: pack_ico.py OUT.ico FOLDER SIZE...

Each SIZE below 256 is read from FOLDER/ico-SIZE.rgba (8-bit RGBA, rows from
the top) and stored as a 32-bit bitmap: BITMAPINFOHEADER with the doubled
height, BGRA rows from the bottom, then the 1-bit AND mask (set where the
pixel is fully transparent). Size 256 is read from FOLDER/ico-256.png and
stored as the PNG file itself. Images are written in the order given.
"""
import struct
import sys
from pathlib import Path


def bitmap_entry(rgba: bytes, size: int) -> bytes:
    if len(rgba) != size * size * 4:
        raise SystemExit(f"ico-{size}.rgba: expected {size * size * 4} bytes, got {len(rgba)}")
    mask_stride = ((size + 31) // 32) * 4
    pixels = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):
        row_mask = bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = rgba[(y * size + x) * 4:(y * size + x) * 4 + 4]
            pixels += bytes((b, g, r, a))
            if a == 0:
                row_mask[x // 8] |= 0x80 >> (x % 8)
        mask += row_mask
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    return header + bytes(pixels) + bytes(mask)


def main() -> None:
    out = Path(sys.argv[1])
    folder = Path(sys.argv[2])
    sizes = [int(s) for s in sys.argv[3:]]
    images = []
    for size in sizes:
        if size >= 256:
            images.append((size, (folder / f"ico-{size}.png").read_bytes()))
        else:
            images.append((size, bitmap_entry((folder / f"ico-{size}.rgba").read_bytes(), size)))
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    data = b""
    for size, blob in images:
        dim = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(blob), offset + len(data))
        data += blob
    out.write_bytes(directory + data)


if __name__ == "__main__":
    main()
