#!/usr/bin/env python3
"""Checks the release zips that scripts/package.sh writes: which files each holds, that
they lie flat, that the installer file says what the host needs, that each plug-in is the
build for its platform and the same bytes as the built one, and that the Linux zips hold
no Windows DLL and register the plug-in for .ico, .cur, .ani, .icl and .mun, and that the
readmes say how to install the zip in each host, how to register programs, and where the
setting is read.

Usage: package_check.py --dist DIST --version MAJOR.MINOR
"""

import argparse
import configparser
import os
import struct
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

failures = []
VERSION = None  # from the command line


def expect(condition, message):
    if not condition:
        failures.append(message)
    return condition


def binary_kind(data):
    """'pe-i386', 'pe-amd64', 'elf-x86_64' or what it is not, for a library's bytes."""
    if data[:2] == b"MZ" and len(data) > 0x40:
        at = struct.unpack_from("<I", data, 0x3C)[0]
        if data[at : at + 4] == b"PE\0\0":
            machine, characteristics = struct.unpack_from("<H", data, at + 4)[0], struct.unpack_from("<H", data, at + 22)[0]
            dll = "dll" if characteristics & 0x2000 else "exe"
            return {0x14C: "pe-i386", 0x8664: "pe-amd64"}.get(machine, f"pe-{machine:#x}") + "-" + dll
    if data[:4] == b"\x7fELF":
        elf_class, e_type, machine = data[4], *struct.unpack_from("<HH", data, 16)
        machine = {62: "x86_64", 183: "aarch64"}.get(machine, machine)
        return f"elf{'64' if elf_class == 2 else '32'}-{machine}-{'so' if e_type == 3 else e_type}"
    return "unknown"


def check_installer(text, zip_name, extensions):
    parser = configparser.ConfigParser(interpolation=None)
    try:
        parser.read_string(text)
    except configparser.Error as error:
        expect(False, f"{zip_name}: pluginst.inf does not parse: {error}")
        return
    if not expect(parser.sections() == ["plugininstall"], f"{zip_name}: pluginst.inf sections {parser.sections()}"):
        return
    section = parser["plugininstall"]
    expect(section.get("description", "").strip() != "", f"{zip_name}: pluginst.inf has no description")
    wanted = {"type": "wcx", "file": "zeb.wcx", "defaultdir": "zeb", "defaultextension": extensions,
              "version": VERSION}
    for key, value in wanted.items():
        expect(section.get(key) == value, f"{zip_name}: pluginst.inf {key}={section.get(key)!r}, wanted {value!r}")


def open_zip(path, names):
    """The zip's members as bytes, after checking that it holds exactly `names`, flat."""
    zip_name = os.path.basename(path)
    if not expect(os.path.isfile(path), f"{zip_name} is missing"):
        return None
    with zipfile.ZipFile(path) as archive:
        listed = archive.namelist()
        expect(sorted(listed) == sorted(names), f"{zip_name} holds {sorted(listed)}, wanted {sorted(names)}")
        expect(all("/" not in n and "\\" not in n for n in listed), f"{zip_name} is not flat: {listed}")
        return {n: archive.read(n) for n in listed}


def check_readme(readme, zip_name, settings_file):
    """What every zip's readme must tell: its version, Double Commander's install command,
    the png folder and where its setting is read."""
    expect(readme.startswith(f"ZEB {VERSION} "), f"{zip_name}: readme.txt does not begin with ZEB {VERSION}")
    expect("cm_AddPlugin %p" in readme, f"{zip_name}: readme.txt does not say how Double Commander installs the zip")
    expect("png" in readme and "PngFolder=0" in readme and settings_file in readme,
           f"{zip_name}: readme.txt does not describe the png folder and its setting in {settings_file}")


