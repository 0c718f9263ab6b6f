#!/usr/bin/env python3
"""`wcxhost check`: a table of containers and the lines it must print for each; containers
the plug-in packs from pictures of every kind, of which the check may warn only about the
pictures themselves; then every real icon and cursor the machine has (the Debian packages'
files, those wrestool takes out of Wine's DLLs and programs, ImageMagick's and icotool's)
and every group of Wine's modules as the check rebuilds it, none of which may be called damaged, by the check nor by the plug-in's PK_TEST (`wcxhost
PLUGIN verify`), whose verdict must be the check's for the table too. With --lookup (the Windows builds) the images the check says the system shows are
compared with what user32's LookupIconIdFromDirectoryEx picks, for every container here.

    check_test.py --host PATH --plugin PATH [--lookup PATH] [--emulator=COMMAND] [--windows]
                  [unittest options]

--emulator is the command line that runs the built programs (Wine or qemu); --windows says
they are Windows programs, which take paths on drive Z:.
"""

import argparse
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

from real_icons import real_containers, wine_programs

CONFIG = None
SIZES = (16, 20, 24, 32, 40, 48, 64, 96, 128, 256)
# Windows command lines hold 32767 characters.
BATCH = 80


def host_path(path):
    return "Z:" + path.replace("/", "\\") if CONFIG.windows else path


def run(program, arguments):
    """Runs a program of the build; (exit status, stdout)."""
    command = shlex.split(CONFIG.emulator or "") + [program] + arguments
    with tempfile.TemporaryFile() as out:
        done = subprocess.run(command, stdout=out, stderr=subprocess.DEVNULL, timeout=300)
        out.seek(0)
        return done.returncode, out.read().decode("utf-8")


def check(paths):
    """`wcxhost check` over the paths in batches: (worst exit status, {path: its lines})."""
    status, reports = 0, {}
    for start in range(0, len(paths), BATCH):
        batch = paths[start:start + BATCH]
        code, out = run(CONFIG.host, ["check"] + [host_path(p) for p in batch])
        status = max(status, code)
        current = None
        by_host_path = {host_path(p): p for p in batch}
        for line in out.splitlines():
            for hp, p in by_host_path.items():
                if line.startswith(hp + ": "):
                    current = p
                    reports[p] = [line[len(hp) + 2:]]
                    break
            else:
                reports[current].append(line)
    return status, reports


def verify(paths):
    """The plug-in's PK_TEST over the paths in batches: {path: "ok" or the failing code}."""
    verdicts = {}
    for start in range(0, len(paths), BATCH):
        batch = paths[start:start + BATCH]
        _, out = run(CONFIG.host, [host_path(CONFIG.plugin), "verify"] + [host_path(p) for p in batch])
        by_host_path = {host_path(p): p for p in batch}
        for line in out.splitlines():
            hp, _, verdict = line.rpartition(": ")
            verdicts[by_host_path[hp]] = verdict
    return verdicts


def shown_lines(lines):
    return [line for line in lines if line.startswith("shown at ")]


# Byte builders.

def dib(width, height, bits, mask=True, planes=1):
    palette = 4 << bits if bits <= 8 else 0
    colour_row = (width * bits + 31) // 32 * 4
    mask_row = (width + 31) // 32 * 4
    rows = colour_row * height + (mask_row * height if mask else 0)
    return struct.pack("<IiiHHIIiiII", 40, width, height * 2, planes, bits, 0, 0, 0, 0, 0, 0) + bytes(palette + rows)


