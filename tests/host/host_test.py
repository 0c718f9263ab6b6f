#!/usr/bin/env python3
"""Drives a built plug-in through the built wcxhost, as a file manager would.

The fixtures are real icons and cursors made by ImageMagick and icotool in a temporary
folder; what the plug-in lists is checked against icotool's own reading of each file.

    host_test.py --host PATH --plugin PATH --stub PATH [--emulator=COMMAND] [--windows]
                 [--judge PATH --display PATH] [unittest options]

--emulator runs the host (cmake/wine-run for the Windows builds, qemu for ARM). With
--windows the host is a Windows program, and every path handed to it is given in its
Windows form (Z:\\...). --judge names a Windows program that loads packed containers as
the system does, run with a display by --display.
"""

import argparse
import copy
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

CONFIG = None  # the parsed command line
FIX = None  # the fixtures, made once

APIS = ("wide", "ex", "narrow")
OPEN_CALL = {"wide": "OpenArchiveW", "ex": "OpenArchive", "narrow": "OpenArchive"}
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# An odd second, so that the 2-second steps of a DOS time show.
CONTAINER_MTIME = 1614834367
# A zone with a half-hour offset and no summer time: a time shown in UTC, or an offset
# applied twice, cannot pass for local time.
TEST_TZ = "XYZ-5:30"


def is_windows_build():
    return CONFIG.windows


def host_path(path):
    """A path as the host takes it: Wine maps the Unix root to drive Z:."""
    if is_windows_build():
        return "Z:" + path.replace("/", "\\")
    return path


def base_name(path):
    return re.split(r"[\\/]", path)[-1]


def run_host(*arguments, plugin=None, options=(), ini="root-only"):
    """Runs wcxhost OPTIONS PLUGIN ARGUMENTS...; returns (exit status, stdout, stderr).

    `ini` is the settings file handed to the plug-in: by default one that turns the png
    folder off, so that listings hold the container's own entries; None hands none."""
    if ini == "root-only":
        ini = FIX.path("root-only.ini")
    settings = [f"--ini={host_path(ini)}"] if ini else []
    command = shlex.split(CONFIG.emulator or "")
    command += [CONFIG.host, *options, *settings, host_path(plugin or CONFIG.plugin), *arguments]
    # Files, not pipes: Wine's server and services inherit them, and a pipe would stay open
    # until they exit, seconds after the host has.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        done = subprocess.run(command, stdout=out, stderr=err, timeout=300)
        out.seek(0)
        err.seek(0)
        return done.returncode, out.read().decode("utf-8"), err.read().decode("utf-8", "replace")


def run_tool(*command):
    subprocess.run(command, check=True, capture_output=True)


class Image:
    """One image of a container, as icotool and the directory describe it."""

    def __init__(self, kind, width, height, bits, size, offset, is_png, hotspot=None, dir_bytes=b"", data=b""):
        self.kind, self.width, self.height, self.bits = kind, width, height, bits
        self.size, self.offset, self.is_png = size, offset, is_png
        # A cursor's hotspot as icotool reads it; the first 8 directory bytes and the data as stored.
        self.hotspot, self.dir_bytes, self.data = hotspot, dir_bytes, data


def read_images(path):
    """The images of a container: sizes and bytes from the directory, the rest from icotool -l."""
    listed = subprocess.run(["icotool", "-l", path], check=True, capture_output=True, text=True).stdout
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<H", data, 4)[0]
    images = []
    for index, line in enumerate(listed.splitlines()):
        fields = dict(re.findall(r"--([a-z-]+)=(\d+)", line))
        size, offset = struct.unpack_from("<II", data, 6 + 16 * index + 8)
        kind = "cur" if line.startswith("--cursor") else "ico"
        hotspot = (int(fields["hotspot-x"]), int(fields["hotspot-y"])) if kind == "cur" else None
        entry = 6 + 16 * index
        images.append(Image(kind, int(fields["width"]), int(fields["height"]), int(fields["bit-depth"]), size,
                            offset, data[offset:offset + 8] == PNG_SIGNATURE, hotspot, data[entry:entry + 8],
                            data[offset:offset + size]))
    assert len(images) == count, f"icotool lists {len(images)} images of {count} in {path}"
    return images


def expected_entries(base, images, dib_extension):
    """(name, pack size, unpacked size) of the images of a container, in their order."""
    result, png_ordinal = [], 0
    for image in images:
        if image.is_png:
            name = f"{base}_{image.width}x{image.height}_{image.bits}bit_{png_ordinal}.png"
            png_ordinal += 1
            unpacked = image.size
        else:
            name = f"{base}_{image.width}x{image.height}_{image.bits}bit.{dib_extension}"
            unpacked = image.size + 22
        result.append((name, image.size, unpacked))
    return result


def expected_listing(path):
    """The lines that `list` should print for the container."""
    base = os.path.splitext(os.path.basename(path))[0]
    shown = time.localtime(CONTAINER_MTIME)
    second = shown.tm_sec - shown.tm_sec % 2 if is_windows_build() else shown.tm_sec
    stamp = time.strftime("%Y-%m-%d %H:%M:", shown) + f"{second:02d}"
    images = read_images(path)
    kind = images[0].kind if images else "ico"
    return [f"{name}\t{pack}\t{unpacked}\t{stamp}" for name, pack, unpacked in expected_entries(base, images, kind)]


