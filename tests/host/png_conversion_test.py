#!/usr/bin/env python3
"""DIB images converted to PNG files by `dib_to_png` (the conversion that extraction runs),
held against ImageMagick: a table of DIB kinds, then every DIB image of every real icon
and cursor the machine has. Each PNG is decoded twice, by ImageMagick and by zlib here;
both must give ImageMagick's reading of the DIB, pixel for pixel (colours are free where
alpha is 0), and the file must not pass the size bound listed for it.

ImageMagick's icon reader reads the one-image icon as it is where it reads the kind as the
system does: an info header, no compression, rows bottom-up, sides up to 256, a mask, every
index inside the colour table, and alpha in a 32-bit image. Everything else goes through its
BMP reader, as a BMP file of the colour rows and one of the mask, with the alpha rule
applied here: a 32-bit image with any alpha keeps it, any other takes the mask. Where
ImageMagick has no reading of the system's (an index past a short colour table, which it
takes for index 0; bit fields of widths other than 5, 6 and 8, which it shifts instead of
widening) the table is made whole with black and the colours are read here.

    png_conversion_test.py --tool PATH [--emulator=COMMAND] [--windows] [unittest options]
"""

import argparse
import functools
import os
import random
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

from real_icons import real_containers

CONFIG = None
BI_RGB, BI_BITFIELDS = 0, 3
# Images per ImageMagick run.
BATCH = 60


def host_path(path):
    return "Z:" + path.replace("/", "\\") if CONFIG.windows else path


# The DIB as its header lays it out.