def png(width, height, colour_type=6, depth=8, crc_flip=False, palette=True, last_filter=0):
    """A PNG of rows of zeros but the last row's filter byte; a palette image has a full PLTE."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    row = 1 + (width * channels * depth + 7) // 8
    rows = bytes(row * (height - 1)) + bytes([last_filter]) + bytes(row - 1)

    def chunk(kind, data):
        crc = zlib.crc32(kind + data) ^ (1 if crc_flip and kind == b"IDAT" else 0)
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)

    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    plte = chunk(b"PLTE", bytes(i % 256 for i in range(3 << depth)))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + (plte if colour_type == 3 and palette else b"")
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def bmp(width, height, bits):
    """A BMP file as painting programs write one: BITMAPINFOHEADER, a full palette, rows."""
    palette = bytes(i % 256 for i in range(4 << bits)) if bits <= 8 else b""
    rows = bytes((width * bits + 31) // 32 * 4 * height)
    pixels = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(rows), 0, 0, 0, 0)
    return b"BM" + struct.pack("<IHHI", pixels + len(rows), 0, 0, pixels) + info + palette + rows


def entry(width, height, bits):
    return struct.pack("<BBBBHH", width % 256, height % 256, 0, 0, 1, bits)


def container(images, kind=1, pad=0, reverse=False):
    """images: (8 directory bytes, data) each."""
    at = 6 + 16 * len(images) + pad
    order = list(reversed(range(len(images)))) if reverse else list(range(len(images)))
    offsets = {}
    for i in order:
        offsets[i] = at
        at += len(images[i][1])
    out = bytearray(struct.pack("<HHH", 0, kind, len(images)))
    for i, (dir_bytes, data) in enumerate(images):
        out += dir_bytes + struct.pack("<II", len(data), offsets[i])
    out += bytes(pad)
    for i in order:
        out += images[i][1]
    return bytes(out)


def riff_chunk(kind, data):
    return kind + struct.pack("<I", len(data)) + data + bytes(len(data) % 2)


def animated(frames, sequence=None, rates=None, rate=10, title=None, flags=None, counts=None, riff_size=None,
             frame_list=True, before_frames=b""):
    """An animated cursor of whole cursor or icon files, with optional steps, rates and a
    title; the rest states damage: other header flags or (frames, steps) counts, another
    RIFF size, no frame list, chunks before it. An odd title goes without its pad byte."""
    steps = len(sequence) if sequence is not None else len(frames)
    frame_count, step_count = counts or (len(frames), steps)
    if flags is None:
        flags = 1 | (2 if sequence is not None else 0)
    anih = struct.pack("<9I", 36, frame_count, step_count, 0, 0, 0, 0, rate, flags)
    body = b"ACON"
    if title is not None:
        name = b"INAM" + struct.pack("<I", len(title)) + title
        body += b"LIST" + struct.pack("<I", 4 + len(name)) + b"INFO" + name
    body += riff_chunk(b"anih", anih)
    if rates is not None:
        body += riff_chunk(b"rate", struct.pack(f"<{len(rates)}I", *rates))
    if sequence is not None:
        body += riff_chunk(b"seq ", struct.pack(f"<{len(sequence)}I", *sequence))
    body += before_frames
    if frame_list:
        body += riff_chunk(b"LIST", b"fram" + b"".join(riff_chunk(b"icon", frame) for frame in frames))
    return b"RIFF" + struct.pack("<I", len(body) if riff_size is None else riff_size) + body


def compiled(file, group_id, first_id, language=1033):
    """What a resource compiler makes of an icon or cursor file: (type, ID, language, data)
    for each image, then the group. A cursor image gets its hotspot in front and a group
    entry of 16-bit sizes, its height doubled, as windres writes them."""
    kind, count = struct.unpack_from("<HH", file, 2)
    out, record = [], struct.pack("<HHH", 0, kind, count)
    for n in range(count):
        described = file[6 + 16 * n:6 + 16 * n + 8]
        size, offset = struct.unpack_from("<II", file, 6 + 16 * n + 8)
        image = file[offset:offset + size]
        if kind == 2:
            bits = struct.unpack_from("<H", image, 14)[0] if image[:4] == b"\x28\0\0\0" else 32
            described = struct.pack("<HHHH", described[0] or 256, 2 * (described[1] or 256), 1, bits)
            image = file[6 + 16 * n + 4:6 + 16 * n + 8] + image
        out.append((1 if kind == 2 else 3, first_id + n, language, image))
        record += described + struct.pack("<IH", len(image), first_id + n)
    out.append((12 if kind == 2 else 14, group_id, language, record))
    return out


def library(resources):
    """A PE32 DLL whose one section holds the resources, (type, ID, language, data) each, in a
    tree of types, IDs and languages, each sorted: directories first, then data entries,
    then the data."""
    tree = {}
    for kind, ident, language, data in resources:
        tree.setdefault(kind, {}).setdefault(ident, {})[language] = data
    leaves = [(k, i, lang) for k in sorted(tree) for i in sorted(tree[k]) for lang in sorted(tree[k][i])]
    directories = [()] + [(k,) for k in sorted(tree)] + [(k, i) for k in sorted(tree) for i in sorted(tree[k])]
    directory_at, at = {}, 0
    for path in directories:
        children = tree if not path else tree[path[0]] if len(path) == 1 else tree[path[0]][path[1]]
        directory_at[path] = at
        at += 16 + 8 * len(children)
    entries_at = at
    at += 16 * len(leaves)
    data_at = {}
    for leaf in leaves:
        at = (at + 7) & ~7
        data_at[leaf] = at
        at += len(tree[leaf[0]][leaf[1]][leaf[2]])
    rva, used = 0x1000, at
    section = bytearray((used + 511) // 512 * 512)
    for path, offset in directory_at.items():
        children = tree if not path else tree[path[0]] if len(path) == 1 else tree[path[0]][path[1]]
        struct.pack_into("<12xHH", section, offset, 0, len(children))
        for n, key in enumerate(sorted(children)):
            target = (directory_at[path + (key,)] | 0x80000000 if len(path) < 2
                      else entries_at + 16 * leaves.index(path + (key,)))
            struct.pack_into("<II", section, offset + 16 + 8 * n, key, target)
    for n, leaf in enumerate(leaves):
        data = tree[leaf[0]][leaf[1]][leaf[2]]
        struct.pack_into("<II", section, entries_at + 16 * n, rva + data_at[leaf], len(data))
        section[data_at[leaf]:data_at[leaf] + len(data)] = data
    header = bytearray(0x200)
    struct.pack_into("<2s58xI4s", header, 0, b"MZ", 0x40, b"PE\0\0")
    struct.pack_into("<HH12xHH", header, 0x44, 0x14C, 1, 224, 0x2102)
    optional = 0x58
    struct.pack_into("<H26xIIIHHHHHHIII4xH22xI", header, optional, 0x10B, 0x10000000, 0x1000, 0x200, 4, 0, 0, 0, 4, 0,
                     0, rva + (used + 0xFFF) // 0x1000 * 0x1000, 0x200, 2, 16)
    struct.pack_into("<II", header, optional + 96 + 8 * 2, rva, used)
    struct.pack_into("<8sIIII12xI", header, optional + 224, b".rsrc", used, rva, len(section), 0x200, 0x40000040)
    return bytes(header) + bytes(section)


def shown(*picks):
    return [f"shown at {size}: image {pick}" for size, pick in zip(SIZES, picks)]


POINTER = container([(struct.pack("<BBBBHH", 32, 32, 0, 0, 3, 4), dib(32, 32, 1))], kind=2)
SOUND = [(entry(16, 16, 32), dib(16, 16, 32)), (entry(32, 32, 8), dib(32, 32, 8)), (entry(0, 0, 32), png(256, 256))]
SOUND_SHOWN = shown(1, 1, 1, 2, 2, 2, 2, 2, 2, 3)

ANI_STEPS_OF_2 = ["animated cursor, 2 frames, 2 steps", "step 1: frame 1 for 10/60 s", "step 2: frame 2 for 10/60 s"]
ANI_STEPS_OF_4 = ["animated cursor, 4 frames, 4 steps"] + [f"step {i}: frame {i} for 10/60 s" for i in range(1, 5)]
ANI_POINTERS_OF_2 = ["frame 1: cursor, 1 image", "image 1: 32x32 1 bits DIB: ok", "frame 2: cursor, 1 image",
                     "image 1: 32x32 1 bits DIB: ok"]

CASES = [
    ("sound", container(SOUND), 0,
     ["icon, 3 images", "image 1: 16x16 32 bits DIB: ok", "image 2: 32x32 8 bits DIB: ok",
      "image 3: 256x256 32 bits PNG: ok"] + SOUND_SHOWN),
    ("padded and reordered", container(SOUND, pad=10, reverse=True), 0,
     ["icon, 3 images", "image 1: 16x16 32 bits DIB: ok", "image 2: 32x32 8 bits DIB: ok",
      "image 3: 256x256 32 bits PNG: ok", "layout: warning: the first image does not follow the directory",
      "layout: warning: the images' data are not in directory order"] + SOUND_SHOWN),
    ("damaged", container([(entry(48, 48, 32), dib(48, 48, 32, planes=2)), (entry(0, 0, 32), png(256, 256, crc_flip=True))]), 1,
     ["icon, 2 images", "image 1: 48x48 32 bits DIB: damaged: the DIB has more than one plane",
      "image 2: 256x256 32 bits PNG: damaged: a PNG chunk's CRC is wrong"] + shown(1, 1, 1, 1, 1, 1, 1, 1, 1, 2)),
    ("cut off", container([(entry(16, 16, 4), dib(16, 16, 4))])[:-1], 1,
     ["icon, 1 image", "image 1: damaged: its bytes run past the end of the file"] + shown(*[1] * 10)),
    ("warnings", container([(entry(32, 32, 32), dib(16, 16, 32, mask=False)), (entry(16, 16, 0), dib(16, 16, 32)),
                            (entry(0, 0, 8), png(256, 256, colour_type=2))]), 0,
     ["icon, 3 images",
      "image 1: 16x16 32 bits DIB: warning: the directory says 32x32, the image is 16x16; warning: there is no AND mask",
      "image 2: 16x16 32 bits DIB: warning: it has the size and depth of image 1",
      "image 3: 256x256 24 bits PNG: warning: the directory says 8 bits, the image has 24; "
      "warning: the PNG image is not 8-bit RGBA"] + shown(2, 2, 1, 1, 1, 1, 1, 1, 1, 3)),
    ("damaged PNG rows", container([(struct.pack("<BBBBHH", 16, 16, 0, 0, 1, 1), png(16, 16, 3, palette=False)),
                                    (struct.pack("<BBBBHH", 16, 16, 0, 0, 1, 1), png(16, 16, last_filter=7))],
                                   kind=2), 1,
     ["cursor, 2 images",
      "image 1: 16x16 8 bits PNG: damaged: the palette PNG has no PLTE chunk of 1 to 256 colours before its image data",
      "image 2: 16x16 32 bits PNG: damaged: a PNG row's filter type is not 0, 1, 2, 3 or 4"]),
    ("cursor", POINTER, 0,
     ["cursor, 1 image", "image 1: 32x32 1 bits DIB: ok"]),
    ("not a container", b"GIF89a" + bytes(30), 1, ["not an icon or cursor container"]),
    ("animated", animated([POINTER, container([(entry(16, 16, 32), dib(16, 16, 32))], kind=2)], sequence=[0, 1, 0],
                          rates=[5, 10, 20]), 0,
     ["animated cursor, 2 frames, 3 steps", "step 1: frame 1 for 5/60 s", "step 2: frame 2 for 10/60 s",
      "step 3: frame 1 for 20/60 s", "frame 1: cursor, 1 image", "image 1: 32x32 1 bits DIB: ok",
      "frame 2: cursor, 1 image", "image 1: 16x16 32 bits DIB: ok"]),
    ("animated with an unknown chunk", animated([POINTER] * 4, before_frames=riff_chunk(b"\0\0\0\0", bytes(6))), 0,
     ANI_STEPS_OF_4 + ["frame %d: cursor, 1 image" % (i // 2 + 1) if i % 2 == 0 else "image 1: 32x32 1 bits DIB: ok"
                       for i in range(8)]),
    ("animated with an odd frame padded", animated([POINTER + b"\1", POINTER]), 0,
     ANI_STEPS_OF_2 + ["animation: warning: a frame of odd size is padded, which the system's frame walk does not "
                       "skip: it shows one still step"] + ANI_POINTERS_OF_2),
    ("animated with a step past the frames", animated([POINTER, POINTER], sequence=[0, 1, 2]), 0,
     ["animated cursor, 2 frames, 3 steps", "step 1: frame 1 for 10/60 s", "step 2: frame 2 for 10/60 s",
      "step 3: frame 3 for 10/60 s", "animation: warning: a step shows a frame past the last: the system shows the "
      "last frame"] + ANI_POINTERS_OF_2),
    ("animated with RIFF size 0", animated([POINTER, POINTER], riff_size=0), 1,
     ANI_STEPS_OF_2 + ["animation: damaged: the RIFF size ends the file before a chunk the system needs"]
     + ANI_POINTERS_OF_2),
    ("animated with an odd title unpadded", animated([POINTER, POINTER], title=b"abc"), 1,
     ANI_STEPS_OF_2 + ["animation: damaged: a chunk of odd size lacks its pad byte, so the system misses the chunks "
                       "after it"] + ANI_POINTERS_OF_2),
    ("animated without the icon flag", animated([POINTER, POINTER], flags=0), 1,
     ANI_STEPS_OF_2 + ["animation: damaged: the header does not flag the frames as icon or cursor files"]
     + ANI_POINTERS_OF_2),
    ("animated without frames", animated([], frame_list=False), 1,
     ["animated cursor, 0 frames, 0 steps", "animation: damaged: there is no frame list"]),
    ("animated miscounting its frames", animated([POINTER, POINTER], counts=(3, 2)), 1,
     ANI_STEPS_OF_2 + ["animation: damaged: the header says 3 frames, the file has 2"] + ANI_POINTERS_OF_2),
    ("animated miscounting its steps", animated([POINTER, POINTER], counts=(2, 5)), 1,
     ANI_STEPS_OF_2 + ["animation: damaged: the header says 5 steps, the file has 2"] + ANI_POINTERS_OF_2),
    ("library", library(compiled(container(SOUND), 1, 1) + compiled(POINTER, 2, 10)), 0,
     ["program or library, 2 groups", "group library_1.ico: icon, 3 images", "image 1: 16x16 32 bits DIB: ok",
      "image 2: 32x32 8 bits DIB: ok", "image 3: 256x256 32 bits PNG: ok"] + SOUND_SHOWN
     + ["group library_2.cur: cursor, 1 image", "image 1: 32x32 1 bits DIB: ok"]),
    ("library missing an image", library(compiled(container(SOUND), 1, 1)[1:]), 1,
     ["program or library, 1 group",
      "group library-missing-an-image_1.ico: damaged: 1 image that its record names is not in the file, and left out",
      "group library-missing-an-image_1.ico: icon, 2 images", "image 1: 32x32 8 bits DIB: ok",
      "image 2: 256x256 32 bits PNG: ok"] + shown(1, 1, 1, 1, 1, 1, 1, 1, 1, 2)),
    ("library with an image that is none", library([(3, 1, 1033, bytes(40))] + compiled(container(SOUND), 1, 1)[1:]),
     1, ["program or library, 1 group", "group library-with-an-image-that-is-none_1.ico: damaged: an image begins as "
         "neither a DIB nor a PNG image"]),
    ("library without icons", library([(16, 1, 1033, bytes(92))]), 0,
     ["program or library, no icon, cursor or animated cursor"]),
    ("animated with a damaged frame", animated([POINTER, container([(entry(16, 16, 8), dib(16, 16, 8))], kind=2)[:-1]]), 1,
     ["animated cursor, 2 frames, 2 steps", "step 1: frame 1 for 10/60 s", "step 2: frame 2 for 10/60 s",
      "frame 1: cursor, 1 image", "image 1: 32x32 1 bits DIB: ok", "frame 2: cursor, 1 image",
      "image 1: damaged: its bytes run past the end of the file"]),
]


class CheckTable(unittest.TestCase):
    def test_reports(self):
        folder = tempfile.mkdtemp(prefix="zeb-check-")
        try:
            paths = []
            for name, data, _, _ in CASES:
                suffix = ".ani" if name.startswith("animated") else ".dll" if name.startswith("library") else ".ico"
                path = os.path.join(folder, name.replace(" ", "-") + suffix)
                with open(path, "wb") as f:
                    f.write(data)
                paths.append(path)
            for (name, _, status, lines), path in zip(CASES, paths):
                with self.subTest(name):
                    code, reports = check([path])
                    self.assertEqual(code, status)
                    self.assertEqual(reports[path], lines)
                    # A file of no entries gives PK_TEST nothing to test.
                    if not lines[0].startswith(("animated cursor, 0 frames", "program or library, no")):
                        self.assertEqual(verify([path])[path] == "ok", status == 0)
            compare_with_user32(self, [p for p in paths if p.endswith(".ico")])
        finally:
            shutil.rmtree(folder)


def compare_with_user32(test, paths):
    """The shown-at lines of the check against user32's picks, for every icon among paths."""
    if not CONFIG.lookup:
        return 0
    _, reports = check(paths)
    compared = 0
    for start in range(0, len(paths), BATCH):
        batch = paths[start:start + BATCH]
        _, out = run(CONFIG.lookup, [host_path(p) for p in batch])
        lines = out.splitlines()
        depth = int(lines[0].split()[1])
        if depth != 32:
            print(f"user32 compared at no size: the screen depth here is {depth}, the check assumes 32")
            return 0
        picks, current = {}, None
        for line in lines[1:]:
            if line.startswith("file "):
                current = batch[int(line.split()[1]) - 1]
                picks[current] = []
            else:
                picks[current].append(line)
        for path in batch:
            ours = shown_lines(reports.get(path, []))
            if ours:
                test.assertEqual(ours, picks[path], path)
                compared += 1
    return compared


