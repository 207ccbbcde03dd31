#!/usr/bin/env python3
"""screen_check.py: what an X screen dump (xwd -root) shows in one rectangle.

    screen_check.py DUMP.xwd X Y W H [--png OUT.png] [--probe PX,PY]... [--min-colours N]

Reads the dump (XWD version 7, ZPixmap, 24 or 32 bits per pixel, TrueColor), takes the rectangle
at (X, Y) of size W x H (screen pixels from the top left) and prints:
    screen: WIDTH HEIGHT                 the dump's size
    area-colours-at-least-N: 0 or 1      whether the rectangle holds N distinct colours or more
    pixel.PX,PY: R G B                   per probe, PX,PY from the rectangle's top left
--png writes the rectangle as an RGB PNG, for people to look at. Exit 1 on a dump it cannot read
or a rectangle outside it.
"""
import struct
import sys
import zlib

HEADER_FIELDS = 25  # CARD32 each, most significant byte first


def read_xwd(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < HEADER_FIELDS * 4:
        raise ValueError("shorter than an XWD header")
    h = struct.unpack(">25I", data[:HEADER_FIELDS * 4])
    (header_size, version, pixmap_format, _depth, width, height, _xoffset, byte_order, _unit, _bit_order,
     _pad, bits_per_pixel, bytes_per_line, visual_class, red_mask, green_mask, blue_mask, _bits_rgb,
     _entries, ncolors) = h[:20]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32) or visual_class not in (4, 5):
        raise ValueError("not a 24/32-bit TrueColor ZPixmap dump (version %d, format %d, %d bits, class %d)"
                         % (version, pixmap_format, bits_per_pixel, visual_class))
    start = header_size + ncolors * 12
    if len(data) < start + height * bytes_per_line:
        raise ValueError("pixel data cut short")
    order = "little" if byte_order == 0 else "big"
    step = bits_per_pixel // 8

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [shift(m) for m in (red_mask, green_mask, blue_mask)]
    masks = (red_mask, green_mask, blue_mask)

    def pixel(x, y):
        at = start + y * bytes_per_line + x * step
        value = int.from_bytes(data[at:at + step], order)
        return tuple((value & m) >> s for m, s in zip(masks, shifts))

    return width, height, pixel


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw)))
        f.write(chunk(b"IEND", b""))


def main(argv):
    if len(argv) < 6:
        print(__doc__, file=sys.stderr)
        return 2
    dump = argv[1]
    x, y, w, h = (int(v) for v in argv[2:6])
    png, probes, min_colours = None, [], 64
    rest = argv[6:]
    while rest:
        if rest[0] == "--png" and len(rest) > 1:
            png = rest[1]
        elif rest[0] == "--probe" and len(rest) > 1:
            probes.append(tuple(int(v) for v in rest[1].split(",")))
        elif rest[0] == "--min-colours" and len(rest) > 1:
            min_colours = int(rest[1])
        else:
            print("screen_check.py: unknown argument %s" % rest[0], file=sys.stderr)
            return 2
        rest = rest[2:]
    try:
        width, height, pixel = read_xwd(dump)
    except (OSError, ValueError) as error:
        print("screen_check.py: %s: %s" % (dump, error), file=sys.stderr)
        return 1
    print("screen: %d %d" % (width, height))
    if w <= 0 or h <= 0 or x < 0 or y < 0 or x + w > width or y + h > height:
        print("screen_check.py: rectangle %d %d %d %d is not on the screen" % (x, y, w, h), file=sys.stderr)
        return 1
    rows = [[pixel(x + i, y + j) for i in range(w)] for j in range(h)]
    colours = {p for row in rows for p in row}
    print("area-colours-at-least-%d: %d" % (min_colours, 1 if len(colours) >= min_colours else 0))
    for px, py in probes:
        if 0 <= px < w and 0 <= py < h:
            print("pixel.%d,%d: %d %d %d" % ((px, py) + rows[py][px]))
        else:
            print("pixel.%d,%d: outside" % (px, py))
    if png:
        write_png(png, w, h, rows)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
