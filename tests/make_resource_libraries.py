#!/usr/bin/env python3
"""Makes resource-only libraries as a Windows developer would: icon and cursor files by
icotool from PNG pictures, compiled by binutils' windres for 32 and 64 bits and linked
into DLLs. Writes into OUT the sources, pe32.dll, pe64.dll and manifest.txt, one line per
group: its kind, its name or number, its language and the file it was compiled from."""

import argparse
import pathlib
import struct
import subprocess
import zlib


def write_png(path, width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
                     chunk(b"IEND", b""))


# icotool takes the smallest depth the picture's colours and alpha fit: 2 colours give 1
# bit, 16 give 4, 256 give 8, more with an alpha of 0 or 255 give 24, any other alpha 32.
PICTURES = {
    "two": (32, 32, lambda x, y: (255 * ((x + y) & 1), 0, 0, 255 if x > 2 else 0)),
    "sixteen": (16, 16, lambda x, y: (17 * (x % 16), 0, 0, 255 if y > 1 else 0)),
    "palette": (24, 24, lambda x, y: (10 * (x % 16), 15 * (y % 16), 0, 255 if x != y else 0)),
    "true": (40, 40, lambda x, y: (6 * x, 6 * y, (x * y) % 256, 255 if x > y else 0)),
    "alpha": (48, 48, lambda x, y: (5 * x, 5 * y, 100, (x * y) % 256)),
    "large": (256, 256, lambda x, y: (x, y, 80, 255)),
}

# Each file: how icotool makes it, and the groups it becomes.
FILES = [
    ("depths.ico", ["two", "sixteen", "palette", "true", "alpha"], [], [("icon", "1", 1033), ("icon", "MAIN", 1033)]),
    ("vista.ico", ["sixteen"], ["large"], [("icon", "2", 1033)]),
    ("german.ico", ["alpha", "two"], [], [("icon", "1", 1031)]),
    ("pointer.cur", ["two", "sixteen", "alpha"], [], [("cursor", "1", 1033)]),
    ("png-pointer.cur", [], ["alpha"], [("cursor", "ARROW", 1033)]),
]


def run(*command):
    subprocess.run([str(c) for c in command], check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", type=pathlib.Path, required=True)
    parser.add_argument("--icotool", required=True)
    parser.add_argument("--windres32", required=True)
    parser.add_argument("--windres64", required=True)
    parser.add_argument("--ld32", required=True)
    parser.add_argument("--ld64", required=True)
    args = parser.parse_args()
    out = args.out
    out.mkdir(parents=True, exist_ok=True)
    for name, (width, height, pixel) in PICTURES.items():
        write_png(out / f"{name}.png", width, height, pixel)

    script = []
    manifest = []
    for file, pictures, raw, groups in FILES:
        cursor = file.endswith(".cur")
        command = [args.icotool, "-c", "-o", out / file]
        if cursor:
            command += ["--cursor", "--hotspot-x=3", "--hotspot-y=5"]
        command += [out / f"{p}.png" for p in pictures]
        for p in raw:
            command += [f"--raw={out / p}.png"]
        run(*command)
        for kind, name, language in groups:
            script.append(f"LANGUAGE {language & 0x3FF}, {language >> 10}")
            script.append(f"{name} {'CURSOR' if cursor else 'ICON'} \"{file}\"")
            manifest.append(f"{kind} {name} {language} {file}")
    (out / "libraries.rc").write_text("\n".join(script) + "\n")

    for bits, windres, ld in ((32, args.windres32, args.ld32), (64, args.windres64, args.ld64)):
        objects = out / f"resources{bits}.o"
        run(windres, "--include-dir", out, "-O", "coff", "-i", out / "libraries.rc", "-o", objects)
        run(ld, "--dll", "-e", "0", "-o", out / f"pe{bits}.dll", objects)
    (out / "manifest.txt").write_text("\n".join(manifest) + "\n")


if __name__ == "__main__":
    main()