# Pictures of every PNG colour type and bit depth family and of every BMP depth, and a
# cursor whose images change kind in an icon, each of its own size so that all are packed.
PICTURES = {"grey.png": png(20, 20, 0), "grey16.png": png(21, 21, 0, 16), "grey-alpha.png": png(22, 22, 4),
            "palette.png": png(23, 23, 3), "palette4.png": png(24, 24, 3, 4), "palette1.png": png(25, 25, 3, 1),
            "rgb.png": png(26, 26, 2), "rgb16.png": png(27, 27, 2, 16), "rgba.png": png(28, 28),
            "rgba16.png": png(29, 29, 6, 16), "rgba256.png": png(256, 256), "1.bmp": bmp(30, 30, 1),
            "4.bmp": bmp(31, 31, 4), "8.bmp": bmp(32, 32, 8), "24.bmp": bmp(33, 33, 24), "32.bmp": bmp(34, 34, 32),
            "pointer.cur": container([(struct.pack("<BBBBHH", 35, 35, 0, 0, 2, 3), dib(35, 35, 4)),
                                      (struct.pack("<BBBBHH", 36, 36, 0, 0, 4, 5), png(36, 36, 2))], kind=2)}
# What the check may say of such a container: only what the pictures themselves are.
SOURCE_WARNINGS = {"the PNG image is not 8-bit RGBA"}


