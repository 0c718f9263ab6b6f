#!/usr/bin/env python3
"""Writes the About box's banner (banner.ico) and link cursor (hand.cur) into a folder.

The banner is one 172 x 48 image, 8 bits per pixel with a 256-colour palette, stored
as an uncompressed DIB with its mask; the cursor is one 32 x 32 black-and-white hand
whose finger tip is the hot spot (4, 0). Both are drawn here from code so that anyone
can change them: edit the art below and rebuild.

Usage: make_pictures.py OUTDIR
"""

import os
import struct
import sys

BANNER_WIDTH, BANNER_HEIGHT = 172, 48
CURSOR_SIZE = 32
HOT_SPOT = (4, 0)

# 5 x 7 letters, '#' set.
FONT = {
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "C": [".####", "#....", "#....", "#....", "#....", "#....", ".####"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "&": [".##..", "#..#.", ".##..", ".#...", "#.#.#", "#..#.", ".##.#"],
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
}

# The hand: 'X' black, '.' white, anything else transparent. Row 0 is the top.
HAND = [
    "    XX",
    "   X..X",
    "   X..X",
    "   X..X",
    "   X..X",
    "   X..XXX",
    "   X..X..XXX",
    "   X..X..X..XX",
    "   X..X..X..X.X",
    "XXXX..X..X..X..X",
    "X..X...........X",
    "X..X...........X",
    " X.X...........X",
    " X.............X",
    "  X............X",
    "  X............X",
    "   X..........X",
    "   X..........X",
    "    X........X",
    "    X........X",
    "    XXXXXXXXXX",
]

# Banner palette: 0 black (under the mask), 1 white, 2 shadow, 16..79 the background ramp.
RAMP_FIRST, RAMP_COUNT = 16, 64
WHITE, SHADOW = 1, 2


def banner_palette():
    colours = [(0, 0, 0)] * 256
    colours[WHITE] = (255, 255, 255)
    colours[SHADOW] = (10, 30, 70)
    top, bottom = (40, 110, 200), (10, 40, 110)
    for i in range(RAMP_COUNT):
        t = i / (RAMP_COUNT - 1)
        colours[RAMP_FIRST + i] = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
    return colours


def draw_text(pixels, text, left, top, scale, colour):
    x = left
    for letter in text:
        for row, line in enumerate(FONT[letter]):
            for column, cell in enumerate(line):
                if cell != "#":
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        px, py = x + column * scale + dx, top + row * scale + dy
                        if 0 <= px < BANNER_WIDTH and 0 <= py < BANNER_HEIGHT:
                            pixels[py][px] = colour
        x += 6 * scale


def outside_rounded_corner(x, y, radius=6):
    cx = radius if x < radius else BANNER_WIDTH - 1 - radius if x > BANNER_WIDTH - 1 - radius else None
    cy = radius if y < radius else BANNER_HEIGHT - 1 - radius if y > BANNER_HEIGHT - 1 - radius else None
    if cx is None or cy is None:
        return False
    return (x - cx) ** 2 + (y - cy) ** 2 > radius**2


def banner():
    """(palette indices, transparent flags), both rows top first."""
    pixels = [[RAMP_FIRST + y * RAMP_COUNT // BANNER_HEIGHT for _ in range(BANNER_WIDTH)] for y in range(BANNER_HEIGHT)]
    draw_text(pixels, "ZEB", 12, 8, 5, SHADOW)
    draw_text(pixels, "ZEB", 10, 6, 5, WHITE)
    for i, line in enumerate(["ICON &", "CURSOR", "PACKER"]):
        draw_text(pixels, line, 118, 6 + i * 13, 1, WHITE)
    clear = [[outside_rounded_corner(x, y) for x in range(BANNER_WIDTH)] for y in range(BANNER_HEIGHT)]
    for y in range(BANNER_HEIGHT):
        for x in range(BANNER_WIDTH):
            if clear[y][x]:
                pixels[y][x] = 0
    return pixels, clear


def hand():
    """(colour bits 1 = white, transparent flags), both rows top first."""
    rows = [line.ljust(CURSOR_SIZE) for line in HAND] + [" " * CURSOR_SIZE] * (CURSOR_SIZE - len(HAND))
    assert rows[HOT_SPOT[1]][HOT_SPOT[0]] == "X", "the hot spot must lie on the finger tip"
    white = [[cell == "." for cell in row] for row in rows]
    clear = [[cell not in "X." for cell in row] for row in rows]
    return white, clear


def row_bytes(bits, width):
    """Packs one row of 1-bit values into 4-byte-aligned bytes."""
    out = bytearray((width + 31) // 32 * 4)
    for x, bit in enumerate(bits):
        if bit:
            out[x // 8] |= 0x80 >> (x % 8)
    return bytes(out)


def dib(width, height, bit_count, palette, colour_rows, mask_rows):
    """A DIB as icon files store it: header with the doubled height, palette, colour rows, mask rows."""
    colour = b"".join(reversed(colour_rows))
    mask = b"".join(row_bytes(row, width) for row in reversed(mask_rows))
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, bit_count, 0, len(colour) + len(mask), 0, 0, 0, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    return header + table + colour + mask


def container(kind, entry, image):
    """A one-image .ico (kind 1) or .cur (kind 2): directory entry bytes 0-7 given."""
    return struct.pack("<HHH", 0, kind, 1) + entry + struct.pack("<II", len(image), 22) + image


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    pixels, clear = banner()
    image = dib(BANNER_WIDTH, BANNER_HEIGHT, 8, banner_palette(), [bytes(row) for row in pixels], clear)
    assert len(image) == 10472
    entry = struct.pack("<BBBBHH", BANNER_WIDTH, BANNER_HEIGHT, 0, 0, 1, 8)
    with open(os.path.join(out, "banner.ico"), "wb") as f:
        f.write(container(1, entry, image))

    white, clear = hand()
    colour_rows = [row_bytes(row, CURSOR_SIZE) for row in white]
    image = dib(CURSOR_SIZE, CURSOR_SIZE, 1, [(0, 0, 0), (255, 255, 255)], colour_rows, clear)
    entry = struct.pack("<BBBBHH", CURSOR_SIZE, CURSOR_SIZE, 2, 0, *HOT_SPOT)
    with open(os.path.join(out, "hand.cur"), "wb") as f:
        f.write(container(2, entry, image))


if __name__ == "__main__":
    main()
