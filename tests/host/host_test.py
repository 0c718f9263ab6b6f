#!/usr/bin/env python3
"""Drives a built plug-in through the built wcxhost, as a file manager would.

The fixtures are real icons and cursors made by ImageMagick and icotool in a temporary
folder; what the plug-in lists is checked against icotool's own reading of each file.

    host_test.py --host PATH --plugin PATH --stub PATH [--emulator=COMMAND] [--windows]
                 [unittest options]

--emulator runs the host (cmake/wine-run for the Windows builds, qemu for ARM). With
--windows the host is a Windows program, and every path handed to it is given in its
Windows form (Z:\\...).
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


def run_host(*arguments, plugin=None, options=()):
    """Runs wcxhost OPTIONS PLUGIN ARGUMENTS...; returns (exit status, stdout, stderr)."""
    command = shlex.split(CONFIG.emulator or "")
    command += [CONFIG.host, *options, host_path(plugin or CONFIG.plugin), *arguments]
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
        for name, (bits, compression) in {"rle.bmp": (8, 1), "rgb565.bmp": (16, 3), "wide300.bmp": (24, 0)}.items():
            made = struct.unpack_from("<HI", read_file(self.path(name)), 28)
            assert made == (bits, compression), f"ImageMagick made {name} of (bits, compression) {made}"


def container_type(path):
    return struct.unpack_from("<H", read_file(path), 2)[0]


def container_bytes(kind, images):
    """A container as the plug-in writes one: the directory, then the images back to back."""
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
        for api in APIS:
            with self.subTest(api=api):
                out_folder = self.destination("cancel")
                status, _, err = run_host("extract", host_path(FIX.path("magick.ico")), host_path(out_folder),
                                          options=arguments_for(api) + ["--cancel-at=1"])
                self.assertEqual(status, 21)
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
            ("*.* leaves a container of no images", "magick.ico", ["*.*"], {0, 1, 2, 3}),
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
                    if kept:
                        self.assertEqual(status, 0, err)
                        base = os.path.splitext(name)[0]
                        self.assertEqual(entries(out.splitlines()), expected_entries(base, kept, images[0].kind))
                    else:
                        self.assertEqual((status, out), (14, ""))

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


def main():
    global CONFIG, FIX
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--stub", required=True, help="a library that lacks ProcessFile")
    parser.add_argument("--emulator", help="the command line that runs the host, e.g. cmake/wine-run")
    parser.add_argument("--windows", action="store_true", help="the host is a Windows program")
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
