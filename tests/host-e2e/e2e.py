#!/usr/bin/env python3
"""Helpers of run.sh: the X clipboard (through which the run reads what a panel shows) and
the checks of what Double Commander left on disk.

Each check compares the host's result with the same operation done by wcxhost on a copy
(same plug-in, byte for byte), and with what the plug-in promises, read from the
containers' own bytes, from icotool and from ImageMagick.
"""
import argparse
import os
import struct
import subprocess
import sys
import zlib


def clipboard(args):
    """Clears the clipboard, or waits for it to hold the lines given (in any order)."""
    import time
    import tkinter

    root = tkinter.Tk()
    root.withdraw()
    try:
        if args.clear:
            # Owning the selection and exiting leaves it without an owner: empty.
            root.clipboard_clear()
            root.clipboard_append("")
            root.update()
            return 0
        wanted = sorted(args.lines)
        deadline = time.monotonic() + args.within
        while True:
            try:
                text = root.clipboard_get()
            except tkinter.TclError:
                text = None
            if text is not None and sorted(text.splitlines()) == wanted:
                # The panel's own order, for the caller to move the cursor by.
                sys.stdout.write(text + "\n")
                return 0
            if time.monotonic() >= deadline:
                return 1
            time.sleep(0.05)
    finally:
        root.destroy()


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


class Image:
    """One directory entry of a container and its data as stored."""

    def __init__(self, data, record):
        self.record = record  # the 16 bytes as stored
        self.fields = record[:8]  # width, height, colours, reserved, two type-dependent words
        self.size, self.offset = struct.unpack_from("<II", record, 8)
        self.data = data[self.offset:self.offset + self.size]
        self.is_png = self.data.startswith(b"\x89PNG")

    def same_image(self, other):
        return self.fields == other.fields and self.data == other.data


def read_container(path):
    with open(path, "rb") as f:
        data = f.read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    expect(reserved == 0 and kind in (1, 2), f"{path} is not an icon or cursor file")
    images = [Image(data, data[6 + 16 * i:22 + 16 * i]) for i in range(count)]
    return kind, images


def one_image_file(kind, image):
    """What extracting an entry writes: the PNG as stored, or a one-image container."""
    if image.is_png:
        return image.data
    return struct.pack("<HHH", 0, kind, 1) + image.fields + struct.pack("<II", image.size, 22) + image.data


def tiny_png(colour):
    """A one-pixel PNG whose pixel holds the 24 bits of colour: every image unlike the others."""

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    pixel = bytes([0, colour & 255, (colour >> 8) & 255, (colour >> 16) & 255, 255])
    header = struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixel)) + chunk(b"IEND", b"")


def write_many_images(args):
    """An icon of many one-pixel PNG images, so that copying its entries out takes a while."""
    images = [tiny_png(i) for i in range(args.count)]
    records = []
    offset = 6 + 16 * len(images)
    for image in images:
        records.append(struct.pack("<BBBBHHII", 1, 1, 0, 0, 1, 32, len(image), offset))
        offset += len(image)
    with open(args.path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(images)) + b"".join(records) + b"".join(images))
    return 0


class Tools:
    def __init__(self, host, plugin, ini):
        self.host = [host] + ([f"--ini={ini}"] if ini else []) + [plugin]

    def names(self, container):
        listed = subprocess.run(self.host + ["list", container], check=True, capture_output=True, text=True).stdout
        return [line.split("\t")[0] for line in listed.splitlines()]


def icotool_images(path):
    """icotool's reading of each image, without the index."""
    listed = subprocess.run(["icotool", "-l", path], check=True, capture_output=True, text=True).stdout
    return [" ".join(word for word in line.split() if not word.startswith("--index=")) for line in listed.splitlines()]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def check_extracted(args, tools):
    """Every entry of every container extracted into the folder, and nothing else."""
    expected = {}
    for container in args.containers:
        kind, images = read_container(container)
        names = tools.names(container)
        expect(len(names) == len(images), f"wcxhost lists {len(names)} entries of {len(images)} in {container}")
        pictures = icotool_images(container)
        mtime = os.stat(container).st_mtime_ns
        for name, image, picture in zip(names, images, pictures):
            expected[name] = (one_image_file(kind, image), picture, mtime)
    present = sorted(name for name in os.listdir(args.folder) if os.path.isfile(os.path.join(args.folder, name)))
    expect(present == sorted(expected), f"the host extracted {present}, the containers hold {sorted(expected)}")
    for name, (promised, picture, mtime) in expected.items():
        path = os.path.join(args.folder, name)
        written = read_bytes(path)
        expect(written == promised, f"{name}: {len(written)} bytes unlike the promised {len(promised)}")
        expect(written == read_bytes(os.path.join(args.reference, name)), f"{name}: unlike wcxhost's extraction")
        expect(os.stat(path).st_mtime_ns == mtime, f"{name}: its time is not the container's")
        if not name.endswith(".png"):
            expect(icotool_images(path) == [picture], f"{name}: icotool reads {icotool_images(path)}, not {picture}")
    print(f"extracted: {len(expected)} files as promised, as wcxhost writes them, with the container's time")


def check_deleted(args, tools):
    """The container without the named entry, the rest in the same order."""
    expect(read_bytes(args.result) == read_bytes(args.reference), "the container is unlike wcxhost's deletion")
    before_names = tools.names(args.before)
    expect(args.name in before_names, f"{args.name} is not an entry of {args.before}")
    gone = before_names.index(args.name)
    kind_before, before = read_container(args.before)
    kind, after = read_container(args.result)
    expect(kind == kind_before, "the container changed its type")
    kept = before[:gone] + before[gone + 1:]
    expect(len(after) == len(kept) and all(a.same_image(k) for a, k in zip(after, kept)),
           "the images left are not the others in their order")
    expect(tools.names(args.result) == before_names[:gone] + before_names[gone + 1:], "wcxhost lists other names")
    pictures = icotool_images(args.before)
    expect(icotool_images(args.result) == pictures[:gone] + pictures[gone + 1:], "icotool reads other images")
    print(f"deleted: {args.name} gone, {len(after)} images left in their order")


