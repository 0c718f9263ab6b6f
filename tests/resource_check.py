#!/usr/bin/env python3
"""Checks the resources of a built plug-in DLL as wrestool (icoutils) extracts them: the
About box's template, the banner, the link cursor, the version block and the manifest.

Usage: resource_check.py DLL --bits 32|64 --maker-name N --maker-email E --maker-web W --maker-notice C
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)
    return condition


def expect_equal(actual, wanted, what):
    return expect(actual == wanted, f"{what}: {actual!r}, wanted {wanted!r}")


def wrestool(*args, raw=True):
    command = ["wrestool", *args]
    if raw:
        command.insert(1, "--raw")
    return subprocess.run(command, check=True, capture_output=True).stdout


def resource(dll, kind, name, raw=True):
    return wrestool("-x", f"--type={kind}", f"--name={name}", dll, raw=raw)


class Reader:
    """Little-endian fields of a resource, in order."""

    def __init__(self, data, at=0):
        self.data, self.at = data, at

    def take(self, layout):
        values = struct.unpack_from("<" + layout, self.data, self.at)
        self.at += struct.calcsize("<" + layout)
        return values if len(values) > 1 else values[0]

    def text(self):
        end = self.at
        while self.data[end : end + 2] != b"\0\0":
            end += 2
        value = self.data[self.at : end].decode("utf-16-le")
        self.at = end + 2
        return value

    def text_or_ordinal(self):
        first = struct.unpack_from("<H", self.data, self.at)[0]
        if first == 0:
            self.at += 2
            return None
        if first == 0xFFFF:
            self.at += 2
            return self.take("H")
        return self.text()

    def align(self, boundary=4):
        self.at = (self.at + boundary - 1) // boundary * boundary


# Class ordinals of the extended template.
CLASSES = {0x80: "button", 0x82: "static"}


def check_dialog(data, title_text, mail_text, web_text, version_line):
    r = Reader(data)
    version, signature, help_id, ex_style, style, count, x, y, cx, cy = r.take("HHIIIHhhhh")
    expect_equal((version, signature), (1, 0xFFFF), "dialog 101 is an extended template")
    expect_equal((help_id, ex_style, style), (0, 0, 0x80C800C0), "dialog 101 help id, extended style, style")
    expect_equal((x, y, cx, cy), (0, 0, 248, 84), "dialog 101 position and size")
    expect_equal(r.text_or_ordinal(), None, "dialog 101 menu")
    expect_equal(r.text_or_ordinal(), None, "dialog 101 class")
    expect_equal(r.text(), "About ZEB plugin", "dialog 101 caption")
    points, weight, italic, charset = r.take("HHBB")
    expect_equal((points, r.text(), weight, italic, charset), (8, "MS Sans Serif", 0, 0, 1), "dialog 101 font")

    wanted = [
        (1007, "button", 0x50010001, 0, "&OK", (192, 64, 50, 14)),
        (-1, "static", 0x50000803, 0x20, 103, (6, 6, 20, 20)),
        (-1, "button", 0x50000007, 0, None, (126, 1, 116, 56)),
        (1001, "static", 0x50020001, 0x20, title_text, (134, 10, 100, 17)),
        (1002, "static", 0x50020101, 0x20, mail_text, (142, 30, 82, 8)),
        (1003, "static", 0x50020101, 0x20, web_text, (142, 42, 82, 8)),
        (1004, "button", 0x50000007, 0, None, (6, 36, 114, 42)),
        (1000, "static", 0x50020001, 0, version_line, (12, 44, 102, 8)),
        (1005, "static", 0x50020000, 0, "Registered to:", (40, 55, 44, 8)),
        (1006, "static", 0x50020001, 0, None, (8, 66, 108, 8)),
    ]
    if not expect_equal(count, len(wanted), "dialog 101 control count"):
        return
    for number, (want_id, want_class, want_style, want_ex, want_text, want_box) in enumerate(wanted, 1):
        r.align()
        help_id, ex_style, style, x, y, cx, cy, control_id = r.take("IIIhhhhi")
        window_class = r.text_or_ordinal()
        window_class = CLASSES.get(window_class, window_class) if isinstance(window_class, int) else window_class.lower()
        text = r.text_or_ordinal()
        if text == "":
            text = None
        extra = r.take("H")
        r.at += extra
        got = (control_id, window_class, f"{style:#010x}", f"{ex_style:#x}", text, (x, y, cx, cy), help_id)
        want = (want_id, want_class, f"{want_style:#010x}", f"{want_ex:#x}", want_text, want_box, 0)
        expect_equal(got, want, f"dialog 101 control {number} (id, class, style, extended style, text, box, help id)")


def check_icon_file(data, kind, what):
    """The one image of a reconstructed .ico (kind 1) or .cur (kind 2): (directory entry, image bytes)."""
    reserved, file_kind, count = struct.unpack_from("<HHH", data, 0)
    expect_equal((reserved, file_kind, count), (0, kind, 1), f"{what}: kind and number of images")
    width, height, colours, _, planes_or_x, bits_or_y, size, offset = struct.unpack_from("<BBBBHHII", data, 6)
    return (width, height, colours, planes_or_x, bits_or_y, size), data[offset : offset + size]


def bitmap_header(image):
    return struct.unpack_from("<IiiHHI", image, 0)  # size, width, height, planes, bit count, compression


def check_banner(dll):
    group = resource(dll, 14, 103)
    expect_equal(struct.unpack_from("<HHH", group, 0), (0, 1, 1), "icon group 103 holds one image")
    entry, image = check_icon_file(resource(dll, 14, 103, raw=False), 1, "icon group 103")
    expect_equal(entry, (172, 48, 0, 1, 8, 10472), "icon group 103 entry (width, height, colours, planes, bits, bytes)")
    expect_equal(len(image), 10472, "icon group 103 image bytes")
    expect_equal(bitmap_header(image), (40, 172, 96, 1, 8, 0), "icon group 103 bitmap header")
    palette = struct.unpack_from("<I", image, 32)[0]
    expect(palette in (0, 256), f"icon group 103 palette of {palette} colours, wanted 256")


def check_cursor(dll):
    group = resource(dll, 12, 102)
    expect_equal(struct.unpack_from("<HHH", group, 0), (0, 2, 1), "cursor group 102 holds one image")
    entry, _ = check_icon_file(resource(dll, 12, 102, raw=False), 2, "cursor group 102")
    expect_equal(entry[:2] + entry[3:5], (32, 32, 4, 0), "cursor group 102 size and hot spot")
    # The reconstructed file's image size is off by the cursor resource's hot-spot prefix,
    # so the image itself is read raw: hot spot, then the bitmap.
    width, height, planes, bits, size, number = struct.unpack_from("<HHHHIH", group, 6)
    expect_equal((width, height, planes, bits, size), (32, 64, 1, 1, 4 + 304), "cursor group 102 entry")
    image = resource(dll, 1, number)
    expect_equal(struct.unpack_from("<HH", image, 0), (4, 0), "cursor 102 hot spot")
    expect_equal(bitmap_header(image[4:]), (40, 32, 64, 1, 1, 0), "cursor 102 bitmap header (1 bit)")
    expect_equal(len(image), 4 + 40 + 8 + 128 + 128, "cursor 102 bytes")


def version_nodes(data, at, end):
    """The nodes of a version block: (key, type, value bytes or text, children)."""
    nodes = []
    while at + 6 <= end:
        length, value_length, kind = struct.unpack_from("<HHH", data, at)
        if length == 0:
            break
        r = Reader(data, at + 6)
        key = r.text()
        r.align()
        value_bytes = value_length * 2 if kind == 1 else value_length
        value = data[r.at : r.at + value_bytes]
        if kind == 1:
            value = value.decode("utf-16-le").rstrip("\0")
        r.at += value_bytes
        r.align()
        nodes.append((key, kind, value, version_nodes(data, r.at, at + length)))
        at = (at + length + 3) // 4 * 4
    return nodes


def check_version(data, numbers, strings):
    [(key, _, fixed, children)] = version_nodes(data, 0, len(data))
    expect_equal(key, "VS_VERSION_INFO", "version block 1 key")
    fields = struct.unpack_from("<13I", fixed, 0) if len(fixed) >= 52 else (0,) * 13
    expect_equal(fields[0], 0xFEEF04BD, "version block 1 signature")
    major, minor, patch = numbers
    high, low = major << 16 | minor, patch << 16
    expect_equal(fields[2:11], (high, low, high, low, 0x3F, 0x20, 0x40004, 2, 0),
                 "version block 1 fixed part (file and product version, flags mask, flags, os, type, subtype)")
    blocks = {node[0]: node for node in children}
    tables = blocks.get("StringFileInfo", (None, None, None, []))[3]
    expect_equal([table[0] for table in tables], ["040904b0"], "version block 1 string tables")
    found = {key: value for key, _, value, _ in (tables[0][3] if tables else [])}
    expect_equal(found, strings, "version block 1 strings")
    variables = blocks.get("VarFileInfo", (None, None, None, []))[3]
    translation = [value for key, _, value, _ in variables if key == "Translation"]
    expect_equal(translation, [struct.pack("<HH", 0x0409, 1200)], "version block 1 translation")


def check_manifest(data, arch, version):
    root = ElementTree.fromstring(data)
    names = {re.sub(r"^\{.*\}", "", element.tag) for element in root.iter()}
    identities = [e for e in root.iter() if e.tag.endswith("assemblyIdentity")]
    expect(identities and identities[0].get("processorArchitecture") == arch,
           f"manifest 2 declares processorArchitecture {arch}")
    expect(identities and identities[0].get("version") == version, f"manifest 2 declares version {version}")
    for unwanted in ("dependency", "trustInfo", "requestedExecutionLevel"):
        expect(unwanted not in names, f"manifest 2 has no {unwanted}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dll")
    parser.add_argument("--bits", type=int, choices=(32, 64), required=True)
    for name in ("name", "email", "web", "notice"):
        parser.add_argument(f"--maker-{name}", required=True)
    parser.add_argument("--version", required=True, help="the project's MAJOR.MINOR.PATCH")
    parser.add_argument("--release-date", required=True)
    args = parser.parse_args()
    if shutil.which("wrestool") is None:
        sys.exit("wrestool is missing: install the Debian package icoutils")
    wide = args.bits == 64
    numbers = tuple(int(n) for n in args.version.split("."))
    quad = ".".join(map(str, numbers)) + ".0"
    file_version = f"{quad} x64" if wide else quad
    version_line = f"Ver. {numbers[0]}.{numbers[1]}{' x64' if wide else ''} ({args.release_date})"
    file_name = "zeb.wcx64" if wide else "zeb.wcx"

    listed = set(re.findall(r"--type=(\d+) --name=(\d+)", wrestool("-l", args.dll, raw=False).decode()))
    expect_equal(sorted(listed, key=lambda t: (int(t[0]), int(t[1]))),
                 [("1", "1"), ("3", "1"), ("5", "101"), ("12", "102"), ("14", "103"), ("16", "1"), ("24", "2")],
                 "resources (type, name)")

    check_dialog(resource(args.dll, 5, 101), f"ZEB packer plugin\nby {args.maker_name}", f"mailto: {args.maker_email}",
                 args.maker_web, version_line)
    check_banner(args.dll)
    check_cursor(args.dll)
    check_version(resource(args.dll, 16, 1), numbers, {
        "Comments": "WCX plugin for Total Commander",
        "CompanyName": args.maker_name,
        "FileDescription": "ZEB packer plugin for Total Commander",
        "FileVersion": file_version,
        "InternalName": "ZEB",
        "LegalCopyright": args.maker_notice,
        "OriginalFilename": file_name,
        "ProductName": "WCX ZEB",
        "ProductVersion": file_version,
        "SpecialBuild": args.maker_web,
    })
    check_manifest(resource(args.dll, 24, 2), "amd64" if wide else "x86", quad)

    for failure in failures:
        print("FAIL", failure)
    print(f"{os.path.basename(args.dll)}: {'resources as wanted' if not failures else f'{len(failures)} failures'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