class Fixtures:
    """Icons and cursors made by other programs, plus files that are not containers."""

    def __init__(self, folder):
        self.folder = folder
        p = self.path
        with open(p("root-only.ini"), "w") as f:
            f.write("[ZEB]\nPngFolder=0\n")
        # Pictures to make containers of. PNG32 keeps them RGBA, so that icotool and the
        # plug-in agree on the depth of a PNG image.
        run_tool("convert", "-size", "256x256", "gradient:red-blue", "(", "-size", "256x256",
                 "radial-gradient:white-black", ")", "-alpha", "off", "-compose", "copy_opacity", "-composite",
                 "PNG32:" + p("rgba256.png"))
        for size in (32, 64):
            run_tool("convert", p("rgba256.png"), "-resize", f"{size}x{size}", "PNG32:" + p(f"rgba{size}.png"))
        run_tool("convert", "-size", "48x48", "gradient:yellow-green", "-colors", "200", "PNG8:" + p("pal48.png"))
        run_tool("convert", "-size", "16x16", "gradient:red-blue", "-colors", "12", "PNG8:" + p("pal16.png"))
        run_tool("convert", "-size", "24x24", "pattern:checkerboard", "-colors", "2", "PNG8:" + p("mono24.png"))

        # ImageMagick stores the 256-pixel size PNG-compressed, the others as DIBs.
        run_tool("convert", p("rgba256.png"), "-define", "icon:auto-resize=256,48,32,16", p("magick.ico"))
        # icotool writes DIBs of the depths asked for, and a PNG image stored raw.
        run_tool("icotool", "-c", "-o", p("tools.ico"), "-b", "32", p("rgba32.png"), "-b", "8", p("pal48.png"), "-b",
                 "4", p("pal16.png"), "-b", "1", p("mono24.png"), "--raw=" + p("rgba64.png"), "--raw=" + p("rgba32.png"))
        # icotool 0.32 sets a hotspot for the files that follow it: one for each image here.
        run_tool("icotool", "-c", "--cursor", "-o", p("pointer.cur"), "--hotspot-x=5", "--hotspot-y=7",
                 p("rgba32.png"), "--hotspot-x=3", "--hotspot-y=2", p("pal16.png"))
        # A 256-pixel DIB between two small ones: its data takes five chunks of a copy.
        run_tool("icotool", "-c", "-o", p("large.ico"), "-b", "4", p("pal16.png"), "-b", "32", p("rgba256.png"),
                 "-b", "8", p("pal48.png"))
        # One-image icons to pack: a 32-bit 32-pixel image unlike that of tools.ico, and one
        # of 256 pixels that takes five chunks of a copy.
        run_tool("convert", p("rgba256.png"), "-flip", "-resize", "32x32", "PNG32:" + p("flip32.png"))
        run_tool("icotool", "-c", "-o", p("other32.ico"), "-b", "32", p("flip32.png"))
        run_tool("icotool", "-c", "-o", p("huge.ico"), "-b", "32", p("rgba256.png"))
        shutil.copy(p("tools.ico"), p("ikon-é日.ico"))
        self.containers = ["magick.ico", "tools.ico", "pointer.cur", "ikon-é日.ico"]
        for name in self.containers:
            os.utime(p(name), (CONTAINER_MTIME, CONTAINER_MTIME))

        # Not containers: a PNG file, and a file one byte short of a container's head.
        shutil.copy(p("rgba32.png"), p("plain.png"))
        with open(p("tools.ico"), "rb") as f, open(p("short21.bin"), "wb") as out:
            out.write(f.read(21))
        # PNG and BMP files to pack, of sizes and depths that differ from one another.
        for size in (16, 48):
            run_tool("convert", p("rgba256.png"), "-resize", f"{size}x{size}", "PNG32:" + p(f"rgba{size}.png"))
        run_tool("convert", "-size", "40x40", "gradient:red-blue", "PNG24:" + p("rgb40.png"))
        run_tool("convert", "-size", "24x24", "gradient:white-black", "-type", "Grayscale", "-depth", "8",
                 "PNG:" + p("grey24.png"))
        run_tool("convert", "-size", "20x20", "gradient:red-blue", "-type", "TrueColor", "BMP3:" + p("true20.bmp"))
        run_tool("convert", p("rgba256.png"), "-resize", "36x36", "BMP:" + p("alpha36.bmp"))
        run_tool("convert", "-size", "28x28", "gradient:red-blue", "-colors", "100", "-type", "Palette", "-compress",
                 "None", "BMP3:" + p("pal28.bmp"))
        run_tool("convert", "-size", "12x12", "gradient:green-blue", "-type", "TrueColor", "BMP3:" + p("up12.bmp"))
        write_top_down(p("up12.bmp"), p("down12.bmp"))
        self.pictures = ["rgba16.png", "rgba32.png", "rgba48.png", "rgba64.png", "rgba256.png", "rgb40.png",
                         "grey24.png", "pal48.png", "true20.bmp", "alpha36.bmp", "pal28.bmp", "down12.bmp"]
        # Nothing to pack: a PNG cut within its IHDR, BMP files that icons cannot hold.
        with open(p("rgba32.png"), "rb") as f, open(p("cut.png"), "wb") as out:
            out.write(f.read(30))
        run_tool("convert", p("pal16.png"), "-type", "Palette", "-compress", "RLE", "BMP3:" + p("rle.bmp"))
        run_tool("convert", "-size", "16x16", "gradient:red-blue", "-define", "bmp:subtype=RGB565", "BMP:" + p("rgb565.bmp"))
        run_tool("convert", "-size", "300x20", "xc:red", "BMP3:" + p("wide300.bmp"))
        self.check_made_as_meant()

    def path(self, name):
        return os.path.join(self.folder, name)

    def check_made_as_meant(self):
        png = [image.is_png for image in read_images(self.path("magick.ico"))]
        assert png == [True, False, False, False], f"ImageMagick's icon is not as expected: PNG {png}"
        depths = [(image.bits, image.is_png) for image in read_images(self.path("tools.ico"))]
        assert depths == [(32, False), (8, False), (4, False), (1, False), (32, True), (32, True)], f"icotool made {depths}"
        hotspots = [image.hotspot for image in read_images(self.path("pointer.cur"))]
        assert hotspots == [(5, 7), (3, 2)], f"icotool's cursor has the hotspots {hotspots}"
        png_types = [read_file(self.path(name))[25] for name in ("rgb40.png", "grey24.png", "pal48.png")]
        assert png_types == [2, 0, 3], f"ImageMagick made PNG files of the colour types {png_types}"
        bmps = {"rle.bmp": (8, 1), "rgb565.bmp": (16, 3), "wide300.bmp": (24, 0), "true20.bmp": (24, 0),
                "alpha36.bmp": (32, 3), "pal28.bmp": (8, 0)}
        for name, (bits, compression) in bmps.items():
            made = struct.unpack_from("<HI", read_file(self.path(name)), 28)
            assert made == (bits, compression), f"ImageMagick made {name} of (bits, compression) {made}"


def write_top_down(path, out):
    """A copy of a bottom-up BMP file with its rows stored top-down, as ImageMagick cannot."""
    data = bytearray(read_file(path))
    pixels, height = struct.unpack_from("<I", data, 10)[0], struct.unpack_from("<i", data, 22)[0]
    row = (len(data) - pixels) // height
    rows = [data[pixels + row * i:pixels + row * (i + 1)] for i in range(height)]
    struct.pack_into("<i", data, 22, -height)
    data[pixels:] = b"".join(reversed(rows))
    with open(out, "wb") as f:
        f.write(data)