class PackedByZeb(unittest.TestCase):
    def test_draws_no_warning_of_its_own(self):
        folder = tempfile.mkdtemp(prefix="zeb-packed-")
        try:
            source = os.path.join(folder, "source")
            os.mkdir(source)
            for name, data in PICTURES.items():
                with open(os.path.join(source, name), "wb") as f:
                    f.write(data)
            with open(os.path.join(source, "first.ico"), "wb") as f:
                f.write(container([(entry(16, 16, 8), dib(16, 16, 8))]))

            def pack(container_name, names):
                target = host_path(os.path.join(folder, container_name))
                code, _ = run(CONFIG.host, [host_path(CONFIG.plugin), "pack", target, host_path(source)] + names)
                self.assertEqual(code, 0, container_name)

            # Pictures become cursor frames of a new animated cursor, icon frames after an icon.
            for name in ("packed.ico", "packed.cur", "cursors.ani"):
                pack(name, list(PICTURES))
            pack("icons.ani", ["first.ico"])
            pack("icons.ani", list(PICTURES))
            paths = [os.path.join(folder, name) for name in ("packed.ico", "packed.cur", "cursors.ani", "icons.ani")]
            status, reports = check(paths)
            for path in paths:
                with self.subTest(os.path.basename(path)):
                    lines = reports[path]
                    # The cursor brings two images, the icon of icons.ani one.
                    images = len(PICTURES) + 1 + path.endswith("icons.ani")
                    self.assertEqual(sum(1 for line in lines if line.startswith("image ")), images, lines)
                    warnings = {w for line in lines for w in re.findall(r"warning: ([^;]*)", line)}
                    self.assertEqual(warnings - SOURCE_WARNINGS, set(), lines)
            self.assertEqual(status, 0)
            self.assertEqual(verify(paths), {path: "ok" for path in paths})
            compare_with_user32(self, paths[:1])
        finally:
            shutil.rmtree(folder)