def size_and_depth(picture):
    words = dict(word.split("=", 1) for word in picture.split() if "=" in word)
    return words["--width"], words["--height"], words["--bit-depth"]


def check_packed(args, tools):
    """The added image in the container, one of the same size and depth replaced."""
    expect(read_bytes(args.result) == read_bytes(args.reference), "the container is unlike wcxhost's packing")
    _, before = read_container(args.before)
    _, added = read_container(args.added)
    expect(len(added) == 1, f"{args.added} is not a one-image file")
    new = added[0]
    new_key = size_and_depth(icotool_images(args.added)[0])
    keys = [size_and_depth(picture) for picture in icotool_images(args.before)]
    left = [image for image, key in zip(before, keys) if key != new_key]
    replaced = len(before) - len(left)
    _, after = read_container(args.result)
    expect(len(after) == len(left) + 1, f"{len(after)} images, not {len(left) + 1}")
    expect(sum(image.same_image(new) for image in after) == 1, "the packed image is not in the container once")
    expect(all(any(a.same_image(image) for a in after) for image in left), "an image that should stay is gone")
    expect(len(icotool_images(args.result)) == len(after), "icotool reads another number of images")
    names = tools.names(args.result)
    print(f"packed: {replaced} replaced, {len(after)} images in key order: {', '.join(names)}")


def rgba_pixels(path):
    """ImageMagick's reading of an image as straight 8-bit RGBA, colours zeroed where alpha is
    0 (they are free there)."""
    pixels = bytearray(subprocess.run(["convert", path, "-depth", "8", "RGBA:-"], check=True,
                                      capture_output=True).stdout)
    for i in range(3, len(pixels), 4):
        if pixels[i] == 0:
            pixels[i - 3:i] = b"\0\0\0"
    return bytes(pixels)


def png_header(data):
    """Width, height, bit depth and colour type of a PNG file; None for another file."""
    if not data.startswith(b"\x89PNG\r\n\x1a\n") or data[12:16] != b"IHDR":
        return None
    return struct.unpack_from(">IIBB", data, 16)


def check_png_folder(args, tools):
    """The png folder's files, each image again as wcxhost writes it: a PNG image as stored, a
    DIB image as an 8-bit RGBA PNG of the pixels that ImageMagick reads in the container."""
    _, images = read_container(args.container)
    prefix = "png/"
    names = [name[len(prefix):] for name in tools.names(args.container) if name.startswith(prefix)]
    expect(len(names) == len(images), f"wcxhost lists {len(names)} PNG files for {len(images)} images")
    present = sorted(os.listdir(args.folder))
    expect(present == sorted(names), f"the host copied out {present}, the png folder lists {sorted(names)}")
    mtime = os.stat(args.container).st_mtime_ns
    depths = []
    for index, (name, image) in enumerate(zip(names, images)):
        path = os.path.join(args.folder, name)
        written = read_bytes(path)
        expect(written == read_bytes(os.path.join(args.reference, name)), f"{name}: unlike wcxhost's extraction")
        expect(os.stat(path).st_mtime_ns == mtime, f"{name}: its time is not the container's")
        if image.is_png:
            expect(written == image.data, f"{name}: not the PNG image as stored")
            continue
        width, height = (n or 256 for n in image.fields[:2])
        expect(png_header(written) == (width, height, 8, 6), f"{name}: not an 8-bit RGBA PNG of {width}x{height}")
        expect(rgba_pixels(path) == rgba_pixels(f"{args.container}[{index}]"),
               f"{name}: pixels unlike ImageMagick's reading of image {index} of the container")
        depths.append(struct.unpack_from("<H", image.data, 14)[0])
    print(f"png folder: {len(names)} files as wcxhost writes them, with the container's time; "
          f"{len(depths)} DIB images of {', '.join(map(str, depths))} bits as ImageMagick reads them")


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    clip = commands.add_parser("clipboard")
    clip.add_argument("--clear", action="store_true")
    clip.add_argument("--within", type=float, default=1.0, help="seconds to wait for the lines")
    clip.add_argument("lines", nargs="*")
    many = commands.add_parser("many-images")
    many.add_argument("path")
    many.add_argument("count", type=int)
    for name in ("extracted", "deleted", "packed", "png-folder"):
        command = commands.add_parser(name)
        command.add_argument("--host", required=True)
        command.add_argument("--plugin", required=True)
        command.add_argument("--ini", help="the settings file wcxhost hands the plug-in")
        command.add_argument("--reference", required=True)
        if name == "extracted":
            command.add_argument("folder")
            command.add_argument("containers", nargs="+")
        elif name == "png-folder":
            command.add_argument("folder")
            command.add_argument("container")
        else:
            command.add_argument("result")
            command.add_argument("before")
            command.add_argument("name" if name == "deleted" else "added")
    args = parser.parse_args()
    if args.command == "clipboard":
        return clipboard(args)
    if args.command == "many-images":
        return write_many_images(args)
    tools = Tools(args.host, args.plugin, args.ini)
    check = {"extracted": check_extracted, "deleted": check_deleted, "packed": check_packed,
             "png-folder": check_png_folder}[args.command]
    try:
        check(args, tools)
    except Failure as failure:
        print(f"{args.command}: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