def container_type(path):
    return struct.unpack_from("<H", read_file(path), 2)[0]


def container_bytes(kind, images):
    """A container as the plug-in writes one: the directory, then the images back to back."""
    if not images:
        # No images: the header, and the directory's end where a first image's offset would be.
        return struct.pack("<HHH", 0, kind, 0) + bytes(12) + struct.pack("<I", 6)
    offset = 6 + 16 * len(images)
    head, data = struct.pack("<HHH", 0, kind, len(images)), b""
    for image in images:
        head += image.dir_bytes + struct.pack("<II", len(image.data), offset + len(data))
        data += image.data
    return head + data


def leftovers(folder):
    """Temporary files of the plug-in (Wine keeps three letters of the prefix)."""
    return [name for name in os.listdir(folder) if name.upper().startswith("ZEB")]


def copied_fixture(name, label):
    """A copy of a fixture, times kept, alone in a fresh folder."""
    path = os.path.join(new_folder(label), name)
    shutil.copy2(FIX.path(name), path)
    return path


def progress_calls(err):
    """The callbacks that --progress printed, as (name, size)."""
    calls = []
    for line in err.splitlines():
        if line.startswith("progress\t"):
            _, name, size = line.split("\t")
            calls.append((name, int(size)))
    return calls


def chunk_sizes(size):
    """The pieces in which the plug-in copies an image."""
    return [min(65536, size - done) for done in range(0, size, 65536)]


def arguments_for(api):
    return ["--api=" + api]


def entries(lines):
    """Listing lines as (name, pack size, unpacked size)."""
    result = []
    for line in lines:
        name, pack, unpacked, _ = line.split("\t")
        result.append((name, int(pack), int(unpacked)))
    return result


class ListingTest(unittest.TestCase):
    def test_caps(self):
        for api in APIS:
            with self.subTest(api=api):
                self.assertEqual(run_host("caps", options=arguments_for(api)), (0, "223\n", ""))

    def test_recognises_containers_by_content(self):
        cases = [(name, "yes") for name in FIX.containers] + [("plain.png", "no"), ("short21.bin", "no"), (".", "no")]
        for api in ("wide", "narrow"):
            for name, answer in cases:
                if api == "narrow" and not name.isascii() and is_windows_build():
                    continue  # the ANSI code page may lack the characters
                with self.subTest(api=api, file=name):
                    status, out, err = run_host("test", host_path(FIX.path(name)), options=arguments_for(api))
                    self.assertEqual((status, out), (0, answer + "\n"), err)

    def test_lists_what_icotool_sees(self):
        for name in FIX.containers:
            expected = expected_listing(FIX.path(name))
            for api in APIS:
                if api != "wide" and not name.isascii() and is_windows_build():
                    continue
                with self.subTest(file=name, api=api):
                    status, out, err = run_host("list", host_path(FIX.path(name)), options=arguments_for(api))
                    self.assertEqual(status, 0, err)
                    self.assertEqual(out.splitlines(), expected)

    def test_open_failures(self):
        cases = [
            ("missing.ico", 15, "E_EOPEN (15)"),
            ("plain.png", 14, "E_UNKNOWN_FORMAT (14)"),
            ("short21.bin", 14, "E_UNKNOWN_FORMAT (14)"),
        ]
        for api in APIS:
            for name, code, shown in cases:
                with self.subTest(api=api, file=name):
                    status, out, err = run_host("list", host_path(FIX.path(name)), options=arguments_for(api))
                    self.assertEqual((status, out), (code, ""))
                    self.assertIn(f"{OPEN_CALL[api]}: {shown}", err)


def new_folder(label):
    """A fresh folder among the fixtures, so that each case sees only its own files."""
    return tempfile.mkdtemp(prefix=label + "-", dir=FIX.folder)


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


# An entry name ends in the image's width, height and depth (and a PNG ordinal).
ENTRY_NAME = re.compile(r"_(\d+)x(\d+)_(\d+)bit(?:_\d+)?\.(ico|cur|png)$")


def png_format(path):
    """ImageMagick's reading of a PNG file: (format, width, height)."""
    shown = subprocess.run(["identify", "-format", "%m %w %h\n", path], check=True, capture_output=True,
                           text=True).stdout.split()
    return shown[0], int(shown[1]), int(shown[2])


class ExtractionTest(unittest.TestCase):
    def destination(self, label):
        return new_folder(label)

    def check_extracted(self, container, folder, name, image):
        """One extracted entry against the image it came from, as other programs read both."""
        path = os.path.join(folder, name)
        written = read_file(path)
        width, height, bits, extension = ENTRY_NAME.search(name).groups()
        shown = (int(width), int(height), int(bits))
        self.assertEqual(os.stat(path).st_mtime, CONTAINER_MTIME, name)
        if image.is_png:
            self.assertEqual(extension, "png")
            self.assertEqual(written, image.data, name)
            self.assertEqual(png_format(path), ("PNG", *shown[:2]), name)
            return
        self.assertEqual(extension, image.kind, name)
        self.assertEqual(written[22:], image.data, name)
        (alone,) = read_images(path)
        self.assertEqual((alone.kind, alone.width, alone.height, alone.bits), (image.kind, *shown), name)
        self.assertEqual(alone.hotspot, image.hotspot, name)
        self.assertEqual(alone.dir_bytes, image.dir_bytes, name)

    def test_extracts_every_entry(self):
        for api in APIS:
            for name in ("magick.ico", "tools.ico", "pointer.cur"):
                with self.subTest(api=api, file=name):
                    out_folder = self.destination("all")
                    status, _, err = run_host("extract", host_path(FIX.path(name)), host_path(out_folder),
                                              options=arguments_for(api))
                    self.assertEqual(status, 0, err)
                    listed = entries(expected_listing(FIX.path(name)))
                    self.assertEqual(sorted(os.listdir(out_folder)), sorted(entry[0] for entry in listed))
                    for (entry, _, unpacked), image in zip(listed, read_images(FIX.path(name))):
                        self.assertEqual(os.path.getsize(os.path.join(out_folder, entry)), unpacked, entry)
                        self.check_extracted(name, out_folder, entry, image)

    def test_extracts_named_entries_only(self):
        listed = entries(expected_listing(FIX.path("tools.ico")))
        wanted = [listed[1][0], listed[4][0]]
        out_folder = self.destination("named")
        status, _, err = run_host("extract", host_path(FIX.path("tools.ico")), host_path(out_folder), *wanted)
        self.assertEqual(status, 0, err)
        self.assertEqual(sorted(os.listdir(out_folder)), sorted(wanted))

    def test_unknown_entry_name_is_a_host_error(self):
        status, _, err = run_host("extract", host_path(FIX.path("tools.ico")), host_path(self.destination("unknown")),
                                  "nothing_1x1_1bit.ico")
        self.assertEqual(status, 100)
        self.assertIn("nothing_1x1_1bit.ico", err)

    def test_progress_reports_every_byte_under_the_target_name(self):
        listed = entries(expected_listing(FIX.path("magick.ico")))
        for api in APIS:
            with self.subTest(api=api):
                out_folder = self.destination("progress")
                status, _, err = run_host("extract", host_path(FIX.path("magick.ico")), host_path(out_folder),
                                          options=arguments_for(api) + ["--progress"])
                self.assertEqual(status, 0, err)
                reported = {}
                for line in err.splitlines():
                    if line.startswith("progress\t"):
                        _, name, size = line.split("\t")
                        reported[base_name(name)] = reported.get(base_name(name), 0) + int(size)
                self.assertEqual(reported, {name: pack for name, pack, _ in listed})

    def test_cancel_at_first_callback(self):
        first = entries(expected_listing(FIX.path("magick.ico")))[0][0]
        for api in APIS:
            with self.subTest(api=api):
                out_folder = self.destination("cancel")
                container = host_path(FIX.path("magick.ico"))
                status, _, err = run_host("extract", container, host_path(out_folder),
                                          options=arguments_for(api) + ["--cancel-at=1"])
                self.assertEqual(status, 21)
                # The failure line says which file and which entry.
                self.assertIn(f"wcxhost: {container}: {first}: ProcessFile", err)
                self.assertIn("E_EABORTED (21)", err)
                self.assertEqual(os.listdir(out_folder), [])