def check_windows(dist):
    # Only ico: what Total Commander does with a list there is untried.
    members = open_zip(os.path.join(dist, "zeb.zip"), ["pluginst.inf", "zeb.wcx", "zeb.wcx64", "readme.txt"])
    if members is None:
        return
    for name, kind in (("zeb.wcx", "pe-i386-dll"), ("zeb.wcx64", "pe-amd64-dll")):
        data = members.get(name, b"")
        expect(binary_kind(data) == kind, f"zeb.zip: {name} is {binary_kind(data)}, wanted {kind}")
        with open(os.path.join(dist, name), "rb") as built:
            expect(data == built.read(), f"zeb.zip: {name} differs from the built one")
    check_installer(members.get("pluginst.inf", b"").decode("ascii", "replace"), "zeb.zip", "ico")
    readme = members.get("readme.txt", b"").decode("utf-8", "replace")
    expect(".cur" in readme and ".ani" in readme and "_32x32_8bit.ico" in readme and "_frame_000.cur" in readme,
           "zeb.zip: readme.txt says nothing of .cur, .ani or of entry names")
    # Programs: the extensions Enter may open, and those that keep Enter for running.
    expect(all(f'"{e}"' in readme for e in ("icl", "mun", "dll", "ocx", "exe", "scr", "cpl")) and "479" in readme
           and "SystemResources" in readme, "zeb.zip: readme.txt does not say how to register programs and libraries")
    check_readme(readme, "zeb.zip", "pkplugin.ini")


def check_linux(dist, arch, build):
    zip_name = f"zeb-linux-{arch}.zip"
    members = open_zip(os.path.join(dist, zip_name), ["pluginst.inf", "zeb.wcx", "readme.txt", "doublecmd.xml"])
    if members is None:
        return
    data = members.get("zeb.wcx", b"")
    expect(binary_kind(data) == f"elf64-{arch}-so", f"{zip_name}: zeb.wcx is {binary_kind(data)}")
    with open(os.path.join(dist, build, "zeb.wcx"), "rb") as built:
        expect(data == built.read(), f"{zip_name}: zeb.wcx differs from the build in {build}/")
    for name, content in members.items():
        expect(not binary_kind(content).startswith("pe-"), f"{zip_name}: {name} is a Windows binary")
    # Double Commander splits the extensions at commas.
    check_installer(members.get("pluginst.inf", b"").decode("ascii", "replace"), zip_name, "ico,cur,ani,icl,mun")
    readme = members.get("readme.txt", b"").decode("utf-8", "replace")
    check_readme(readme, zip_name, "wcx.ini")
    expect(b"\r" not in members.get("readme.txt", b"") and all(f" {e}" in readme for e in ("dll", "exe", "479")),
           f"{zip_name}: readme.txt has Windows line ends or does not say how to register programs")
    try:
        root = ElementTree.fromstring(members.get("doublecmd.xml", b""))
    except ElementTree.ParseError as error:
        expect(False, f"{zip_name}: doublecmd.xml does not parse: {error}")
        return
    plugins = root.findall("./WcxPlugins/WcxPlugin")
    registered = sorted((p.findtext("ArchiveExt"), p.get("Enabled"), p.findtext("Flags")) for p in plugins)
    wanted = [(extension, "True", "223") for extension in ("ani", "cur", "icl", "ico", "mun")]
    expect(root.tag == "Plugins" and registered == wanted,
           f"{zip_name}: doublecmd.xml registers {registered}, wanted ani, cur, icl, ico and mun, enabled, flags 223")
    comment = members.get("doublecmd.xml", b"").decode("utf-8", "replace")
    expect("479" in comment and "exe" in comment, f"{zip_name}: doublecmd.xml does not say how to register programs")
    expect("cm_AddPlugin" in comment and "PngFolder=0" in comment and "wcx.ini" in comment,
           f"{zip_name}: doublecmd.xml does not say how to install the zip or where the setting is read")
    expect(all((p.findtext("Path") or "").endswith("/zeb.wcx") for p in plugins),
           f"{zip_name}: doublecmd.xml has a Path that is not a zeb.wcx")


def main():
    parser = argparse.ArgumentParser()
    global VERSION
    parser.add_argument("--dist", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    VERSION = args.version
    check_windows(args.dist)
    check_linux(args.dist, "x86_64", "linux")
    check_linux(args.dist, "aarch64", "linux-aarch64")
    for failure in failures:
        print("FAIL", failure)
    print("package: the three zips as wanted" if not failures else f"package: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