class RealIcons(unittest.TestCase):
    def test_no_false_alarms(self):
        folder = tempfile.mkdtemp(prefix="zeb-real-")
        try:
            sources = real_containers(folder)
            paths = []
            for source, containers in sources.items():
                if not containers:
                    print(f"skipped: no icons or cursors from {source}")
                paths += containers
            if not paths:
                self.skipTest("no real icons or cursors on this machine")
            _, reports = check(paths)
            images = 0
            for path in paths:
                lines = reports.get(path, [])
                self.assertTrue(lines and not lines[0].startswith(("not an", "cannot")), f"{path}: {lines[:1]}")
                damaged = [line for line in lines if ": damaged: " in line]
                self.assertEqual(damaged, [], path)
                images += sum(1 for line in lines if line.startswith("image "))
            counts = ", ".join(f"{len(found)} from {source}" for source, found in sources.items())
            print(f"checked {images} images in {len(paths)} files ({counts}): none damaged")
            verdicts = verify(paths)
            self.assertEqual({p: v for p, v in verdicts.items() if v != "ok"}, {})
            self.assertEqual(len(verdicts), len(paths))
            print(f"PK_TEST passes every image of the {len(paths)} files")
            compared = compare_with_user32(self, paths)
            if CONFIG.lookup:
                print(f"user32's picks match the check's for {compared} icons")
        finally:
            shutil.rmtree(folder)

    # Wine's own DLLs and programs: every group is rebuilt into a sound file, and the
    # plug-in's PK_TEST passes every entry of those that hold groups.
    def test_no_false_alarms_in_programs(self):
        paths = wine_programs()
        if not paths:
            self.skipTest("no Wine on this machine")
        status, reports = check(paths)
        for path in paths:
            lines = reports.get(path, [])
            self.assertTrue(lines and lines[0].startswith("program or library, "), f"{path}: {lines[:1]}")
            self.assertEqual([line for line in lines if ": damaged: " in line], [], path)
        self.assertEqual(status, 0)
        holding = [p for p in paths if not reports[p][0].startswith("program or library, no ")]
        groups = sum(1 for p in holding for line in reports[p]
                     if re.match(r"group [^:]*: (icon|cursor|animated cursor), ", line))
        self.assertGreater(groups, 0)
        print(f"checked {groups} groups in {len(holding)} of {len(paths)} programs and libraries: none damaged")
        verdicts = verify(holding)
        self.assertEqual({p: v for p, v in verdicts.items() if v != "ok"}, {})
        self.assertEqual(len(verdicts), len(holding))


def main():
    global CONFIG
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--lookup")
    parser.add_argument("--emulator")
    parser.add_argument("--windows", action="store_true")
    CONFIG, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