# Deletion and packing take text in one of two forms: --api=ex uses the narrow calls as
# --api=narrow does.
EDIT_APIS = ("wide", "narrow")
DELETE_CALL = {"wide": "DeleteFilesW", "narrow": "DeleteFiles"}
PACK_CALL = {"wide": "PackFilesW", "narrow": "PackFiles"}


class DeletionTest(unittest.TestCase):
    def delete(self, path, *names, api="wide", options=()):
        return run_host("delete", host_path(path), *names, options=arguments_for(api) + list(options))

    def test_deletes_matching_entries(self):
        cases = [
            ("a named PNG entry, whose ordinal the later PNG takes", "tools.ico", ["tools_64x64_32bit_0.png"], {4}),
            ("a prefix and *.*, in another case", "tools.ico", ["TOOLS_32X32*.*"], {0, 5}),
            ("the second name of the list; hotspots kept", "pointer.cur", ["nothing.cur", "POINTER_32x32_32BIT.CUR"],
             {0}),
            ("*.* leaves a container of no images, which opens", "magick.ico", ["*.*"], {0, 1, 2, 3}),
        ]
        for api in EDIT_APIS:
            for label, name, names, deleted in cases:
                with self.subTest(label, api=api):
                    path = copied_fixture(name, "delete")
                    images = read_images(path)
                    kept = [image for index, image in enumerate(images) if index not in deleted]
                    status, _, err = self.delete(path, *names, api=api)
                    self.assertEqual(status, 0, err)
                    self.assertEqual(read_file(path), container_bytes(container_type(FIX.path(name)), kept))
                    self.assertEqual(leftovers(os.path.dirname(path)), [])
                    status, out, err = run_host("list", host_path(path), options=arguments_for(api))
                    self.assertEqual(status, 0, err)
                    base = os.path.splitext(name)[0]
                    self.assertEqual(entries(out.splitlines()), expected_entries(base, kept, images[0].kind))

    def test_names_that_match_nothing_change_nothing(self):
        for api in EDIT_APIS:
            with self.subTest(api=api):
                path = copied_fixture("tools.ico", "nothing")
                status, _, err = self.delete(path, "tools_32x32*", "tools_32x32_32bit.ic", "magick_48x48_32bit.ico",
                                             api=api, options=["--progress"])
                self.assertEqual(status, 0, err)
                self.assertEqual(progress_calls(err), [])
                self.assertEqual(read_file(path), read_file(FIX.path("tools.ico")))
                self.assertEqual(os.stat(path).st_mtime, CONTAINER_MTIME)
                self.assertEqual(leftovers(os.path.dirname(path)), [])

    def test_failures_leave_the_file_alone(self):
        cases = [("missing.ico", 15, "E_EOPEN (15)"), ("plain.png", 14, "E_UNKNOWN_FORMAT (14)"),
                 ("short21.bin", 18, "E_EREAD (18)")]
        for api in EDIT_APIS:
            for name, code, shown in cases:
                with self.subTest(api=api, file=name):
                    path = os.path.join(new_folder("failing"), name)
                    exists = os.path.exists(FIX.path(name))
                    if exists:
                        shutil.copy2(FIX.path(name), path)
                    status, out, err = self.delete(path, "*.*", api=api)
                    self.assertEqual((status, out), (code, ""))
                    self.assertIn(f"{DELETE_CALL[api]}: {shown}", err)
                    self.assertEqual(os.listdir(os.path.dirname(path)), [name] if exists else [])
                    if exists:
                        self.assertEqual(read_file(path), read_file(FIX.path(name)))

    def test_progress_and_cancel(self):
        images = read_images(FIX.path("large.ico"))
        names = [name for name, _, _ in expected_entries("large", images, "ico")]
        # Once for the deleted entry, after each chunk of a kept one. On Windows: its size,
        # then 0 per chunk. On Linux, whose host divides by zero on byte counts there: the
        # share of all images' bytes passed, as a total percentage.
        total = sum(image.size for image in images)
        done = images[0].size

        def share(done):
            return -1100 if done == total else -1000 - done * 100 // total

        windows = is_windows_build()
        expected = [(names[0], images[0].size if windows else share(done))]
        for name, image in zip(names[1:], images[1:]):
            for chunk in chunk_sizes(image.size):
                done += chunk
                expected.append((name, 0 if windows else share(done)))
        self.assertEqual(len(expected), 7, "the large image should take five chunks")
        for api in EDIT_APIS:
            for cancel_at in (None, 1, 4, len(expected)):
                with self.subTest(api=api, cancel_at=cancel_at):
                    path = copied_fixture("large.ico", "progress")
                    options = ["--progress"] + ([f"--cancel-at={cancel_at}"] if cancel_at else [])
                    status, _, err = self.delete(path, names[0], api=api, options=options)
                    if cancel_at is None:
                        self.assertEqual(status, 0, err)
                        self.assertEqual(progress_calls(err), expected)
                        self.assertEqual(read_file(path), container_bytes(1, images[1:]))
                    else:
                        self.assertEqual(status, 21, err)
                        self.assertIn("E_EABORTED (21)", err)
                        # Nothing is visited after the callback that asked to stop.
                        self.assertEqual(progress_calls(err), expected[:cancel_at])
                        self.assertEqual(read_file(path), read_file(FIX.path("large.ico")))
                    self.assertEqual(leftovers(os.path.dirname(path)), [])