class Dib:
    def __init__(self, data):
        self.data = data
        self.header_bytes = struct.unpack_from("<I", data)[0]
        self.core = self.header_bytes == 12
        if self.core:
            self.width, height, _, self.bits = struct.unpack_from("<HHHH", data, 4)
            self.compression, self.colours_used = BI_RGB, 0
        else:
            self.width, height, _, self.bits, self.compression = struct.unpack_from("<iiHHI", data, 4)
            self.colours_used = struct.unpack_from("<I", data, 32)[0]
        self.top_down = height < 0
        self.rows = abs(height) // 2
        masks_behind = self.compression == BI_BITFIELDS and self.header_bytes == 40
        self.palette_at = self.header_bytes + (12 if masks_behind else 0)
        self.entry_bytes = 3 if self.core else 4
        full = 1 << self.bits if self.bits <= 8 else 0
        self.colours = min(full, self.colours_used or full)
        self.colour_at = self.palette_at + self.colours * self.entry_bytes
        self.row_bytes = (self.width * self.bits + 31) // 32 * 4
        self.mask_at = self.colour_at + self.row_bytes * self.rows
        self.mask_row_bytes = (self.width + 31) // 32 * 4
        self.has_mask = self.mask_at + self.mask_row_bytes * self.rows <= len(data)
        self.masks = self.bit_masks()

    def bit_masks(self):
        if self.compression == BI_BITFIELDS:
            count = 4 if self.header_bytes >= 56 and self.bits == 32 else 3
            masks = list(struct.unpack_from(f"<{count}I", self.data, 40)) + [0] * (4 - count)
            return masks
        if self.bits == 16:
            return [0x7C00, 0x03E0, 0x001F, 0]
        if self.bits == 32:
            return [0xFF0000, 0xFF00, 0xFF, 0xFF000000]
        return None

    def colour_rows(self):
        return self.data[self.colour_at:self.mask_at]

    def mask_rows(self):
        return self.data[self.mask_at:self.mask_at + self.mask_row_bytes * self.rows] if self.has_mask else None

    def stored_rows(self, rows, row_bytes):
        """Rows top first."""
        order = range(self.rows) if self.top_down else reversed(range(self.rows))
        return [rows[r * row_bytes:(r + 1) * row_bytes] for r in order]

    def pixel_words(self):
        size = self.bits // 8
        for row in self.stored_rows(self.colour_rows(), self.row_bytes):
            for x in range(self.width):
                yield int.from_bytes(row[x * size:(x + 1) * size], "little")

    def indices(self):
        for row in self.stored_rows(self.colour_rows(), self.row_bytes):
            for x in range(self.width):
                bit = x * self.bits
                yield (row[bit // 8] >> (8 - self.bits - bit % 8)) & ((1 << self.bits) - 1)

    @functools.cached_property
    def any_alpha(self):
        return self.bits == 32 and self.masks[3] != 0 and any(p & self.masks[3] for p in self.pixel_words())

    def field_widths(self):
        return [bin(m >> ((m & -m).bit_length() - 1)).count("1") if m else 0 for m in self.masks[:3]]


def widen(value, bits):
    if bits >= 8:
        return value >> (bits - 8)
    wide, filled = 0, 0
    while filled < 8:
        wide, filled = (wide << bits) | value, filled + bits
    return wide >> (filled - 8)


def masked_colours(dib):
    """The colours of a bit-field image, read here."""
    out = bytearray()
    for pixel in dib.pixel_words():
        for mask in dib.masks[:3]:
            shift = (mask & -mask).bit_length() - 1 if mask else 0
            bits = (mask >> shift).bit_length() if mask else 0
            out += bytes([widen((pixel & mask) >> shift, bits) if bits else 0])
        out += b"\xff"
    return bytes(out)


# Files ImageMagick reads.

def one_image_icon(dib):
    entry = struct.pack("<BBBBHHII", dib.width % 256, dib.rows % 256, 0, 0, 1, dib.bits, len(dib.data), 22)
    return struct.pack("<HHH", 0, 1, 1) + entry + dib.data


def bmp_file(info, pixels):
    offset = 14 + len(info)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + pixels


def colour_bmp(dib):
    """The colour rows as a BMP file; a short colour table made whole with black."""
    height = -dib.rows if dib.top_down else dib.rows
    if dib.core:
        info = struct.pack("<IHHHH", 12, dib.width, dib.rows, 1, dib.bits)
    elif dib.compression == BI_BITFIELDS:
        info = bytearray(dib.data[:dib.palette_at])
        struct.pack_into("<i", info, 8, height)
        info = bytes(info)
    else:
        # The larger headers add nothing the rows need, and ImageMagick takes their zero
        # alpha mask for no alpha.
        info = struct.pack("<IiiHHIIiiII", 40, dib.width, height, 1, dib.bits, BI_RGB, 0, 0, 0, 0, 0)
    palette = b""
    if dib.bits <= 8:
        palette = dib.data[dib.palette_at:dib.colour_at]
        palette += bytes(((1 << dib.bits) - dib.colours) * dib.entry_bytes)
    return bmp_file(info + palette, dib.colour_rows())


def mask_bmp(dib):
    height = -dib.rows if dib.top_down else dib.rows
    info = struct.pack("<IiiHHIIiiII", 40, dib.width, height, 1, 1, BI_RGB, 0, 0, 0, 0, 0)
    return bmp_file(info + bytes([0, 0, 0, 0, 255, 255, 255, 0]), dib.mask_rows())


def icon_reader_fits(dib):
    """Whether ImageMagick's icon reader reads this kind as the system does."""
    if dib.header_bytes != 40 or dib.compression != BI_RGB or dib.top_down or not dib.has_mask:
        return False
    if dib.bits not in (1, 4, 8, 24, 32) or dib.width > 256 or dib.rows > 256:
        return False
    if dib.bits == 32:
        return dib.any_alpha
    return dib.bits > 8 or all(i < dib.colours for i in dib.indices())


def magick_rgba(paths, sizes, channels="RGBA"):
    """ImageMagick's pixels of each file, in runs of BATCH files."""
    out = []
    for start in range(0, len(paths), BATCH):
        batch, expected = paths[start:start + BATCH], sizes[start:start + BATCH]
        done = subprocess.run(["convert"] + batch + ["-depth", "8", f"{channels}:-"], capture_output=True)
        data, at = done.stdout, 0
        if len(data) != sum(expected):
            raise AssertionError(f"ImageMagick read {len(data)} bytes of {batch}: {done.stderr.decode()[-300:]}")
        for size in expected:
            out.append(data[at:at + size])
            at += size
    return out


class Reference:
    """ImageMagick's readings of many DIB images, taken in a few runs."""

    def __init__(self, folder):
        self.folder = folder
        self.jobs = []

    def add(self, name, dib):
        job = {"dib": dib, "name": name}
        pixels = dib.width * dib.rows
        if icon_reader_fits(dib):
            job["icon"] = self.write(name + ".ico", one_image_icon(dib)), pixels * 4
        else:
            narrow = dib.masks is not None and any(w not in (5, 6, 8) for w in dib.field_widths())
            if not narrow:
                job["colour"] = self.write(name + ".colour.bmp", colour_bmp(dib)), pixels * 4
            if dib.has_mask and not dib.any_alpha:
                job["mask"] = self.write(name + ".mask.bmp", mask_bmp(dib)), pixels
        self.jobs.append(job)

    def write(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def read(self):
        """{name: RGBA rows, top first}."""
        for key, channels in (("icon", "RGBA"), ("colour", "RGBA"), ("mask", "gray")):
            listed = [job for job in self.jobs if key in job]
            read = magick_rgba([job[key][0] for job in listed], [job[key][1] for job in listed], channels)
            for job, pixels in zip(listed, read):
                job[key + " pixels"] = pixels
        return {job["name"]: self.combine(job) for job in self.jobs}

    @staticmethod
    def combine(job):
        if "icon" in job:
            return job["icon pixels"]
        dib = job["dib"]
        rgba = bytearray(job["colour pixels"] if "colour" in job else masked_colours(dib))
        if dib.bits <= 8:
            # ImageMagick leaves a BMP palette's fourth byte out; so does the system.
            rgba[3::4] = b"\xff" * (len(rgba) // 4)
        if not dib.any_alpha:
            rgba[3::4] = b"\xff" * (len(rgba) // 4)
            if "mask" in job:
                rgba[3::4] = bytes(0 if g else 255 for g in job["mask pixels"])
        return bytes(rgba)


# The PNG files made.

def inflated_png(data):
    """The RGBA rows of an 8-bit RGBA PNG, read with zlib here: (width, height, rows)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    at, chunks = 8, []
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        crc = struct.unpack_from(">I", data, at + 8 + length)[0]
        assert crc == zlib.crc32(kind + body), f"the CRC of a {kind} chunk"
        chunks.append((kind, body))
        at += 12 + length
    assert chunks[0][0] == b"IHDR" and chunks[-1] == (b"IEND", b""), [k for k, _ in chunks]
    width, height, depth, colour, compression, filters, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    assert (depth, colour, compression, filters, interlace) == (8, 6, 0, 0, 0)
    stream = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride = width * 4
    assert len(stream) == height * (stride + 1)
    rows, previous = bytearray(), bytearray(stride)
    for y in range(height):
        kind, line = stream[y * (stride + 1)], bytearray(stream[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride if kind != 0 else 0):
            left = line[i - 4] if i >= 4 else 0
            up, corner = previous[i], previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
            else:
                assert kind == 0, f"filter type {kind}"
        rows += line
        previous = line
    return width, height, bytes(rows)


def differing_pixels(ours, reference):
    """Pixels whose alpha differs, or whose colour does where alpha is not 0."""
    if ours == reference:
        return []
    return [i // 4 for i in range(0, len(reference), 4)
            if ours[i + 3] != reference[i + 3] or (reference[i + 3] != 0 and ours[i:i + 3] != reference[i:i + 3])]


def convert_all(folder, dibs):
    """Runs the tool over {name: Dib}: {name: (verdict, PNG bytes, bound)}."""
    jobs, lines = [], []
    for name, dib in dibs.items():
        source = os.path.join(folder, name + ".source")
        with open(source, "wb") as f:
            f.write(one_image_icon(dib))
        jobs.append((name, os.path.join(folder, name + ".png")))
        lines.append(f"{host_path(source)}\t22\t{len(dib.data)}\t{host_path(jobs[-1][1])}")
    list_file = os.path.join(folder, "jobs.txt")
    with open(list_file, "w") as f:
        f.write("\n".join(lines) + "\n")
    command = shlex.split(CONFIG.emulator or "") + [CONFIG.tool, host_path(list_file)]
    done = subprocess.run(command, capture_output=True, timeout=600)
    verdicts = done.stdout.decode().splitlines()
    assert len(verdicts) == len(jobs), done.stderr.decode()[-500:]
    results = {}
    for (name, png), verdict in zip(jobs, verdicts):
        fields = verdict.split("\t")
        data = None
        if fields[0] == "ok":
            with open(png, "rb") as f:
                data = f.read()
        results[name] = (fields[0], data, int(fields[2]) if fields[0] == "ok" else None)
    return results


def hold_against_references(folder, images):
    """Converts every image of {name: DIB bytes} and compares: ({name: problem} for those
    that fail, how many ImageMagick's icon reader read as they are)."""
    dibs = {name: Dib(data) for name, data in images.items()}
    results = convert_all(folder, dibs)
    reference = Reference(folder)
    for name, dib in dibs.items():
        reference.add(name, dib)
    expected = reference.read()
    made = [name for name in images if results[name][0] == "ok"]
    magick = dict(zip(made, magick_rgba([os.path.join(folder, n + ".png") for n in made],
                                        [len(expected[n]) for n in made])))
    problems = {}
    for name in images:
        verdict, png, bound = results[name]
        if verdict != "ok":
            problems[name] = verdict
            continue
        dib = dibs[name]
        width, height, rows = inflated_png(png)
        if (width, height) != (dib.width, dib.rows):
            problems[name] = f"{width}x{height} instead of {dib.width}x{dib.rows}"
        elif rows != magick[name]:
            problems[name] = "ImageMagick reads the PNG otherwise than zlib does"
        elif differing_pixels(rows, expected[name]):
            problems[name] = f"pixels {differing_pixels(rows, expected[name])[:8]} differ"
        elif len(png) > bound:
            problems[name] = f"{len(png)} bytes, above the bound of {bound}"
    return problems, sum(1 for job in reference.jobs if "icon" in job)


# The table of kinds.

def dib(width, height, bits, pixels, palette=None, colours_used=0, compression=BI_RGB, masks=(), mask=None,
        header_bytes=40, top_down=False):
    """A DIB: `pixels` the stored colour rows (bottom row first unless top-down) before
    padding, `mask` the mask rows likewise (None: no mask)."""
    def padded(rows, row_bytes):
        return b"".join(r + bytes(row_bytes - len(r)) for r in rows)

    stored_height = -2 * height if top_down else 2 * height
    if header_bytes == 12:
        head = struct.pack("<IHHHH", 12, width, stored_height, 1, bits)
    else:
        head = struct.pack("<IiiHHIIiiII", header_bytes, width, stored_height, 1, bits, compression, 0, 0, 0,
                           colours_used, 0)
        head += b"".join(struct.pack("<I", m) for m in masks) if header_bytes > 40 else b""
        head += bytes(header_bytes - len(head))
        head += b"".join(struct.pack("<I", m) for m in masks) if header_bytes == 40 else b""
    row_bytes = (width * bits + 31) // 32 * 4
    data = head + (palette or b"") + padded(pixels, row_bytes)
    if mask is not None:
        data += padded(mask, (width + 31) // 32 * 4)
    return data


def packed_rows(values, width, bits):
    """Rows of pixel values (indices, or words of `bits` bits) as bytes."""
    rows = []
    for row in values:
        if bits >= 8:
            rows.append(b"".join(v.to_bytes(bits // 8, "little") for v in row))
        else:
            acc = bytearray((width * bits + 7) // 8)
            for x, v in enumerate(row):
                acc[x * bits // 8] |= v << (8 - bits - x * bits % 8)
            rows.append(bytes(acc))
    return rows


def holes(width, height, seed):
    """A mask of scattered holes, as rows of bits."""
    rng = random.Random(seed)
    return packed_rows([[int(rng.random() < 0.3) for _ in range(width)] for _ in range(height)], width, 1)


def kind_table():
    rng = random.Random(25)
    noise = lambda n: bytes(rng.randrange(256) for _ in range(n))
    values = lambda width, height, top: [[rng.randrange(top) for _ in range(width)] for _ in range(height)]
    gradient = lambda width, height: [[(x * 255 // max(1, width - 1)) | ((y * 7) << 8) | (0x40 << 16)
                                       for x in range(width)] for y in range(height)]
    argb = lambda rows, alpha: [[v | (alpha(x, y) << 24) for x, v in enumerate(row)] for y, row in enumerate(rows)]

    def palette_image(width, height, bits, colours_used=0, top=None):
        colours = colours_used or 1 << bits
        return dib(width, height, bits, packed_rows(values(width, height, top or 1 << bits), width, bits),
                   palette=noise(4 * colours), colours_used=colours_used, mask=holes(width, height, bits))

    def words(width, height, bits, **fields):
        return dib(width, height, bits, packed_rows(values(width, height, 1 << bits), width, bits), **fields)

    return {
        "1-bit, 13 wide": palette_image(13, 9, 1),
        "1-bit, 300 wide": palette_image(300, 3, 1),
        "4-bit, 7 wide": palette_image(7, 5, 4),
        "4-bit, 3 of 16 colours": palette_image(21, 6, 4, colours_used=3),
        "8-bit, 33 wide": palette_image(33, 17, 8),
        "8-bit, 5 of 256 colours": palette_image(34, 4, 8, colours_used=5, top=12),
        "8-bit, core header": dib(10, 3, 8, packed_rows(values(10, 3, 256), 10, 8), palette=noise(3 * 256),
                                  header_bytes=12, mask=holes(10, 3, 12)),
        "16-bit 5-5-5": words(9, 7, 16, mask=holes(9, 7, 16)),
        "16-bit 5-6-5 bit fields": words(11, 6, 16, compression=BI_BITFIELDS, masks=(0xF800, 0x07E0, 0x001F),
                                         mask=holes(11, 6, 565)),
        "16-bit 4-4-4 bit fields": words(5, 5, 16, compression=BI_BITFIELDS, masks=(0x0F00, 0x00F0, 0x000F),
                                         mask=holes(5, 5, 444)),
        "24-bit, 5 wide": dib(5, 4, 24, [noise(15) for _ in range(4)], mask=holes(5, 4, 24)),
        "24-bit, top-down": dib(6, 5, 24, [noise(18) for _ in range(5)], mask=holes(6, 5, 25), top_down=True),
        "24-bit noise, 300 by 230": dib(300, 230, 24, [noise(900) for _ in range(230)], mask=holes(300, 230, 3)),
        "24-bit, no mask": dib(7, 3, 24, [noise(21) for _ in range(3)]),
        "32-bit with alpha": dib(48, 48, 32, packed_rows(argb(gradient(48, 48), lambda x, y: (x * 5 + y) % 256),
                                                         48, 32), mask=holes(48, 48, 32)),
        "32-bit with alpha, 256 wide": dib(256, 256, 32, packed_rows(
            argb(gradient(256, 256), lambda x, y: 0 if (x + y) % 9 == 0 else 200), 256, 32), mask=holes(256, 256, 1)),
        "32-bit without alpha": dib(17, 9, 32, packed_rows(gradient(17, 9), 17, 32), mask=holes(17, 9, 33)),
        "32-bit bit fields with alpha": dib(12, 4, 32, packed_rows(argb(gradient(12, 4), lambda x, y: 17 * x), 12, 32),
                                            compression=BI_BITFIELDS, header_bytes=124,
                                            masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000), mask=holes(12, 4, 5)),
        "32-bit bit fields, no alpha field": dib(12, 4, 32, packed_rows(argb(gradient(12, 4), lambda x, y: 9), 12, 32),
                                                 compression=BI_BITFIELDS, masks=(0xFF0000, 0xFF00, 0xFF),
                                                 mask=holes(12, 4, 6)),
    }


class DibKinds(unittest.TestCase):
    def test_each_kind_converts_to_its_pixels(self):
        folder = tempfile.mkdtemp(prefix="zeb-png-")
        try:
            images = {name.replace(" ", "_").replace(",", ""): data for name, data in kind_table().items()}
            problems, as_icons = hold_against_references(folder, images)
            self.assertEqual(problems, {})
            print(f"{len(images)} kinds of DIB image convert to their pixels ({as_icons} read as icons)")
        finally:
            shutil.rmtree(folder)


class RealIcons(unittest.TestCase):
    def test_every_dib_image_converts_to_its_pixels(self):
        folder = tempfile.mkdtemp(prefix="zeb-png-real-")
        try:
            found = [path for paths in real_containers(folder).values() for path in paths]
            images = {}
            for path in found:
                with open(path, "rb") as f:
                    data = f.read()
                count = struct.unpack_from("<H", data, 4)[0]
                for i in range(count):
                    if 22 + 16 * i > len(data):
                        break
                    size, offset = struct.unpack_from("<II", data, 14 + 16 * i)
                    image = data[offset:offset + size]
                    if len(image) == size and image[:4] != b"\x89PNG":
                        images[f"image{len(images)}"] = image
            if not images:
                self.skipTest("no real icons or cursors on this machine")
            problems, as_icons = hold_against_references(folder, images)
            self.assertEqual(problems, {})
            print(f"all {len(images)} DIB images of {len(found)} real icons and cursors convert to their pixels "
                  f"({as_icons} read as icons)")
        finally:
            shutil.rmtree(folder)


def main():
    global CONFIG
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--emulator")
    parser.add_argument("--windows", action="store_true")
    CONFIG, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