PNG_DEPTHS = {2: 24, 3: 8}  # by IHDR colour type; every other type counts as 32


def png_file_image(path):
    """A PNG file as packing takes it: its stream whole, described by its IHDR."""
    data = read_file(path)
    width, height = struct.unpack_from(">II", data, 16)
    bits = PNG_DEPTHS.get(data[25], 32)
    side = lambda v: 0 if v >= 256 else v
    dir_bytes = struct.pack("<BBBBHH", side(width), side(height), 0, 0, 1, bits)
    return Image("ico", width, height, bits, len(data), 0, True, None, dir_bytes, data)


def added_images(path):
    """The images that packing takes from a file, and where they came from."""
    images = [png_file_image(path)] if read_file(path)[:8] == PNG_SIGNATURE else read_images(path)
    for image in images:
        image.source = path
    return images


def image_key(image):
    """The order of images: colour depth ascending (a bit count of 0 sorts with 32), then
    the wider, then the taller first."""
    return 0xE0 + (32 - image.bits) % 32, image.width, image.height


def as_packed(image, kind):
    """The image as a container of the kind ("ico" or "cur") holds it: one that changes kind
    gets the hotspot (0, 0), or planes 1 and its bit count."""
    if image.kind == kind:
        return image
    moved = copy.copy(image)
    moved.kind = kind
    moved.dir_bytes = image.dir_bytes[:4] + (bytes(4) if kind == "cur" else struct.pack("<HH", 1, image.bits))
    moved.hotspot = (0, 0) if kind == "cur" else None
    return moved


def packed_images(existing, added, kind="ico"):
    """The images that packing writes, in order. Of added images of one key the first
    replaces the existing images of it; equal keys keep their order."""
    new, keys = [], set()
    for image in added:
        if image_key(image) not in keys:
            keys.add(image_key(image))
            new.append(as_packed(image, kind))
    kept = [image for image in existing if image_key(image) not in keys]
    return sorted(kept + new, key=image_key, reverse=True)


def packing_progress(images):
    """The callbacks of a pack: a new image's path with each chunk, 0 and no name for an
    existing image's chunks."""
    calls = []
    for image in images:
        source = getattr(image, "source", None)
        sizes = chunk_sizes(len(image.data))
        calls += [(host_path(source), size) for size in sizes] if source else [("-", 0)] * len(sizes)
    return calls


class PackingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Every entry of the icons and the cursor, as the host extracts them.
        cls.extracted = new_folder("extracted")
        for name in ("magick.ico", "tools.ico", "pointer.cur"):
            status, _, err = run_host("extract", host_path(FIX.path(name)), host_path(cls.extracted))
            assert status == 0, err

    def pack(self, path, folder, names, api, options=(), move=False):
        arguments = ["--move"] if move else []
        return run_host("pack", *arguments, host_path(path), host_path(folder), *names,
                        options=arguments_for(api) + list(options))

    def check_listing(self, path, images, api):
        status, out, err = run_host("list", host_path(path), options=arguments_for(api))
        self.assertEqual(status, 0, err)
        base = os.path.splitext(os.path.basename(path))[0]
        dib_extension = "cur" if container_type(path) == 2 else "ico"
        self.assertEqual(entries(out.splitlines()), expected_entries(base, images, dib_extension))

    def test_new_cursor_from_an_icon(self):
        for api in EDIT_APIS:
            with self.subTest(api=api):
                path = os.path.join(new_folder("new"), "made.Cur")
                status, _, err = self.pack(path, FIX.folder, ["other32.ico"], api)
                self.assertEqual(status, 0, err)
                expected = packed_images([], added_images(FIX.path("other32.ico")), "cur")
                self.assertEqual(expected[0].dir_bytes[4:], bytes(4))
                self.assertEqual(read_file(path), container_bytes(2, expected))
                self.assertEqual(os.listdir(os.path.dirname(path)), ["made.Cur"])
                self.check_listing(path, expected, api)

    def test_replaces_the_image_of_the_same_depth_and_size(self):
        added = added_images(FIX.path("huge.ico")) + added_images(FIX.path("other32.ico"))
        expected = packed_images(read_images(FIX.path("tools.ico")), added)
        self.assertEqual(len(expected), 6)
        for api in EDIT_APIS:
            with self.subTest(api=api):
                path = copied_fixture("tools.ico", "replace")
                status, _, err = self.pack(path, FIX.folder, ["huge.ico", "other32.ico"], api, ["--progress"])
                self.assertEqual(status, 0, err)
                self.assertEqual(read_file(path), container_bytes(1, expected))
                self.assertEqual(progress_calls(err), packing_progress(expected))
                self.assertEqual(leftovers(os.path.dirname(path)), [])
                self.check_listing(path, expected, api)

    def test_round_trip_of_every_entry(self):
        names = sorted(os.listdir(self.extracted))
        for api in EDIT_APIS:
            for move in (False, True):
                with self.subTest(api=api, move=move):
                    source = os.path.join(new_folder("sources"), "files")
                    shutil.copytree(self.extracted, source)
                    added = [image for name in names for image in added_images(os.path.join(source, name))]
                    expected = packed_images([], added)
                    path = os.path.join(new_folder("round"), "round.ico")
                    status, _, err = self.pack(path, source, names, api, move=move)
                    self.assertEqual(status, 0, err)
                    self.assertEqual(read_file(path), container_bytes(1, expected))
                    self.assertEqual(os.listdir(os.path.dirname(path)), ["round.ico"])
                    packed = {os.path.basename(image.source) for image in expected}
                    left = [name for name in names if not (move and name in packed)]
                    self.assertEqual(sorted(os.listdir(source)), left)
                    self.check_listing(path, expected, api)

                    again = new_folder("again")
                    status, _, err = run_host("extract", host_path(path), host_path(again), options=arguments_for(api))
                    self.assertEqual(status, 0, err)
                    listed = expected_entries("round", expected, "ico")
                    self.assertEqual(sorted(os.listdir(again)), sorted(name for name, _, _ in listed))
                    for (name, _, _), image in zip(listed, expected):
                        written = read_file(os.path.join(again, name))
                        # A PNG stream as it was; an icon now, whatever the file was.
                        self.assertEqual(written, image.data if image.is_png else container_bytes(1, [image]), name)

    def test_a_list_of_nothing_packable_changes_nothing(self):
        folder_name = "sub" + ("\\" if is_windows_build() else "/")
        names = ["cut.png", "short21.bin", "rle.bmp", "rgb565.bmp", "wide300.bmp", "missing.ico", folder_name]
        for api in EDIT_APIS:
            for exists in (False, True):
                with self.subTest(api=api, existing_container=exists):
                    path = copied_fixture("tools.ico", "only") if exists else os.path.join(new_folder("only"), "x.ico")
                    status, out, err = self.pack(path, FIX.folder, names, api)
                    self.assertEqual((status, out), (22, ""))
                    self.assertIn(f"{PACK_CALL[api]}: E_NO_FILES (22)", err)
                    self.assertEqual(os.listdir(os.path.dirname(path)), ["tools.ico"] if exists else [])
                    if exists:
                        self.assertEqual(read_file(path), read_file(FIX.path("tools.ico")))

    def test_free_space_of_the_new_container_is_enough(self):
        """On a small tmpfs (as root): the pack needs room for the new container beside the
        old one and no more; with less, it fails and leaves the old one alone."""
        if not hasattr(os, "geteuid") or os.geteuid() != 0:
            self.skipTest("mounting a tmpfs needs root")
        old, added = read_file(FIX.path("large.ico")), read_file(FIX.path("other32.ico"))
        new_size = len(old) + len(added) - 6
        page = 4096
        room = lambda size: (size + page - 1) // page * page
        # Beside the old container: the new one, and half of it again (a second copy of
        # the data would need all of it).
        for space, fits in ((room(len(old)) + room(new_size) + room(new_size // 2), True),
                            (room(len(old)) + room(new_size) - 2 * page, False)):
            with self.subTest(fits=fits):
                mount = new_folder("tmpfs")
                done = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={space}", "tmpfs", mount],
                                      capture_output=True)
                if done.returncode != 0:
                    self.skipTest("cannot mount a tmpfs: " + done.stderr.decode(errors="replace"))
                try:
                    path = os.path.join(mount, "large.ico")
                    shutil.copy(FIX.path("large.ico"), path)
                    status, _, err = self.pack(path, FIX.folder, ["other32.ico"], "wide")
                    self.assertEqual(status, 0 if fits else 19, err)
                    self.assertEqual(len(read_file(path)), new_size if fits else len(old))
                    self.assertEqual(leftovers(mount), [])
                finally:
                    subprocess.run(["umount", mount], check=True)

    def test_cancel_leaves_container_and_sources(self):
        added = added_images(FIX.path("huge.ico")) + added_images(FIX.path("other32.ico"))
        calls = packing_progress(packed_images(read_images(FIX.path("tools.ico")), added))
        # Within the new image's chunks, and at the last chunk.
        for api in EDIT_APIS:
            for cancel_at in (5, len(calls)):
                with self.subTest(api=api, cancel_at=cancel_at):
                    path = copied_fixture("tools.ico", "cancel")
                    source = new_folder("sources")
                    for name in ("huge.ico", "other32.ico"):
                        shutil.copy2(FIX.path(name), source)
                    status, _, err = self.pack(path, source, ["huge.ico", "other32.ico"], api,
                                               ["--progress", f"--cancel-at={cancel_at}"], move=True)
                    self.assertEqual(status, 21, err)
                    self.assertIn(f"{PACK_CALL[api]}: E_EABORTED (21)", err)
                    self.assertEqual(len(progress_calls(err)), cancel_at)
                    self.assertEqual(read_file(path), read_file(FIX.path("tools.ico")))
                    self.assertEqual(leftovers(os.path.dirname(path)), [])
                    self.assertEqual(sorted(os.listdir(source)), ["huge.ico", "other32.ico"])


def picture_key(path):
    """(width, height, depth) of a PNG or BMP file as the plug-in shows them."""
    data = read_file(path)
    if data[:8] == PNG_SIGNATURE:
        return struct.unpack_from(">II", data, 16) + (PNG_DEPTHS.get(data[25], 32),)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    return width, abs(height), bits


def icotool_depth(path):
    """The bit depth that icotool gives a PNG or BMP file's image: a PNG's channels times
    its bit depth."""
    data = read_file(path)
    if data[:8] != PNG_SIGNATURE:
        return picture_key(path)[2]
    return {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[data[25]] * data[24]


def rgba(path):
    """ImageMagick's reading of a picture's pixels (the first image of an icon)."""
    return subprocess.run(["convert", path + "[0]", "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout


class FormatsTest(unittest.TestCase):
    """Files made by ImageMagick and icotool, packed, then read by those programs and, on
    the Windows builds, loaded by the system."""

    def pack(self, path, names):
        status, _, err = run_host("pack", host_path(path), host_path(FIX.folder), *names)
        self.assertEqual(status, 0, err)
        self.assertEqual(leftovers(os.path.dirname(path)), [])

    def judge(self, path, expected):
        """Under Wine: each image loads at its size, with the hotspot promised."""
        if not CONFIG.judge:
            return
        command = [CONFIG.display, *shlex.split(CONFIG.emulator or ""), CONFIG.judge, host_path(path)]
        done = subprocess.run(command, capture_output=True, text=True, timeout=300)
        self.assertEqual((done.returncode, done.stdout.splitlines()), (0, expected), done.stderr)

    def test_pictures_into_new_icons_and_cursors(self):
        pictures = [FIX.path(name) for name in FIX.pictures]
        for kind in ("ico", "cur"):
            with self.subTest(kind=kind):
                path = os.path.join(new_folder("pictures"), "made." + kind)
                self.pack(path, FIX.pictures)
                order = sorted(pictures, key=lambda p: image_key(Image("", *picture_key(p)[:2], picture_key(p)[2],
                                                                       0, 0, False)), reverse=True)
                listed = read_images(path)
                self.assertEqual([(i.width, i.height, i.bits) for i in listed],
                                 [picture_key(p)[:2] + (icotool_depth(p),) for p in order])
                shown = subprocess.run(["identify", "-format", "%w %h\n", path], check=True, capture_output=True,
                                       text=True).stdout.split("\n")[:-1]
                self.assertEqual(shown, [f"{w} {h}" for w, h, _ in map(picture_key, order)])
                # Copied out: a PNG file as it was, a BMP file as an icon of the same pixels.
                out = new_folder("out")
                status, _, err = run_host("extract", host_path(path), host_path(out))
                self.assertEqual(status, 0, err)
                pngs = 0
                for picture in order:
                    width, height, depth = picture_key(picture)
                    name = f"made_{width}x{height}_{depth}bit"
                    if picture.endswith(".png"):
                        name, pngs = name + f"_{pngs}.png", pngs + 1
                    written = os.path.join(out, name if picture.endswith(".png") else name + "." + kind)
                    if picture.endswith(".png"):
                        self.assertEqual(read_file(written), read_file(picture), name)
                    else:
                        self.assertEqual(rgba(written), rgba(picture), name)
                hotspot = "- -" if kind == "ico" else "0 0"
                self.judge(path, [f"{w} {h} {hotspot}" for w, h, _ in map(picture_key, order)])

    def test_icons_and_cursors_of_several_images(self):
        # Of images of one key the first in list order is packed: the cursor's images only
        # when it comes first.
        for kind, container, names in (("ico", "magick.ico", ["tools.ico", "pointer.cur"]),
                                       ("cur", None, ["pointer.cur", "tools.ico"])):
            with self.subTest(kind=kind):
                added = [image for name in names for image in added_images(FIX.path(name))]
                if container:
                    path = copied_fixture(container, "several")
                    existing = read_images(path)
                else:
                    path, existing = os.path.join(new_folder("several"), "made.cur"), []
                self.pack(path, names)
                expected = packed_images(existing, added, kind)
                self.assertEqual(read_file(path), container_bytes(1 if kind == "ico" else 2, expected))
                listed = [(i.width, i.height, i.bits, i.hotspot) for i in read_images(path)]
                self.assertEqual(listed, [(i.width, i.height, i.bits, i.hotspot if kind == "cur" else None)
                                          for i in expected])
                if kind == "cur":
                    self.assertIn((5, 7), [i.hotspot for i in expected])
                shown = subprocess.run(["identify", path], check=True, capture_output=True, text=True).stdout
                self.assertEqual(len(shown.splitlines()), len(expected))
                self.judge(path, [f"{i.width} {i.height} " + ("- -" if kind == "ico" else "%d %d" % i.hotspot)
                                  for i in expected])

    def test_entries_packed_back_leave_the_file_as_it_was(self):
        path = copied_fixture("magick.ico", "back")
        out = new_folder("entries")
        status, _, err = run_host("extract", host_path(path), host_path(out))
        self.assertEqual(status, 0, err)
        names = sorted(os.listdir(out))
        self.assertIn("magick_256x256_32bit_0.png", names)
        for time in range(10):
            status, _, err = run_host("pack", host_path(path), host_path(out), *names)
            self.assertEqual(status, 0, err)
            self.assertEqual(read_file(path), read_file(FIX.path("magick.ico")), time)


def stored_png_size(width, height):
    """The size listed for a DIB image's PNG file: that of the PNG with its rows stored."""
    rows = height * (1 + 4 * width)
    segments = -(-rows // 65535)
    return 8 + 25 + 12 * segments + 2 + rows + 5 * segments + 4 + 12


def rgba_pixels(path):
    """ImageMagick's reading of an image file as straight 8-bit RGBA, colours zeroed where
    alpha is 0 (they are free there)."""
    data = subprocess.run(["convert", path, "-depth", "8", "RGBA:-"], check=True, capture_output=True).stdout
    pixels = bytearray(data)
    for i in range(0, len(pixels), 4):
        if pixels[i + 3] == 0:
            pixels[i:i + 3] = b"\0\0\0"
    return bytes(pixels)


class PngFolderTest(unittest.TestCase):
    """The png folder, as a host shows it with the plug-in's defaults: each image again as a
    PNG file, read-only."""

    def png_entries(self, name, api="wide", ini=None):
        status, out, err = run_host("list", host_path(FIX.path(name)), options=arguments_for(api), ini=ini)
        self.assertEqual(status, 0, err)
        listed = entries(out.splitlines())
        return listed[:len(listed) // 2], listed[len(listed) // 2:]

    def test_lists_each_image_again_as_a_png_file(self):
        separator = "\\" if is_windows_build() else "/"
        for api in APIS:
            for name in ("magick.ico", "tools.ico", "pointer.cur"):
                with self.subTest(api=api, file=name):
                    root, png = self.png_entries(name, api)
                    self.assertEqual(root, entries(expected_listing(FIX.path(name))))
                    for (entry, pack, unpacked), (png_name, png_pack, png_size), image in zip(
                            root, png, read_images(FIX.path(name))):
                        self.assertEqual(png_name, "png" + separator + os.path.splitext(entry)[0] + ".png")
                        self.assertEqual(png_pack, pack)
                        self.assertEqual(png_size, image.size if image.is_png else
                                         stored_png_size(image.width, image.height))

    def test_png_files_hold_the_images_pixels(self):
        for name in ("magick.ico", "tools.ico", "pointer.cur"):
            with self.subTest(file=name):
                folder = new_folder("png")
                status, _, err = run_host("extract", host_path(FIX.path(name)), host_path(folder), ini=None)
                self.assertEqual(status, 0, err)
                root, png = self.png_entries(name)
                for (entry, _, _), (png_name, _, listed_size), image in zip(root, png, read_images(FIX.path(name))):
                    made = os.path.join(folder, *re.split(r"[\\/]", png_name))
                    self.assertLessEqual(os.path.getsize(made), listed_size, png_name)
                    self.assertEqual(os.stat(made).st_mtime, CONTAINER_MTIME, png_name)
                    if image.is_png:
                        self.assertEqual(read_file(made), image.data, png_name)
                    else:
                        self.assertEqual(png_format(made), ("PNG", image.width, image.height), png_name)
                        self.assertEqual(rgba_pixels(made), rgba_pixels(os.path.join(folder, entry)), png_name)
                status, out, err = run_host("verify", host_path(FIX.path(name)), ini=None)
                self.assertEqual(status, 0, err + out)

    def test_a_damaged_image_has_no_png_file(self):
        path = copied_fixture("tools.ico", "damaged")
        data = bytearray(read_file(path))
        images = read_images(path)
        struct.pack_into("<H", data, images[1].offset + 14, 33)  # the 8-bit image's bit count
        with open(path, "wb") as f:
            f.write(data)
        root, png = self.png_entries(path)
        folder = new_folder("damaged-out")
        status, _, err = run_host("extract", host_path(path), host_path(folder), png[1][0], ini=None)
        self.assertEqual(status, 12, err)
        self.assertFalse(os.path.exists(os.path.join(folder, *re.split(r"[\\/]", png[1][0]))))
        status, _, err = run_host("extract", host_path(path), host_path(folder), png[0][0], png[2][0], ini=None)
        self.assertEqual(status, 0, err)

    def test_deleting_anything_of_the_folder_is_refused(self):
        _, png = self.png_entries("tools.ico")
        separator = "\\" if is_windows_build() else "/"
        lists = {"a png file": [png[0][0]], "the folder's files": ["png" + separator + "*.*"], "the folder": ["png"],
                 "a png file among images": ["tools_32x32_32bit.ico", png[2][0].upper()], "everything": ["*.*"]}
        for api in EDIT_APIS:
            for label, names in lists.items():
                with self.subTest(label, api=api):
                    path = copied_fixture("tools.ico", "refused")
                    status, _, err = run_host("delete", host_path(path), *names, options=arguments_for(api), ini=None)
                    self.assertEqual(status, 24, err)
                    self.assertEqual(read_file(path), read_file(FIX.path("tools.ico")))
                    self.assertEqual(leftovers(os.path.dirname(path)), [])

    def test_settings_file(self):
        cases = [("no such file", None, True), ("no section of its own", "[Other]\nPngFolder=0\n", True),
                 ("folder off", "[ZEB]\nPngFolder=0\n", False), ("names in another case", "[zeb]\npngfolder=0\n", False),
                 ("a bad value", "[ZEB]\nPngFolder=yes\n", True), ("folder on", "[ZEB]\nPngFolder=1\n", True)]
        images = len(read_images(FIX.path("tools.ico")))
        for label, text, shown in cases:
            with self.subTest(label):
                ini = os.path.join(new_folder("ini"), "wcx.ini")
                if text is not None:
                    with open(ini, "w") as f:
                        f.write(text)
                status, out, err = run_host("list", host_path(FIX.path("tools.ico")), ini=ini)
                self.assertEqual(status, 0, err)
                self.assertEqual(len(out.splitlines()), images * (2 if shown else 1))


class HostErrorTest(unittest.TestCase):
    def test_missing_exports(self):
        f = host_path(FIX.path("tools.ico"))
        d = host_path(FIX.folder)
        cases = [
            (["list", f], "wide", "ProcessFileW"),
            (["extract", f, d], "wide", "ProcessFileW"),
            (["extract", f, d], "narrow", "ProcessFile"),
            (["test", f], "wide", "CanYouHandleThisFileW"),
            (["delete", f, "x.ico"], "wide", "DeleteFilesW"),
            (["pack", f, d, "x.ico"], "ex", "PackFiles"),
            (["about"], "wide", "ConfigurePacker"),
        ]
        for arguments, api, export in cases:
            with self.subTest(command=arguments[0], api=api):
                status, out, err = run_host(*arguments, plugin=CONFIG.stub, options=arguments_for(api))
                self.assertEqual((status, out), (100, ""))
                self.assertIn(f"does not export {export}\n", err)
        self.assertEqual(run_host("caps", plugin=CONFIG.stub)[:2], (0, "4\n"))

    def test_usage_and_loading_errors(self):
        cases = [
            ("no command", [], []),
            ("unknown command", ["frobnicate"], []),
            ("missing argument", ["list"], []),
            ("extra argument", ["caps", "x"], []),
            ("unknown interface", ["caps"], ["--api=utf8"]),
            ("cancel at zero", ["caps"], ["--cancel-at=0"]),
        ]
        for label, arguments, options in cases:
            with self.subTest(label):
                status, out, err = run_host(*arguments, options=options)
                self.assertEqual((status, out), (100, ""))
                self.assertIn("wcxhost: ", err)
        status, _, err = run_host("caps", plugin=FIX.path("no-such-plugin.wcx"))
        self.assertEqual(status, 100)
        self.assertIn("cannot load", err)
        self.assertIn("no-such-plugin.wcx: ", err)

    def test_help(self):
        for option in ("--help", "-h"):
            with self.subTest(option):
                command = shlex.split(CONFIG.emulator or "")
                done = subprocess.run(command + [CONFIG.host, option], capture_output=True, text=True, timeout=300)
                self.assertEqual(done.returncode, 0)
                self.assertTrue(done.stdout.startswith("usage: wcxhost"), done.stdout)

    def test_a_dll_of_the_other_width_names_the_right_host(self):
        if not is_windows_build():
            self.skipTest("error 193 is the Windows loader's")
        # Just enough of a PE file for the loader to refuse it and for its machine to show.
        bits = 64 if "64" in os.path.basename(CONFIG.host) else 32
        machine = 0x14C if bits == 64 else 0x8664
        header = bytearray(64)
        header[0:2] = b"MZ"
        struct.pack_into("<I", header, 60, 64)
        path = FIX.path(f"other{bits}.wcx")
        with open(path, "wb") as f:
            f.write(bytes(header) + b"PE\0\0" + struct.pack("<H", machine) + bytes(256))
        status, _, err = run_host("caps", plugin=path)
        self.assertEqual(status, 100)
        self.assertIn("error 193", err)
        self.assertIn(f"wcxhost{96 - bits}.exe", err)


def main():
    global CONFIG, FIX
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--stub", required=True, help="a library that lacks ProcessFile")
    parser.add_argument("--emulator", help="the command line that runs the host, e.g. cmake/wine-run")
    parser.add_argument("--windows", action="store_true", help="the host is a Windows program")
    parser.add_argument("--judge", help="a Windows program that loads containers as the system does")
    parser.add_argument("--display", help="runs a command with a display (cmake/with-display)")
    CONFIG, rest = parser.parse_known_args()
    for tool in ("convert", "icotool"):
        if shutil.which(tool) is None:
            sys.exit(f"host_test: {tool} is needed (packages imagemagick, icoutils)")
    os.environ["TZ"] = TEST_TZ
    time.tzset()
    with tempfile.TemporaryDirectory(prefix="zeb-host-") as folder:
        FIX = Fixtures(folder)
        result = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2)
    sys.exit(0 if result.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
